#include "support/frozen_server.h"

#include "platform/windows/win32.h"

#include <stdexcept>

// The servers are Linux processes of the Linux side; wine sees the Linux root as drive Z: and runs
// a Linux program when asked to, without a handle to wait on.

namespace korvel::test {

void SignalServerProcess(int APid, bool AFreeze) {
  std::wstring Line = L"kill -" + std::wstring(AFreeze ? L"STOP " : L"CONT ") + std::to_wstring(APid);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!::CreateProcessW(L"Z:\\bin\\kill", Line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &Startup, &Process))
    throw std::runtime_error("cannot run kill: " + win32::ErrorMessage(::GetLastError()));
  win32::TUniqueHandle Handle(Process.hProcess), Thread(Process.hThread);
  if (!AFreeze) ::Sleep(200);  // no handle to wait on: give the server its moment to go on
}

std::string ServerProcFolder(int APid) { return "Z:\\proc\\" + std::to_string(APid); }

}  // namespace korvel::test
