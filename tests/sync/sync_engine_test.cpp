#include "platform/main_thread_dispatcher.h"
#include "sync/engine_fixture.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::EngineTest;
using test::LocalServer;
using test::MerkezServer;

// A main thread of its own that serves hand-overs one at a time, as a window thread would.
class TTestMainThread final : public TMainThreadDispatcher {
 public:
  TTestMainThread() : FThread([this] { Serve(); }) {}
  ~TTestMainThread() override {
    {
      std::lock_guard Guard(FLock);
      FQuit = true;
    }
    FChanged.notify_all();
    FThread.join();
  }
  void RunAndWait(std::function<void()> AWork) override {
    if (std::this_thread::get_id() == FThread.get_id()) return AWork();
    std::exception_ptr Error;
    bool Done = false;
    Post([&] {
      try {
        AWork();
      } catch (...) {
        Error = std::current_exception();
      }
      std::lock_guard Guard(FLock);
      Done = true;
      FChanged.notify_all();
    });
    std::unique_lock Guard(FLock);
    FChanged.wait(Guard, [&] { return Done; });
    if (Error) std::rethrow_exception(Error);
  }
  void Post(std::function<void()> AWork) override {
    {
      std::lock_guard Guard(FLock);
      FQueue.push_back(std::move(AWork));
    }
    FChanged.notify_all();
  }
  std::thread::id Id() const { return FThread.get_id(); }

 private:
  void Serve() {
    std::unique_lock Guard(FLock);
    for (;;) {
      FChanged.wait(Guard, [&] { return FQuit || !FQueue.empty(); });
      if (FQueue.empty()) return;
      auto Work = std::move(FQueue.front());
      FQueue.pop_front();
      Guard.unlock();
      Work();
      Guard.lock();
    }
  }
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::function<void()>> FQueue;
  bool FQuit = false;
  std::thread FThread;
};

struct TStatusRecord {
  TSyncStatus Status;
  std::string Message;
  std::thread::id Thread;
};

TEST_F(EngineTest, ANewEngineWaitsForStartAndAnEarlyStopEndsItsLoopAtOnce) {
  TSyncEngine Engine(Services());
  EXPECT_EQ(Engine.Status(), TSyncStatus::ssIdle);
  EXPECT_EQ(Engine.LastError(), "");
  EXPECT_EQ(Engine.Config(), FConfigManager.Config());
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(FLog.Lines().empty());

  Engine.StopSync();
  Engine.StopSync();
  Engine.Start();
  Engine.WaitFor();
  EXPECT_EQ(Engine.Status(), TSyncStatus::ssStopped);
  EXPECT_EQ(Engine.LastError(), "Sync durduruldu");
  EXPECT_EQ(FLog.Messages(), (std::vector<std::string>{"=== KorvelServis Sync Engine Başlatıldı ===",
                                                       "=== KorvelServis Sync Engine Durduruldu ==="}));
}

TEST_F(EngineTest, StatusChangesReachTheObserverOnTheMainThreadAndItsFailuresStayThere) {
  for (const bool WithMainThread : {false, true}) {
    SCOPED_TRACE(WithMainThread);
    auto MainThread = WithMainThread ? std::make_shared<TTestMainThread>() : nullptr;
    SetMainThreadDispatcher(MainThread);
    std::mutex Lock;
    std::vector<TStatusRecord> Seen;
    {
      TSyncEngine Engine(Services());
      Engine.SetOnStatusChange([&](TSyncStatus AStatus, const std::string& AMessage) {
        std::lock_guard Guard(Lock);
        Seen.push_back({AStatus, AMessage, std::this_thread::get_id()});
        if (Seen.size() == 1) throw std::runtime_error("observer failure");
      });
      Engine.Start();
      ASSERT_TRUE(FLog.WaitFor("=== KorvelServis Sync Engine Başlatıldı ==="));
      // Sync is off: the first cycle reports the idle state, then waits 5 s for the stop.
      const auto Deadline = std::chrono::steady_clock::now() + 10s;
      while (Engine.LastError() != "Sync devre dışı" && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(5ms);
      const auto StopAsked = std::chrono::steady_clock::now();
      Engine.StopSync();
      Engine.WaitFor();
      EXPECT_LT(std::chrono::steady_clock::now() - StopAsked, 2s);
      EXPECT_EQ(Engine.Status(), TSyncStatus::ssStopped);
    }
    SetMainThreadDispatcher(nullptr);
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[0].Status, TSyncStatus::ssIdle);
    EXPECT_EQ(Seen[0].Message, "Sync devre dışı");
    EXPECT_EQ(Seen[1].Status, TSyncStatus::ssStopped);
    EXPECT_EQ(Seen[1].Message, "Sync durduruldu");
    if (WithMainThread) {
      for (const auto& Record : Seen) EXPECT_EQ(Record.Thread, MainThread->Id());
    }
    FLog.Clear();
  }
}

