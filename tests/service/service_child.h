#pragma once
// The service program run as a child of the test, with its own environment, that the test can signal and
// wait for. The child is killed and reaped if the test ends first.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvel::test {

class TServiceChild {
 public:
  // Starts AArgs[0] (a full path) with AEnvironment added to the test's own (less any
  // NOTIFY_SOCKET of the test's); its standard error goes to AStdErrFile when one is given, else
  // to the test's. Throws on failure.
  TServiceChild(const std::vector<std::string>& AArgs,
                const std::vector<std::string>& AEnvironment, const std::string& AStdErrFile = "");
  ~TServiceChild();
  TServiceChild(const TServiceChild&) = delete;
  TServiceChild& operator=(const TServiceChild&) = delete;

  void Signal(int ASignal) const;
  // True while the child has not ended.
  bool Running();
  // The exit code once the child has ended normally within ATimeout; -1 when it ended by a
  // signal; nothing when it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds ATimeout);

 private:
  bool Reap(bool ABlock);

  int FPid = -1;
  bool FEnded = false;
  int FStatus = 0;
};

}  // namespace korvel::test
