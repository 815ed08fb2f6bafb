#include "service/service_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace korvel::test {

TServiceChild::TServiceChild(const std::vector<std::string>& AArgs,
                             const std::vector<std::string>& AEnvironment, const std::string& AStdErrFile) {
  std::vector<char*> Argv;
  for (const auto& Arg : AArgs) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);
  std::vector<std::string> EnvText(AEnvironment);
  // The test's own notify socket (when a service manager runs the tests) is never passed on.
  for (char** Entry = environ; *Entry; ++Entry)
    if (std::string_view(*Entry).rfind("NOTIFY_SOCKET=", 0) != 0) EnvText.emplace_back(*Entry);
  std::vector<char*> Envp;
  for (auto& Entry : EnvText) Envp.push_back(Entry.data());
  Envp.push_back(nullptr);
  // The child must not inherit a blocked or ignored stop signal from the test runner.
  posix_spawnattr_t Attr;
  posix_spawnattr_init(&Attr);
  sigset_t Empty, Defaults;
  sigemptyset(&Empty);
  sigemptyset(&Defaults);
  sigaddset(&Defaults, SIGTERM);
  sigaddset(&Defaults, SIGINT);
  posix_spawnattr_setsigmask(&Attr, &Empty);
  posix_spawnattr_setsigdefault(&Attr, &Defaults);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (!AStdErrFile.empty())
    posix_spawn_file_actions_addopen(&Actions, 2, AStdErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int Error = posix_spawn(&FPid, Argv[0], &Actions, &Attr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attr);
  if (Error != 0) throw std::runtime_error("cannot start " + AArgs[0]);
}

TServiceChild::~TServiceChild() {
  if (!FEnded) {
    kill(FPid, SIGKILL);
    Reap(true);
  }
}

void TServiceChild::Signal(int ASignal) const {
  if (!FEnded) kill(FPid, ASignal);
}

bool TServiceChild::Reap(bool ABlock) {
  if (FEnded) return true;
  int Status = 0;
  const pid_t Result = waitpid(FPid, &Status, ABlock ? 0 : WNOHANG);
  if (Result == FPid) {
    FEnded = true;
    FStatus = Status;
  }
  return FEnded;
}

bool TServiceChild::Running() { return !Reap(false); }

std::optional<int> TServiceChild::WaitForExit(std::chrono::milliseconds ATimeout) {
  const auto Deadline = std::chrono::steady_clock::now() + ATimeout;
  while (!Reap(false)) {
    if (std::chrono::steady_clock::now() >= Deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1;
}

}  // namespace korvel::test
