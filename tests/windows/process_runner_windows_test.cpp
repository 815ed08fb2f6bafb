// The Windows process runner against a real child: how arguments arrive, the hidden window, exit
// codes, error output, the time limit and what the child started.

#include "platform/access_list.h"
#include "platform/process_runner.h"
#include "platform/utf8_path.h"
#include "platform/windows/win32.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TProcessResult RunChild(std::vector<std::string> AArgs, std::int64_t ATimeLimitMs = 60000) {
  TProcessOptions Options;
  Options.Args = {KORVEL_TEST_CHILD};
  Options.Args.insert(Options.Args.end(), AArgs.begin(), AArgs.end());
  Options.CaptureStdOut = true;
  Options.CaptureStdErr = true;
  Options.TimeLimitMs = ATimeLimitMs;
  return RunProcess(Options);
}

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> Result;
  std::size_t Start = 0;
  for (std::size_t End; (End = AText.find('\n', Start)) != std::string::npos; Start = End + 1)
    Result.push_back(AText.substr(Start, End - Start));
  return Result;
}

// Every argument reaches the child exactly as given, whatever blanks, quotes, backslashes or
// Turkish letters it holds: the child's C runtime splits the command line back into them.
TEST(WindowsProcessRunner, ArgumentsArriveExactlyAsGiven) {
  const std::vector<std::string> Arguments = {
      "plain",
      "",
      "with blank",
      "tab\there",
      "quote\"inside",
      "\"quoted\"",
      "trailing backslash\\",
      "trailing\\\\",
      "back\\\\\"quote",
      "\\\\server\\share\\folder\\",
      "C:\\Program Files\\Korvel Şube\\yedek dosyası.sql",
      "--result-file=C:\\Korvel Şube\\korveldb_2026-02-01_08-00.sql",
      "ŞşĞğİıÖöÜüÇç",
      "--password=S3cr\"et pa$$ #1\\x",
      "a b\\ c\\\\ \"d\"",
  };
  std::vector<std::string> Args = {"args"};
  Args.insert(Args.end(), Arguments.begin(), Arguments.end());
  const TProcessResult Result = RunChild(Args);
  ASSERT_TRUE(Result.Succeeded()) << Result.ErrorText << Result.StdErr;
  EXPECT_EQ(Lines(Result.StdOut), Arguments);
}

// The pipe that takes a child's output has a name nobody can guess and lets only this process's
// account in, so another account can neither take the name first nor read or block the output.
TEST(WindowsProcessRunner, TheOutputPipeIsUnguessableAndPrivateToThisAccount) {
  const std::string User = win32::Utf8(win32::CurrentUserSid());
  std::set<std::string> Names;
  for (int Run = 0; Run < 2; ++Run) {
    const TProcessResult Result = RunChild({"pipe"});
    ASSERT_TRUE(Result.Succeeded()) << Result.ExitCode << Result.StdErr;
    const std::vector<std::string> Said = Lines(Result.StdOut);
    ASSERT_EQ(Said.size(), 2u) << Result.StdOut;
    EXPECT_TRUE(std::regex_search(Said[0], std::regex("korvel-[0-9a-f]{32}$"))) << Said[0];
    Names.insert(Said[0]);
    const TAccessList List = ParseSddl(Said[1]);
    EXPECT_EQ(List.Owner, User) << Said[1];
    ASSERT_TRUE(List.HasEntryList) << Said[1];
    ASSERT_FALSE(List.Entries.empty()) << Said[1];
    for (const TAccessEntry& Entry : List.Entries) EXPECT_EQ(Entry.Sid, User) << Said[1];
  }
  EXPECT_EQ(Names.size(), 2u);
}

TEST(WindowsProcessRunner, ChildRunsHiddenWithoutAConsole) {
  const TProcessResult Result = RunChild({"window"});
  ASSERT_TRUE(Result.Succeeded()) << Result.ErrorText;
  EXPECT_EQ(Result.StdOut, "hidden\nno console\n");
}

