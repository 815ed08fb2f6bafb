#include "platform/linux/systemd_service_control.h"

#include "platform/app_dir.h"
#include "platform/atomic_file.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace korvel {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds KQueryTimeLimit{std::chrono::seconds(15)};

std::string Trim(std::string AText) {
  const auto First = AText.find_first_not_of(" \t\r\n");
  if (First == std::string::npos) return {};
  const auto Last = AText.find_last_not_of(" \t\r\n");
  return AText.substr(First, Last - First + 1);
}

}  // namespace

TSystemdServiceControl::TSystemdServiceControl(TServiceControlOptions AOptions,
                                               std::shared_ptr<TCommandRunner> ARunner)
    : FOptions(std::move(AOptions)), FRunner(std::move(ARunner)) {
  if (!FOptions.UnitFolder.empty() && FOptions.UnitFolder.back() != '/') FOptions.UnitFolder += '/';
}

std::string TSystemdServiceControl::UnitPath() const {
  return FOptions.UnitFolder + FOptions.Identity.Name + ".service";
}

void TSystemdServiceControl::RunChange(std::vector<std::string> AArgs) {
  if (!FOptions.Elevated) AArgs.insert(AArgs.begin(), "pkexec");
  FRunner->Run(AArgs, FOptions.CommandTimeLimit);
}

TCommandResult TSystemdServiceControl::RunQuery(const std::vector<std::string>& AArgs) {
  return FRunner->Run(AArgs, KQueryTimeLimit);
}

bool TSystemdServiceControl::IsInstalled() {
  const TCommandResult Result =
      RunQuery({"systemctl", "show", "--property=LoadState", "--value", FOptions.Identity.Name});
  return Result.Started && Result.ExitCode == 0 && Trim(Result.Output) == "loaded";
}

bool TSystemdServiceControl::IsRunning() {
  const TCommandResult Result =
      RunQuery({"systemctl", "is-active", "--quiet", FOptions.Identity.Name});
  return Result.Started && Result.ExitCode == 0;
}

void TSystemdServiceControl::Install(const std::string& AExecutablePath) {
  if (!FOptions.Elevated) {
    // The unit folder belongs to root: the program registers itself from an elevated run.
    RunChange({FOptions.ExecutablePath, "--install"});
    return;
  }
  WriteFileAtomically(UnitPath(), SystemdUnitText(FOptions.Identity, AExecutablePath), 0644);
  RunChange({"systemctl", "daemon-reload"});
  RunChange({"systemctl", "enable", FOptions.Identity.Name});
}

void TSystemdServiceControl::Uninstall() {
  if (!FOptions.Elevated) {
    RunChange({FOptions.ExecutablePath, "--uninstall"});
    return;
  }
  RunChange({"systemctl", "stop", FOptions.Identity.Name});
  std::this_thread::sleep_for(FOptions.UninstallPause);
  RunChange({"systemctl", "disable", FOptions.Identity.Name});
  std::error_code Ignored;
  fs::remove(UnitPath(), Ignored);
  RunChange({"systemctl", "daemon-reload"});
}

void TSystemdServiceControl::Start() { RunChange({"systemctl", "start", FOptions.Identity.Name}); }

void TSystemdServiceControl::Stop() { RunChange({"systemctl", "stop", FOptions.Identity.Name}); }

bool RunningElevated() { return geteuid() == 0; }

std::unique_ptr<TServiceControl> CreateSystemServiceControl() {
  TServiceControlOptions Options;
  Options.ExecutablePath = ExecutablePath();
  Options.Elevated = RunningElevated();
  return std::make_unique<TSystemdServiceControl>(std::move(Options), CreateSystemCommandRunner());
}

}  // namespace korvel
