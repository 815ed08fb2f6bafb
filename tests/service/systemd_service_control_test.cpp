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

struct TControlFixture {
  test::TTempDir Units{"korvel-unit-"};
  std::shared_ptr<test::TRecordingCommandRunner> Runner =
      std::make_shared<test::TRecordingCommandRunner>();

  TSystemdServiceControl Make(bool AElevated) {
    TServiceControlOptions Options;
    Options.UnitFolder = Units.Path();
    Options.ExecutablePath = "/opt/korvel/KorvelServis";
    Options.Elevated = AElevated;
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
  EXPECT_THROW(Fixture.Make(true).Install("/opt/a\"b/KorvelServis"), std::invalid_argument);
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
    Fixture.Make(true).Install(Executable.string());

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
    void (*Act)(TServiceControl&);
    TCommands Expected;
    bool UnitAfter;
  };
  const TCase Cases[] = {
      {"install", true, [](TServiceControl& C) { InstallService(C); },
       {{"systemctl", "daemon-reload"}, {"systemctl", "enable", "KorvelServis"}}, true},
      {"uninstall", true, [](TServiceControl& C) { UninstallService(C); },
       {{"systemctl", "stop", "KorvelServis"},
        {"systemctl", "disable", "KorvelServis"},
        {"systemctl", "daemon-reload"}},
       false},
      {"start", true, [](TServiceControl& C) { StartServiceCommand(C); },
       {{"systemctl", "start", "KorvelServis"}}, true},
      {"stop", true, [](TServiceControl& C) { StopServiceCommand(C); },
       {{"systemctl", "stop", "KorvelServis"}}, true},
      // Without rights every change asks for them through pkexec; the unit itself is written
      // by the program run again with rights.
      {"install, not elevated", false, [](TServiceControl& C) { InstallService(C); },
       {{"pkexec", "/opt/korvel/KorvelServis", "--install"}}, true},
      {"uninstall, not elevated", false, [](TServiceControl& C) { UninstallService(C); },
       {{"pkexec", "/opt/korvel/KorvelServis", "--uninstall"}}, true},
      {"start, not elevated", false, [](TServiceControl& C) { StartServiceCommand(C); },
       {{"pkexec", "systemctl", "start", "KorvelServis"}}, true},
      {"stop, not elevated", false, [](TServiceControl& C) { StopServiceCommand(C); },
       {{"pkexec", "systemctl", "stop", "KorvelServis"}}, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TControlFixture Fixture;
    const fs::path Unit = fs::path(Fixture.Units.Path()) / "KorvelServis.service";
    std::ofstream(Unit) << "[Unit]\n";  // a unit left from before
    TSystemdServiceControl Control = Fixture.Make(Case.Elevated);
    Case.Act(Control);
    EXPECT_EQ(Fixture.Runner->Commands(), Case.Expected);
    EXPECT_EQ(fs::exists(Unit), Case.UnitAfter);
  }
}

// Installed and running are systemd's answers; a service manager that cannot be reached, or a
// systemctl that cannot be started, means neither.
TEST(SystemdControl, ReadsInstalledAndRunningFromSystemctl) {
  const std::vector<std::string> Show = {"systemctl", "show", "--property=LoadState", "--value",
                                         "KorvelServis"};
  const std::vector<std::string> Active = {"systemctl", "is-active", "--quiet", "KorvelServis"};
  struct TCase {
    const char* Name;
    TCommandResult ShowAnswer;
    TCommandResult ActiveAnswer;
    bool Installed;
    bool Running;
  };
  const TCase Cases[] = {
      {"loaded and active", {true, 0, "loaded\n"}, {true, 0, ""}, true, true},
      {"loaded, inactive", {true, 0, "loaded\n"}, {true, 3, ""}, true, false},
      {"no such unit", {true, 0, "not-found\n"}, {true, 4, ""}, false, false},
      {"manager not reachable", {true, 1, ""}, {true, 1, ""}, false, false},
      {"systemctl missing", {false, -1, ""}, {false, -1, ""}, false, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TControlFixture Fixture;
    Fixture.Runner->SetAnswer(Show, Case.ShowAnswer);
    Fixture.Runner->SetAnswer(Active, Case.ActiveAnswer);
    TSystemdServiceControl Control = Fixture.Make(false);
    EXPECT_EQ(Control.IsInstalled(), Case.Installed);
    EXPECT_EQ(Control.IsRunning(), Case.Running);
    // Queries change nothing, so they never ask for rights.
    for (const auto& Command : Fixture.Runner->Commands()) EXPECT_EQ(Command.front(), "systemctl");
  }
}

}  // namespace
}  // namespace korvel
