// The child program of the Windows backend tests:
//   test_child args ARG...        prints each argument on a line of its own (UTF-8)
//   test_child window             prints "hidden" or "shown", then "console" or "no console"
//   test_child exit CODE          ends with CODE
//   test_child stderr TEXT        writes TEXT to its error output and ends with 3
//   test_child sleep MS           prints "started", then sleeps
//   test_child spawn FILE MS      starts "test_child sleep MS" as its own child, writes that
//                                 child's process id to FILE, then sleeps MS itself
//   test_child exedir             prints the folder of its executable as the program sees it
//   test_child lock PATH MS       takes the file lock of PATH: prints "locked" and holds it MS,
//                                 or prints "busy"
//   test_child pipe               prints the name of the pipe its output goes to, then the owner
//                                 and access list of that pipe (SDDL), each on a line

#include "platform/app_dir.h"
#include "platform/file_lock.h"
#include "platform/windows/win32.h"

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Print(const std::string& AText) {
  std::fwrite(AText.data(), 1, AText.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using korvel::win32::Utf8;
  // Bytes as written, without the runtime's CR LF.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  std::vector<std::string> Args;
  for (int I = 1; I < argc; ++I) Args.push_back(Utf8(argv[I]));
  if (Args.empty()) return 2;
  const std::string& Mode = Args[0];
  if (Mode == "args") {
    for (std::size_t I = 1; I < Args.size(); ++I) Print(Args[I] + "\n");
    return 0;
  }
  if (Mode == "window") {
    STARTUPINFOW Startup{};
    ::GetStartupInfoW(&Startup);
    const bool Hidden = (Startup.dwFlags & STARTF_USESHOWWINDOW) && Startup.wShowWindow == SW_HIDE;
    Print(std::string(Hidden ? "hidden" : "shown") + "\n" + (::GetConsoleWindow() ? "console" : "no console") + "\n");
    return 0;
  }
  if (Mode == "exit" && Args.size() == 2) return std::stoi(Args[1]);
  if (Mode == "stderr" && Args.size() == 2) {
    std::fputs(Args[1].c_str(), stderr);
    return 3;
  }
  if (Mode == "sleep" && Args.size() == 2) {
    Print("started\n");
    ::Sleep(DWORD(std::stoul(Args[1])));
    return 0;
  }
  if (Mode == "spawn" && Args.size() == 3) {
    std::wstring Line = std::wstring(L"test_child sleep ") + argv[3];
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Process{};
    wchar_t Self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, Self, MAX_PATH);
    if (!::CreateProcessW(Self, Line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &Startup,
                          &Process))
      return 4;
    std::ofstream(argv[2]) << Process.dwProcessId;
    ::Sleep(DWORD(std::stoul(Args[2])));
    return 0;
  }
  if (Mode == "exedir") {
    Print(korvel::GetAppDir() + "\n");
    return 0;
  }
  if (Mode == "lock" && Args.size() == 3) {
    korvel::TFileLock Lock(Args[1]);
    if (!Lock.TryLock()) {
      Print("busy\n");
      return 0;
    }
    Print("locked\n");
    ::Sleep(DWORD(std::stoul(Args[2])));
    return 0;
  }
  if (Mode == "pipe") {
    const HANDLE Out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    std::vector<unsigned char> Buffer(sizeof(FILE_NAME_INFO) + 2048);
    auto* Name = reinterpret_cast<FILE_NAME_INFO*>(Buffer.data());
    if (!::GetFileInformationByHandleEx(Out, FileNameInfo, Name, DWORD(Buffer.size()))) return 5;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    constexpr SECURITY_INFORMATION KWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (::GetSecurityInfo(Out, SE_KERNEL_OBJECT, KWhat, nullptr, nullptr, nullptr, nullptr, &Descriptor) !=
        ERROR_SUCCESS)
      return 6;
    wchar_t* Sddl = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(Descriptor, SDDL_REVISION_1, KWhat, &Sddl, nullptr))
      return 7;
    Print(Utf8(std::wstring(Name->FileName, Name->FileNameLength / sizeof(wchar_t))) + "\n" + Utf8(Sddl) + "\n");
    ::LocalFree(Sddl);
    ::LocalFree(Descriptor);
    return 0;
  }
  return 2;
}
