// The KorvelManager windows with sample content: the main window with a running service, the
// server's API answering and a few lines of the server log; the socket monitor, opened from it,
// with two clients. The server's log and a client's name bring Turkish letters, which the manager
// shows as they come.
#include "config/config_manager.h"
#include "manager/frm_tcp_monitor.h"
#include "manager/main_form.h"
#include "screenshots/screenshot_registry.h"
#include "support/standin_server.h"
#include "support/standin_service_control.h"

#include <QLineEdit>
#include <QPushButton>

#include <list>

namespace korvel::test {

namespace {

// What a shown window refers to; kept until the program ends.
struct TManagerShotParts {
  explicit TManagerShotParts(const std::string& AFolder) : ConfigManager(KManagerVariant, AFolder) {}
  TConfigManager ConfigManager;
  TStandinServiceControl ServiceControl;
  TStandInServer Server;
};

std::list<TManagerShotParts>& ShotParts() {
  static std::list<TManagerShotParts> Parts;
  return Parts;
}

std::unique_ptr<QWidget> MakeMainWindow(const std::string& AFolder) {
  TManagerShotParts& Parts = ShotParts().emplace_back(AFolder);
  TAppConfig Config = Parts.ConfigManager.GetDefaultConfig();
  Config.Merkez.Host = "10.0.0.5";
  Config.Sync.Aktif = true;
  Config.Sync.Urunler = TSyncMode::smFromMerkez;
  Config.Sync.Satislar = TSyncMode::smToMerkez;
  Config.Backup.Klasor = "/srv/KorvelBackup";
  Config.Server.Port = Parts.Server.Port();
  Parts.ConfigManager.SetConfig(Config);
  Parts.ConfigManager.SaveConfig();
  Parts.ServiceControl.SetState(TServiceRunState::rsRunning);
  TServerLogWriter(AFolder).Append({"2025-03-05 14:07:01 [INFO] KorvelServer basladi",
                                    "2025-03-05 14:07:01 [INFO] HTTP API 127.0.0.1 uzerinde dinleniyor",
                                    "2025-03-05 14:07:02 [INFO] TCP socket sunucusu acildi",
                                    "2025-03-05 14:07:32 [INFO] Sync tamamlandi: 12 urun, 3 satis",
                                    "2025-03-05 14:08:12 [INFO] İstemci bağlandı: Şube İç Depo (192.168.1.57)",
                                    "2025-03-05 14:09:30 [WARN] YAVAŞ AĞ: Kasa 1 ping 850 ms"});
  auto Window = std::make_unique<manager::TMainForm>(Parts.ConfigManager, Parts.ServiceControl, AFolder);
  Window->show();
  Window->findChild<QPushButton*>("BtnServerTest")->click();
  return Window;
}

// The main window with the monitor opened from it, as a person opens it; the monitor is shot.
std::unique_ptr<QWidget> MakeMonitor(const std::string& AFolder) {
  auto Window = MakeMainWindow(AFolder);
  TManagerShotParts& Parts = ShotParts().back();
  Parts.Server.SetReply(
      "/clients",
      {200, R"({"clients":[{"id":"a81f","ip":"192.168.1.41","deviceName":"Kasa 1","clientType":"pos",)"
            R"("platform":"android","connectedAt":"2025-03-05 14:07:00","lastPing":"2025-03-05 14:09:58"},)"
            R"({"id":"c2d0","ip":"192.168.1.57","deviceName":"Şube İç Depo","clientType":"stok","platform":"ios",)"
            R"("connectedAt":"2025-03-05 14:08:12","lastPing":"2025-03-05 14:09:59"}]})"});
  Window->findChild<QPushButton*>("BtnTcpMonitor")->click();
  manager::TfrmTcpMonitor* Monitor = static_cast<manager::TMainForm&>(*Window).TcpMonitor();
  Monitor->findChild<QLineEdit*>("EditBroadcastMsg")->setText("Kasalar 10 dakika sonra kapanacak");
  Monitor->findChild<QPushButton*>("BtnBroadcast")->click();
  Monitor->findChild<QPushButton*>("BtnRefresh")->click();
  return Window;
}

QWidget* OpenedMonitor(QWidget& AMainWindow) { return static_cast<manager::TMainForm&>(AMainWindow).TcpMonitor(); }

const TScreenshotRegistration KManagerShot{{"manager", MakeMainWindow}};
const TScreenshotRegistration KMonitorShot{{"tcp_monitor", MakeMonitor, OpenedMonitor}};

}  // namespace

}  // namespace korvel::test
