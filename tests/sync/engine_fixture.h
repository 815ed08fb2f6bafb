#pragma once
// Settings, logs and a backup engine in a folder of the test's own, and a log capture, for tests
// that drive a TSyncEngine against the harness servers.

#include "support/free_port.h"
#include "support/test_app_folder.h"
#include "support/test_servers.h"
#include "sync/log_capture.h"
#include "sync/sync_engine.h"

#include <gtest/gtest.h>

namespace korvel::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAppConfig Config = FConfigManager.GetDefaultConfig();
    Config.Local = LocalServer().DbConfig();
    Config.Merkez = MerkezServer().DbConfig();
    Config.Sync.Aktif = false;
    SaveConfig(Config);
  }
  // The engine reloads the settings file at creation and in every cycle.
  void SaveConfig(const TAppConfig& AConfig) {
    FConfigManager.SetConfig(AConfig);
    ASSERT_TRUE(FConfigManager.SaveConfig());
  }
  TSyncEngineServices Services() { return FApp.Services(); }

  TTestAppFolder FApp;
  TConfigManager& FConfigManager = FApp.ConfigManager();
  TBackupEngine& FBackupEngine = FApp.BackupEngine();
  TLogCapture FLog{FApp.Logger()};
};

}  // namespace korvel::test
