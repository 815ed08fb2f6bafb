#pragma once
// The service control on systemd: a unit file in the unit folder and systemctl commands.

#include "platform/linux/systemd_unit.h"
#include "platform/service_control.h"

#include <memory>
#include <string>

namespace korvel {

class TSystemdServiceControl final : public TServiceControl {
 public:
  TSystemdServiceControl(TServiceControlOptions AOptions, std::shared_ptr<TCommandRunner> ARunner);

  bool IsInstalled() override;
  bool IsRunning() override;
  void Install(const std::string& AExecutablePath) override;
  void Uninstall() override;
  void Start() override;
  void Stop() override;

  std::string UnitPath() const;

 private:
  // Runs a change; through pkexec when the process is not elevated. The result is not examined.
  void RunChange(std::vector<std::string> AArgs);
  TCommandResult RunQuery(const std::vector<std::string>& AArgs);

  TServiceControlOptions FOptions;
  std::shared_ptr<TCommandRunner> FRunner;
};

}  // namespace korvel
