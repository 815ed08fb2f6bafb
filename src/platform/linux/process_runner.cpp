#include "platform/process_runner.h"

#include "platform/linux/unique_fd.h"
#include "platform/private_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace korvel {

namespace {

using TSteadyClock = std::chrono::steady_clock;

[[noreturn]] void ThrowErrno(int AError, const char* AWhat) {
  throw std::system_error(AError, std::system_category(), AWhat);
}

// A pipe whose read end is non-blocking; both ends close on exec.
struct TPipe {
  TUniqueFd Read;
  TUniqueFd Write;
};

TPipe MakePipe() {
  int Fds[2];
  if (::pipe2(Fds, O_CLOEXEC) != 0) ThrowErrno(errno, "pipe2");
  TPipe Pipe{TUniqueFd(Fds[0]), TUniqueFd(Fds[1])};
  ::fcntl(Pipe.Read.Get(), F_SETFL, ::fcntl(Pipe.Read.Get(), F_GETFL) | O_NONBLOCK);
  return Pipe;
}

class TSpawnFileActions {
 public:
  TSpawnFileActions() {
    if (const int Error = ::posix_spawn_file_actions_init(&FActions)) ThrowErrno(Error, "posix_spawn_file_actions_init");
  }
  ~TSpawnFileActions() { ::posix_spawn_file_actions_destroy(&FActions); }
  TSpawnFileActions(const TSpawnFileActions&) = delete;
  TSpawnFileActions& operator=(const TSpawnFileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &FActions; }
  void Check(int AError, const char* AWhat) {
    if (AError) ThrowErrno(AError, AWhat);
  }

 private:
  posix_spawn_file_actions_t FActions;
};

class TSpawnAttr {
 public:
  TSpawnAttr() {
    if (const int Error = ::posix_spawnattr_init(&FAttr)) ThrowErrno(Error, "posix_spawnattr_init");
  }
  ~TSpawnAttr() { ::posix_spawnattr_destroy(&FAttr); }
  TSpawnAttr(const TSpawnAttr&) = delete;
  TSpawnAttr& operator=(const TSpawnAttr&) = delete;
  posix_spawnattr_t* Get() { return &FAttr; }

 private:
  posix_spawnattr_t FAttr;
};

// Reaps a started child; if the run is left early (an exception), the child's group is killed first.
class TChildGuard {
 public:
  explicit TChildGuard(pid_t APid) : FPid(APid) {}
  ~TChildGuard() {
    if (FPid <= 0) return;
    ::kill(-FPid, SIGKILL);
    int Status = 0;
    while (::waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
    }
  }
  TChildGuard(const TChildGuard&) = delete;
  TChildGuard& operator=(const TChildGuard&) = delete;
  pid_t Pid() const { return FPid; }
  // The child has been reaped elsewhere.
  void Dismiss() { FPid = -1; }

