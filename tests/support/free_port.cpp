#include "support/free_port.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::test {

namespace {

// Closes the socket however the port lookup ends.
class TSocketHandle {
 public:
  explicit TSocketHandle(int AFd) : FFd(AFd) {}
  ~TSocketHandle() {
    if (FFd >= 0) close(FFd);
  }
  TSocketHandle(const TSocketHandle&) = delete;
  TSocketHandle& operator=(const TSocketHandle&) = delete;
  int Fd() const { return FFd; }

 private:
  int FFd;
};

[[noreturn]] void ThrowSystemError(const std::string& AWhat) {
  throw std::runtime_error(AWhat + ": " + std::strerror(errno));
}

// Lets the kernel pick an unused port by binding port 0, then releases it.
int PickPort() {
  TSocketHandle Socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (Socket.Fd() < 0) ThrowSystemError("socket");
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Address.sin_port = 0;
  if (bind(Socket.Fd(), reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0)
    ThrowSystemError("bind 127.0.0.1:0");
  socklen_t Length = sizeof Address;
  if (getsockname(Socket.Fd(), reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
    ThrowSystemError("getsockname");
  return ntohs(Address.sin_port);
}

}  // namespace

int FreeClosedPort() {
  for (int Attempt = 0; Attempt < 20; ++Attempt) {
    int Port = PickPort();
    if (Port != 3306 && Port != 3307) return Port;
  }
  throw std::runtime_error("no free loopback port");
}

}  // namespace korvel::test
