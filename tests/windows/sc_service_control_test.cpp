// The Windows service control's changes, with both runners standing in for sc.exe and the shell's
// "runas": which commands each change runs, with which rights, and how their outcome is told.

#include "platform/windows/sc_service_control.h"
#include "platform/windows/win32.h"
#include "service/recording_command_runner.h"
#include "service/service_install.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using TCommands = std::vector<std::vector<std::string>>;

const std::string KExe = "C:\\Program Files\\Korvel Şube\\KorvelServis.exe";

TCommandResult Answer(bool AStarted, int AExitCode, std::string AOutput = {}, bool ATimedOut = false) {
  TCommandResult Result;
  Result.Started = AStarted;
  Result.ExitCode = AExitCode;
  Result.Output = std::move(AOutput);
  Result.TimedOut = ATimedOut;
  return Result;
}

struct TControlFixture {
  std::shared_ptr<test::TRecordingCommandRunner> Runner = std::make_shared<test::TRecordingCommandRunner>();
  std::shared_ptr<test::TRecordingCommandRunner> Elevated = std::make_shared<test::TRecordingCommandRunner>();

  std::vector<std::string> SetUps;  // the executables the service was set up to run

  TScServiceControl Make(bool AElevated) {
    TScServiceControlOptions Options;
    Options.Identity = {"KorvelServis",
                        "KorvelServis Sync",
                        "Veritabani Senkronizasyon Servisi",
                        {KExe, "/install"},
                        {KExe, "/uninstall"}};
    Options.Elevated = AElevated;
    Options.UninstallPause = std::chrono::milliseconds(0);
    Options.SetUpAccount = [this](const TServiceIdentity&, const std::string& AExecutablePath) {
      SetUps.push_back(AExecutablePath);
      return TServiceChangeResult{TServiceChangeOutcome::coDone, {}};
    };
    return TScServiceControl(Options, Runner, Elevated);
  }
};

// sc.exe gets the command line the registration needs: the executable in quotation marks and
// " /service" as one binPath= value.
TEST(ScServiceControl, RegistersTheQuotedPathFollowedByTheServiceSwitch) {
  const TServiceIdentity Identity{"KorvelServis", "KorvelServis Sync", "Veritabani Senkronizasyon Servisi", {}, {}};
  EXPECT_EQ(win32::Utf8(win32::CommandLine(ScCreateArguments(Identity, KExe), 1)),
            "create KorvelServis binPath= \"\\\"" + KExe +
                "\\\" /service\" start= auto DisplayName= \"KorvelServis Sync\" obj= \"NT SERVICE\\KorvelServis\"");
  for (const std::string Refused : {"KorvelServis.exe", "C:\\a\"b\\KorvelServis.exe", ""})
    EXPECT_THROW(ScCreateArguments(Identity, Refused), std::invalid_argument) << Refused;

  // Such a path is refused before anything runs.
  TControlFixture Fixture;
  const TServiceChangeResult Result = Fixture.Make(true).Register("KorvelServis.exe");
  EXPECT_EQ(Result.Outcome, TServiceChangeOutcome::coFailed);
  EXPECT_TRUE(Fixture.Runner->Commands().empty());
}

