#pragma once
// Settings, logs and a backup engine in a temporary folder, and a log capture, for tests that
// drive a TSyncEngine against the harness servers. Nothing is written beside the test program.

#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "logging/logger.h"
#include "support/free_port.h"
#include "support/temp_dir.h"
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
  TSyncEngineServices Services() { return {FConfigManager, FLogger, FBackupEngine}; }

  TTempDir FAppDir{"korvel-engine-"};
  TConfigManager FConfigManager{KProgramConfigVariant, FAppDir.Path()};
  TLogger FLogger{FAppDir.Path() + "logs/sync.log"};
  TBackupEngine FBackupEngine{FAppDir.Path()};
  TLogCapture FLog{FLogger};
};

}  // namespace korvel::test
