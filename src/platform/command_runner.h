#pragma once
// Runs an outside program from an argument vector (never through a shell) and waits for it.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

struct TCommandResult {
  bool Started = false;    // false: the program could not be started
  int ExitCode = -1;       // -1 when it did not end normally (not started, killed, time limit)
  std::string Output;      // what it wrote to standard output
  std::string ErrorOutput; // what it wrote to standard error
  bool TimedOut = false;   // still running at the time limit, then ended
  std::string StartError;  // why it could not be started
  bool ElevationRefused = false;  // not started: the rights prompt was declined (runners that ask for rights)
};

class TCommandRunner {
 public:
  virtual ~TCommandRunner() = default;
  // AArgs[0] is the program, searched on PATH when it holds no '/'. Never throws.
  virtual TCommandResult Run(const std::vector<std::string>& AArgs,
                             std::chrono::milliseconds ATimeLimit) noexcept = 0;
};

// Runs real programs.
std::unique_ptr<TCommandRunner> CreateSystemCommandRunner();

}  // namespace korvel
