#include "config/config_manager.h"
#include "service/service_process.h"
#include "support/sample_data.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto KStartLimit = 20s;

class ServiceSync : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LocalServer().ResetSchema();
    test::MerkezServer().ResetSchema();
  }

  // Writes the settings beside the service's executable copy: both real servers, sync on.
  static void WriteSettings(const test::TServiceProcess& AService, TSyncMode AUrunler,
                            TSyncMode ASatislar) {
    TConfigManager Manager(KServisVariant, AService.Folder());
    TAppConfig Config = Manager.GetDefaultConfig();
    Config.Local = test::LocalServer().DbConfig();
    Config.Merkez = test::MerkezServer().DbConfig();
    Config.Sync.Aktif = true;
    Config.Sync.Periyot = 5;
    Config.Sync.Urunler = AUrunler;
    Config.Sync.Satislar = ASatislar;
    Manager.SetConfig(Config);
    ASSERT_TRUE(Manager.SaveConfig());
  }

  static std::size_t Find(const std::string& ALog, const std::string& AText, std::size_t AFrom = 0) {
    return ALog.find(AText, AFrom);
  }
};

// A whole run: ready after the status text, a pass that moves rows, a clean stop with every
// banner in order.
TEST_F(ServiceSync, RunsPassesAndStopsCleanly) {
  test::FillSampleData(test::MerkezServer(), 50, 0);
  test::FillSampleData(test::LocalServer(), 0, 40, 50);
  test::TServiceProcess Service;
  WriteSettings(Service, TSyncMode::smBoth, TSyncMode::smToMerkez);
  Service.Start();

  const std::string First = Service.WaitForNotify("", KStartLimit);
  EXPECT_EQ(First.rfind("STATUS=", 0), 0u) << First;
  EXPECT_NE(Service.WaitForNotify("READY=1", KStartLimit), "");
  ASSERT_TRUE(Service.WaitForLog("--- Sync tamamlandı ---", 60s)) << Service.Log();
  EXPECT_EQ(test::LocalServer().Scalar("SELECT COUNT(*) FROM urunler"), "50");
  EXPECT_EQ(test::MerkezServer().Scalar("SELECT COUNT(*) FROM satislar"), "40");

  Service.Signal(SIGTERM);
  const std::string Stopping = Service.WaitForNotify("STOPPING=1", 5s);
  EXPECT_NE(Stopping.find("EXTEND_TIMEOUT_USEC=30000000"), std::string::npos) << Stopping;
  EXPECT_EQ(Service.WaitForExit(60s), std::optional<int>(0));

  const std::string Log = Service.Log();
  const char* Banners[] = {"=== KorvelServis Başlatıldı ===",
                           "=== KorvelServis Sync Engine Başlatıldı ===",
                           "--- Sync tamamlandı ---",
                           "=== KorvelServis Sync Engine Durduruldu ===",
                           "=== KorvelServis Durduruldu ==="};
  std::size_t At = 0;
  for (const char* Banner : Banners) {
    At = Find(Log, Banner, At);
    ASSERT_NE(At, std::string::npos) << "missing or out of order: " << Banner << "\n" << Log;
  }
}

// Stop requests during a long copy: systemd hears of the stop at once, a second request is
// harmless, and the process ends with 0 only after the engine has stopped.
TEST_F(ServiceSync, StopDuringALongCopyWaitsForTheEngine) {
  constexpr int KProducts = 200000;
  test::FillSampleData(test::MerkezServer(), KProducts, 0);
  test::TServiceProcess Service;
  WriteSettings(Service, TSyncMode::smFromMerkez, TSyncMode::smDisabled);
  Service.Start();
  ASSERT_NE(Service.WaitForNotify("READY=1", KStartLimit), "");
  ASSERT_TRUE(Service.WaitForLog("Ürünler sync başlıyor...", 60s)) << Service.Log();
  // Let the first statements land so the copy is surely under way.
  for (int I = 0; I < 500 && test::LocalServer().Scalar("SELECT COUNT(*) FROM urunler") == "0"; ++I)
    std::this_thread::sleep_for(10ms);

  const auto Asked = std::chrono::steady_clock::now();
  Service.Signal(SIGTERM);
  EXPECT_NE(Service.WaitForNotify("STOPPING=1", 2s), "");
  EXPECT_LT(std::chrono::steady_clock::now() - Asked, 2s);
  // A second request while stopping changes nothing (it is at most reported again).
  Service.Signal(SIGTERM);
  EXPECT_EQ(Service.WaitForExit(60s), std::optional<int>(0));

  const std::string Log = Service.Log();
  const std::size_t EngineStopped = Find(Log, "=== KorvelServis Sync Engine Durduruldu ===");
  ASSERT_NE(EngineStopped, std::string::npos) << Log;
  EXPECT_NE(Find(Log, "=== KorvelServis Durduruldu ===", EngineStopped), std::string::npos) << Log;
  EXPECT_EQ(Find(Log, "--- Sync tamamlandı ---"), std::string::npos)
      << "the copy finished before the stop: make it longer";
  const int Copied = std::stoi(test::LocalServer().Scalar("SELECT COUNT(*) FROM urunler"));
  EXPECT_GT(Copied, 0);
  EXPECT_LT(Copied, KProducts);
}

// Another account may plant a link or a pipe at logs/sync.log. The service neither writes through
// the link nor waits on the pipe: it says so once on standard error (the journal) and goes on with
// its passes.
TEST_F(ServiceSync, ALinkOrAPipeAtTheLogsNameLeavesTheServiceRunning) {
  test::FillSampleData(test::MerkezServer(), 50, 0);
  struct TCase {
    const char* Name;
    void (*Plant)(const std::string& ALog, const std::string& ATarget);
  };
  const TCase Cases[] = {
      {"a link to a file", [](const std::string& L, const std::string& T) { fs::create_symlink(T, L); }},
      {"a pipe", [](const std::string& L, const std::string&) { ASSERT_EQ(::mkfifo(L.c_str(), 0666), 0); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    test::LocalServer().Exec("DELETE FROM urunler");
    test::TServiceProcess Service;
    const std::string LogName = Service.Folder() + "logs/sync.log";
    const std::string Target = Service.Folder() + "shadow";
    std::ofstream(Target) << "root:x\n";
    fs::create_directories(Service.Folder() + "logs");
    Case.Plant(LogName, Target);
    WriteSettings(Service, TSyncMode::smFromMerkez, TSyncMode::smDisabled);
    Service.CaptureStdErr();
    Service.Start();

    ASSERT_NE(Service.WaitForNotify("READY=1", KStartLimit), "") << Service.StdErr();
    for (int I = 0; I < 3000 && test::LocalServer().Scalar("SELECT COUNT(*) FROM urunler") != "50"; ++I)
      std::this_thread::sleep_for(20ms);
    EXPECT_EQ(test::LocalServer().Scalar("SELECT COUNT(*) FROM urunler"), "50");
    Service.Signal(SIGTERM);
    EXPECT_EQ(Service.WaitForExit(60s), std::optional<int>(0));

    EXPECT_EQ(Service.StdErr(), "Log dosyası açılmadı, normal bir dosya değil: " + LogName + "\n");
    std::stringstream Text;
    Text << std::ifstream(Target).rdbuf();
    EXPECT_EQ(Text.str(), "root:x\n");
  }
}

}  // namespace
}  // namespace korvel
