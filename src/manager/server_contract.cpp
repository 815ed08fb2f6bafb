#include "manager/server_contract.h"

#include "platform/program_search.h"
#include "platform/utf8_path.h"

namespace korvel::manager {

std::string ServerExecutableFileName() { return ProgramFileName(KServerExecutableName); }

std::string ServerExecutablePath(const std::string& AFolder) { return AFolder + ServerExecutableFileName(); }

std::string ServerLogPath(const std::string& AFolder) {
  return AFolder + Utf8FromPath(PathFromUtf8(KServerLogRelativePath).make_preferred());
}

TServiceIdentity ManagedServiceIdentity(const std::string& AFolder) {
  TServiceIdentity Identity;
  Identity.Name = KServiceName;
  Identity.DisplayName = KServiceName;
  const std::string Executable = ServerExecutablePath(AFolder);
  Identity.InstallCommand = {Executable, KInstallSwitch};
  Identity.UninstallCommand = {Executable, KUninstallSwitch};
  Identity.CommandTimeLimit = KServerCommandTimeLimit;
  // The manager stops waiting then; it never ends the server's installer.
  Identity.CommandAtLimit = TAtTimeLimit::alLeaveRunning;
  return Identity;
}

}  // namespace korvel::manager