 private:
  pid_t FPid;
};

// Reads what is there; closes the pipe at its end.
void DrainPipe(TUniqueFd& APipe, std::string& AInto, std::size_t ALimit) {
  char Buffer[4096];
  while (APipe) {
    const ssize_t Count = ::read(APipe.Get(), Buffer, sizeof Buffer);
    if (Count > 0) {
      const std::size_t Room = AInto.size() < ALimit ? ALimit - AInto.size() : 0;
      AInto.append(Buffer, std::min<std::size_t>(Room, std::size_t(Count)));
      continue;
    }
    if (Count < 0 && errno == EINTR) continue;
    if (Count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    APipe.Reset();  // end of stream or a read error
  }
}

class TChildWaiter {
 public:
  TChildWaiter(pid_t APid, TUniqueFd AErr, TUniqueFd AOut, std::size_t ALimit, TProcessResult& AResult)
      : FPid(APid), FErr(std::move(AErr)), FOut(std::move(AOut)), FLimit(ALimit), FResult(AResult) {
#ifdef SYS_pidfd_open
    FPidFd.Reset(int(::syscall(SYS_pidfd_open, APid, 0)));
#endif
  }

  // Waits for the end of the child until ADeadline (none when empty), reading its output meanwhile.
  bool WaitUntil(const TSteadyClock::time_point* ADeadline) {
    for (;;) {
      if (Reap(WNOHANG)) return true;
      int TimeoutMs = -1;
      if (ADeadline) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(*ADeadline - TSteadyClock::now()).count();
        if (Left <= 0) return false;
        TimeoutMs = int(std::min<long long>(Left, 60000));
      }
      // Without a process handle to wait on, look at the child again every little while.
      if (!FPidFd && (TimeoutMs < 0 || TimeoutMs > 20)) TimeoutMs = 20;
      pollfd Fds[3];
      nfds_t Count = 0;
      for (const TUniqueFd* Fd : {&FErr, &FOut, &FPidFd})
        if (*Fd) Fds[Count++] = pollfd{Fd->Get(), POLLIN, 0};
      if (Count == 0) TimeoutMs = TimeoutMs < 0 || TimeoutMs > 20 ? 20 : TimeoutMs;
      if (::poll(Fds, Count, TimeoutMs) < 0 && errno != EINTR) ThrowErrno(errno, "poll");
      DrainAll();
    }
  }

  void DrainAll() {
    DrainPipe(FErr, FResult.StdErr, FLimit);
    DrainPipe(FOut, FResult.StdOut, FLimit);
  }

  int Status() const { return FStatus; }

  // For a child left running: reads and drops its output until it closes both streams, so that it
  // never writes into a closed pipe, then reaps it; on a thread of its own.
  void DrainAndReapInBackground() {
    std::thread([Pid = FPid, Err = std::move(FErr), Out = std::move(FOut)]() mutable {
      std::string Dropped;
      while (Err || Out) {
        pollfd Fds[2];
        nfds_t Count = 0;
        for (const TUniqueFd* Fd : {&Err, &Out})
          if (*Fd) Fds[Count++] = pollfd{Fd->Get(), POLLIN, 0};
        if (::poll(Fds, Count, -1) < 0 && errno != EINTR) break;
        DrainPipe(Err, Dropped, 0);
        DrainPipe(Out, Dropped, 0);
      }
      int Status = 0;
      while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }

 private:
  bool Reap(int AFlags) {
    const pid_t Done = ::waitpid(FPid, &FStatus, AFlags);
    if (Done == FPid) return true;
    if (Done < 0 && errno != EINTR) ThrowErrno(errno, "waitpid");
    return false;
  }

  pid_t FPid;
  TUniqueFd FErr;
  TUniqueFd FOut;
  TUniqueFd FPidFd;
  std::size_t FLimit;
  TProcessResult& FResult;
  int FStatus = 0;
};

// How often the name of a child that shows a rights prompt is looked at.
constexpr std::chrono::milliseconds KPromptLook{50};
// How long a killed child may take to go before it counts as one that cannot be ended.
constexpr std::chrono::milliseconds KKillWait{2000};

// The name the kernel keeps for a process image: the file name, at most 15 characters.
std::string ImageName(const std::string& APath) {
  const auto Slash = APath.rfind('/');
  return APath.substr(Slash == std::string::npos ? 0 : Slash + 1, 15);
}

// The name of APid's current image; empty when it cannot be read.
std::string CurrentImageName(pid_t APid) {
  char Name[32] = {};
  const TUniqueFd File(::open(("/proc/" + std::to_string(APid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC));
  if (!File) return {};
  const ssize_t Read = ::read(File.Get(), Name, sizeof Name - 1);
  if (Read <= 0) return {};
  std::string Text(Name, std::size_t(Read));
  if (!Text.empty() && Text.back() == '\n') Text.pop_back();
  return Text;
}

// Sends ASignal to the child's group and to the child (which may have left the group); false when
// neither could be signalled, as a child that runs with rights this process has not.
bool SignalChild(pid_t APid, int ASignal) {
  const bool Group = ::kill(-APid, ASignal) == 0;
  const bool Child = ::kill(APid, ASignal) == 0;
  return Group || Child;
}

}  // namespace

TProcessResult RunProcess(const TProcessOptions& AOptions) {
  if (AOptions.Args.empty() || AOptions.Args.front().empty())
    throw std::invalid_argument("RunProcess: no program given");

  std::vector<char*> Argv;
  Argv.reserve(AOptions.Args.size() + 1);
  for (const std::string& Arg : AOptions.Args) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);

  const bool CaptureErr = AOptions.CaptureStdErr && !AOptions.Detach;
  const bool CaptureOut = AOptions.CaptureStdOut && !AOptions.Detach && !AOptions.StdOutFile;
  TPipe ErrPipe, OutPipe;
  if (CaptureErr) ErrPipe = MakePipe();
  if (CaptureOut) OutPipe = MakePipe();

  TSpawnFileActions Actions;
  Actions.Check(::posix_spawn_file_actions_addopen(Actions.Get(), 0, "/dev/null", O_RDONLY, 0), "stdin");
  if (AOptions.StdOutFile)
    Actions.Check(::posix_spawn_file_actions_adddup2(Actions.Get(), int(AOptions.StdOutFile->NativeHandle()), 1),
                  "stdout");
  else
    Actions.Check(CaptureOut ? ::posix_spawn_file_actions_adddup2(Actions.Get(), OutPipe.Write.Get(), 1)
                             : ::posix_spawn_file_actions_addopen(Actions.Get(), 1, "/dev/null", O_WRONLY, 0),
                  "stdout");
  Actions.Check(CaptureErr ? ::posix_spawn_file_actions_adddup2(Actions.Get(), ErrPipe.Write.Get(), 2)
                           : ::posix_spawn_file_actions_addopen(Actions.Get(), 2, "/dev/null", O_WRONLY, 0),
                "stderr");
  // Handles opened elsewhere in the process without close-on-exec (sockets, files) stay with us.
  Actions.Check(::posix_spawn_file_actions_addclosefrom_np(Actions.Get(), 3), "closefrom");

  // Its own process group, so ending it at the limit also ends whatever it started; default
  // signal handling and an empty signal mask whatever this process has set up.
  TSpawnAttr Attr;
  sigset_t Empty, All;
  sigemptyset(&Empty);
  sigfillset(&All);
  ::posix_spawnattr_setsigmask(Attr.Get(), &Empty);
  ::posix_spawnattr_setsigdefault(Attr.Get(), &All);
  ::posix_spawnattr_setpgroup(Attr.Get(), 0);
  ::posix_spawnattr_setflags(Attr.Get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  TProcessResult Result;
  pid_t Pid = 0;
  if (const int Error = ::posix_spawn(&Pid, Argv[0], Actions.Get(), Attr.Get(), Argv.data(), environ)) {
    Result.Outcome = TProcessOutcome::poStartFailed;
    Result.ErrorText = std::system_category().message(Error);
    return Result;
  }
  Result.Pid = Pid;
  TChildGuard Guard(Pid);
  ErrPipe.Write.Reset();
  OutPipe.Write.Reset();

  if (AOptions.Detach) {
    std::thread([Pid] {
      int Status = 0;
      while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    Guard.Dismiss();
    Result.Outcome = TProcessOutcome::poStarted;
    return Result;
  }

  TChildWaiter Waiter(Pid, std::move(ErrPipe.Read), std::move(OutPipe.Read), AOptions.MaxCaptureBytes, Result);
  bool Ended = false;
  bool TimedOut = false;
  if (AOptions.TimeLimitMs < 0) {
    Ended = Waiter.WaitUntil(nullptr);
  } else {
    if (AOptions.LimitAfterRightsPrompt) {
      // The prompt takes as long as the person needs: until the child has replaced itself with
      // the program, or ended (refused).
      const std::string Broker = ImageName(Argv[0]);
      while (!Ended) {
        const auto Look = TSteadyClock::now() + KPromptLook;
        Ended = Waiter.WaitUntil(&Look);
        if (!Ended && CurrentImageName(Pid) != Broker) break;
      }
    }
    if (!Ended) {
      const auto Deadline = TSteadyClock::now() + std::chrono::milliseconds(AOptions.TimeLimitMs);
      Ended = Waiter.WaitUntil(&Deadline);
    }
    if (!Ended) {
      TimedOut = true;
      // A child that cannot be signalled is not waited for: the caller gets control back.
      if (!AOptions.LeaveRunningAtLimit && SignalChild(Pid, SIGTERM)) {
        const auto GraceEnd =
            TSteadyClock::now() + std::chrono::milliseconds(std::max<std::int64_t>(AOptions.GraceMs, 0));
        Ended = Waiter.WaitUntil(&GraceEnd);
        if (!Ended && SignalChild(Pid, SIGKILL)) {
          const auto KillEnd = TSteadyClock::now() + KKillWait;
          Ended = Waiter.WaitUntil(&KillEnd);
        }
      }
    }
  }
  Guard.Dismiss();
  // Whatever it started may still hold the pipes open: take what is there, do not wait for more.
  Waiter.DrainAll();
  if (!Ended) {
    // Left running: reaped in the background whenever it ends.
    Result.StillRunning = true;
    Waiter.DrainAndReapInBackground();
  }

  const int Status = Waiter.Status();
  if (TimedOut) {
    Result.Outcome = TProcessOutcome::poTimedOut;
  } else if (WIFEXITED(Status)) {
    Result.Outcome = TProcessOutcome::poExited;
    Result.ExitCode = WEXITSTATUS(Status);
  } else if (WIFSIGNALED(Status)) {
    Result.Outcome = TProcessOutcome::poSignaled;
    Result.Signal = WTERMSIG(Status);
    Result.ExitCode = 128 + Result.Signal;
  }
  return Result;
}

}  // namespace korvel
