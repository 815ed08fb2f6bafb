#pragma once
// A child program run by the harness (the servers and their setup tool).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvel::test {

class TChildProcess {
 public:
  // Starts AArgs[0] (an absolute path) with the arguments AArgs, stdin from AInputFile, stdout
  // and stderr appended to ALogFile, and this process's environment with AExtraEnvironment
  // ("NAME=value") added or replacing. The child is killed when the thread that started it ends,
  // so a crashed test program leaves no server behind; that holds only for the program started
  // here, so no wrapper that starts the real one as its own child may come between. Throws
  // std::runtime_error when the program cannot be started.
  TChildProcess(const std::vector<std::string>& AArgs, const std::string& ALogFile,
                const std::string& AInputFile = "/dev/null", const std::vector<std::string>& AExtraEnvironment = {});
  // Kills and reaps a child that still runs.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  int Pid() const { return FPid; }
  // Waits up to ATimeout for the child to end; its exit code (128 + signal when killed), or
  // nothing while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds ATimeout);
  // Asks the child to end (SIGTERM), waits up to ATimeout, then kills it; returns the exit code.
  int Stop(std::chrono::milliseconds ATimeout);
  // Sends SIGTERM without waiting, so several children can shut down at once.
  void RequestStop();

 private:
  int FPid = -1;
  int FOwnerPid;
  std::optional<int> FExitCode;
};

// The absolute path of a program found on PATH or in the sbin folders; "" when none.
std::string FindProgram(const std::string& AName);

// True when this process runs as root (the server then needs --user=root).
bool RunningAsRoot();

}  // namespace korvel::test
