// The service as a process under faults: a stop while a pass waits on a server that never answers,
// and a stop while a scheduled dump runs.

#include "config/config_manager.h"
#include "service/service_process.h"
#include "support/silent_listener.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr auto KStartLimit = 20s;

TAppConfig Settings(const test::TServiceProcess& AService) {
  TConfigManager Manager(KServisVariant, AService.Folder());
  TAppConfig Config = Manager.GetDefaultConfig();
  Config.Local = test::LocalServer().DbConfig();
  Config.Merkez = test::MerkezServer().DbConfig();
  Config.Sync.Periyot = 5;
  return Config;
}

void Save(const test::TServiceProcess& AService, const TAppConfig& AConfig) {
  TConfigManager Manager(KServisVariant, AService.Folder());
  Manager.SetConfig(AConfig);
  ASSERT_TRUE(Manager.SaveConfig());
}

// systemd's stop signals the service alone; the service must end long before its time-outs even
// when its pass waits on a server that took the connection and never answers.
TEST(ServiceFaults, AStopWhileAPassWaitsOnASilentMerkezEndsTheService) {
  test::TSilentListener Silent;
  test::TServiceProcess Service;
  TAppConfig Config = Settings(Service);
  Config.Sync.Aktif = true;
  Config.Merkez.Port = Silent.Port();
  Save(Service, Config);
  Service.Start();
  ASSERT_NE(Service.WaitForNotify("READY=1", KStartLimit), "");
  ASSERT_TRUE(Service.WaitForLog("Merkez DB bağlantısı açılıyor: ", KStartLimit)) << Service.Log();

  const auto Start = TClock::now();
  Service.Signal(SIGTERM);
  EXPECT_EQ(Service.WaitForExit(30s), std::optional<int>(0));
  EXPECT_LT(TClock::now() - Start, 10s);  // the connect time-out alone is 15 s
  const std::string Log = Service.Log();
  EXPECT_NE(Log.find("Bağlantı durdurma isteğiyle kesildi: Merkez DB: "), std::string::npos) << Log;
  EXPECT_EQ(Log.find("Bağlantı hatası"), std::string::npos) << Log;
  EXPECT_NE(Log.find("=== KorvelServis Durduruldu ==="), std::string::npos) << Log;
}

// A stop while the scheduled dump runs: the service waits for the dump and its archive, renews its
// stop report meanwhile so systemd keeps waiting, and leaves a whole backup and no partial file.
TEST(ServiceFaults, AStopDuringADumpWaitsForTheWholeBackup) {
  test::TServiceProcess Service;
  const fs::path Tool = fs::path(Service.Folder()) / "mariadb" / "bin" / "mysqldump";
  fs::create_directories(Tool.parent_path());
  std::ofstream(Tool) << "#!/bin/sh\n"
                         "echo '-- partial'\n"
                         "sleep 12\n"
                         "echo '-- stand-in dump, complete'\n";
  fs::permissions(Tool, fs::perms::owner_all);
  const fs::path Folder = fs::path(Service.Folder()) / "yedek";
  TAppConfig Config = Settings(Service);
  Config.Backup = {true, Folder.string(), 0, 0, 7};  // both slots due at once
  Save(Service, Config);
  Service.Start();
  ASSERT_NE(Service.WaitForNotify("READY=1", KStartLimit), "");
  const auto DumpStarted = [&] {
    std::error_code Ec;
    for (const auto& Entry : fs::directory_iterator(Folder, Ec))
      if (Entry.path().extension() == ".sql") return true;
    return false;
  };
  const auto Deadline = TClock::now() + KStartLimit;
  while (!DumpStarted() && TClock::now() < Deadline) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(DumpStarted());

  Service.Signal(SIGTERM);
  EXPECT_NE(Service.WaitForNotify("STOPPING=1", 5s), "");
  // Renewed at least once while the dump still runs (every 10 s).
  EXPECT_NE(Service.WaitForNotify("EXTEND_TIMEOUT_USEC=", 20s), "");
  EXPECT_EQ(Service.WaitForExit(30s), std::optional<int>(0));
  const auto& Messages = Service.Messages();
  EXPECT_GE(std::count_if(Messages.begin(), Messages.end(),
                          [](const std::string& M) { return M.find("EXTEND_TIMEOUT_USEC=") != std::string::npos; }),
            2);

  std::vector<std::string> Files;
  for (const auto& Entry : fs::directory_iterator(Folder))
    if (Entry.path().filename().string()[0] != '.') Files.push_back(Entry.path().extension().string());
  EXPECT_EQ(Files, std::vector<std::string>{".zip"});
}

}  // namespace
}  // namespace korvel
