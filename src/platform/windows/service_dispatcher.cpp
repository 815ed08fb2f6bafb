#include "platform/service_dispatcher.h"

#include "platform/windows/win32_service_host.h"

namespace korvel {

namespace {

// The dispatcher calls back without a context: what the callbacks need lives here, once per process.
struct TDispatch {
  std::wstring Name;
  TWin32ServiceHost Host;
  std::unique_ptr<TServiceProgram> Program;
};
TDispatch* GDispatch = nullptr;

void WINAPI ServiceCtrlHandler(DWORD AControl) { GDispatch->Program->ServiceCtrlHandler(AControl); }

void WINAPI ServiceMain(DWORD, LPWSTR*) {
  const SERVICE_STATUS_HANDLE Handle = ::RegisterServiceCtrlHandlerW(GDispatch->Name.c_str(), &ServiceCtrlHandler);
  if (Handle == nullptr) return;  // the service control manager sees the start fail
  GDispatch->Host.Bind(Handle);
  GDispatch->Program->ServiceMain();
}

}  // namespace

int RunSystemServiceDispatcher(const std::string& AServiceName, const TServiceProgramFactory& AMakeProgram) {
  TDispatch Dispatch;
  Dispatch.Name = win32::Wide(AServiceName);
  Dispatch.Program = AMakeProgram(Dispatch.Host);
  GDispatch = &Dispatch;
  SERVICE_TABLE_ENTRYW Table[] = {{Dispatch.Name.data(), &ServiceMain}, {nullptr, nullptr}};
  // Returns once the service has stopped.
  const bool Dispatched = ::StartServiceCtrlDispatcherW(Table);
  const DWORD Error = Dispatched ? ERROR_SUCCESS : ::GetLastError();
  GDispatch = nullptr;
  if (Dispatched) return 0;
  // Started by hand, not by the service control manager: run the same in the console, the host
  // unbound so that its reports go nowhere.
  if (Error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) return RunServiceInForeground(*Dispatch.Program);
  win32::ThrowError(Error, "StartServiceCtrlDispatcher");
}

}  // namespace korvel
