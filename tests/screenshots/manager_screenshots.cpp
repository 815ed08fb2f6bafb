// The KorvelManager windows with sample content: the main window with a running service, the
// server's API answering and a few lines of the server log.
#include "config/config_manager.h"
#include "manager/main_form.h"
#include "manager/standin_service_control.h"
#include "screenshots/screenshot_registry.h"
#include "support/standin_server.h"

#include <QLineEdit>
#include <QPushButton>

#include <list>

namespace korvel::test {

namespace {

// What a shown window refers to; kept until the program ends.
struct TManagerShotParts {
  explicit TManagerShotParts(const std::string& AFolder) : ConfigManager(TConfigVariant::cvManager, AFolder) {}
  TConfigManager ConfigManager;
  TStandInServiceControl ServiceControl;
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
                                    "2025-03-05 14:07:32 [INFO] Sync tamamlandi: 12 urun, 3 satis"});
  auto Window = std::make_unique<manager::TMainForm>(Parts.ConfigManager, Parts.ServiceControl, AFolder);
  Window->show();
  Window->findChild<QPushButton*>("BtnServerTest")->click();
  return Window;
}

const TScreenshotRegistration KManagerShot{{"manager", MakeMainWindow}};

}  // namespace

}  // namespace korvel::test
