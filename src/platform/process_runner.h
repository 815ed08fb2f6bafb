#pragma once
// Runs an outside program as a child process: from an argument vector (never through a shell),
// with standard input from the null device, no other inherited handles and an optional time limit.

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

class TPrivateFile;

struct TProcessOptions {
  // Args[0] is the program's path; it is used as given (no search path lookup).
  std::vector<std::string> Args;
  // Longest wait for the program's end in milliseconds; negative: no limit.
  std::int64_t TimeLimitMs = -1;
  // How long an ended-by-limit program may take to stop after the polite request before it is killed.
  // (Windows has no polite request that reaches a program without a window: there it ends at once.)
  std::int64_t GraceMs = 2000;
  // Args[0] asks a person for rights (pkexec) and then replaces itself with the program it was
  // given: the time limit counts from that replacement, never over the time the prompt takes.
  bool LimitAfterRightsPrompt = false;
  // At the time limit the program is not ended but left running (poTimedOut with StillRunning); on
  // Linux its output is read and dropped meanwhile, and it is reaped when it ends.
  bool LeaveRunningAtLimit = false;
  // Capture the program's error or standard output; uncaptured output goes to the null device.
  bool CaptureStdErr = false;
  bool CaptureStdOut = false;
  // When set, the program's standard output goes into this open file instead (CaptureStdOut is then
  // ignored), so the program never opens a path for it. The file must outlive the run.
  const TPrivateFile* StdOutFile = nullptr;
  // Bytes kept of each captured stream; the rest is read and dropped.
  std::size_t MaxCaptureBytes = 64 * 1024;
  // Start the program and return at once; it is reaped in the background when it ends.
  bool Detach = false;
};

enum class TProcessOutcome : std::uint8_t {
  poExited,        // ended by itself; ExitCode holds its exit status
  poSignaled,      // ended by a signal it did not ask for; Signal holds it
  poTimedOut,      // still running at the time limit, then ended by us (see StillRunning)
  poStartFailed,   // could not be started; ErrorText holds the system's reason
  poStarted,       // detached: running, not waited for
};

struct TProcessResult {
  TProcessOutcome Outcome = TProcessOutcome::poStartFailed;
  int ExitCode = -1;
  int Signal = 0;
  int Pid = 0;
  std::string ErrorText;
  // poTimedOut: it could not be ended (it runs with rights this process has not) and was left
  // running; it is reaped in the background when it ends.
  bool StillRunning = false;
  std::string StdErr;
  std::string StdOut;

  bool Succeeded() const { return Outcome == TProcessOutcome::poExited && ExitCode == 0; }
};

// Never throws for a failure of the program itself; throws std::invalid_argument for empty Args
// and std::system_error when the system cannot give the pipes or threads the run needs.
TProcessResult RunProcess(const TProcessOptions& AOptions);

}  // namespace korvel
