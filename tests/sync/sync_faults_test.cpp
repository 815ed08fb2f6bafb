// The engine under network faults: servers that close idle connections, a central server that
// never answers, and a stop while a pass waits on the network.

#include "support/silent_listener.h"
#include "support/test_servers.h"
#include "sync/engine_fixture.h"
#include "sync/table_rows.h"

#include <chrono>
#include <thread>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::LocalServer;
using test::MerkezServer;
using TClock = std::chrono::steady_clock;

class SyncFaults : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
  }
  void TearDown() override {
    for (test::TTestServer* Server : {&LocalServer(), &MerkezServer()})
      Server->Exec("SET GLOBAL wait_timeout = DEFAULT");
    EngineTest::TearDown();
  }

  // Settings with both tables copied each way they can go, Merkez at AMerkezPort (0: the real one).
  void SetSync(bool AAktif, int AMerkezPort = 0) {
    TAppConfig Config = FConfigManager.Config();
    Config.Sync.Aktif = AAktif;
    Config.Sync.Periyot = 1;  // the shortest period there is: 5 s
    Config.Sync.Urunler = TSyncMode::smBoth;
    Config.Sync.Satislar = TSyncMode::smToMerkez;
    if (AMerkezPort != 0) Config.Merkez.Port = AMerkezPort;
    SaveConfig(Config);
  }
  // Error lines of any kind.
  int Failures() const { return FLog.Count("Sync hatası: ") + FLog.Count("Bağlantı hatası: ") + FLog.Count("Manuel sync hatası: "); }
};

// Servers close connections idle longer than wait_timeout; every later use reconnects first and
// not a single pass or copy fails for it.
TEST_F(SyncFaults, ConnectionsTheServersClosedWhileIdleCostNoFailedPass) {
  for (test::TTestServer* Server : {&LocalServer(), &MerkezServer()}) Server->Exec("SET GLOBAL wait_timeout = 2");
  {
    TDbConnection Merkez(MerkezServer().DbConfig());
    Merkez.Connect();
    test::AddUrunler(Merkez, 1, 20, "2024-01-01 10:00:00");
  }
  // Manual copies on a kept pair, each after the servers dropped it.
  {
    TSyncEngine Engine(Services());
    for (int Copy = 0; Copy < 3; ++Copy) {
      if (Copy > 0) std::this_thread::sleep_for(3s);
      EXPECT_TRUE(Engine.ManualSyncUrunlerFromMerkez()) << "copy " << Copy;
    }
    EXPECT_EQ(FLog.Count("Local DB bağlantısı kopmuş, yeniden bağlanılıyor"), 2);
    EXPECT_EQ(FLog.Count("Merkez DB bağlantısı kopmuş, yeniden bağlanılıyor"), 2);
    EXPECT_EQ(FLog.Count("Local DB bağlantısı açılıyor: "), 3);
  }
  // The loop: passes 5 s apart, each after the servers dropped the pair.
  FLog.Clear();
  SetSync(true);
  TSyncEngine Engine(Services());
  Engine.Start();
  const auto Deadline = TClock::now() + 40s;
  while (FLog.Count("--- Sync tamamlandı ---") < 2 && TClock::now() < Deadline) std::this_thread::sleep_for(50ms);
  Engine.StopSync();
  Engine.WaitFor();
  EXPECT_GE(FLog.Count("--- Sync tamamlandı ---"), 2);
  EXPECT_GE(FLog.Count("Merkez DB bağlantısı kopmuş, yeniden bağlanılıyor"), 1);
  EXPECT_EQ(Failures(), 0);
}

// A central server that takes the connection and never answers fails the pass at the connect
// time-out, with an error that names it; the loop goes on.
TEST_F(SyncFaults, ASilentMerkezFailsThePassAtTheConnectTimeOutAndIsNamed) {
  test::TSilentListener Silent;
  SetSync(true, Silent.Port());
  TSyncEngine Engine(Services());
  const auto Start = TClock::now();
  Engine.Start();
  ASSERT_TRUE(FLog.WaitFor("Bağlantı hatası: ", 40s));
  const auto Took = TClock::now() - Start;
  EXPECT_GE(Took, 14s);
  EXPECT_LT(Took, 25s);
  const auto Messages = FLog.Messages();
  const std::string Line = Messages[std::size_t(FLog.IndexOf("Bağlantı hatası: "))];
  EXPECT_EQ(Line.rfind("Bağlantı hatası: Merkez DB: ", 0), 0u) << Line;
  EXPECT_EQ(Engine.Status(), TSyncStatus::ssError);
  ASSERT_TRUE(FLog.WaitFor("Sonraki sync: ", 5s));
  Engine.StopSync();
  Engine.WaitFor();
}

// A stop while a pass waits on the network: the engine ends after the stop's grace, long before
// any time-out, and the pass ends as a stopped one (no error, no state change).
TEST_F(SyncFaults, AStopWhileAPassWaitsOnASilentServerEndsTheEngineWithinTheGrace) {
  test::TSilentListener Silent;
  SetSync(true, Silent.Port());
  const TSyncState Before{MakeDateTime(2020, 1, 1), "Basarili"};
  FConfigManager.SetState(Before);
  TSyncEngine Engine(Services());
  Engine.Start();
  ASSERT_TRUE(FLog.WaitFor("Merkez DB bağlantısı açılıyor: ", 10s));
  std::this_thread::sleep_for(500ms);
  const auto Start = TClock::now();
  Engine.StopSync();
  Engine.WaitFor();
  const auto Took = TClock::now() - Start;
  EXPECT_GE(Took, TSyncEngine::KStopGrace - 200ms);
  EXPECT_LT(Took, TSyncEngine::KStopGrace + 3s);
  EXPECT_EQ(Failures(), 0);
  EXPECT_TRUE(FLog.Has("Bağlantı durdurma isteğiyle kesildi: Merkez DB: "));
  EXPECT_EQ(Engine.Status(), TSyncStatus::ssStopped);
  EXPECT_EQ(FConfigManager.State(), Before);
}

}  // namespace
}  // namespace korvel
