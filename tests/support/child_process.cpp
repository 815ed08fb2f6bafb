#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel::test {

namespace {

// Owns one file descriptor.
class TFd {
 public:
  explicit TFd(int AFd = -1) : FFd(AFd) {}
  ~TFd() { Reset(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  void Reset() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
  }

 private:
  int FFd;
};

[[noreturn]] void ThrowSystemError(const std::string& AWhat, int AErrno) {
  throw std::runtime_error(AWhat + ": " + std::strerror(AErrno));
}

// This process's environment with AExtra's entries added, each replacing one of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& AExtra) {
  auto NameOf = [](const std::string& AEntry) { return AEntry.substr(0, AEntry.find('=')); };
  std::vector<std::string> Result;
  for (char** Entry = environ; *Entry != nullptr; ++Entry) {
    const std::string Inherited = *Entry;
    bool Replaced = false;
    for (const std::string& Extra : AExtra) Replaced = Replaced || NameOf(Extra) == NameOf(Inherited);
    if (!Replaced) Result.push_back(Inherited);
  }
  Result.insert(Result.end(), AExtra.begin(), AExtra.end());
  return Result;
}

int ExitCodeOf(int AStatus) {
  if (WIFEXITED(AStatus)) return WEXITSTATUS(AStatus);
  if (WIFSIGNALED(AStatus)) return 128 + WTERMSIG(AStatus);
  return -1;
}

}  // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& AArgs, const std::string& ALogFile,
                             const std::string& AInputFile, const std::vector<std::string>& AExtraEnvironment)
    : FOwnerPid(getpid()) {
  if (AArgs.empty()) throw std::invalid_argument("no program to start");
  // Everything the child touches is prepared before fork: after it only async-signal-safe calls.
  std::vector<char*> Argv;
  for (const std::string& Arg : AArgs) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);
  const std::vector<std::string> Environment = EnvironmentWith(AExtraEnvironment);
  std::vector<char*> Envp;
  for (const std::string& Entry : Environment) Envp.push_back(const_cast<char*>(Entry.c_str()));
  Envp.push_back(nullptr);
  TFd Log(open(ALogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (Log.Get() < 0) ThrowSystemError("cannot open " + ALogFile, errno);
  TFd Input(open(AInputFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (Input.Get() < 0) ThrowSystemError("cannot open " + AInputFile, errno);
  // The exec error, if any, comes back through this pipe; a successful exec closes it.
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) ThrowSystemError("pipe2", errno);
  TFd ErrorReader(Pipe[0]);
  TFd ErrorWriter(Pipe[1]);
  const pid_t Parent = getpid();

  const pid_t Pid = fork();
  if (Pid < 0) ThrowSystemError("fork", errno);
  if (Pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != Parent) _exit(127);
    // A caller that waits for signals with sigwait blocks them; the child must not inherit that.
    sigset_t Empty;
    sigemptyset(&Empty);
    sigprocmask(SIG_SETMASK, &Empty, nullptr);
    signal(SIGPIPE, SIG_DFL);
    dup2(Input.Get(), STDIN_FILENO);
    dup2(Log.Get(), STDOUT_FILENO);
    dup2(Log.Get(), STDERR_FILENO);
    // Client sockets of the test program must not live on in the server.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(Argv[0], Argv.data(), Envp.data());
    int Error = errno;
    ssize_t Written = write(ErrorWriter.Get(), &Error, sizeof Error);
    (void)Written;
    _exit(127);
  }
  FPid = Pid;
  ErrorWriter.Reset();
  int ChildError = 0;
  ssize_t Read;
  do {
    Read = read(ErrorReader.Get(), &ChildError, sizeof ChildError);
  } while (Read < 0 && errno == EINTR);
  if (Read == sizeof ChildError) {
    Wait(std::chrono::seconds(5));
    ThrowSystemError("cannot start " + AArgs[0], ChildError);
  }
}

TChildProcess::~TChildProcess() {
  if (getpid() != FOwnerPid || FExitCode || FPid < 0) return;
  kill(FPid, SIGKILL);
  int Status = 0;
  while (waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
  }
}

std::optional<int> TChildProcess::Wait(std::chrono::milliseconds ATimeout) {
  if (FExitCode) return FExitCode;
  const auto Deadline = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    int Status = 0;
    pid_t Result = waitpid(FPid, &Status, WNOHANG);
    if (Result == FPid) {
      FExitCode = ExitCodeOf(Status);
      return FExitCode;
    }
    if (Result < 0 && errno != EINTR) ThrowSystemError("waitpid", errno);
    if (std::chrono::steady_clock::now() >= Deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TChildProcess::RequestStop() {
  if (!FExitCode && getpid() == FOwnerPid) kill(FPid, SIGTERM);
}

int TChildProcess::Stop(std::chrono::milliseconds ATimeout) {
  if (FExitCode) return *FExitCode;
  kill(FPid, SIGTERM);
  if (auto Code = Wait(ATimeout)) return *Code;
  kill(FPid, SIGKILL);
  return *Wait(std::chrono::hours(1));
}

std::string FindProgram(const std::string& AName) {
  std::string Folders = std::getenv("PATH") ? std::getenv("PATH") : "";
  Folders += ":/usr/sbin:/usr/local/sbin:/sbin:/usr/bin:/usr/local/bin";
  std::size_t Start = 0;
  while (Start <= Folders.size()) {
    std::size_t End = Folders.find(':', Start);
    if (End == std::string::npos) End = Folders.size();
    std::string Folder = Folders.substr(Start, End - Start);
    if (!Folder.empty() && Folder.front() == '/') {
      std::string Candidate = Folder + "/" + AName;
      if (access(Candidate.c_str(), X_OK) == 0) return Candidate;
    }
    Start = End + 1;
  }
  return "";
}

bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace korvel::test
