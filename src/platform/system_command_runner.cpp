#include "platform/command_runner.h"
#include "platform/process_runner.h"
#include "platform/program_search.h"

#include <exception>

namespace korvel {

namespace {

class TSystemCommandRunner final : public TCommandRunner {
 public:
  TCommandResult Run(const std::vector<std::string>& AArgs, std::chrono::milliseconds ATimeLimit,
                     TLimitStart AStart, TAtTimeLimit AAtLimit) noexcept override {
    TCommandResult Result;
    try {
      TProcessOptions Options;
      Options.Args = AArgs;
      if (!Options.Args.empty()) Options.Args[0] = FindProgramOnPath(Options.Args[0]);
      Options.TimeLimitMs = ATimeLimit.count();
      Options.LimitAfterRightsPrompt = AStart == TLimitStart::lsAfterRightsPrompt;
      Options.LeaveRunningAtLimit = AAtLimit == TAtTimeLimit::alLeaveRunning;
      Options.CaptureStdOut = true;
      Options.CaptureStdErr = true;
      const TProcessResult Process = RunProcess(Options);
      Result.Started = Process.Outcome != TProcessOutcome::poStartFailed;
      Result.ExitCode = Process.Outcome == TProcessOutcome::poExited ? Process.ExitCode : -1;
      Result.TimedOut = Process.Outcome == TProcessOutcome::poTimedOut;
      Result.StillRunning = Process.StillRunning;
      Result.Output = Process.StdOut;
      Result.ErrorOutput = Process.StdErr;
      if (!Result.Started) Result.StartError = Process.ErrorText;
    } catch (const std::exception& E) {
      Result.StartError = E.what();
    }
    return Result;
  }
};

}  // namespace

std::unique_ptr<TCommandRunner> CreateSystemCommandRunner() {
  return std::make_unique<TSystemCommandRunner>();
}

}  // namespace korvel
