#include "platform/process_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TProcessOptions Shell(const std::string& AScript) {
  TProcessOptions Options;
  Options.Args = {"/bin/sh", "-c", AScript};
  Options.CaptureStdErr = true;
  Options.CaptureStdOut = true;
  Options.TimeLimitMs = 20000;
  return Options;
}

// True once the process has ended (gone, or a zombie waiting for whoever adopted it).
bool WaitForGone(int APid) {
  for (int I = 0; I < 300; ++I) {
    std::ifstream Stat("/proc/" + std::to_string(APid) + "/stat");
    std::string Pid, Name, State;
    if (!(Stat >> Pid >> Name >> State) || State == "Z") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(ProcessRunner, ReportsExitCodeAndCapturesBothStreams) {
  struct TCase {
    std::string Script;
    TProcessOutcome Outcome;
    int ExitCode;
    std::string Out, Err;
  };
  const TCase Cases[] = {
      {"exit 0", TProcessOutcome::poExited, 0, "", ""},
      {"echo out; echo err >&2; exit 3", TProcessOutcome::poExited, 3, "out\n", "err\n"},
      {"cat; echo done", TProcessOutcome::poExited, 0, "done\n", ""},  // stdin is empty, not ours
      {"kill -SEGV $$", TProcessOutcome::poSignaled, 128 + SIGSEGV, "", ""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Script);
    const TProcessResult Result = RunProcess(Shell(Case.Script));
    EXPECT_EQ(Result.Outcome, Case.Outcome);
    EXPECT_EQ(Result.ExitCode, Case.ExitCode);
    EXPECT_EQ(Result.StdOut, Case.Out);
    EXPECT_EQ(Result.StdErr, Case.Err);
  }
}

TEST(ProcessRunner, PassesArgumentsVerbatimWithoutAShell) {
  const fs::path Marker = fs::temp_directory_path() / ("korvel-runner-" + std::to_string(getpid()));
  fs::remove(Marker);
  const std::vector<std::string> Tricky = {"a b", "$(touch " + Marker.string() + ")", "; touch " + Marker.string(),
                                           "'\"", "*", "--password=x", ""};
  TProcessOptions Options;
  Options.Args = {"/usr/bin/printf", "[%s]\n"};
  Options.Args.insert(Options.Args.end(), Tricky.begin(), Tricky.end());
  Options.CaptureStdOut = true;
  const TProcessResult Result = RunProcess(Options);
  std::string Expected;
  for (const std::string& Arg : Tricky) Expected += "[" + Arg + "]\n";
  EXPECT_EQ(Result.Outcome, TProcessOutcome::poExited);
  EXPECT_EQ(Result.StdOut, Expected);
  EXPECT_FALSE(fs::exists(Marker));
}

TEST(ProcessRunner, StartFailureCarriesTheSystemText) {
  const fs::path NotExecutable = fs::temp_directory_path() / ("korvel-noexec-" + std::to_string(getpid()));
  std::ofstream(NotExecutable) << "#!/bin/sh\n";
  struct TCase {
    std::string Program, Text;
  };
  const TCase Cases[] = {
      {"/nonexistent/korvel-tool", "No such file or directory"},
      {NotExecutable.string(), "Permission denied"},
      {"sh", "No such file or directory"},  // no search path lookup
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Program);
    TProcessOptions Options;
    Options.Args = {Case.Program};
    const TProcessResult Result = RunProcess(Options);
    EXPECT_EQ(Result.Outcome, TProcessOutcome::poStartFailed);
    EXPECT_EQ(Result.ErrorText, Case.Text);
  }
  fs::remove(NotExecutable);
}

TEST(ProcessRunner, ChildInheritsOnlyTheThreeStandardHandles) {
  // A handle opened without close-on-exec, as a library might leave one.
  const int Leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(Leaky, 3);
  const TProcessResult Result = RunProcess(Shell("ls /proc/$$/fd"));
  ::close(Leaky);
  EXPECT_EQ(Result.StdOut, "0\n1\n2\n");
}

TEST(ProcessRunner, TimeLimitEndsTheWholeProcessGroup) {
  struct TCase {
    std::string Name, Script;
  };
  const TCase Cases[] = {
      {"polite", "sleep 30 & echo $!; wait"},
      // Ignoring the polite request is inherited by the sleeper: only the hard kill ends them.
      {"stubborn", "trap '' TERM; sleep 30 & echo $!; wait; wait"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TProcessOptions Options = Shell(Case.Script);
    Options.TimeLimitMs = 300;
    Options.GraceMs = 300;
    const auto Start = std::chrono::steady_clock::now();
    const TProcessResult Result = RunProcess(Options);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 10s);
    EXPECT_EQ(Result.Outcome, TProcessOutcome::poTimedOut);
    ASSERT_FALSE(Result.StdOut.empty());
    EXPECT_TRUE(WaitForGone(std::stoi(Result.StdOut))) << "the sleeper outlived the limit";
  }
}

// A program that must not be ended half-way (an installer) is left running at the limit: it keeps
// writing to its output, which is read and dropped, finishes its work and is reaped.
TEST(ProcessRunner, AtTheLimitAProgramToBeLeftRunningFinishesItsWork) {
  test::TTempDir Folder;
  const std::string Marker = Folder.Path() + "bitti";
  TProcessOptions Options = Shell("echo basladi; sleep 1; echo devam; echo hata >&2; echo x > '" + Marker + "'");
  Options.TimeLimitMs = 300;
  Options.LeaveRunningAtLimit = true;
  const TProcessResult Result = RunProcess(Options);
  EXPECT_EQ(Result.Outcome, TProcessOutcome::poTimedOut);
  EXPECT_TRUE(Result.StillRunning);
  EXPECT_FALSE(fs::exists(Marker));
  EXPECT_TRUE(WaitForGone(Result.Pid));
  EXPECT_TRUE(fs::exists(Marker)) << "ended before it finished";
}

// Stands for pkexec: asks for rights (the person takes APromptSeconds over it), then replaces itself
// with the program it was given.
fs::path WriteRightsBroker(const std::string& AFolder, const std::string& APromptSeconds) {
  const fs::path Broker = fs::path(AFolder) / "pkexec";
  std::ofstream(Broker) << "#!/bin/sh\nsleep " << APromptSeconds << "\nexec \"$@\"\n";
  fs::permissions(Broker, fs::perms::owner_all);
  return Broker;
}

TEST(ProcessRunner, TheLimitOfAProgramBehindARightsPromptCountsFromTheGrant) {
  struct TCase {
    const char* Name;
    const char* Prompt;  // seconds
    const char* Program;
    bool AfterPrompt;
    TProcessOutcome Outcome;
  };
  const TCase Cases[] = {
      {"a slow prompt, a quick program", "1.2", "sleep 0.3; echo bitti", true, TProcessOutcome::poExited},
      {"the same timed from the start", "1.2", "sleep 0.3; echo bitti", false, TProcessOutcome::poTimedOut},
      {"a quick prompt, a program that overruns", "0.2", "sleep 30", true, TProcessOutcome::poTimedOut},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const test::TTempDir Folder("korvel-broker-");
    TProcessOptions Options = Shell(Case.Program);
    Options.Args.insert(Options.Args.begin(), WriteRightsBroker(Folder.Path(), Case.Prompt).string());
    Options.TimeLimitMs = 700;
    Options.GraceMs = 300;
    Options.LimitAfterRightsPrompt = Case.AfterPrompt;
    const auto Start = std::chrono::steady_clock::now();
    const TProcessResult Result = RunProcess(Options);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 5s);
    EXPECT_EQ(Result.Outcome, Case.Outcome);
    EXPECT_EQ(Result.StdOut, Case.Outcome == TProcessOutcome::poExited ? "bitti\n" : "");
    EXPECT_FALSE(Result.StillRunning);
  }
}

