#pragma once
// The service control on systemd: a unit file in the unit folder and systemctl commands, run
// through pkexec when the process has no rights to change services.

#include "platform/linux/systemd_unit.h"
#include "platform/service_control.h"

#include <chrono>
#include <memory>
#include <string>

namespace korvel {

struct TServiceControlOptions {
  TServiceIdentity Identity;
  std::string UnitFolder = "/etc/systemd/system/";  // ends with '/'
  bool Elevated = true;
  // False where systemd is installed but not running (a container, a chroot, a package being
  // installed into an image): units are then only written and enabled, and systemd reads them
  // when it starts.
  bool ManagerRunning = true;
  std::chrono::milliseconds UninstallPause{1000};
  std::chrono::milliseconds CommandTimeLimit{std::chrono::minutes(5)};  // systemctl changes
};

class TSystemdServiceControl final : public TServiceControl {
 public:
  TSystemdServiceControl(TServiceControlOptions AOptions, std::shared_ptr<TCommandRunner> ARunner);

  TServiceRunState QueryState() override;
  TServiceChangeResult Install() override;
  TServiceChangeResult Uninstall() override;
  TServiceChangeResult Start() override;
  TServiceChangeResult Stop() override;
  TServiceChangeResult Register(const std::string& AExecutablePath) override;
  TServiceChangeResult Unregister() override;

  std::string UnitPath() const;

 private:
  // Runs a change; through pkexec when the process is not elevated.
  TServiceChangeResult RunChange(std::vector<std::string> AArgs, std::chrono::milliseconds ATimeLimit,
                                 TAtTimeLimit AAtLimit = TAtTimeLimit::alEnd);

  TServiceControlOptions FOptions;
  std::shared_ptr<TCommandRunner> FRunner;
};

}  // namespace korvel
