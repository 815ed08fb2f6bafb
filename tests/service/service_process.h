#pragma once
// KorvelServis run with "/service" as a child of the test, from a private copy of the executable
// so that its settings and logs/sync.log live in a folder of the test's own, with NOTIFY_SOCKET
// pointing at a socket the test reads.

#include "service/service_child.h"
#include "service/notify_socket.h"
#include "support/temp_dir.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace korvel::test {

class TServiceProcess {
 public:
  TServiceProcess();

  // The folder of the executable copy, ending with '/'.
  const std::string& Folder() const { return FFolder.Path(); }
  // Without the notify socket the program runs as started by hand.
  void Start(bool AWithNotifySocket = true);
  // Before Start: the program's standard error goes to a file that StdErr reads.
  void CaptureStdErr() { FCaptureStdErr = true; }
  std::string StdErr() const;
  void Signal(int ASignal) const { FChild->Signal(ASignal); }
  bool Running() { return FChild->Running(); }
  std::optional<int> WaitForExit(std::chrono::milliseconds ATimeout) {
    return FChild->WaitForExit(ATimeout);
  }

  // Waits for the next notify message holding AText; every message received is kept.
  // Empty when none came within ATimeout.
  std::string WaitForNotify(const std::string& AText, std::chrono::milliseconds ATimeout);
  const std::vector<std::string>& Messages() const { return FMessages; }
  // Waits until logs/sync.log holds AText.
  bool WaitForLog(const std::string& AText, std::chrono::milliseconds ATimeout) const;
  std::string Log() const;

 private:
  TTempDir FFolder{"korvel-servis-"};
  TNotifySocket FNotify{FFolder.Path()};
  std::unique_ptr<TServiceChild> FChild;
  std::vector<std::string> FMessages;
  bool FCaptureStdErr = false;
};

}  // namespace korvel::test