TEST(ScServiceControl, RunsTheCommandsOfEachChange) {
  struct TCase {
    const char* Name;
    bool Elevated;
    TServiceChangeResult (*Act)(TServiceControl&);
    TCommands Plain;     // run with the process's own rights
    TCommands Prompted;  // run through "runas"
  };
  const auto Start = [](TServiceControl& C) { return C.Start(); };
  const auto Stop = [](TServiceControl& C) { return C.Stop(); };
  const TCase Cases[] = {
      {"install",
       true,
       [](TServiceControl& C) { return InstallService(C, true, KExe); },
       {ScCreateArguments({"KorvelServis", "KorvelServis Sync", "", {}, {}}, KExe),
        {"sc.exe", "description", "KorvelServis", "Veritabani Senkronizasyon Servisi"}},
       {}},
      {"uninstall",
       true,
       [](TServiceControl& C) { return UninstallService(C, true); },
       {{"sc.exe", "stop", "KorvelServis"}, {"sc.exe", "delete", "KorvelServis"}},
       {}},
      {"start", true, Start, {{"sc.exe", "start", "KorvelServis"}}, {}},
      {"stop", true, Stop, {{"sc.exe", "stop", "KorvelServis"}}, {}},
      {"install command, elevated", true, [](TServiceControl& C) { return C.Install(); }, {{KExe, "/install"}}, {}},
      // Without rights the program runs itself again through "runas", and sc.exe runs the same way.
      {"install, not elevated",
       false,
       [](TServiceControl& C) { return InstallService(C, false, KExe); },
       {},
       {{KExe, "/install"}}},
      {"uninstall, not elevated",
       false,
       [](TServiceControl& C) { return UninstallService(C, false); },
       {},
       {{KExe, "/uninstall"}}},
      {"start, not elevated", false, Start, {}, {{"sc.exe", "start", "KorvelServis"}}},
      {"stop, not elevated", false, Stop, {}, {{"sc.exe", "stop", "KorvelServis"}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TControlFixture Fixture;
    TScServiceControl Control = Fixture.Make(Case.Elevated);
    EXPECT_TRUE(Case.Act(Control).Done());
    EXPECT_EQ(Fixture.Runner->Commands(), Case.Plain);
    EXPECT_EQ(Fixture.Elevated->Commands(), Case.Prompted);
  }
}

// A window must tell a request that was made from one that was refused or could not be launched;
// sc.exe's own words, or the system's text for its exit code, say why a change failed.
TEST(ScServiceControl, TellsRefusedFromNotLaunchedFromFailed) {
  const std::vector<std::string> StartCommand = {"sc.exe", "start", "KorvelServis"};
  TCommandResult Refused;
  Refused.ElevationRefused = true;
  Refused.StartError = "The operation was canceled by the user";
  TCommandResult NotStarted;
  NotStarted.StartError = "dosya bulunamadı";
  struct TCase {
    const char* Name;
    bool Elevated;
    TCommandResult Answer;
    TServiceChangeOutcome Outcome;
    std::string MessagePart;
  } Cases[] = {
      {"prompt declined", false, Refused, TServiceChangeOutcome::coElevationRefused, "izni"},
      {"not launched", false, NotStarted, TServiceChangeOutcome::coNotLaunched, "dosya bulunamadı"},
      {"failed behind the prompt: the code's own text", false, Answer(true, 1060), TServiceChangeOutcome::coFailed,
       "1060: " + win32::ErrorMessage(1060)},
      {"failed with rights: sc.exe's words", true,
       Answer(true, 1056, "[SC] StartService FAILED 1056:\r\n\r\nAn instance of the service is already running.\r\n"),
       TServiceChangeOutcome::coFailed, "An instance of the service is already running."},
      {"sc.exe's words in the OEM code page", true,
       Answer(true, 1056,
              win32::OemFromUtf8("[SC] StartService FAILED 1056:\r\n\r\nHizmet örneği çalışıyor: Ölçü.\r\n")),
       TServiceChangeOutcome::coFailed, win32::Utf8FromOem(win32::OemFromUtf8("Hizmet örneği çalışıyor: Ölçü."))},
      {"time limit", true, Answer(true, -1, "", true), TServiceChangeOutcome::coFailed, "zaman"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TControlFixture Fixture;
    (Case.Elevated ? Fixture.Runner : Fixture.Elevated)->SetAnswer(StartCommand, Case.Answer);
    const TServiceChangeResult Result = Fixture.Make(Case.Elevated).Start();
    EXPECT_EQ(Result.Outcome, Case.Outcome);
    EXPECT_NE(Result.Message.find(Case.MessagePart), std::string::npos) << Result.Message;
  }
}

// The service is set up to run this program as its own account once it is registered, also when
// an earlier version registered it (as the system account); a refused registration ends the install
// before the set-up and the description.
TEST(ScServiceControl, TheAccountIsSetUpAndTheDescriptionFollowsOnlyAServiceThatIsRegistered) {
  const auto Create = ScCreateArguments({"KorvelServis", "KorvelServis Sync", "", {}, {}}, KExe);
  const std::vector<std::string> Describe = {"sc.exe", "description", "KorvelServis",
                                             "Veritabani Senkronizasyon Servisi"};
  struct TCase {
    const char* Name;
    TCommandResult CreateAnswer;
    bool Done;
    TCommands Commands;
  } Cases[] = {
      {"registered now", Answer(true, 0), true, {Create, Describe}},
      {"registered already",
       Answer(true, 1073, "[SC] CreateService FAILED 1073:\r\n\r\nThe specified service already exists.\r\n"),
       true,
       {Create, Describe}},
      {"refused", Answer(true, 5, "[SC] OpenSCManager FAILED 5:\r\n\r\nAccess is denied.\r\n"), false, {Create}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TControlFixture Fixture;
    Fixture.Runner->SetAnswer(Create, Case.CreateAnswer);
    Fixture.Runner->SetAnswer(Describe, Answer(true, 5));  // its outcome is not examined
    const TServiceChangeResult Result = Fixture.Make(true).Register(KExe);
    EXPECT_EQ(Result.Done(), Case.Done) << Result.Message;
    if (!Case.Done) {
      EXPECT_NE(Result.Message.find("Access is denied"), std::string::npos) << Result.Message;
    }
    EXPECT_EQ(Fixture.Runner->Commands(), Case.Commands);
    EXPECT_EQ(Fixture.SetUps, Case.Done ? std::vector<std::string>{KExe} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace korvel
