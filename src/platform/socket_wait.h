#pragma once
// Waiting for a network socket, cut short from another thread when the work is to stop.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace korvel {

// Raised once, from any thread, and never lowered. A socket wait that watches it ends at the latest
// AGrace after the raise, and so does every later one: a peer that answers promptly still finishes
// the exchange under way, one that has stopped answering is given up.
class TCancelSignal {
 public:
  // Throws std::system_error when the system cannot give the signal's handle.
  explicit TCancelSignal(std::chrono::milliseconds AGrace = std::chrono::milliseconds(0));
  ~TCancelSignal();
  TCancelSignal(const TCancelSignal&) = delete;
  TCancelSignal& operator=(const TCancelSignal&) = delete;

  void Raise() noexcept;
  bool Raised() const noexcept { return FRaised.load(); }
  // How long a wait may still go on: zero or less once the grace after the raise is spent;
  // a negative count for "not raised".
  std::chrono::milliseconds GraceLeft() const noexcept;
  // What a wait watches: readable once raised (a descriptor, or a Windows socket).
  std::intptr_t Handle() const noexcept { return FHandle; }

 private:
  // Makes the handle readable for good (each system its own way).
  void WakeWaits() noexcept;

  std::intptr_t FHandle = -1;
  std::chrono::milliseconds FGrace;
  std::atomic<std::int64_t> FDeadline{0};  // steady clock, in ms; set before FRaised
  std::atomic<bool> FRaised{false};
};

enum class TSocketWaitResult : std::uint8_t {
  swReady,      // the socket can be read (AForRead) or written
  swTimedOut,
  swCancelled,  // ACancel was raised and its grace is spent
  swFailed,     // the wait itself failed; errno tells why
};

// Waits until ASocket is ready, ATimeoutMs milliseconds have passed (negative: no limit) or ACancel
// (optional) ends the wait.
TSocketWaitResult WaitForSocket(std::intptr_t ASocket, bool AForRead, int ATimeoutMs, const TCancelSignal* ACancel) noexcept;

}  // namespace korvel