TEST_F(EngineTest, AWrongMerkezPasswordKeepsLocalOpenAndOnlyMerkezIsRetried) {
  TAppConfig Config = FConfigManager.Config();
  const TAppConfig Good = Config;
  Config.Merkez.Password = "Yanlis-Parola-42";
  SaveConfig(Config);
  TSyncEngine Engine(Services());
  const std::string LocalLine = "Local DB bağlantısı açılıyor: " + DbConfigToText(Config.Local);
  const std::string MerkezLine = "Merkez DB bağlantısı açılıyor: " + DbConfigToText(Config.Merkez);

  EXPECT_FALSE(Engine.ManualSyncUrunlerFromMerkez());
  EXPECT_EQ(Engine.Status(), TSyncStatus::ssError);
  EXPECT_EQ(Engine.LastError().rfind("Bağlantı hatası: ", 0), 0u) << Engine.LastError();
  EXPECT_NE(Engine.LastError().find("Access denied"), std::string::npos) << Engine.LastError();
  EXPECT_EQ(FLog.Messages(), (std::vector<std::string>{LocalLine, MerkezLine, Engine.LastError()}));
  EXPECT_EQ(FLog.Lines().back().Level, TLogLevel::llError);

  FLog.Clear();
  EXPECT_FALSE(Engine.ManualSyncUrunlerToMerkez());
  EXPECT_EQ(FLog.Messages(), (std::vector<std::string>{MerkezLine, Engine.LastError()}));
  for (const auto& Message : FLog.Messages())
    EXPECT_EQ(Message.find(Config.Merkez.Password), std::string::npos) << Message;

  // New settings rebuild both connections.
  FLog.Clear();
  Engine.UpdateConfig(Good);
  EXPECT_TRUE(Engine.ManualSyncUrunlerFromMerkez());
  EXPECT_EQ(FLog.Count("Local DB bağlantısı açılıyor: "), 1);
  EXPECT_EQ(FLog.Count("Merkez DB bağlantısı açılıyor: "), 1);
  EXPECT_TRUE(FLog.Has("Veritabanı bağlantıları hazır"));
  for (const auto& Message : FLog.Messages())
    EXPECT_EQ(Message.find(test::TestPassword()), std::string::npos) << Message;
  // A manual copy leaves the connecting status in place.
  EXPECT_EQ(Engine.Status(), TSyncStatus::ssConnecting);

  // Open connections are reused.
  FLog.Clear();
  EXPECT_TRUE(Engine.ManualSyncUrunlerFromMerkez());
  EXPECT_FALSE(FLog.Has("Local DB bağlantısı açılıyor: "));
  EXPECT_FALSE(FLog.Has("Merkez DB bağlantısı açılıyor: "));
}

TEST_F(EngineTest, ChangedDatabaseSettingsInTheFileReachTheKeptConnectionsAtTheNextPass) {
  TAppConfig Config = FConfigManager.Config();
  Config.Sync.Aktif = true;
  SaveConfig(Config);
  TSyncEngine Engine(Services());
  Engine.RunPass();
  ASSERT_TRUE(FLog.Has("--- Sync tamamlandı ---"));

  // Someone saves other Merkez settings while the service runs: the pass after takes them.
  Config.Merkez.Password = "Yanlis-Parola-42";
  SaveConfig(Config);
  FLog.Clear();
  Engine.RunPass();
  EXPECT_FALSE(FLog.Has("Local DB bağlantısı açılıyor: "));
  EXPECT_TRUE(FLog.Has("Merkez DB bağlantısı açılıyor: " + DbConfigToText(Config.Merkez)));
  EXPECT_TRUE(FLog.Has("Bağlantı hatası: "));
  EXPECT_FALSE(FLog.Has("--- Sync tamamlandı ---"));
}

TEST_F(EngineTest, TestConnectionReadsTheVersionAndTouchesNoEngineState) {
  TSyncEngine Engine(Services());
  TDbConnection Db(LocalServer().DbConfig());
  Db.Connect();
  const std::string Expected = Db.Open("SELECT VERSION()", TResultMode::rmBuffered).AsString(0);

  std::string Version = "alt";
  EXPECT_TRUE(Engine.TestConnection(LocalServer().DbConfig(), Version));
  EXPECT_EQ(Version, Expected);

  TDbConfig Closed = LocalServer().DbConfig();
  Closed.Port = test::FreeClosedPort();
  EXPECT_FALSE(Engine.TestConnection(Closed, Version));
  EXPECT_EQ(Version, "");
  EXPECT_EQ(Engine.Status(), TSyncStatus::ssIdle);
  EXPECT_EQ(Engine.LastError(), "");
  EXPECT_TRUE(FLog.Lines().empty());
}

TEST_F(EngineTest, ARunningEngineKeepsItsFilesInTheFolderItWasGiven) {
  namespace fs = std::filesystem;
  const auto BesideTheProgram = [] {
    std::vector<std::string> Found;
    for (const char* Name : {"sync-config.json", "sync-state.json", "logs"})
      if (fs::exists(GetAppDir() + Name)) Found.push_back(Name);
    return Found;
  };
  const std::vector<std::string> Before = BesideTheProgram();
  TAppConfig Config = FConfigManager.Config();
  Config.Sync.Aktif = true;
  Config.Backup = {true, FApp.Path() + "yedek/", 0, 0, 7};  // slot 1 is due at once
  SaveConfig(Config);
  {
    TSyncEngine Engine(Services());
    Engine.Start();
    ASSERT_TRUE(FLog.WaitFor("Sonraki sync: "));
    const auto Deadline = std::chrono::steady_clock::now() + 60s;
    const auto Archived = [&] {
      std::error_code Ec;
      for (const auto& Entry : fs::directory_iterator(Config.Backup.Klasor, Ec))
        if (Entry.path().extension() == ".zip") return true;
      return false;
    };
    while (!Archived() && std::chrono::steady_clock::now() < Deadline) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(Archived());
    Engine.StopSync();
  }
  for (const char* Name : {"sync-config.json", "sync-state.json", "logs/sync.log", "logs/yedekleme.log"})
    EXPECT_TRUE(fs::exists(FApp.Path() + Name)) << Name;
  EXPECT_EQ(BesideTheProgram(), Before);
}

}  // namespace
}  // namespace korvel
