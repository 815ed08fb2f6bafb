#include "service/notify_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace korvel::test {

TNotifySocket::TNotifySocket(const std::string& AFolder) : FPath(AFolder + "notify.sock") {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (FPath.size() >= sizeof Address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(Address.sun_path, FPath.c_str(), FPath.size() + 1);
  FFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (FFd < 0) throw std::runtime_error("socket failed");
  if (bind(FFd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0) {
    close(FFd);
    throw std::runtime_error("bind failed: " + FPath);
  }
}

TNotifySocket::~TNotifySocket() {
  close(FFd);
  unlink(FPath.c_str());
}

std::optional<std::string> TNotifySocket::Receive(std::chrono::milliseconds ATimeout) {
  pollfd Fd{FFd, POLLIN, 0};
  if (poll(&Fd, 1, int(ATimeout.count())) <= 0) return std::nullopt;
  char Buffer[4096];
  const ssize_t Size = recv(FFd, Buffer, sizeof Buffer, 0);
  if (Size < 0) return std::nullopt;
  return std::string(Buffer, std::size_t(Size));
}

}  // namespace korvel::test
