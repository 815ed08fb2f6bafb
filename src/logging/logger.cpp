#include "logging/logger.h"

#include "platform/app_dir.h"

#include <string_view>

namespace korvel {

namespace {

constexpr std::string_view KLineFormat = "[{time}] [{level}] {message}";
constexpr std::int64_t KDefaultMaxFileSize = 5242880;

}  // namespace

TLogger::TLogger() : TLogger(GetAppDir() + "logs/sync.log") {}

TLogger::TLogger(std::string ALogPath) : FSink(std::move(ALogPath), KLineFormat) {
  FSink.SetMaxFileSize(KDefaultMaxFileSize);
  FSink.CreateFolder();
}

const char* TLogger::LevelToStr(TLogLevel ALevel) {
  switch (ALevel) {
    case TLogLevel::llDebug: return "DEBUG";
    case TLogLevel::llInfo: return "INFO";
    case TLogLevel::llWarning: return "WARN";
    case TLogLevel::llError: return "ERROR";
    case TLogLevel::llSuccess: return "OK";
  }
  return "???";
}

void TLogger::Log(const std::string& AMessage, TLogLevel ALevel) noexcept {
  try {
    const TLogLine Line = FSink.MakeLine(AMessage, LevelToStr(ALevel));
    std::lock_guard Guard(FLock);
    FSink.Write(Line);  // a line that cannot be written is lost; the next call tries again
    if (FOnLog) {
      try {
        FOnLog(Line.Message, ALevel, Line.Time);
      } catch (...) {
        // A failing listener must not cost the caller anything.
      }
    }
  } catch (...) {
    // Logging never raises.
  }
}

std::string TLogger::LogPath() const {
  std::lock_guard Guard(FLock);
  return FSink.Path();
}
void TLogger::SetLogPath(std::string APath) {
  std::lock_guard Guard(FLock);
  FSink.SetPath(std::move(APath));
}
std::int64_t TLogger::MaxFileSize() const {
  std::lock_guard Guard(FLock);
  return FSink.MaxFileSize();
}
void TLogger::SetMaxFileSize(std::int64_t ASize) {
  std::lock_guard Guard(FLock);
  FSink.SetMaxFileSize(ASize);
}
TLogEvent TLogger::OnLog() const {
  std::lock_guard Guard(FLock);
  return FOnLog;
}
void TLogger::SetOnLog(TLogEvent AHandler) {
  std::lock_guard Guard(FLock);
  FOnLog = std::move(AHandler);
}

TLogger& Logger() {
  static TLogger Instance;
  return Instance;
}

}  // namespace korvel
