#pragma once
// Waiting for a network socket, cut short from another thread when the work is to stop.

#include <atomic>
#include <cstdint>

namespace korvel {

// Raised once, from any thread, and never lowered: every socket wait that watches it ends at once,
// and so does every later one.
class TCancelSignal {
 public:
  // Throws std::system_error when the system cannot give the signal's handle.
  TCancelSignal();
  ~TCancelSignal();
  TCancelSignal(const TCancelSignal&) = delete;
  TCancelSignal& operator=(const TCancelSignal&) = delete;

  void Raise() noexcept;
  bool Raised() const noexcept { return FRaised.load(); }
  // What a wait watches: readable once raised.
  int Handle() const noexcept { return FHandle; }

 private:
  int FHandle = -1;
  std::atomic<bool> FRaised{false};
};

enum class TSocketWaitResult : std::uint8_t {
  swReady,      // the socket can be read (AForRead) or written
  swTimedOut,
  swCancelled,  // ACancel was raised
  swFailed,     // the wait itself failed; errno tells why
};

// Waits until ASocket is ready, ATimeoutMs milliseconds have passed (negative: no limit) or ACancel
// (optional) is raised.
TSocketWaitResult WaitForSocket(int ASocket, bool AForRead, int ATimeoutMs, const TCancelSignal* ACancel) noexcept;

}  // namespace korvel
