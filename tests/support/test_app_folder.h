#pragma once
// A program folder of a test's own: settings, state, logs and a backup engine in a temporary
// folder, so nothing is ever written beside the test program.

#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "logging/logger.h"
#include "platform/app_dir.h"  // GetAppDir(): the folder the tests must leave alone
#include "support/temp_dir.h"
#include "sync/sync_engine.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::test {

class TTestAppFolder {
 public:
  // A folder whose name starts with AFolderPrefix.
  explicit TTestAppFolder(const TConfigVariant& AVariant = KServisVariant, std::string_view AFolderPrefix = "korvel-app-")
      : FFolder(AFolderPrefix), FConfigManager(AVariant, FFolder.Path()), FLogger(FFolder.Path() + "logs/sync.log") {}
  TTestAppFolder(const TTestAppFolder&) = delete;
  TTestAppFolder& operator=(const TTestAppFolder&) = delete;

  // The folder, ending with '/'.
  const std::string& Path() const { return FFolder.Path(); }
  TConfigManager& ConfigManager() { return FConfigManager; }
  TLogger& Logger() { return FLogger; }
  // Made on first use, as the program's own is: making it writes the dump tool search to its log.
  TBackupEngine& BackupEngine() {
    if (!FBackupEngine) FBackupEngine.emplace(FFolder.Path());
    return *FBackupEngine;
  }
  TSyncEngineServices Services() {
    return {FConfigManager, FLogger, [this]() -> TBackupEngine& { return BackupEngine(); }};
  }

 private:
  TTempDir FFolder;
  TConfigManager FConfigManager;
  TLogger FLogger;
  std::optional<TBackupEngine> FBackupEngine;
};

}  // namespace korvel::test
