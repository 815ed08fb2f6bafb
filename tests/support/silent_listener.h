#pragma once
// A TCP listener on a free loopback port that accepts every connection and never sends a byte:
// a hung server, a half-open link, a firewall that swallows the replies.

#include <thread>
#include <vector>

namespace korvel::test {

class TSilentListener {
 public:
  // Throws std::system_error when no socket can be had.
  TSilentListener();
  // Closes the listener and every connection it took.
  ~TSilentListener();
  TSilentListener(const TSilentListener&) = delete;
  TSilentListener& operator=(const TSilentListener&) = delete;

  int Port() const { return FPort; }

 private:
  void Accept();

  int FListener = -1;
  int FWake = -1;
  int FPort = 0;
  std::vector<int> FAccepted;  // kept open, never answered
  std::thread FThread;
};

// A loopback port whose listener never accepts and whose accept queue is full: a connect to it is
// never answered at all, as with a server behind a firewall that drops what it is sent.
class TFullAcceptQueue {
 public:
  // Throws std::system_error when no socket can be had.
  TFullAcceptQueue();
  ~TFullAcceptQueue();
  TFullAcceptQueue(const TFullAcceptQueue&) = delete;
  TFullAcceptQueue& operator=(const TFullAcceptQueue&) = delete;

  int Port() const { return FPort; }

 private:
  static constexpr int KFillers = 8;  // more than the queue of a listener with the smallest backlog holds

  int FListener = -1;
  int FPort = 0;
  std::vector<int> FFillers;
};

}  // namespace korvel::test
