#include "platform/stop_signals.h"

#include "platform/linux/unique_fd.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace korvel {

namespace {

sigset_t StopSignalSet() {
  sigset_t Set;
  sigemptyset(&Set);
  sigaddset(&Set, SIGTERM);
  sigaddset(&Set, SIGINT);
  return Set;
}

[[noreturn]] void ThrowErrno(const char* AWhat) {
  throw std::system_error(errno, std::generic_category(), AWhat);
}

}  // namespace

TStopSignals::TStopSignals() {
  const sigset_t Set = StopSignalSet();
  if (const int Error = pthread_sigmask(SIG_BLOCK, &Set, nullptr); Error != 0)
    throw std::system_error(Error, std::generic_category(), "pthread_sigmask");
  TUniqueFd SignalFd(signalfd(-1, &Set, SFD_CLOEXEC));
  if (!SignalFd) ThrowErrno("signalfd");
  TUniqueFd WakeFd(eventfd(0, EFD_CLOEXEC));
  if (!WakeFd) ThrowErrno("eventfd");
  FRequests = SignalFd.Release();
  FWake = WakeFd.Release();
}

TStopSignals::~TStopSignals() {
  close(int(FWake));
  close(int(FRequests));
}

void TStopSignals::Serve(const std::function<void()>& AOnStop) {
  for (;;) {
    pollfd Fds[2] = {{int(FRequests), POLLIN, 0}, {int(FWake), POLLIN, 0}};
    if (poll(Fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("poll");
    }
    if (Fds[0].revents & POLLIN) {
      signalfd_siginfo Info{};
      if (read(int(FRequests), &Info, sizeof Info) == ssize_t(sizeof Info)) AOnStop();
    }
    if (Fds[1].revents & POLLIN) return;
  }
}

void TStopSignals::Finish() noexcept {
  const std::uint64_t One = 1;
  [[maybe_unused]] const ssize_t Written = write(int(FWake), &One, sizeof One);
}

}  // namespace korvel
