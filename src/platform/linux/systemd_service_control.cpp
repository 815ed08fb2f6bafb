#include "platform/linux/systemd_service_control.h"

#include "platform/atomic_file.h"
#include "platform/tool_message.h"

#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace korvel {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds KQueryTimeLimit{std::chrono::seconds(15)};
// pkexec's own exit codes: the prompt was dismissed; the user is not authorised (or pkexec failed).
constexpr int KPkexecDismissed = 126;
constexpr int KPkexecNotAuthorised = 127;

// "Key=Value" lines of systemctl show.
std::map<std::string, std::string> ShowProperties(const std::string& AOutput) {
  std::map<std::string, std::string> Properties;
  std::size_t Start = 0;
  while (Start < AOutput.size()) {
    std::size_t End = AOutput.find('\n', Start);
    if (End == std::string::npos) End = AOutput.size();
    const std::string Line = AOutput.substr(Start, End - Start);
    const auto Equals = Line.find('=');
    if (Equals != std::string::npos) Properties[Line.substr(0, Equals)] = TrimBlanks(Line.substr(Equals + 1));
    Start = End + 1;
  }
  return Properties;
}

TServiceChangeResult Done() { return {TServiceChangeOutcome::coDone, {}}; }

}  // namespace

TSystemdServiceControl::TSystemdServiceControl(TServiceControlOptions AOptions,
                                               std::shared_ptr<TCommandRunner> ARunner)
    : FOptions(std::move(AOptions)), FRunner(std::move(ARunner)) {
  if (!FOptions.UnitFolder.empty() && FOptions.UnitFolder.back() != '/') FOptions.UnitFolder += '/';
}

std::string TSystemdServiceControl::UnitPath() const {
  return FOptions.UnitFolder + FOptions.Identity.Name + ".service";
}

TServiceChangeResult TSystemdServiceControl::RunChange(std::vector<std::string> AArgs,
                                                       std::chrono::milliseconds ATimeLimit, TAtTimeLimit AAtLimit) {
  const bool ViaPkexec = !FOptions.Elevated;
  if (ViaPkexec) AArgs.insert(AArgs.begin(), "pkexec");
  if (AArgs.size() < (ViaPkexec ? 2u : 1u) || AArgs.back().empty())
    return {TServiceChangeOutcome::coNotLaunched, "komut yok"};
  // The rights prompt takes as long as the person needs; the limit is the command's own.
  const TCommandResult Result =
      FRunner->Run(AArgs, ATimeLimit, ViaPkexec ? TLimitStart::lsAfterRightsPrompt : TLimitStart::lsAtStart, AAtLimit);
  if (!Result.Started)
    return {TServiceChangeOutcome::coNotLaunched,
            AArgs.front() + " çalıştırılamadı" + (Result.StartError.empty() ? "" : ": " + Result.StartError)};
  if (ViaPkexec && (Result.ExitCode == KPkexecDismissed || Result.ExitCode == KPkexecNotAuthorised))
    return {TServiceChangeOutcome::coElevationRefused, "yönetici izni verilmedi"};
  if (Result.TimedOut && AAtLimit == TAtTimeLimit::alLeaveRunning)
    return {TServiceChangeOutcome::coStillRunning, AArgs[ViaPkexec ? 1 : 0] + " hâlâ çalışıyor"};
  if (Result.TimedOut)
    return {TServiceChangeOutcome::coFailed,
            AArgs[ViaPkexec ? 1 : 0] + " zaman aşımına uğradı" +
                (Result.StillRunning ? "; sonlandırılamadı, hâlâ çalışıyor" : "")};
  if (Result.ExitCode != 0) {
    std::string Message = ToolMessage(Result);
    if (Message.empty()) Message = AArgs[ViaPkexec ? 1 : 0] + " çıkış kodu " + std::to_string(Result.ExitCode);
    return {TServiceChangeOutcome::coFailed, Message};
  }
  return Done();
}