// A program started with rights this process has not (pkexec's, once granted) cannot be signalled
// when its limit passes: the call returns anyway and says it was left running.
TEST(ProcessRunner, AChildThatCannotBeEndedIsLeftRunningAndTheCallReturns) {
  if (geteuid() != 0) GTEST_SKIP() << "installing the set-user-ID root helper needs root";
  const test::TTempDir Folder("korvel-rights-");
  fs::permissions(Folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  const std::string Holder = Folder.Path() + "rights_holder";
  fs::copy_file(KORVEL_RIGHTS_HOLDER, Holder);
  ASSERT_EQ(::chown(Holder.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(Holder.c_str(), 04755), 0);

  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  const pid_t Tester = ::fork();
  if (Tester == 0) {  // an ordinary user, as the windows run
    ::close(Pipe[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    TProcessOptions Options;
    Options.Args = {Holder};
    Options.TimeLimitMs = 300;
    Options.GraceMs = 300;
    const auto Start = std::chrono::steady_clock::now();
    const TProcessResult Result = RunProcess(Options);
    const long long Report[] = {
        Result.Pid,
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count(),
        Result.Outcome == TProcessOutcome::poTimedOut ? 1 : 0, Result.StillRunning ? 1 : 0};
    ::_exit(::write(Pipe[1], Report, sizeof Report) == sizeof Report ? 0 : 4);
  }
  ::close(Pipe[1]);
  long long Report[4] = {};
  const ssize_t Read = ::read(Pipe[0], Report, sizeof Report);
  ::close(Pipe[0]);
  int Status = -1;
  ASSERT_EQ(::waitpid(Tester, &Status, 0), Tester);
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  ASSERT_EQ(Read, ssize_t(sizeof Report));
  const pid_t Left = pid_t(Report[0]);
  EXPECT_LT(Report[1], 3000);  // the limit, not the minute the holder lingers
  EXPECT_EQ(Report[2], 1);
  EXPECT_EQ(Report[3], 1);
  EXPECT_EQ(::kill(Left, 0), 0) << "the holder should still run";
  ::kill(Left, SIGKILL);
}

TEST(ProcessRunner, DetachedChildRunsOnAfterTheCallReturns) {
  const fs::path Marker = fs::temp_directory_path() / ("korvel-detached-" + std::to_string(getpid()));
  fs::remove(Marker);
  TProcessOptions Options;
  Options.Args = {"/bin/sh", "-c", "sleep 0.2; echo x > '" + Marker.string() + "'"};
  Options.Detach = true;
  const TProcessResult Result = RunProcess(Options);
  EXPECT_EQ(Result.Outcome, TProcessOutcome::poStarted);
  EXPECT_GT(Result.Pid, 0);
  EXPECT_FALSE(fs::exists(Marker));
  EXPECT_TRUE(WaitForGone(Result.Pid));
  EXPECT_TRUE(fs::exists(Marker));
  fs::remove(Marker);
}

}  // namespace
}  // namespace korvel
