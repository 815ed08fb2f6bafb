#include "platform/service_host.h"

#include <systemd/sd-daemon.h>

#include <string>

namespace korvel {

namespace {

// Status reports as systemd's notify messages. Without NOTIFY_SOCKET (a run by hand)
// sd_notify does nothing, so the service behaves the same either way.
class TSystemdServiceHost final : public TServiceHost {
 public:
  void ReportStatus(const TServiceStatus& AStatus) noexcept override {
    try {
      const std::string Message = NotifyMessage(AStatus);
      if (!Message.empty()) sd_notify(0, Message.c_str());
    } catch (...) {
    }
  }

 private:
  static std::string NotifyMessage(const TServiceStatus& AStatus) {
    switch (AStatus.CurrentState) {
      case TServiceState::stStartPending:
        return "STATUS=KorvelServis başlatılıyor";
      case TServiceState::stRunning:
        return "READY=1\nSTATUS=KorvelServis çalışıyor";
      case TServiceState::stStopPending:
        // Each stop report gives systemd the whole wait hint again from now on.
        return "STOPPING=1\nSTATUS=KorvelServis durduruluyor\nEXTEND_TIMEOUT_USEC=" +
               std::to_string(std::uint64_t(AStatus.WaitHint) * 1000);
      case TServiceState::stStopped:
        // A clean stop is the process's exit; only a failure has something to say.
        if (AStatus.Win32ExitCode == 0) return {};
        return "STATUS=KorvelServis durdu (hata " + std::to_string(AStatus.Win32ExitCode) +
               ")\nERRNO=" + std::to_string(AStatus.Win32ExitCode);
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<TServiceHost> CreateSystemServiceHost() {
  return std::make_unique<TSystemdServiceHost>();
}

}  // namespace korvel
