#pragma once
// Settings and log capture for tests that drive a TSyncEngine against the harness servers.

#include "config/config_manager.h"
#include "support/free_port.h"
#include "support/test_servers.h"
#include "sync/log_capture.h"
#include "sync/sync_engine.h"

#include <gtest/gtest.h>

namespace korvel::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldConfig = ConfigManager().Config();
    FOldState = ConfigManager().State();
    TAppConfig Config = ConfigManager().GetDefaultConfig();
    Config.Local = LocalServer().DbConfig();
    Config.Merkez = MerkezServer().DbConfig();
    Config.Sync.Aktif = false;
    SaveConfig(Config);
    ConfigManager().SetState(TSyncState{});
  }
  void TearDown() override {
    SaveConfig(FOldConfig);
    ConfigManager().SetState(FOldState);
  }
  // The engine reloads the settings file at creation and in every cycle.
  static void SaveConfig(const TAppConfig& AConfig) {
    ConfigManager().SetConfig(AConfig);
    ASSERT_TRUE(ConfigManager().SaveConfig());
  }

  TLogCapture FLog;

 private:
  TAppConfig FOldConfig;
  TSyncState FOldState;
};

}  // namespace korvel::test
