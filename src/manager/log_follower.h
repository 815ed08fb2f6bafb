#pragma once
// Follows the managed server's log file for the main window: its last lines at the start, then on
// each tick the lines past those already shown.
//
// The count of lines shown (LastLogLine) only ever follows the file's line count upward: a file
// that was emptied or replaced by a shorter one shows nothing new until it has more lines than
// that, and then only the lines past that number. A line counts once its line break is in the
// file; a line still being written waits for a later tick.
//
// A tick reads only what was appended since the last one, and at most KStepBytes of it (the rest
// follows on later ticks): the follower remembers how far it read, the line count and the start of
// the line in progress, and counts the file again from its start only when the file shrank, was
// replaced, or its text before that point changed. A line is shown with at most KMaxLineBytes of
// its text and says so when it was longer. Only a regular file is read; anything else at the log's
// place (a folder, a pipe) counts as no log, and opening it never waits.

#include "platform/read_only_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::manager {

class TLogFollower {
 public:
  static constexpr std::size_t KStepBytes = 4 * 1024 * 1024;
  static constexpr std::size_t KMaxLineBytes = 16 * 1024;

  explicit TLogFollower(std::string APath);

  // At most the last AMaxLines lines of the file; LastLogLine becomes the file's line count.
  // A missing or unreadable file gives nothing and changes nothing.
  std::vector<std::string> LoadTail(std::size_t AMaxLines);
  // The lines past LastLogLine, in file order, once the file has more lines than that; LastLogLine
  // then becomes the count of lines read so far. A missing or unreadable file gives nothing.
  std::vector<std::string> Poll();
  // Starts over: LastLogLine becomes 0, so the next ticks give the whole file again.
  void Restart();

  std::int64_t LastLogLine() const { return FLastLogLine; }
  const std::string& Path() const { return FPath; }

 private:
  // How far the file has been read and counted.
  struct TScan {
    bool Valid = false;
    TFileIdentity Identity;
    std::uint64_t Offset = 0;    // just past the last line break counted
    std::uint64_t Position = 0;  // how far the file was read: Offset plus the line in progress
    std::int64_t Lines = 0;      // complete lines before Offset
    std::string Partial;         // the start of the line in progress, at most KMaxLineBytes
    std::string Check;           // the bytes just before Position, to notice a rewritten file
  };

  static TScan Rescan(const TReadOnlyFile& AFile);
  // True when AFile is the file read so far, not shorter, with the same text before Position.
  bool StillCounted(const TReadOnlyFile& AFile, std::uint64_t ASize) const;
  // Reads AFile on from AScan up to AEnd; lines from index ACollectFrom on go to AOut.
  static void CountOn(const TReadOnlyFile& AFile, TScan& AScan, std::uint64_t AEnd, std::int64_t ACollectFrom,
                      std::vector<std::string>& AOut);

  std::string FPath;
  std::int64_t FLastLogLine = 0;
  TScan FScan;
};

}  // namespace korvel::manager
