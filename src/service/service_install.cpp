#include "service/service_install.h"

#include "platform/app_dir.h"

namespace korvel {

void InstallService(TServiceControl& AControl) {
  try {
    AControl.Install(ExecutablePath());
  } catch (...) {
  }
}

void InstallService() { InstallService(*CreateSystemServiceControl()); }

void UninstallService(TServiceControl& AControl) {
  try {
    AControl.Uninstall();
  } catch (...) {
  }
}

void UninstallService() { UninstallService(*CreateSystemServiceControl()); }

void StartServiceCommand(TServiceControl& AControl) {
  try {
    AControl.Start();
  } catch (...) {
  }
}

void StopServiceCommand(TServiceControl& AControl) {
  try {
    AControl.Stop();
  } catch (...) {
  }
}

}  // namespace korvel
