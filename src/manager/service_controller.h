#pragma once
// What the main window's service buttons do: the server's executable installs and removes the
// service, the service manager starts and stops it, and the state is read again after a pause.
// The window keeps painting while a change waits.

#include "manager/main_view.h"
#include "platform/service_control.h"

#include <string>

namespace korvel::manager {

class TServiceController {
 public:
  // AServerFolder (ending with '/') holds the server's executable; AControl and AView must
  // outlive the controller.
  TServiceController(TServiceControl& AControl, std::string AServerFolder, TMainView& AView);

  // "Kur" and "Kaldir" (after a question) run the server's executable; each logs its line
  // whatever came of it.
  void Install();
  void Uninstall();
  // "Baslat" and "Durdur" ask the service manager and do not wait for the new state.
  void Start();
  void Stop();

  // True while a change is under way: the state display is left alone meanwhile.
  bool Busy() const { return FBusy; }

 private:
  void RunServerExe(const char* ASwitch);
  void ChangeState(bool AStart);

  TServiceControl& FControl;
  std::string FServerFolder;
  TMainView& FView;
  bool FBusy = false;
};

}  // namespace korvel::manager
