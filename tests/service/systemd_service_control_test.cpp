#include "platform/linux/systemd_service_control.h"
#include "platform/process_runner.h"
#include "service/recording_command_runner.h"
#include "service/service_install.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using TCommands = std::vector<std::vector<std::string>>;

std::string ReadFile(const fs::path& APath) {
  std::ifstream In(APath, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

std::string FindSystemdAnalyze() {
  for (const char* Path : {"/usr/bin/systemd-analyze", "/bin/systemd-analyze"})
    if (access(Path, X_OK) == 0) return Path;
  return {};
}

TCommandResult Answer(bool AStarted, int AExitCode, std::string AOutput, std::string AErrorOutput = {},
                      bool ATimedOut = false, bool AStillRunning = false) {
  TCommandResult Result;
  Result.Started = AStarted;
  Result.ExitCode = AExitCode;
  Result.Output = std::move(AOutput);
  Result.ErrorOutput = std::move(AErrorOutput);
  Result.TimedOut = ATimedOut;
  Result.StillRunning = AStillRunning;
  return Result;
}

struct TControlFixture {
  test::TTempDir Units{"korvel-unit-"};
  std::shared_ptr<test::TRecordingCommandRunner> Runner =
      std::make_shared<test::TRecordingCommandRunner>();

  TSystemdServiceControl Make(bool AElevated, bool AManagerRunning = true) {
    TServiceControlOptions Options;
    Options.Identity = {"KorvelServis", "KorvelServis Sync", "Veritabani Senkronizasyon Servisi",
                        {"/opt/korvel/KorvelServis", "/install"}, {"/opt/korvel/KorvelServis", "/uninstall"}};
    Options.UnitFolder = Units.Path();
    Options.Elevated = AElevated;
    Options.ManagerRunning = AManagerRunning;
    Options.UninstallPause = std::chrono::milliseconds(0);
    return TSystemdServiceControl(Options, Runner);
  }
};

TEST(SystemdUnit, QuotesTheExecutableOrRefusesWhatSystemdCannotRun) {
  const std::pair<std::string, std::string> Cases[] = {
      {"/opt/korvel/KorvelServis", "\"/opt/korvel/KorvelServis\""},
      {"/opt/my programs/KorvelServis", "\"/opt/my programs/KorvelServis\""},
      {"/opt/100%/x", "\"/opt/100%%/x\""},
      {"/opt/$HOME/x", "\"/opt/$HOME/x\""},
      {"/opt/şube;x/y", "\"/opt/şube;x/y\""},
  };
  for (const auto& [Path, Quoted] : Cases)
    EXPECT_EQ(QuoteExecutableForSystemd(Path), Quoted) << Path;
  for (const std::string Refused : {"/opt/a\nb", "/opt/a\"b", "/opt/a\\b", "/opt/a'b", "", "opt/x"})
    EXPECT_THROW(QuoteExecutableForSystemd(Refused), std::invalid_argument) << Refused;

  // Installing such a path keeps the unit that was there and runs nothing.
  TControlFixture Fixture;
  const fs::path Unit = fs::path(Fixture.Units.Path()) / "KorvelServis.service";
  std::ofstream(Unit) << "[Unit]\n";
  const TServiceChangeResult Result = Fixture.Make(true).Register("/opt/a\"b/KorvelServis");
  EXPECT_EQ(Result.Outcome, TServiceChangeOutcome::coFailed);
  EXPECT_NE(Result.Message.find("/opt/a\"b/KorvelServis"), std::string::npos) << Result.Message;
  EXPECT_EQ(ReadFile(Unit), "[Unit]\n");
  EXPECT_TRUE(Fixture.Runner->Commands().empty());
}

// systemd's own checker reads the written unit: it must accept it and find the executable at
// exactly the path given, blanks, quotes and specifier signs included.
TEST(SystemdUnit, SystemdAcceptsTheWrittenUnitAndFindsTheExecutable) {
  const std::string Analyze = FindSystemdAnalyze();
  if (Analyze.empty()) GTEST_SKIP() << "systemd-analyze is not installed (scripts/setup installs systemd)";
  const std::string Names[] = {"KorvelServis", "Korvel Servis", "Korvel %n $USER;x"};
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    TControlFixture Fixture;
    const fs::path Folder = fs::path(Fixture.Units.Path()) / "program folder";
    fs::create_directories(Folder);
    const fs::path Executable = Folder / Name;
    fs::copy_file("/bin/true", Executable);
    EXPECT_TRUE(Fixture.Make(true).Register(Executable.string()).Done());

    const fs::path Unit = fs::path(Fixture.Units.Path()) / "KorvelServis.service";
    const std::string Text = ReadFile(Unit);
    EXPECT_NE(Text.find("\n[Unit]\nDescription=KorvelServis Sync\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("# Veritabani Senkronizasyon Servisi\n"), std::string::npos);
    EXPECT_NE(Text.find("\nType=notify\n"), std::string::npos);
    EXPECT_NE(Text.find("\" /service\n"), std::string::npos);
    EXPECT_NE(Text.find("\n[Install]\nWantedBy=multi-user.target\n"), std::string::npos);
    EXPECT_EQ(fs::status(Unit).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    TProcessOptions Verify;
    Verify.Args = {Analyze, "verify", Unit.string()};
    Verify.CaptureStdErr = true;
    Verify.CaptureStdOut = true;
    Verify.TimeLimitMs = 60000;
    const TProcessResult Result = RunProcess(Verify);
    EXPECT_TRUE(Result.Succeeded()) << Result.StdErr << Result.StdOut << "\n" << Text;

    // The checker must also see a wrong path as wrong, or the round trip proves nothing.
    fs::remove(Executable);
    EXPECT_FALSE(RunProcess(Verify).Succeeded());
  }
}

TEST(SystemdControl, RunsTheCommandsOfEachChange) {
  struct TCase {
    const char* Name;
    bool Elevated;
    TServiceChangeResult (*Act)(TServiceControl&);
    TCommands Expected;
    bool UnitAfter;
    bool ManagerRunning = true;
  };
  // The unit runs as the owner of the executable's folder, so that folder must exist.
  const auto Install = [](TServiceControl& C) { return InstallService(C, true, "/usr/bin/true"); };
  const auto Uninstall = [](TServiceControl& C) { return UninstallService(C, true); };
  const auto Start = [](TServiceControl& C) { return C.Start(); };
  const auto Stop = [](TServiceControl& C) { return C.Stop(); };
  const TCase Cases[] = {
      {"install", true, Install, {{"systemctl", "daemon-reload"}, {"systemctl", "enable", "KorvelServis"}}, true},
      // Start and stop return once systemd has taken the job: a stop during a dump may take minutes.
      {"uninstall", true, Uninstall,
       {{"systemctl", "stop", "--no-block", "KorvelServis"},
        {"systemctl", "disable", "KorvelServis"},
        {"systemctl", "daemon-reload"}},
       false},
      {"start", true, Start, {{"systemctl", "start", "--no-block", "KorvelServis"}}, true},
      {"stop", true, Stop, {{"systemctl", "stop", "--no-block", "KorvelServis"}}, true},
      // Run by hand with rights, the install command itself is a change like the others.
      {"install command, elevated", true, [](TServiceControl& C) { return C.Install(); },
       {{"/opt/korvel/KorvelServis", "/install"}}, true},
      // Without rights every change asks for them through pkexec; the unit itself is written
      // by the program run again with rights.
      {"install, not elevated", false,
       [](TServiceControl& C) { return InstallService(C, false, "/opt/korvel/KorvelServis"); },
       {{"pkexec", "/opt/korvel/KorvelServis", "/install"}}, true},
      {"uninstall, not elevated", false, [](TServiceControl& C) { return UninstallService(C, false); },
       {{"pkexec", "/opt/korvel/KorvelServis", "/uninstall"}}, true},
      {"start, not elevated", false, Start, {{"pkexec", "systemctl", "start", "--no-block", "KorvelServis"}}, true},
      {"stop, not elevated", false, Stop, {{"pkexec", "systemctl", "stop", "--no-block", "KorvelServis"}}, true},
      // systemd installed but not running (a container, a package installed into an image): the
      // unit is written and enabled, which needs no running manager; nothing runs to be stopped.
      {"install, no running systemd", true, Install, {{"systemctl", "enable", "KorvelServis"}}, true, false},
      {"uninstall, no running systemd", true, Uninstall, {{"systemctl", "disable", "KorvelServis"}}, false, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TControlFixture Fixture;
    const fs::path Unit = fs::path(Fixture.Units.Path()) / "KorvelServis.service";
    std::ofstream(Unit) << "[Unit]\n";  // a unit left from before
    TSystemdServiceControl Control = Fixture.Make(Case.Elevated, Case.ManagerRunning);
    EXPECT_TRUE(Case.Act(Control).Done());
    EXPECT_EQ(Fixture.Runner->Commands(), Case.Expected);
    EXPECT_EQ(fs::exists(Unit), Case.UnitAfter);
    // The time a person takes over the rights prompt is never part of a command's limit.
    for (std::size_t I = 0; I < Case.Expected.size(); ++I)
      EXPECT_EQ(Fixture.Runner->LimitStarts().at(I), Case.Expected[I].front() == "pkexec"
                                                         ? TLimitStart::lsAfterRightsPrompt
                                                         : TLimitStart::lsAtStart);
  }
}

// A window must tell a request that was made from one that was refused or could not be launched.
TEST(SystemdControl, TellsRefusedFromNotLaunchedFromFailed) {
  const std::vector<std::string> Start = {"pkexec", "systemctl", "start", "--no-block", "KorvelServis"};
  TCommandResult NotStarted;
  NotStarted.StartError = "No such file or directory";
  const TCommandResult Failed = Answer(true, 5, "", "Failed to start KorvelServis.service: Unit not found.\n");
  const TCommandResult Silent = Answer(true, 3, "");
  const TCommandResult TimedOut = Answer(true, -1, "", "", true);
  struct TCase {
    const char* Name;
    TCommandResult Answer;
    TServiceChangeOutcome Outcome;
    const char* MessagePart;
  } Cases[] = {
      {"dialog dismissed", Answer(true, 126, ""), TServiceChangeOutcome::coElevationRefused, "izni"},
      {"not authorised", Answer(true, 127, "", "Error executing command as another user"),
       TServiceChangeOutcome::coElevationRefused, "izni"},
      {"pkexec missing", NotStarted, TServiceChangeOutcome::coNotLaunched, "No such file"},
      {"tool failed", Failed, TServiceChangeOutcome::coFailed, "Unit not found."},
      {"tool failed silently", Silent, TServiceChangeOutcome::coFailed, "3"},
      {"time limit", TimedOut, TServiceChangeOutcome::coFailed, "systemctl zaman aşımına uğradı"},
      {"time limit, left running", Answer(true, -1, "", "", true, true), TServiceChangeOutcome::coFailed,
       "systemctl zaman aşımına uğradı; sonlandırılamadı, hâlâ çalışıyor"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TControlFixture Fixture;
    Fixture.Runner->SetAnswer(Start, Case.Answer);
    const TServiceChangeResult Result = Fixture.Make(false).Start();
    EXPECT_EQ(Result.Outcome, Case.Outcome);
    EXPECT_NE(Result.Message.find(Case.MessagePart), std::string::npos) << Result.Message;
  }
  // With rights, 126 and 127 are the tool's own exit codes, not a refusal.
  TControlFixture Fixture;
  Fixture.Runner->SetAnswer({"systemctl", "start", "--no-block", "KorvelServis"}, Answer(true, 127, ""));
  EXPECT_EQ(Fixture.Make(true).Start().Outcome, TServiceChangeOutcome::coFailed);
}

// The state comes from systemd's load and active states; a service manager that cannot be
// reached, or a systemctl that cannot be started, means not installed.
TEST(SystemdControl, MapsSystemdStatesToServiceStates) {
  const std::vector<std::string> Show = {"systemctl", "show", "--property=LoadState", "--property=ActiveState",
                                         "KorvelServis"};
  using S = TServiceRunState;
  struct TCase {
    const char* Name;
    TCommandResult Answer;
    TServiceRunState State;
  };
  const TCase Cases[] = {
      {"active", Answer(true, 0, "LoadState=loaded\nActiveState=active\n"), S::rsRunning},
      {"order does not matter", Answer(true, 0, "ActiveState=active\nLoadState=loaded\n"), S::rsRunning},
      {"inactive", Answer(true, 0, "LoadState=loaded\nActiveState=inactive\n"), S::rsStopped},
      {"failed", Answer(true, 0, "LoadState=loaded\nActiveState=failed\n"), S::rsStopped},
      {"activating", Answer(true, 0, "LoadState=loaded\nActiveState=activating\n"), S::rsStarting},
      {"deactivating", Answer(true, 0, "LoadState=loaded\nActiveState=deactivating\n"), S::rsStopping},
      {"reloading", Answer(true, 0, "LoadState=loaded\nActiveState=reloading\n"), S::rsOther},
      {"no such unit", Answer(true, 0, "LoadState=not-found\nActiveState=inactive\n"), S::rsNotInstalled},
      {"manager not reachable", Answer(true, 1, ""), S::rsNotInstalled},
      {"systemctl missing", Answer(false, -1, ""), S::rsNotInstalled},
      // A service manager that does not answer within the limit: the state is not known, which is
      // not the same as no service.
      {"service manager stalled", Answer(true, -1, "", "", true), S::rsOther},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TControlFixture Fixture;
    Fixture.Runner->SetAnswer(Show, Case.Answer);
    TSystemdServiceControl Control = Fixture.Make(false);
    EXPECT_EQ(Control.QueryState(), Case.State);
    EXPECT_EQ(Control.IsInstalled(), Case.State != S::rsNotInstalled);
    EXPECT_EQ(Control.IsRunning(), Case.State == S::rsRunning);
    // Queries change nothing, so they never ask for rights.
    for (const auto& Command : Fixture.Runner->Commands()) EXPECT_EQ(Command.front(), "systemctl");
  }
}

}  // namespace
}  // namespace korvel
