#pragma once
// A log file of dated lines, laid out by its log's line format. It serves both program logs:
// sync.log (TLogger) and yedekleme.log (TBackupEngine); each keeps its own lock around Write.

#include "logging/log_file.h"
#include "platform/date_time.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace korvel {

// One line, made before its writer takes its lock.
struct TLogLine {
  TDateTime Time;       // the instant written in the line
  std::string Message;  // the message as written: control characters spelled out (EscapeControlChars)
  std::string Text;     // the whole line, without its line break
};

class TLogFileSink {
 public:
  static constexpr std::int64_t KNoSizeLimit = std::numeric_limits<std::int64_t>::max();

  // ALineFormat names the fields {time} ("yyyy-mm-dd hh:nn:ss"), {level} and {message}; it must
  // outlive the sink (a literal).
  TLogFileSink(std::string APath, std::string_view ALineFormat) : FFile(std::move(APath)), FLineFormat(ALineFormat) {}

  // The line of AMessage (at ALevel, for a format that shows one), timed now.
  TLogLine MakeLine(std::string_view AMessage, std::string_view ALevel = {}) const;
  // Appends ALine's text and CR LF, first starting anew a file that has grown past MaxFileSize.
  // A line that cannot be written is dropped (false); the next call tries again. Not thread-safe.
  bool Write(const TLogLine& ALine) noexcept;
  // Makes the file's folder and any missing parents; a failure shows up as dropped lines.
  void CreateFolder() const noexcept;

  const std::string& Path() const { return FFile.Path(); }
  void SetPath(std::string APath) { FFile.SetPath(std::move(APath)); }
  std::int64_t MaxFileSize() const { return FMaxFileSize; }
  void SetMaxFileSize(std::int64_t ABytes) { FMaxFileSize = ABytes; }

 private:
  void RenewWhenTooLarge() const;

  TLogFile FFile;
  std::string_view FLineFormat;
  std::int64_t FMaxFileSize = KNoSizeLimit;
};

}  // namespace korvel
