#include "platform/windows/sc_service_control.h"

#include "platform/service_account.h"
#include "platform/tool_message.h"
#include "platform/windows/elevated_command_runner.h"
#include "platform/windows/win32.h"

#include <stdexcept>
#include <thread>

namespace korvel {

namespace {

constexpr const char* KSc = "sc.exe";

TServiceChangeResult Done() { return {TServiceChangeOutcome::coDone, {}}; }

struct TScHandleCloser {
  void operator()(SC_HANDLE AHandle) const { ::CloseServiceHandle(AHandle); }
};
using TScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, TScHandleCloser>;

bool IsFullWindowsPath(const std::string& APath) {
  const bool Drive = APath.size() > 3 && APath[1] == ':' && (APath[2] == '\\' || APath[2] == '/');
  const bool Share = APath.size() > 2 && APath[0] == '\\' && APath[1] == '\\';
  return Drive || Share;
}

}  // namespace

std::vector<std::string> ScCreateArguments(const TServiceIdentity& AIdentity, const std::string& AExecutablePath) {
  if (!IsFullWindowsPath(AExecutablePath) || AExecutablePath.find('"') != std::string::npos)
    throw std::invalid_argument("servis için programın tırnaksız tam yolu gerekir: " + AExecutablePath);
  return {KSc,    "create",       AIdentity.Name,        "binPath=", "\"" + AExecutablePath + "\" /service", "start=",
          "auto", "DisplayName=", AIdentity.DisplayName, "obj=",     ServiceAccountName(AIdentity.Name)};
}

TServiceChangeResult SetUpServiceAccount(const TServiceIdentity& AIdentity, const std::string& AExecutablePath) {
  try {
    const TScHandle Manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!Manager) win32::ThrowLastError("OpenSCManager");
    const TScHandle Service(::OpenServiceW(Manager.get(), win32::Wide(AIdentity.Name).c_str(), SERVICE_CHANGE_CONFIG));
    if (!Service) win32::ThrowLastError("OpenService " + AIdentity.Name);
    // Also what moves a registration of an earlier version, as the system account, to its own.
    const std::wstring Command = L"\"" + win32::Wide(AExecutablePath) + L"\" /service";
    const std::wstring Account = win32::Wide(ServiceAccountName(AIdentity.Name));
    if (!::ChangeServiceConfigW(Service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                Command.c_str(), nullptr, nullptr, nullptr, Account.c_str(), nullptr,
                                win32::Wide(AIdentity.DisplayName).c_str()))
      win32::ThrowLastError("ChangeServiceConfig");
    // Its own SID in its token, and of the privileges only the one every process needs. A service
    // manager that keeps neither (wine's) says so with ERROR_INVALID_LEVEL.
    SERVICE_SID_INFO SidType{SERVICE_SID_TYPE_UNRESTRICTED};
    if (!::ChangeServiceConfig2W(Service.get(), SERVICE_CONFIG_SERVICE_SID_INFO, &SidType) &&
        ::GetLastError() != ERROR_INVALID_LEVEL)
      win32::ThrowLastError("ChangeServiceConfig2 SERVICE_SID_INFO");
    wchar_t Privileges[] = L"SeChangeNotifyPrivilege\0";
    SERVICE_REQUIRED_PRIVILEGES_INFOW Required{Privileges};
    if (!::ChangeServiceConfig2W(Service.get(), SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, &Required) &&
        ::GetLastError() != ERROR_INVALID_LEVEL)
      win32::ThrowLastError("ChangeServiceConfig2 REQUIRED_PRIVILEGES_INFO");
  } catch (const std::exception& E) {
    return {TServiceChangeOutcome::coFailed, E.what()};
  }
  return Done();
}

TScServiceControl::TScServiceControl(TScServiceControlOptions AOptions, std::shared_ptr<TCommandRunner> ARunner,
                                     std::shared_ptr<TCommandRunner> AElevatedRunner)
    : FOptions(std::move(AOptions)), FRunner(std::move(ARunner)), FElevatedRunner(std::move(AElevatedRunner)) {}

TServiceChangeResult TScServiceControl::RunChange(const std::vector<std::string>& AArgs,
                                                  std::chrono::milliseconds ATimeLimit, TAtTimeLimit AAtLimit,
                                                  int* AExitCode) {
  if (AArgs.empty() || AArgs.front().empty()) return {TServiceChangeOutcome::coNotLaunched, "komut yok"};
  const std::string& Program = AArgs.front();
  TCommandResult Result =
      (FOptions.Elevated ? FRunner : FElevatedRunner)->Run(AArgs, ATimeLimit, TLimitStart::lsAtStart, AAtLimit);
  if (Program == KSc) {
    // A console tool writes into a pipe in the OEM code page, not in UTF-8.
    Result.Output = win32::Utf8FromOem(Result.Output);
    Result.ErrorOutput = win32::Utf8FromOem(Result.ErrorOutput);
  }
  if (Result.ElevationRefused) return {TServiceChangeOutcome::coElevationRefused, "yönetici izni verilmedi"};
  if (!Result.Started)
    return {TServiceChangeOutcome::coNotLaunched,
            Program + " çalıştırılamadı" + (Result.StartError.empty() ? "" : ": " + Result.StartError)};
  if (Result.TimedOut && AAtLimit == TAtTimeLimit::alLeaveRunning)
    return {TServiceChangeOutcome::coStillRunning, Program + " hâlâ çalışıyor"};
  if (Result.TimedOut) return {TServiceChangeOutcome::coFailed, Program + " zaman aşımına uğradı"};
  if (AExitCode) *AExitCode = Result.ExitCode;
  if (Result.ExitCode != 0) {
    std::string Message = ToolMessage(Result);
    if (Message.empty()) {
      Message = Program + " çıkış kodu " + std::to_string(unsigned(Result.ExitCode));
      // sc.exe ends with the system's error code: its text says what went wrong.
      if (Program == KSc) Message += ": " + win32::ErrorMessage(DWORD(Result.ExitCode));
    }
    return {TServiceChangeOutcome::coFailed, Message};
  }
  return Done();
}

