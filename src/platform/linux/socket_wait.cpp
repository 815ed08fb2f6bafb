#include "platform/socket_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace korvel {

TCancelSignal::TCancelSignal() : FHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (FHandle < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

TCancelSignal::~TCancelSignal() { ::close(FHandle); }

void TCancelSignal::Raise() noexcept {
  if (FRaised.exchange(true)) return;
  // Never read back: the handle stays readable, so every poll that watches it returns at once.
  const std::uint64_t One = 1;
  [[maybe_unused]] const ssize_t Written = ::write(FHandle, &One, sizeof One);
}

TSocketWaitResult WaitForSocket(int ASocket, bool AForRead, int ATimeoutMs, const TCancelSignal* ACancel) noexcept {
  using TClock = std::chrono::steady_clock;
  if (ACancel && ACancel->Raised()) return TSocketWaitResult::swCancelled;
  const auto Deadline = TClock::now() + std::chrono::milliseconds(ATimeoutMs < 0 ? 0 : ATimeoutMs);
  pollfd Fds[2] = {{ASocket, short(AForRead ? POLLIN : POLLOUT), 0}, {ACancel ? ACancel->Handle() : -1, POLLIN, 0}};
  for (int Remaining = ATimeoutMs;;) {
    const int Count = ::poll(Fds, ACancel ? 2 : 1, Remaining);
    if (Count > 0) {
      if (ACancel && (Fds[1].revents & POLLIN)) return TSocketWaitResult::swCancelled;
      return TSocketWaitResult::swReady;  // errors and hang-ups too: the next read or write reports them
    }
    if (Count == 0) return TSocketWaitResult::swTimedOut;
    if (errno != EINTR) return TSocketWaitResult::swFailed;
    if (ATimeoutMs >= 0) {
      const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - TClock::now()).count();
      if (Left <= 0) return TSocketWaitResult::swTimedOut;
      Remaining = int(Left);
    }
  }
}

}  // namespace korvel
