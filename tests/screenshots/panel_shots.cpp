// The control panel with sample settings, a failed connection test and a few log lines.
#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "logging/logger.h"
#include "panel/main_form.h"
#include "screenshots/screenshot_registry.h"
#include "support/free_port.h"
#include "support/standin_service_control.h"

#include <QPushButton>
#include <QTest>

#include <optional>

namespace korvel::test {

namespace {

// What the window works with, in the shot's folder. A child of the window, so it goes after the
// window's own clean-up has run.
class TPanelShotFolder : public QObject {
 public:
  explicit TPanelShotFolder(const std::string& AFolder)
      : FFolder(AFolder), ConfigManager(KServisVariant, AFolder), Logger(AFolder + "logs/sync.log") {}

  TSyncEngineServices Services() {
    return {ConfigManager, Logger, [this]() -> TBackupEngine& {
              if (!FBackup) FBackup.emplace(FFolder);
              return *FBackup;
            }};
  }

 private:
  std::string FFolder;
  std::optional<TBackupEngine> FBackup;

 public:
  TConfigManager ConfigManager;
  TLogger Logger;
  TStandinServiceControl Service{TServiceRunState::rsRunning};
};

std::unique_ptr<QWidget> MakePanel(const std::string& AFolder) {
  auto Folder = std::make_unique<TPanelShotFolder>(AFolder);
  TAppConfig Config = Folder->ConfigManager.GetDefaultConfig();
  Config.Local.Password = "gizli";
  Config.Merkez.Port = FreeClosedPort();
  Config.Merkez.Password = "gizli";
  Config.Sync = {true, 5, "dakika", TSyncMode::smFromMerkez, TSyncMode::smBoth};
  Config.Backup = {true, "/var/backups/korvel", 11, 21, 14};
  Folder->ConfigManager.SetConfig(Config);
  Folder->ConfigManager.SaveConfig();

  auto Window = std::make_unique<TMainForm>(Folder->Services(), Folder->Service);
  TLogger& Logger = Folder->Logger;
  Folder->setParent(Window.get());
  Folder.release();  // owned by the window from here on
  Window->show();

  Logger.Info("Merkez DB bağlantısı açılıyor: root@127.0.0.1:3306/korveldb");
  Logger.Success("Manuel sync: 1250 ürün merkezden alındı");
  Logger.Success("Yedek alındı: korveldb_2025-03-05_1100.zip (ŞUBE: İSTANBUL DAĞITIM)");
  Logger.Warning("Sunucu saati farkı: 2 dakika");
  Logger.Error("Manuel sync hatası: Lost connection to server during query (Merkez DB: 127.0.0.1:3306, "
               "bağlantı koptu; bir sonraki geçişte yeniden bağlanılacak, yarım kalan satırlar yeniden gönderilir)");
  Window->findChild<QPushButton*>("BtnMerkezTest")->click();
  QTest::qWait(200);
  return Window;
}

const TScreenshotRegistration KPanelShot{{"panel", MakePanel}};

}  // namespace

}  // namespace korvel::test
