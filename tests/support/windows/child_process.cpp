#include "support/child_process.h"

#include "platform/program_search.h"
#include "platform/windows/win32.h"

#include <cwchar>
#include <map>
#include <mutex>
#include <stdexcept>

namespace korvel::test {

namespace {

using win32::TUniqueHandle;

// The process and the job that ends it with this process, by process id: the shared header keeps
// the id only.
struct TRunning {
  TUniqueHandle Process;
  TUniqueHandle Job;
};
std::mutex GLock;
std::map<int, TRunning> GRunning;

HANDLE ProcessOf(int APid) {
  std::lock_guard Guard(GLock);
  const auto Found = GRunning.find(APid);
  return Found == GRunning.end() ? nullptr : Found->second.Process.Get();
}

TUniqueHandle OpenInheritable(const std::string& APath, bool AForWriting) {
  SECURITY_ATTRIBUTES Security{sizeof Security, nullptr, TRUE};
  const std::wstring Path = APath == "/dev/null" ? L"NUL" : win32::Wide(APath);
  TUniqueHandle File(::CreateFileW(Path.c_str(), AForWriting ? FILE_APPEND_DATA : GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &Security,
                                   AForWriting ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File) throw std::runtime_error("cannot open " + APath + ": " + win32::ErrorMessage(::GetLastError()));
  return File;
}

// This process's environment with AExtra's entries ("NAME=value") added, each replacing one of the
// same name, as the block CreateProcessW takes; empty when nothing is added (the child inherits).
std::wstring EnvironmentBlock(const std::vector<std::string>& AExtra) {
  if (AExtra.empty()) return {};
  // Names such as "=C:" start with '=': the separator is the first one after it.
  const auto NameOf = [](std::wstring_view AEntry) { return AEntry.substr(0, AEntry.find(L'=', 1)); };
  std::vector<std::wstring> Added;
  for (const std::string& Extra : AExtra) Added.push_back(win32::Wide(Extra));
  std::wstring Block;
  wchar_t* const Inherited = ::GetEnvironmentStringsW();
  for (const wchar_t* Entry = Inherited; Entry != nullptr && *Entry != L'\0'; Entry += std::wcslen(Entry) + 1) {
    bool Replaced = false;
    for (const std::wstring& Extra : Added) Replaced = Replaced || NameOf(Extra) == NameOf(Entry);
    if (!Replaced) Block.append(Entry).push_back(L'\0');
  }
  if (Inherited != nullptr) ::FreeEnvironmentStringsW(Inherited);
  for (const std::wstring& Extra : Added) Block.append(Extra).push_back(L'\0');
  Block.push_back(L'\0');
  return Block;
}

}  // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& AArgs, const std::string& ALogFile,
                             const std::string& AInputFile, const std::vector<std::string>& AExtraEnvironment)
    : FOwnerPid(int(::GetCurrentProcessId())) {
  if (AArgs.empty()) throw std::invalid_argument("no program to start");
  const TUniqueHandle Log = OpenInheritable(ALogFile, true);
  const TUniqueHandle Input = OpenInheritable(AInputFile, false);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = Input.Get();
  Startup.hStdOutput = Log.Get();
  Startup.hStdError = Log.Get();
  std::wstring Line = win32::CommandLine(AArgs);
  std::wstring Environment = EnvironmentBlock(AExtraEnvironment);
  PROCESS_INFORMATION Process{};
  if (!::CreateProcessW(win32::Wide(AArgs.front()).c_str(), Line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | (Environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT),
                        Environment.empty() ? nullptr : Environment.data(), nullptr, &Startup, &Process))
    throw std::runtime_error("cannot start " + AArgs.front() + ": " + win32::ErrorMessage(::GetLastError()));
  TRunning Running{TUniqueHandle(Process.hProcess), TUniqueHandle(::CreateJobObjectW(nullptr, nullptr))};
  const TUniqueHandle Thread(Process.hThread);
  // The child dies with this process, as a crashed test program must leave nothing behind.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION Limits{};
  Limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (Running.Job)
    ::SetInformationJobObject(Running.Job.Get(), JobObjectExtendedLimitInformation, &Limits, sizeof Limits) &&
        ::AssignProcessToJobObject(Running.Job.Get(), Running.Process.Get());
  ::ResumeThread(Thread.Get());
  FPid = int(Process.dwProcessId);
  std::lock_guard Guard(GLock);
  GRunning[FPid] = std::move(Running);
}

TChildProcess::~TChildProcess() {
  if (int(::GetCurrentProcessId()) != FOwnerPid) return;
  if (!FExitCode) Stop(std::chrono::milliseconds(0));
  std::lock_guard Guard(GLock);
  GRunning.erase(FPid);
}

std::optional<int> TChildProcess::Wait(std::chrono::milliseconds ATimeout) {
  if (FExitCode) return FExitCode;
  const HANDLE Process = ProcessOf(FPid);
  if (Process == nullptr || ::WaitForSingleObject(Process, DWORD(ATimeout.count())) != WAIT_OBJECT_0) return {};
  DWORD Code = 0;
  ::GetExitCodeProcess(Process, &Code);
  FExitCode = int(Code);
  return FExitCode;
}

// No polite request reaches a windowless program on Windows: it is ended at once.
int TChildProcess::Stop(std::chrono::milliseconds) {
  RequestStop();
  return Wait(std::chrono::milliseconds(INFINITE)).value_or(-1);
}

void TChildProcess::RequestStop() {
  if (FExitCode) return;
  if (const HANDLE Process = ProcessOf(FPid)) ::TerminateProcess(Process, 1);
}

std::string FindProgram(const std::string& AName) {
  const std::string Found = FindProgramOnPath(AName);
  return Found == AName ? std::string() : Found;
}

bool RunningAsRoot() { return false; }

}  // namespace korvel::test