TEST(WindowsProcessRunner, ReportsExitCodesAndErrorOutput) {
  for (const int Code : {0, 1, 2, 259, 1073}) {
    const TProcessResult Result = RunChild({"exit", std::to_string(Code)});
    EXPECT_EQ(Result.Outcome, TProcessOutcome::poExited) << Code;
    EXPECT_EQ(Result.ExitCode, Code);
  }
  const TProcessResult Result = RunChild({"stderr", "hata: ğüş\nikinci satır\n"});
  EXPECT_EQ(Result.ExitCode, 3);
  EXPECT_EQ(Result.StdErr, "hata: ğüş\nikinci satır\n");
  EXPECT_EQ(Result.StdOut, "");
}

// At the limit the child and whatever it started end at once, and the run says so.
TEST(WindowsProcessRunner, TimeLimitEndsTheChildAndWhatItStarted) {
  test::TTempDir Folder("korvel-limit-");
  const std::string PidFile = Folder.Path() + "grandchild.pid";
  const auto Start = std::chrono::steady_clock::now();
  const TProcessResult Result = RunChild({"spawn", PidFile, "30000"}, 1500);
  EXPECT_EQ(Result.Outcome, TProcessOutcome::poTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 15s);

  DWORD GrandChild = 0;
  std::ifstream(PathFromUtf8(PidFile)) >> GrandChild;
  ASSERT_NE(GrandChild, 0u);
  const win32::TUniqueHandle Process(::OpenProcess(SYNCHRONIZE, FALSE, GrandChild));
  if (Process) {
    EXPECT_EQ(::WaitForSingleObject(Process.Get(), 5000), WAIT_OBJECT_0) << "the grandchild still runs";
  }
}

// An installer is not ended half-way: at the limit the call returns and the program runs on to its end.
TEST(WindowsProcessRunner, AtTheLimitAProgramToBeLeftRunningRunsOn) {
  TProcessOptions Options;
  Options.Args = {KORVEL_TEST_CHILD, "sleep", "4000"};
  Options.CaptureStdOut = true;
  Options.TimeLimitMs = 500;
  Options.LeaveRunningAtLimit = true;
  const TProcessResult Result = RunProcess(Options);
  EXPECT_EQ(Result.Outcome, TProcessOutcome::poTimedOut);
  EXPECT_TRUE(Result.StillRunning);
  const win32::TUniqueHandle Process(::OpenProcess(SYNCHRONIZE, FALSE, DWORD(Result.Pid)));
  ASSERT_TRUE(Process);
  EXPECT_EQ(::WaitForSingleObject(Process.Get(), 0), DWORD(WAIT_TIMEOUT)) << "ended at the limit";
  EXPECT_EQ(::WaitForSingleObject(Process.Get(), 15000), DWORD(WAIT_OBJECT_0)) << "never ended";
}

TEST(WindowsProcessRunner, AProgramThatCannotStartIsReportedWithTheSystemsReason) {
  test::TTempDir Folder("korvel-nostart-");
  const std::string NotAProgram = Folder.Path() + "mysqldump.exe";
  std::ofstream(PathFromUtf8(NotAProgram)) << "bu bir program degil\n";
  for (const std::string& Program : {Folder.Path() + "yok.exe", NotAProgram}) {
    TProcessOptions Options;
    Options.Args = {Program, "--version"};
    const TProcessResult Result = RunProcess(Options);
    EXPECT_EQ(Result.Outcome, TProcessOutcome::poStartFailed) << Program;
    EXPECT_FALSE(Result.ErrorText.empty()) << Program;
  }
}

// A program folder with blanks and Turkish letters: the program finds itself there.
TEST(WindowsProcessRunner, AProgramFolderWithBlanksAndTurkishLettersWorks) {
  test::TTempDir Folder("korvel-exe-");
  const fs::path Program = PathFromUtf8(Folder.Path() + "Program Files\\Korvel Şube\\test_child.exe");
  fs::create_directories(Program.parent_path());
  fs::copy_file(PathFromUtf8(KORVEL_TEST_CHILD), Program);
  TProcessOptions Options;
  Options.Args = {Utf8FromPath(Program), "exedir"};
  Options.CaptureStdOut = true;
  Options.TimeLimitMs = 60000;
  const TProcessResult Result = RunProcess(Options);
  ASSERT_TRUE(Result.Succeeded()) << Result.ErrorText;
  EXPECT_EQ(Result.StdOut, Utf8FromPath(Program.parent_path()) + "\\\n");
}

}  // namespace
}  // namespace korvel
