#include "config/config_manager.h"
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
    for (test::TTestServer* Server : {&LocalServer(), &MerkezServer()}) {
      Server->ResetSchema();
      Server->Exec(
          "INSERT INTO urunler (id, barkod, urun_adi, olusturma_zamani, guncelleme_tarihi) VALUES "
          "(1, 'a', 'elma', '2026-01-01', '2026-01-01'), (2, 'b', 'armut', '2026-01-01', '2026-01-01'), "
          "(3, 'c', 'ayva', '2026-01-01', '2026-01-01')");
    }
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
  LocalServer().Exec("UPDATE urunler SET urun_adi = 'ELMA' WHERE id = 1");
  MerkezServer().Exec("DELETE FROM urunler WHERE id = 3");
  SaveSettings(MerkezServer().Port());
  struct TCase {
    const char* Switch;
    int ExitCode;
    const char* Logged;
  };
  const TCase Cases[] = {
      {"/verify", 1, "urunler: yalnız Local'de 1, yalnız Merkez'de 0, farklı 1"},
      {"-REPAIR", 1, "onarıldı: 1 satır Merkez'den Local'e, 0 satır Local'den Merkez'e kopyalandı"},
      {"/Verify", 1, "urunler: yalnız Local'de 1, yalnız Merkez'de 0, farklı 0"},
  };
  for (const TCase& Case : Cases) {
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
