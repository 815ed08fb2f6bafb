#pragma once
// The receiving end of a service manager's notify socket: a datagram socket the test owns.

#include <chrono>
#include <optional>
#include <string>

namespace korvel::test {

class TNotifySocket {
 public:
  // Binds a socket file in AFolder. Throws on failure.
  explicit TNotifySocket(const std::string& AFolder);
  ~TNotifySocket();
  TNotifySocket(const TNotifySocket&) = delete;
  TNotifySocket& operator=(const TNotifySocket&) = delete;

  // The value for NOTIFY_SOCKET.
  const std::string& Path() const { return FPath; }
  // The next message, or nothing when none came within ATimeout.
  std::optional<std::string> Receive(std::chrono::milliseconds ATimeout);

 private:
  std::string FPath;
  int FFd = -1;
};

}  // namespace korvel::test
