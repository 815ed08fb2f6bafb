#pragma once
// Registers, removes, starts, stops and queries this program's service with the machine's
// service manager.

#include "platform/command_runner.h"

#include <chrono>
#include <memory>
#include <string>

namespace korvel {

struct TServiceIdentity {
  std::string Name = "KorvelServis";
  std::string DisplayName = "KorvelServis Sync";
  std::string Description = "Veritabani Senkronizasyon Servisi";
};

class TServiceControl {
 public:
  virtual ~TServiceControl() = default;
  // False also when the service manager cannot be reached.
  virtual bool IsInstalled() = 0;
  virtual bool IsRunning() = 0;
  // Registers AExecutablePath followed by "/service", starting automatically at boot.
  virtual void Install(const std::string& AExecutablePath) = 0;
  // Stops the service, waits a moment, then removes it.
  virtual void Uninstall() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
};

// True when the process may change the machine's services without asking for rights.
bool RunningElevated();

struct TServiceControlOptions {
  TServiceIdentity Identity;
  std::string UnitFolder = "/etc/systemd/system/";  // ends with '/'
  std::string ExecutablePath;  // of this program, for the elevated re-run when not elevated
  bool Elevated = true;
  std::chrono::milliseconds UninstallPause{1000};
  std::chrono::milliseconds CommandTimeLimit{std::chrono::minutes(5)};
};

// The control of the machine's service manager, for this program's service.
std::unique_ptr<TServiceControl> CreateSystemServiceControl();

}  // namespace korvel