TServiceRunState TScServiceControl::QueryState() {
  // No manager, no such service, no right to ask: nothing can be known of the service.
  const TScHandle Manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!Manager) return TServiceRunState::rsNotInstalled;
  std::wstring Name;
  try {
    Name = win32::Wide(FOptions.Identity.Name);
  } catch (...) {
    return TServiceRunState::rsNotInstalled;
  }
  const TScHandle Service(::OpenServiceW(Manager.get(), Name.c_str(), SERVICE_QUERY_STATUS));
  if (!Service) return TServiceRunState::rsNotInstalled;
  SERVICE_STATUS_PROCESS Status{};
  DWORD Needed = 0;
  if (!::QueryServiceStatusEx(Service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&Status), sizeof Status,
                              &Needed))
    return TServiceRunState::rsNotInstalled;
  switch (Status.dwCurrentState) {
    case SERVICE_STOPPED:
      return TServiceRunState::rsStopped;
    case SERVICE_START_PENDING:
      return TServiceRunState::rsStarting;
    case SERVICE_STOP_PENDING:
      return TServiceRunState::rsStopping;
    case SERVICE_RUNNING:
      return TServiceRunState::rsRunning;
    default:
      return TServiceRunState::rsOther;
  }
}

TServiceChangeResult TScServiceControl::Install() {
  return RunChange(FOptions.Identity.InstallCommand, FOptions.Identity.CommandTimeLimit,
                   FOptions.Identity.CommandAtLimit);
}

TServiceChangeResult TScServiceControl::Uninstall() {
  return RunChange(FOptions.Identity.UninstallCommand, FOptions.Identity.CommandTimeLimit,
                   FOptions.Identity.CommandAtLimit);
}

TServiceChangeResult TScServiceControl::Start() {
  return RunChange({KSc, "start", FOptions.Identity.Name}, FOptions.CommandTimeLimit);
}

TServiceChangeResult TScServiceControl::Stop() {
  return RunChange({KSc, "stop", FOptions.Identity.Name}, FOptions.CommandTimeLimit);
}

TServiceChangeResult TScServiceControl::Register(const std::string& AExecutablePath) {
  std::vector<std::string> Create;
  try {
    Create = ScCreateArguments(FOptions.Identity, AExecutablePath);
  } catch (const std::exception& E) {
    return {TServiceChangeOutcome::coFailed, E.what()};
  }
  // A service registered already (by an earlier version, perhaps as the system account) is taken
  // over: the set-up gives it this program and its own account.
  // (Not every sc.exe ends with ERROR_SERVICE_EXISTS then: wine's ends with 1.)
  int CreateCode = 0;
  if (TServiceChangeResult Result = RunChange(Create, FOptions.CommandTimeLimit, TAtTimeLimit::alEnd, &CreateCode);
      !Result.Done() && CreateCode != int(ERROR_SERVICE_EXISTS) && !IsInstalled())
    return Result;
  if (TServiceChangeResult Result = FOptions.SetUpAccount(FOptions.Identity, AExecutablePath); !Result.Done())
    return Result;
  // The description runs with the program's own rights and its outcome is not examined: the
  // service is registered either way.
  FRunner->Run({KSc, "description", FOptions.Identity.Name, FOptions.Identity.Description}, FOptions.CommandTimeLimit);
  return Done();
}

TServiceChangeResult TScServiceControl::Unregister() {
  // The stop is asked first and the removal follows a moment later, whether it has stopped or not.
  RunChange({KSc, "stop", FOptions.Identity.Name}, FOptions.CommandTimeLimit);
  std::this_thread::sleep_for(FOptions.UninstallPause);
  return RunChange({KSc, "delete", FOptions.Identity.Name}, FOptions.CommandTimeLimit);
}

bool RunningElevated() {
  HANDLE Token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &Token)) return false;
  const win32::TUniqueHandle TokenOwner(Token);
  TOKEN_ELEVATION Elevation{};
  DWORD Size = 0;
  return ::GetTokenInformation(Token, TokenElevation, &Elevation, sizeof Elevation, &Size) &&
         Elevation.TokenIsElevated != 0;
}

std::unique_ptr<TServiceControl> CreateSystemServiceControl(TServiceIdentity AIdentity) {
  TScServiceControlOptions Options;
  Options.Identity = std::move(AIdentity);
  Options.Elevated = RunningElevated();
  return std::make_unique<TScServiceControl>(std::move(Options), CreateSystemCommandRunner(),
                                             CreateElevatedCommandRunner());
}

}  // namespace korvel
