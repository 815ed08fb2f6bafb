#include "platform/socket_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace korvel {

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::int64_t NowMs() {
  return std::chrono::duration_cast<milliseconds>(TClock::now().time_since_epoch()).count();
}

}  // namespace

TCancelSignal::TCancelSignal(milliseconds AGrace)
    : FHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), FGrace(std::max(AGrace, milliseconds(0))) {
  if (FHandle < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

TCancelSignal::~TCancelSignal() { ::close(int(FHandle)); }

void TCancelSignal::WakeWaits() noexcept {
  // Never read back: the handle stays readable, so every poll that watches it returns at once.
  const std::uint64_t One = 1;
  [[maybe_unused]] const ssize_t Written = ::write(int(FHandle), &One, sizeof One);
}

TSocketWaitResult WaitForSocket(std::intptr_t ASocket, bool AForRead, int ATimeoutMs, const TCancelSignal* ACancel) noexcept {
  const std::int64_t Deadline = ATimeoutMs < 0 ? -1 : NowMs() + ATimeoutMs;
  pollfd Fds[2] = {{int(ASocket), short(AForRead ? POLLIN : POLLOUT), 0}, {ACancel ? int(ACancel->Handle()) : -1, POLLIN, 0}};
  for (;;) {
    int Remaining = Deadline < 0 ? -1 : int(std::max<std::int64_t>(Deadline - NowMs(), 0));
    bool GraceBound = false;
    nfds_t Count = ACancel ? 2 : 1;
    if (ACancel && ACancel->Raised()) {
      // Raised: the socket alone, for what is left of the grace.
      const auto Grace = int(ACancel->GraceLeft().count());
      if (Grace <= 0) return TSocketWaitResult::swCancelled;
      if (Remaining < 0 || Grace < Remaining) {
        Remaining = Grace;
        GraceBound = true;
      }
      Count = 1;
    }
    const int Ready = ::poll(Fds, Count, Remaining);
    if (Ready < 0) {
      if (errno == EINTR) continue;
      return TSocketWaitResult::swFailed;
    }
    if (Ready > 0 && (Fds[0].revents != 0)) return TSocketWaitResult::swReady;  // hang-ups too: the next read says so
    if (Ready > 0) continue;  // raised just now: go on under the grace
    if (GraceBound) return TSocketWaitResult::swCancelled;
    return TSocketWaitResult::swTimedOut;
  }
}

}  // namespace korvel
