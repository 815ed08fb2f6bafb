#include "service/service_process.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvel::test {

namespace fs = std::filesystem;

TServiceProcess::TServiceProcess() {
  fs::copy_file(KORVEL_SERVIS_PATH, FFolder.Path() + "KorvelServis");
}

void TServiceProcess::Start(bool AWithNotifySocket) {
  std::vector<std::string> Environment;
  if (AWithNotifySocket) Environment.push_back("NOTIFY_SOCKET=" + FNotify.Path());
  FChild = std::make_unique<TServiceChild>(
      std::vector<std::string>{FFolder.Path() + "KorvelServis", "/service"}, Environment,
      FCaptureStdErr ? FFolder.Path() + "stderr.txt" : std::string());
}

std::string TServiceProcess::StdErr() const {
  std::ifstream In(FFolder.Path() + "stderr.txt", std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

std::string TServiceProcess::WaitForNotify(const std::string& AText,
                                           std::chrono::milliseconds ATimeout) {
  const auto Deadline = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return {};
    const auto Message = FNotify.Receive(Left);
    if (!Message) return {};
    FMessages.push_back(*Message);
    if (Message->find(AText) != std::string::npos) return *Message;
  }
}

std::string TServiceProcess::Log() const {
  std::ifstream In(FFolder.Path() + "logs/sync.log", std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

bool TServiceProcess::WaitForLog(const std::string& AText, std::chrono::milliseconds ATimeout) const {
  const auto Deadline = std::chrono::steady_clock::now() + ATimeout;
  while (Log().find(AText) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace korvel::test
