#include "config/config_manager.h"
#include "service/check_command_cases.h"
#include "service/service_child.h"
#include "support/free_port.h"
#include "support/temp_dir.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel {
namespace {

using test::LocalServer;
using test::MerkezServer;

// KorvelServis /verify and /repair as the real program, from a copy of the executable in a folder
// of the test's own, beside its settings and its logs/sync.log.
class CheckCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(KORVEL_SERVIS_PATH, FFolder.Path() + "KorvelServis");
    test::PrepareDifferingProducts();
  }
  void SaveSettings(int AMerkezPort) {
    TConfigManager Manager(KServisVariant, FFolder.Path());
    TAppConfig Config = Manager.GetDefaultConfig();
    Config.Local = LocalServer().DbConfig();
    Config.Merkez = MerkezServer().DbConfig();
    Config.Merkez.Port = AMerkezPort;
    Config.Sync.Urunler = TSyncMode::smFromMerkez;
    Config.Sync.Satislar = TSyncMode::smToMerkez;
    Manager.SetConfig(Config);
    ASSERT_TRUE(Manager.SaveConfig());
  }
  int Run(const char* ASwitch) {
    test::TServiceChild Child({FFolder.Path() + "KorvelServis", ASwitch}, {});
    return Child.WaitForExit(std::chrono::seconds(120)).value_or(-2);
  }
  std::string Log() const {
    std::ifstream In(FFolder.Path() + "logs/sync.log", std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
  }

  test::TTempDir FFolder{"korvel-check-"};
};

TEST_F(CheckCommand, ExitsWithWhatItFoundAndLogsTheReport) {
  SaveSettings(MerkezServer().Port());
  for (const test::TCheckCase& Case : test::KCheckCases) {
    SCOPED_TRACE(Case.Switch);
    EXPECT_EQ(Run(Case.Switch), Case.ExitCode);
    EXPECT_NE(Log().find(Case.Logged), std::string::npos) << Log();
  }
  EXPECT_EQ(LocalServer().Scalar("SELECT urun_adi FROM urunler WHERE id = 1"), "elma");
  EXPECT_EQ(LocalServer().Scalar("SELECT COUNT(*) FROM urunler"), "3");  // the one-sided row stays

  LocalServer().Exec("DELETE FROM urunler WHERE id = 3");
  EXPECT_EQ(Run("/verify"), 0);
  EXPECT_NE(Log().find("Tutarlılık denetimi: fark yok"), std::string::npos);

  SaveSettings(test::FreeClosedPort());
  EXPECT_EQ(Run("/verify"), 2);
  EXPECT_NE(Log().find("Tutarlılık denetimi yapılamadı: Merkez DB"), std::string::npos) << Log();
}

}  // namespace
}  // namespace korvel
