#include "platform/command_runner.h"
#include "platform/process_runner.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <string_view>

namespace korvel {

namespace {

// The full path of AProgram: as given when it names a path, else the first executable on PATH.
std::string FindOnPath(const std::string& AProgram) {
  if (AProgram.find('/') != std::string::npos) return AProgram;
  const char* Path = std::getenv("PATH");
  std::string_view Folders = Path && *Path ? Path : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  while (!Folders.empty()) {
    const auto Colon = Folders.find(':');
    std::string Folder(Folders.substr(0, Colon));
    Folders = Colon == std::string_view::npos ? std::string_view() : Folders.substr(Colon + 1);
    if (Folder.empty()) continue;  // an empty entry would mean the working folder: never
    const std::string Candidate = Folder + "/" + AProgram;
    if (access(Candidate.c_str(), X_OK) == 0) return Candidate;
  }
  return AProgram;
}

class TSystemCommandRunner final : public TCommandRunner {
 public:
  TCommandResult Run(const std::vector<std::string>& AArgs, std::chrono::milliseconds ATimeLimit,
                     TLimitStart AStart) noexcept override {
    TCommandResult Result;
    try {
      TProcessOptions Options;
      Options.Args = AArgs;
      if (!Options.Args.empty()) Options.Args[0] = FindOnPath(Options.Args[0]);
      Options.TimeLimitMs = ATimeLimit.count();
      Options.LimitAfterRightsPrompt = AStart == TLimitStart::lsAfterRightsPrompt;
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
