#include "platform/socket_wait.h"

#include <algorithm>

namespace korvel {

namespace {

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void TCancelSignal::Raise() noexcept {
  if (FRaised.load()) return;
  FDeadline.store(NowMs() + FGrace.count());
  if (FRaised.exchange(true)) return;
  WakeWaits();
}

std::chrono::milliseconds TCancelSignal::GraceLeft() const noexcept {
  if (!FRaised.load()) return std::chrono::milliseconds(-1);
  return std::chrono::milliseconds(std::max<std::int64_t>(FDeadline.load() - NowMs(), 0));
}

}  // namespace korvel
