#pragma once
// Stands in for systemctl and pkexec, which a test must never run: records each command and
// answers from a table.

#include "platform/command_runner.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::test {

class TRecordingCommandRunner final : public TCommandRunner {
 public:
  TCommandResult Run(const std::vector<std::string>& AArgs, std::chrono::milliseconds, TLimitStart AStart,
                     TAtTimeLimit) noexcept override {
    std::lock_guard Guard(FLock);
    FCommands.push_back(AArgs);
    FLimitStarts.push_back(AStart);
    const auto Answer = FAnswers.find(AArgs);
    if (Answer != FAnswers.end()) return Answer->second;
    TCommandResult Result;
    Result.Started = true;
    Result.ExitCode = 0;
    return Result;
  }

  void SetAnswer(const std::vector<std::string>& AArgs, TCommandResult AResult) {
    std::lock_guard Guard(FLock);
    FAnswers[AArgs] = std::move(AResult);
  }

  std::vector<std::vector<std::string>> Commands() const {
    std::lock_guard Guard(FLock);
    return FCommands;
  }
  // Where each command's time limit was to start, in the order of Commands().
  std::vector<TLimitStart> LimitStarts() const {
    std::lock_guard Guard(FLock);
    return FLimitStarts;
  }

 private:
  mutable std::mutex FLock;
  std::vector<std::vector<std::string>> FCommands;
  std::vector<TLimitStart> FLimitStarts;
  std::map<std::vector<std::string>, TCommandResult> FAnswers;
};

}  // namespace korvel::test
