#include "manager/server_contract.h"

#include "platform/app_dir.h"

namespace korvel::manager {

std::string ServerExecutablePath(const std::string& AFolder) { return AFolder + ProgramFileName(KServerExecutableName); }

std::string ServerLogPath(const std::string& AFolder) { return AFolder + KServerLogRelativePath; }

TServiceIdentity ManagedServiceIdentity(const std::string& AFolder) {
  TServiceIdentity Identity;
  Identity.Name = KServiceName;
  Identity.DisplayName = KServiceName;
  const std::string Executable = ServerExecutablePath(AFolder);
  Identity.InstallCommand = {Executable, KInstallSwitch};
  Identity.UninstallCommand = {Executable, KUninstallSwitch};
  Identity.CommandTimeLimit = KServerCommandTimeLimit;
  return Identity;
}

}  // namespace korvel::manager
