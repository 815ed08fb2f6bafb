#pragma once
// Runs an outside program from an argument vector (never through a shell) and waits for it.

#include <chrono>
#include <cstdint>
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
  bool StillRunning = false;  // timed out and could not be ended: left running
  std::string StartError;  // why it could not be started
  bool ElevationRefused = false;  // not started: the rights prompt was declined (runners that ask for rights)
};

// Where a command's time limit starts.
enum class TLimitStart : std::uint8_t {
  lsAtStart,
  // AArgs[0] asks a person for rights (pkexec) and then replaces itself with the program: the
  // limit counts from then, so the prompt may take as long as the person needs.
  lsAfterRightsPrompt,
};

// What happens to a command still running at its time limit.
enum class TAtTimeLimit : std::uint8_t {
  alEnd,           // it is ended (one that cannot be ended is left running)
  alLeaveRunning,  // it is left to finish by itself: ending it half-way would do more harm
};

class TCommandRunner {
 public:
  virtual ~TCommandRunner() = default;
  // AArgs[0] is the program, searched on PATH when it holds no '/'. Never throws. When the limit
  // passes, the program is ended, or left running as AAtLimit says (one that cannot be ended is
  // left running too), and Run returns.
  virtual TCommandResult Run(const std::vector<std::string>& AArgs, std::chrono::milliseconds ATimeLimit,
                             TLimitStart AStart = TLimitStart::lsAtStart,
                             TAtTimeLimit AAtLimit = TAtTimeLimit::alEnd) noexcept = 0;
};

// Runs real programs.
std::unique_ptr<TCommandRunner> CreateSystemCommandRunner();

}  // namespace korvel
