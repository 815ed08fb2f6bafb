#include "logging/logger.h"

#include "config/config_manager.h"
#include "platform/clock.h"
#include "platform/shared_files.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>

namespace korvel {

namespace fs = std::filesystem;

TLogger::TLogger() : TLogger(GetAppDir() + "logs/sync.log") {}

TLogger::TLogger(std::string ALogPath) : FLogPath(std::move(ALogPath)) {
  CreateSharedFolders(Utf8FromPath(PathFromUtf8(FLogPath).parent_path()));  // failures show up as dropped lines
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
    const std::string Line = fmt::format("[{}] [{}] {}", FormatDateTime(Time), LevelToStr(ALevel), AMessage);
    std::lock_guard Guard(FLock);
    WriteLine(Line);
    if (FOnLog) {
      try {
        FOnLog(AMessage, ALevel, Time);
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
    std::error_code Ec;
    const auto Size = fs::file_size(PathFromUtf8(FLogPath), Ec);
    if (!Ec && std::int64_t(Size) > FMaxFileSize) fs::remove(PathFromUtf8(FLogPath), Ec);

    // Open, append, close for every line, so other programs may read or remove the file in between.
    const TFileHandle File = OpenSharedFileForAppend(FLogPath);
    if (!File) return;
    std::fwrite(ALine.data(), 1, ALine.size(), File.get());
    std::fwrite("\r\n", 1, 2, File.get());
  } catch (...) {
    // The line is lost; the next call tries again.
  }
}

std::string TLogger::LogPath() const {
  std::lock_guard Guard(FLock);
  return FLogPath;
}
void TLogger::SetLogPath(std::string APath) {
  std::lock_guard Guard(FLock);
  FLogPath = std::move(APath);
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
