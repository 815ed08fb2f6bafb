#pragma once
// Follows the managed server's log file for the main window: its last lines at the start, then on
// each tick the lines past those already shown.
//
// The count of lines shown (LastLogLine) only ever follows the file's line count upward: a file
// that was emptied or replaced by a shorter one shows nothing new until it has more lines than
// that, and then only the lines past that number. A line counts once its line break is in the
// file; a line still being written waits for a later tick.
//
// A tick reads only what was appended since the last one: the follower remembers the byte offset
// and line count it reached, and counts the file again from its start only when the file shrank,
// was replaced, or its text before that offset changed.

#include "platform/read_only_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::manager {

class TLogFollower {
 public:
  explicit TLogFollower(std::string APath);

  // At most the last AMaxLines lines of the file; LastLogLine becomes the file's line count.
  // A missing or unreadable file gives nothing and changes nothing.
  std::vector<std::string> LoadTail(std::size_t AMaxLines);
  // The lines past LastLogLine, in file order, once the file has more lines than that; LastLogLine
  // then becomes the file's line count. A missing or unreadable file gives nothing.
  std::vector<std::string> Poll();
  // Starts over: LastLogLine becomes 0, so the next Poll gives the whole file again.
  void Restart();

  std::int64_t LastLogLine() const { return FLastLogLine; }
  const std::string& Path() const { return FPath; }

 private:
  // How far the file has been counted.
  struct TScan {
    bool Valid = false;
    TFileIdentity Identity;
    std::uint64_t Offset = 0;  // just past the last line break counted
    std::int64_t Lines = 0;    // complete lines before Offset
    std::string Check;         // the bytes just before Offset, to notice a rewritten file
  };

  static TScan Rescan(const TReadOnlyFile& AFile);
  // True when AFile is the file counted so far, not shorter, with the same text before the offset.
  bool StillCounted(const TReadOnlyFile& AFile, std::uint64_t ASize) const;
  // Counts AFile on from AScan up to AEnd; lines from index ACollectFrom on go to AOut.
  static void CountOn(const TReadOnlyFile& AFile, TScan& AScan, std::uint64_t AEnd, std::int64_t ACollectFrom,
                      std::vector<std::string>& AOut);

  std::string FPath;
  std::int64_t FLastLogLine = 0;
  TScan FScan;
};

}  // namespace korvel::manager
