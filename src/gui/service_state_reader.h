#pragma once
// Reads a service's state beside the window thread, so a service manager that stalls never holds
// a window: the answer comes back to the window thread, and a question asked while the last one is
// still unanswered is left out, not stacked.

#include "gui/background_runner.h"
#include "platform/service_control.h"

#include <chrono>
#include <functional>

namespace korvel {

class TServiceStateReader {
 public:
  // The longest AskAndWait holds the window when no limit is given.
  static constexpr std::chrono::milliseconds KAnswerWait{1000};

  // AOnState runs on AWindow's thread with each answer; a service control that fails to answer
  // gives rsNotInstalled (nothing can be known of the service). AControl must outlive the reader.
  TServiceStateReader(QObject& AWindow, TServiceControl& AControl, std::function<void(TServiceRunState)> AOnState);

  // Asks on a background thread unless a question is still open.
  void Ask();
  // Asks, then keeps the window painting (without taking input) until the answer has been shown
  // or ALimit has passed; true when it was shown.
  bool AskAndWait(std::chrono::milliseconds ALimit = KAnswerWait);
  bool Asking() const { return FRunner.Busy(); }

 private:
  TServiceControl& FControl;
  std::function<void(TServiceRunState)> FOnState;
  TBackgroundRunner FRunner;  // last: a question still open is waited for before the rest goes
};

}  // namespace korvel
