#pragma once
// The service control on Windows: the state from the service control manager, every change
// through sc.exe (or the program's own install command), through the shell's "runas" when the
// process has no rights to change services.

#include "platform/service_control.h"

#include <chrono>
#include <functional>
#include <memory>

namespace korvel {

// Makes a registered service run AExecutablePath with " /service", starting automatically, as its
// own account with only the privileges it needs (with rights, through the service manager).
using TServiceAccountSetup =
    std::function<TServiceChangeResult(const TServiceIdentity& AIdentity, const std::string& AExecutablePath)>;
TServiceChangeResult SetUpServiceAccount(const TServiceIdentity& AIdentity, const std::string& AExecutablePath);

struct TScServiceControlOptions {
  TServiceIdentity Identity;
  bool Elevated = true;
  TServiceAccountSetup SetUpAccount = SetUpServiceAccount;
  std::chrono::milliseconds UninstallPause{1000};
  std::chrono::milliseconds CommandTimeLimit{std::chrono::minutes(5)};  // sc.exe changes
};

class TScServiceControl final : public TServiceControl {
 public:
  // ARunner runs programs with the process's own rights, AElevatedRunner asks for rights first.
  TScServiceControl(TScServiceControlOptions AOptions, std::shared_ptr<TCommandRunner> ARunner,
                    std::shared_ptr<TCommandRunner> AElevatedRunner);

  TServiceRunState QueryState() override;
  TServiceChangeResult Install() override;
  TServiceChangeResult Uninstall() override;
  TServiceChangeResult Start() override;
  TServiceChangeResult Stop() override;
  TServiceChangeResult Register(const std::string& AExecutablePath) override;
  TServiceChangeResult Unregister() override;

 private:
  // Runs a change with rights: as it is when the process has them, else through the prompt.
  // AAtLimit: what happens to a program that outlasts ATimeLimit; AExitCode, when given, receives
  // the program's exit code.
  TServiceChangeResult RunChange(const std::vector<std::string>& AArgs, std::chrono::milliseconds ATimeLimit,
                                 TAtTimeLimit AAtLimit = TAtTimeLimit::alEnd, int* AExitCode = nullptr);

  TScServiceControlOptions FOptions;
  std::shared_ptr<TCommandRunner> FRunner;
  std::shared_ptr<TCommandRunner> FElevatedRunner;
};

// The arguments of sc.exe that register AIdentity's service to run AExecutablePath, in quotation
// marks, followed by " /service", starting automatically, as the service's own account. Throws std::invalid_argument
// for a path that is not a full Windows path or holds a quotation mark.
std::vector<std::string> ScCreateArguments(const TServiceIdentity& AIdentity, const std::string& AExecutablePath);

}  // namespace korvel
