#include "support/frozen_server.h"

#include "platform/utf8_path.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace korvel::test {

namespace {

// True when every thread of the process has stopped.
bool AllThreadsStopped(int APid) {
  const std::filesystem::path Tasks = PathFromUtf8(ServerProcFolder(APid)) / "task";
  std::error_code Ec;
  for (const auto& Task : std::filesystem::directory_iterator(Tasks, Ec)) {
    std::ifstream Stat(Task.path() / "stat");
    std::string Line;
    std::getline(Stat, Line);
    const std::size_t Close = Line.rfind(')');
    if (Close == std::string::npos || Close + 2 >= Line.size()) return false;
    const char State = Line[Close + 2];
    if (State != 'T' && State != 't') return false;
  }
  return !Ec;
}

}  // namespace

TFrozenServer::TFrozenServer(TTestServer& AServer) : FPid(AServer.Pid()) {
  using namespace std::chrono_literals;
  if (FPid <= 0) throw std::runtime_error(AServer.Name() + " does not run");  // kill(-1) would hit everything
  SignalServerProcess(FPid, true);
  // The stop reaches the threads one by one; a thread still running could answer one more request.
  const auto Deadline = std::chrono::steady_clock::now() + 10s;
  while (!AllThreadsStopped(FPid) && std::chrono::steady_clock::now() < Deadline) std::this_thread::sleep_for(1ms);
}

TFrozenServer::~TFrozenServer() { SignalServerProcess(FPid, false); }

}  // namespace korvel::test
