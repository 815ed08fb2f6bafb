#include "logging/logger.h"

#include "logging/log_text.h"
#include "platform/app_dir.h"
#include "platform/clock.h"
#include "platform/shared_files.h"

#include <fmt/format.h>

#include <filesystem>

namespace korvel {

namespace fs = std::filesystem;

TLogger::TLogger() : TLogger(GetAppDir() + "logs/sync.log") {}

TLogger::TLogger(std::string ALogPath) : FLogFile(std::move(ALogPath)) {
  CreateSharedFolders(fs::path(FLogFile.Path()).parent_path().string());  // failures show up as dropped lines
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
    const TDateTime Time = Now();
    const std::string Message = EscapeControlChars(AMessage);
    const std::string Line = fmt::format("[{}] [{}] {}", FormatDateTime(Time), LevelToStr(ALevel), Message);
    std::lock_guard Guard(FLock);
    WriteLine(Line);
    if (FOnLog) {
      try {
        FOnLog(Message, ALevel, Time);
      } catch (...) {
        // A failing listener must not cost the caller anything.
      }
    }
  } catch (...) {
    // Logging never raises.
  }
}

void TLogger::WriteLine(const std::string& ALine) {
  try {
    // Only a regular file is renewed; whatever else stands at the name is left to TLogFile to refuse.
    std::error_code Ec;
    const fs::file_status Status = fs::symlink_status(FLogFile.Path(), Ec);
    if (!Ec && fs::is_regular_file(Status)) {
      const auto Size = fs::file_size(FLogFile.Path(), Ec);
      if (!Ec && std::int64_t(Size) > FMaxFileSize) fs::remove(FLogFile.Path(), Ec);
    }
    FLogFile.Append(ALine + "\r\n");
  } catch (...) {
    // The line is lost; the next call tries again.
  }
}

std::string TLogger::LogPath() const {
  std::lock_guard Guard(FLock);
  return FLogFile.Path();
}
void TLogger::SetLogPath(std::string APath) {
  std::lock_guard Guard(FLock);
  FLogFile.SetPath(std::move(APath));
}
std::int64_t TLogger::MaxFileSize() const {
  std::lock_guard Guard(FLock);
  return FMaxFileSize;
}
void TLogger::SetMaxFileSize(std::int64_t ASize) {
  std::lock_guard Guard(FLock);
  FMaxFileSize = ASize;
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
