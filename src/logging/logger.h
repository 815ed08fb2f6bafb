#pragma once
// The program log: one dated line per message in logs/sync.log beside the executable.

#include "logging/log_file_sink.h"
#include "platform/date_time.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace korvel {

enum class TLogLevel : std::uint8_t { llDebug = 0, llInfo = 1, llWarning = 2, llError = 3, llSuccess = 4 };

// Listener: the message as given, its level and the instant written in the line.
using TLogEvent = std::function<void(const std::string& AMessage, TLogLevel ALevel, TDateTime ATime)>;

class TLogger {
 public:
  // Logs to GetAppDir() + "logs/sync.log".
  TLogger();
  // Logs to ALogPath; the folder is created when missing. A file past MaxFileSize (5 MiB) is started
  // anew before the next line.
  explicit TLogger(std::string ALogPath);
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  // Writes one line and calls the listener; never throws. Control characters in AMessage are
  // written out (see EscapeControlChars), in the file and for the listener, so no message can
  // break its line.
  void Log(const std::string& AMessage, TLogLevel ALevel) noexcept;
  void Debug(const std::string& AMessage) noexcept { Log(AMessage, TLogLevel::llDebug); }
  void Info(const std::string& AMessage) noexcept { Log(AMessage, TLogLevel::llInfo); }
  void Warning(const std::string& AMessage) noexcept { Log(AMessage, TLogLevel::llWarning); }
  void Error(const std::string& AMessage) noexcept { Log(AMessage, TLogLevel::llError); }
  void Success(const std::string& AMessage) noexcept { Log(AMessage, TLogLevel::llSuccess); }

  std::string LogPath() const;
  void SetLogPath(std::string APath);
  std::int64_t MaxFileSize() const;
  void SetMaxFileSize(std::int64_t ASize);
  TLogEvent OnLog() const;
  void SetOnLog(TLogEvent AHandler);

  static const char* LevelToStr(TLogLevel ALevel);

 private:
  mutable std::recursive_mutex FLock;  // also held while the listener runs
  TLogFileSink FSink;
  TLogEvent FOnLog;
};

// The process's single logger, created on first use.
TLogger& Logger();

}  // namespace korvel
