#pragma once
// Turns the operating system's stop and shutdown requests (on Linux SIGTERM and SIGINT; on Windows
// Ctrl-C, Ctrl-Break and the console closing) into calls on one thread, outside any signal handler.

#include <cstdint>
#include <functional>

namespace korvel {

class TStopSignals {
 public:
  // Must be made on the main thread before any other thread starts, so every thread inherits
  // the blocked signals. They stay blocked until the process ends, so a late request can
  // never kill the process while it shuts down. Throws std::system_error.
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // Calls AOnStop once per request received, on the calling thread, until Finish is called.
  void Serve(const std::function<void()>& AOnStop);
  // Ends Serve; callable from any thread.
  void Finish() noexcept;

 private:
  std::intptr_t FRequests = -1;  // a descriptor, or a Windows handle
  std::intptr_t FWake = -1;
};

}  // namespace korvel
