#include "support/silent_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace korvel::test {

namespace {

[[noreturn]] void ThrowErrno(const char* AWhat) { throw std::system_error(errno, std::generic_category(), AWhat); }

// A listening socket on a free loopback port; AAddress receives where it listens.
int ListenOnLoopback(int ABacklog, sockaddr_in& AAddress) {
  const int Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Listener < 0) ThrowErrno("socket");
  AAddress = sockaddr_in{};
  AAddress.sin_family = AF_INET;
  AAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Length = sizeof AAddress;
  if (::bind(Listener, reinterpret_cast<sockaddr*>(&AAddress), Length) != 0 || ::listen(Listener, ABacklog) != 0 ||
      ::getsockname(Listener, reinterpret_cast<sockaddr*>(&AAddress), &Length) != 0) {
    const int Error = errno;
    ::close(Listener);
    throw std::system_error(Error, std::generic_category(), "listen");
  }
  return Listener;
}

}  // namespace

TSilentListener::TSilentListener() {
  sockaddr_in Address;
  FListener = ListenOnLoopback(64, Address);
  FPort = ntohs(Address.sin_port);
  FWake = ::eventfd(0, EFD_CLOEXEC);
  if (FWake < 0) {
    ::close(FListener);
    ThrowErrno("eventfd");
  }
  FThread = std::thread([this] { Accept(); });
}

TSilentListener::~TSilentListener() {
  const std::uint64_t One = 1;
  [[maybe_unused]] const ssize_t Written = ::write(FWake, &One, sizeof One);
  FThread.join();
  for (const int Socket : FAccepted) ::close(Socket);
  ::close(FWake);
  ::close(FListener);
}

void TSilentListener::Accept() {
  for (;;) {
    pollfd Fds[2] = {{FListener, POLLIN, 0}, {FWake, POLLIN, 0}};
    if (::poll(Fds, 2, -1) < 0 && errno != EINTR) return;
    if (Fds[1].revents & POLLIN) return;
    if (Fds[0].revents & POLLIN) {
      const int Socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (Socket >= 0) FAccepted.push_back(Socket);
    }
  }
}

TFullAcceptQueue::TFullAcceptQueue() {
  sockaddr_in Address;
  FListener = ListenOnLoopback(1, Address);
  FPort = ntohs(Address.sin_port);
  // Connects that fill the queue; those that do not fit stay unanswered themselves.
  for (int I = 0; I < KFillers; ++I) {
    const int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Socket < 0) break;
    FFillers.push_back(Socket);
    if (::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 && errno != EINPROGRESS) break;
  }
}

TFullAcceptQueue::~TFullAcceptQueue() {
  for (const int Socket : FFillers) ::close(Socket);
  ::close(FListener);
}

}  // namespace korvel::test
