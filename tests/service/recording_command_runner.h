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
  TCommandResult Run(const std::vector<std::string>& AArgs,
                     std::chrono::milliseconds) noexcept override {
    std::lock_guard Guard(FLock);
    FCommands.push_back(AArgs);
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

 private:
  mutable std::mutex FLock;
  std::vector<std::vector<std::string>> FCommands;
  std::map<std::vector<std::string>, TCommandResult> FAnswers;
};

}  // namespace korvel::test
