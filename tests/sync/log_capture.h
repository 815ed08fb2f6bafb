#pragma once
// Collects the lines of a program log while it lives.

#include "logging/logger.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::test {

struct TLogLine {
  std::string Message;
  TLogLevel Level;
};

class TLogCapture {
 public:
  explicit TLogCapture(TLogger& ALogger) : FLogger(ALogger) {
    FLogger.SetOnLog([this](const std::string& AMessage, TLogLevel ALevel, TDateTime) {
      {
        std::lock_guard Guard(FLock);
        FLines.push_back({AMessage, ALevel});
      }
      FChanged.notify_all();
    });
  }
  ~TLogCapture() { FLogger.SetOnLog(nullptr); }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  std::vector<TLogLine> Lines() const {
    std::lock_guard Guard(FLock);
    return FLines;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> Result;
    for (const auto& Line : Lines()) Result.push_back(Line.Message);
    return Result;
  }
  void Clear() {
    std::lock_guard Guard(FLock);
    FLines.clear();
  }
  // Number of lines that start with APrefix.
  int Count(const std::string& APrefix) const {
    int Result = 0;
    for (const auto& Line : Lines()) Result += Line.Message.rfind(APrefix, 0) == 0 ? 1 : 0;
    return Result;
  }
  bool Has(const std::string& APrefix) const { return Count(APrefix) > 0; }
  // Position of the first line starting with APrefix, or -1.
  int IndexOf(const std::string& APrefix) const {
    const auto All = Lines();
    for (std::size_t I = 0; I < All.size(); ++I)
      if (All[I].Message.rfind(APrefix, 0) == 0) return int(I);
    return -1;
  }
  // Waits until a line starting with APrefix was logged.
  bool WaitFor(const std::string& APrefix, std::chrono::milliseconds ATimeout = std::chrono::seconds(30)) {
    std::unique_lock Guard(FLock);
    return FChanged.wait_for(Guard, ATimeout, [&] {
      for (const auto& Line : FLines)
        if (Line.Message.rfind(APrefix, 0) == 0) return true;
      return false;
    });
  }

 private:
  TLogger& FLogger;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<TLogLine> FLines;
};

}  // namespace korvel::test
