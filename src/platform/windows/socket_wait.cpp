#include "platform/socket_wait.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace korvel {

namespace {

using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::int64_t NowMs() { return std::chrono::duration_cast<milliseconds>(TClock::now().time_since_epoch()).count(); }

SOCKET AsSocket(std::intptr_t AHandle) { return SOCKET(AHandle); }

}  // namespace

// The signal is a loopback datagram socket connected to itself: raising it sends one datagram,
// which is never read, so the socket stays readable and every wait that watches it wakes at once.
TCancelSignal::TCancelSignal(milliseconds AGrace) : FGrace(std::max(AGrace, milliseconds(0))) {
  WSADATA Data;
  if (const int Error = ::WSAStartup(MAKEWORD(2, 2), &Data); Error != 0)
    throw std::system_error(Error, std::system_category(), "WSAStartup");
  const SOCKET Socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (Socket == INVALID_SOCKET) {
    const int Error = ::WSAGetLastError();
    ::WSACleanup();
    throw std::system_error(Error, std::system_category(), "socket");
  }
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int Size = sizeof Address;
  if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
      ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size) != 0 ||
      ::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
    const int Error = ::WSAGetLastError();
    ::closesocket(Socket);
    ::WSACleanup();
    throw std::system_error(Error, std::system_category(), "cancel socket");
  }
  FHandle = std::intptr_t(Socket);
}

TCancelSignal::~TCancelSignal() {
  ::closesocket(AsSocket(FHandle));
  ::WSACleanup();
}

void TCancelSignal::WakeWaits() noexcept {
  const char One = 1;
  ::send(AsSocket(FHandle), &One, 1, 0);
}

// select rather than WSAPoll: WSAPoll does not report a failed connect on every Windows version.
TSocketWaitResult WaitForSocket(std::intptr_t ASocket, bool AForRead, int ATimeoutMs,
                                const TCancelSignal* ACancel) noexcept {
  const SOCKET Socket = AsSocket(ASocket);
  const std::int64_t Deadline = ATimeoutMs < 0 ? -1 : NowMs() + ATimeoutMs;
  for (;;) {
    std::int64_t Remaining = Deadline < 0 ? -1 : std::max<std::int64_t>(Deadline - NowMs(), 0);
    bool GraceBound = false;
    bool WatchCancel = ACancel != nullptr;
    if (ACancel && ACancel->Raised()) {
      // Raised: the socket alone, for what is left of the grace.
      const auto Grace = ACancel->GraceLeft().count();
      if (Grace <= 0) return TSocketWaitResult::swCancelled;
      if (Remaining < 0 || Grace < Remaining) {
        Remaining = Grace;
        GraceBound = true;
      }
      WatchCancel = false;
    }
    fd_set Read, Write, Failed;
    FD_ZERO(&Read);
    FD_ZERO(&Write);
    FD_ZERO(&Failed);
    FD_SET(Socket, AForRead ? &Read : &Write);
    FD_SET(Socket, &Failed);  // a connect that failed
    if (WatchCancel) FD_SET(AsSocket(ACancel->Handle()), &Read);
    timeval Timeout{long(Remaining / 1000), long((Remaining % 1000) * 1000)};
    const int Ready = ::select(0, &Read, &Write, &Failed, Remaining < 0 ? nullptr : &Timeout);
    if (Ready == SOCKET_ERROR) {
      if (::WSAGetLastError() == WSAEINTR) continue;
      return TSocketWaitResult::swFailed;
    }
    if (FD_ISSET(Socket, &Failed)) {
      // Only a connect that failed lands here: its reason is the socket's error.
      int Error = 0;
      int Length = sizeof Error;
      if (::getsockopt(Socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&Error), &Length) == 0 && Error != 0) {
        ::WSASetLastError(Error);
        errno = Error;
      }
      return TSocketWaitResult::swFailed;
    }
    if (FD_ISSET(Socket, &Read) || FD_ISSET(Socket, &Write))
      return TSocketWaitResult::swReady;  // hang-ups too: the next read says so
    if (Ready > 0) continue;              // raised just now: go on under the grace
    if (GraceBound) return TSocketWaitResult::swCancelled;
    // The socket's own error, which the client library reports with its "Can't connect".
    ::WSASetLastError(WSAETIMEDOUT);
    return TSocketWaitResult::swTimedOut;
  }
}

}  // namespace korvel
