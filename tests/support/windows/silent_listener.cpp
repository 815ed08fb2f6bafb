#include "support/silent_listener.h"

#include <winsock2.h>

#include <system_error>

namespace korvel::test {

// Socket handles are kernel handles, whose values fit the int fields of the shared header.

namespace {

SOCKET AsSocket(int AHandle) { return SOCKET(AHandle); }

// Starts Winsock (the caller cleans it up) and listens on a free loopback port; AAddress receives
// where.
SOCKET ListenOnLoopback(int ABacklog, sockaddr_in& AAddress) {
  WSADATA Data;
  if (const int Error = ::WSAStartup(MAKEWORD(2, 2), &Data); Error != 0)
    throw std::system_error(Error, std::system_category(), "WSAStartup");
  const SOCKET Listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  AAddress = sockaddr_in{};
  AAddress.sin_family = AF_INET;
  AAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int Length = sizeof AAddress;
  if (Listener == INVALID_SOCKET || ::bind(Listener, reinterpret_cast<sockaddr*>(&AAddress), Length) != 0 ||
      ::listen(Listener, ABacklog) != 0 ||
      ::getsockname(Listener, reinterpret_cast<sockaddr*>(&AAddress), &Length) != 0) {
    const int Error = ::WSAGetLastError();
    if (Listener != INVALID_SOCKET) ::closesocket(Listener);
    ::WSACleanup();
    throw std::system_error(Error, std::system_category(), "listen");
  }
  return Listener;
}

}  // namespace

TSilentListener::TSilentListener() {
  sockaddr_in Address;
  const SOCKET Listener = ListenOnLoopback(64, Address);
  FListener = int(Listener);
  FPort = ntohs(Address.sin_port);
  FThread = std::thread([this] { Accept(); });
}

TSilentListener::~TSilentListener() {
  // Closing the listener ends the accept under way.
  ::closesocket(AsSocket(FListener));
  FThread.join();
  for (const int Socket : FAccepted) ::closesocket(AsSocket(Socket));
  ::WSACleanup();
}

void TSilentListener::Accept() {
  for (;;) {
    const SOCKET Socket = ::accept(AsSocket(FListener), nullptr, nullptr);
    if (Socket == INVALID_SOCKET) return;
    FAccepted.push_back(int(Socket));
  }
}

TFullAcceptQueue::TFullAcceptQueue() {
  sockaddr_in Address;
  const SOCKET Listener = ListenOnLoopback(1, Address);
  FListener = int(Listener);
  FPort = ntohs(Address.sin_port);
  // Connects that fill the queue; those that do not fit stay unanswered themselves.
  for (int I = 0; I < KFillers; ++I) {
    const SOCKET Socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (Socket == INVALID_SOCKET) break;
    FFillers.push_back(int(Socket));
    u_long NonBlocking = 1;
    ::ioctlsocket(Socket, FIONBIO, &NonBlocking);
    if (::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 &&
        ::WSAGetLastError() != WSAEWOULDBLOCK)
      break;
  }
}

TFullAcceptQueue::~TFullAcceptQueue() {
  for (const int Socket : FFillers) ::closesocket(AsSocket(Socket));
  ::closesocket(AsSocket(FListener));
  ::WSACleanup();
}

}  // namespace korvel::test