TServiceRunState TSystemdServiceControl::QueryState() {
  const TCommandResult Result = FRunner->Run(
      {"systemctl", "show", "--property=LoadState", "--property=ActiveState", FOptions.Identity.Name},
      KQueryTimeLimit);
  // A service manager that stalls past the limit has a service whose state is not known.
  if (Result.TimedOut) return TServiceRunState::rsOther;
  // No systemctl, no running service manager, no access: nothing can be known of the service.
  if (!Result.Started || Result.ExitCode != 0) return TServiceRunState::rsNotInstalled;
  const auto Properties = ShowProperties(Result.Output);
  const auto Load = Properties.find("LoadState");
  if (Load == Properties.end() || Load->second != "loaded") return TServiceRunState::rsNotInstalled;
  const auto Active = Properties.find("ActiveState");
  const std::string State = Active == Properties.end() ? std::string() : Active->second;
  if (State == "inactive" || State == "failed") return TServiceRunState::rsStopped;
  if (State == "activating") return TServiceRunState::rsStarting;
  if (State == "deactivating") return TServiceRunState::rsStopping;
  if (State == "active") return TServiceRunState::rsRunning;
  return TServiceRunState::rsOther;
}

TServiceChangeResult TSystemdServiceControl::Install() {
  return RunChange(FOptions.Identity.InstallCommand, FOptions.Identity.CommandTimeLimit,
                   FOptions.Identity.CommandAtLimit);
}

TServiceChangeResult TSystemdServiceControl::Uninstall() {
  return RunChange(FOptions.Identity.UninstallCommand, FOptions.Identity.CommandTimeLimit,
                   FOptions.Identity.CommandAtLimit);
}

// Start and stop return once systemd has taken the job: the unit's own start and stop (minutes,
// while a dump is written) are not waited for; the state shows how far they are.
TServiceChangeResult TSystemdServiceControl::Start() {
  return RunChange({"systemctl", "start", "--no-block", FOptions.Identity.Name}, FOptions.CommandTimeLimit);
}

TServiceChangeResult TSystemdServiceControl::Stop() {
  return RunChange({"systemctl", "stop", "--no-block", FOptions.Identity.Name}, FOptions.CommandTimeLimit);
}

TServiceChangeResult TSystemdServiceControl::Register(const std::string& AExecutablePath) {
  std::string Text;
  try {
    Text = SystemdUnitText(FOptions.Identity, AExecutablePath);
    WriteFileAtomically(UnitPath(), Text, 0644);
  } catch (const std::exception& E) {
    return {TServiceChangeOutcome::coFailed, E.what()};
  }
  // Without a running systemd there is nothing to reload; enabling works on the unit files alone.
  if (FOptions.ManagerRunning)
    if (TServiceChangeResult Result = RunChange({"systemctl", "daemon-reload"}, FOptions.CommandTimeLimit);
        !Result.Done())
      return Result;
  return RunChange({"systemctl", "enable", FOptions.Identity.Name}, FOptions.CommandTimeLimit);
}

TServiceChangeResult TSystemdServiceControl::Unregister() {
  // The stop is asked first and the removal follows a moment later, whether it has stopped or not.
  // Without a running systemd nothing runs that could be stopped.
  if (FOptions.ManagerRunning) {
    RunChange({"systemctl", "stop", "--no-block", FOptions.Identity.Name}, FOptions.CommandTimeLimit);
    std::this_thread::sleep_for(FOptions.UninstallPause);
  }
  TServiceChangeResult Result = RunChange({"systemctl", "disable", FOptions.Identity.Name}, FOptions.CommandTimeLimit);
  std::error_code Ec;
  fs::remove(UnitPath(), Ec);
  if (Ec && Result.Done()) Result = {TServiceChangeOutcome::coFailed, UnitPath() + ": " + Ec.message()};
  if (FOptions.ManagerRunning) RunChange({"systemctl", "daemon-reload"}, FOptions.CommandTimeLimit);
  return Result;
}

bool RunningElevated() { return geteuid() == 0; }

std::unique_ptr<TServiceControl> CreateSystemServiceControl(TServiceIdentity AIdentity) {
  TServiceControlOptions Options;
  Options.Identity = std::move(AIdentity);
  Options.Elevated = RunningElevated();
  Options.ManagerRunning = sd_booted() > 0;
  return std::make_unique<TSystemdServiceControl>(std::move(Options), CreateSystemCommandRunner());
}

}  // namespace korvel
