#include "support/free_port.h"

#include <winsock2.h>

#include <stdexcept>
#include <string>

namespace korvel::test {

namespace {

// Lets the system pick an unused port by binding port 0, then releases it.
int PickPort() {
  WSADATA Data;
  if (::WSAStartup(MAKEWORD(2, 2), &Data) != 0) throw std::runtime_error("WSAStartup");
  const SOCKET Socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int Length = sizeof Address;
  const bool Bound = Socket != INVALID_SOCKET &&
                     ::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
                     ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0;
  const int Error = ::WSAGetLastError();
  if (Socket != INVALID_SOCKET) ::closesocket(Socket);
  ::WSACleanup();
  if (!Bound) throw std::runtime_error("bind 127.0.0.1:0 failed: " + std::to_string(Error));
  return ntohs(Address.sin_port);
}

}  // namespace

int FreeClosedPort() {
  for (int Attempt = 0; Attempt < 20; ++Attempt) {
    const int Port = PickPort();
    if (Port != 3306 && Port != 3307) return Port;
  }
  throw std::runtime_error("no free loopback port");
}

}  // namespace korvel::test
