// The timed side of bench/pass: incremental sync passes of one engine against a branch whose
// Local and Merkez already hold the same products.
//
//   korvel_pass_bench LOCAL_PORT MERKEZ_PORT ROUNDS [BULK]
//
// After one warm-up pass (which connects), each round changes 100 products on Merkez and times
// the pass that follows ("changed"), the next pass, which may take the same rows again when they
// fall within its reach-back ("overlap"), and the one after that, with nothing to copy ("none"). It also times the two
// clock readings a pass adds for its reach-back ("clocks", in microseconds). Each round prints "changed_ms=<n>
// overlap_ms=<n> none_ms=<n> clocks_us=<n> changed_rows=<n> overlap_rows=<n>
//  none_rows=<n> rows_ok=<0|1>".
// With BULK, it then changes BULK products in one statement while passes go on, until
// a pass after the commit copies nothing, and prints "bulk_rows=<n> bulk_passes=<n>
// bulk_travel_pct=<rows copied per changed row, in percent>". The password is taken from
// KORVEL_BENCH_PASSWORD.
//
//   korvel_pass_bench LOCAL_PORT MERKEZ_PORT reach BULK PERIOD_S process|noprocess
//
// The cost of the reach-back: passes every PERIOD_S seconds, under the administrator's account
// (process) or one without the PROCESS privilege (noprocess), which can not see open work and so
// reaches back a fixed margin; BULK products change on Merkez in one statement, and passes go on
// until the change has left every window. Prints "reach_passes=<n> reach_written=<rows>
// reach_sent_pct=<bytes Merkez sent, per cent of one full read of the changed rows>
// reach_received_kb=<bytes Local received, KiB>".

#include "config/config_manager.h"
#include "db/db_connection.h"
#include "logging/logger.h"
#include "sync/server_clock.h"
#include "sync/sync_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace korvel;
using namespace std::chrono_literals;

TDbConfig Server(const char* APort) {
  const char* Password = std::getenv("KORVEL_BENCH_PASSWORD");
  return {"127.0.0.1", std::atoi(APort), "korveldb", "root", Password ? Password : ""};
}

// The rows the last pass pulled, from its done line.
class TPulled {
 public:
  TPulled() {
    Logger().SetOnLog([this](const std::string& AMessage, TLogLevel, TDateTime) {
      const std::string Prefix = "Ürünler alındı: ";
      if (AMessage.rfind(Prefix, 0) != 0) return;
      std::lock_guard Guard(FLock);
      FRows = std::atoi(AMessage.c_str() + Prefix.size());
    });
  }
  ~TPulled() { Logger().SetOnLog(nullptr); }
  int Take() {
    std::lock_guard Guard(FLock);
    return std::exchange(FRows, -1);
  }

 private:
  std::mutex FLock;
  int FRows = -1;
};

long long Elapsed(std::chrono::steady_clock::time_point AStart) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - AStart).count();
}

long long TimedPass(TSyncEngine& AEngine) {
  const auto Start = std::chrono::steady_clock::now();
  AEngine.RunPass();
  return Elapsed(Start);
}

// Microseconds of the clock readings one pass adds (both servers), median of 21.
long long ClockReadingsUs(TDbConnection& ALocal, TDbConnection& AMerkez) {
  std::vector<long long> Samples;
  for (int I = 0; I < 21; ++I) {
    bool Visible = true;
    const auto Start = std::chrono::steady_clock::now();
    ReadServerClock(ALocal, Visible);
    ReadServerClock(AMerkez, Visible);
    Samples.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start).count());
  }
  std::sort(Samples.begin(), Samples.end());
  return Samples[Samples.size() / 2];
}

// The passes of a round are as far apart as this, less than the service's shortest period: past
// the reach-back of a pass that follows one with nothing open (a second of slack and the whole
// second of the clock reading), so a change travels in at most two passes.
constexpr auto KBeyondReach = TChangeWindows::KSlack + 1100ms;

std::int64_t Status(TDbConnection& AConnection, const char* AName) {
  return AConnection
      .Open(std::string("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = '") + AName +
                "'",
            TResultMode::rmBuffered)
      .AsInteger(0);
}

// An account of both servers that may read and write the tables, nothing more.
TDbConfig WithoutProcess(TDbConfig AConfig, TDbConnection& AAdmin) {
  AAdmin.Execute("CREATE OR REPLACE USER 'bench_sube'@'127.0.0.1' IDENTIFIED BY 'Bench-sube-1'");
  AAdmin.Execute("GRANT SELECT, INSERT, UPDATE, DELETE ON korveldb.* TO 'bench_sube'@'127.0.0.1'");
  AConfig.User = "bench_sube";
  AConfig.Password = "Bench-sube-1";
  return AConfig;
}

int Reach(TAppConfig AConfig, int ABulk, std::chrono::seconds APeriod, bool AProcess) {
  TDbConnection Local(AConfig.Local), Merkez(AConfig.Merkez);
  Local.Connect();
  Merkez.Connect();
  if (!AProcess) {
    AConfig.Local = WithoutProcess(AConfig.Local, Local);
    AConfig.Merkez = WithoutProcess(AConfig.Merkez, Merkez);
  }
  ConfigManager().SetConfig(AConfig);
  if (!ConfigManager().SaveConfig()) throw std::runtime_error("cannot write " + ConfigManager().ConfigPath());
  ConfigManager().SetState(
      {Merkez.Open("SELECT NOW() - INTERVAL 10 SECOND", TResultMode::rmBuffered).AsDateTime(0), "Basarili"});
  TPulled Pulled;
  TSyncEngine Engine;
  // Two passes before the change: the second one starts from what the first one read.
  for (int I = 0; I < 2; ++I) {
    TimedPass(Engine);
    if (Pulled.Take() < 0) throw std::runtime_error("a pass failed");
    std::this_thread::sleep_for(APeriod);
  }
  // One full read of the rows that change, as the baseline of what a full copy sends.
  const std::string Changed = "id <= " + std::to_string(ABulk);
  std::int64_t Sent = Status(Merkez, "BYTES_SENT");
  Merkez.Open("SELECT * FROM urunler WHERE " + Changed).Close();
  const std::int64_t FullRead = Status(Merkez, "BYTES_SENT") - Sent;
  Merkez.Execute("UPDATE urunler SET fiyat = fiyat + 1 WHERE " + Changed);

  Sent = Status(Merkez, "BYTES_SENT");
  const std::int64_t Received = Status(Local, "BYTES_RECEIVED");
  // Past the widest reach-back: the fixed margin of a server whose open work is not visible.
  const auto Until = std::chrono::steady_clock::now() + TChangeWindows::KUnseenMargin + 2 * APeriod;
  long long Written = 0;
  int Passes = 0;
  while (std::chrono::steady_clock::now() < Until) {
    TimedPass(Engine);
    ++Passes;
    const int Rows = Pulled.Take();
    if (Rows < 0) throw std::runtime_error("a pass failed");
    Written += Rows;
    std::this_thread::sleep_for(APeriod);
  }
  const std::int64_t SentDuring = Status(Merkez, "BYTES_SENT") - Sent;
  const std::int64_t ReceivedDuring = Status(Local, "BYTES_RECEIVED") - Received;
  const std::string Sum = "SELECT SUM(fiyat) FROM urunler WHERE " + Changed;
  const bool Ok = Written == ABulk && Local.Open(Sum, TResultMode::rmBuffered).AsString(0) ==
                                          Merkez.Open(Sum, TResultMode::rmBuffered).AsString(0);
  std::printf("reach_passes=%d reach_written=%lld reach_sent_pct=%lld reach_received_kb=%lld rows_ok=%d\n", Passes,
              Written, static_cast<long long>(SentDuring * 100 / std::max<std::int64_t>(FullRead, 1)),
              static_cast<long long>(ReceivedDuring / 1024), Ok ? 1 : 0);
  return Ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  UseConfigVariant(KServisVariant);  // the passes run as in KorvelServis
  const bool ReachMode = argc == 7 && std::string(argv[3]) == "reach";
  if (argc != 4 && argc != 5 && !ReachMode) {
    std::fprintf(stderr,
                 "usage: %s LOCAL_PORT MERKEZ_PORT ROUNDS [BULK]\n"
                 "       %s LOCAL_PORT MERKEZ_PORT reach BULK PERIOD_S process|noprocess\n",
                 argv[0], argv[0]);
    return 2;
  }
  try {
    TAppConfig Config = ConfigManager().GetDefaultConfig();
    Config.Local = Server(argv[1]);
    Config.Merkez = Server(argv[2]);
    Config.Sync.Aktif = true;
    Config.Sync.Urunler = TSyncMode::smFromMerkez;
    Config.Sync.Satislar = TSyncMode::smToMerkez;
    if (ReachMode)
      return Reach(Config, std::atoi(argv[4]), std::chrono::seconds(std::atoi(argv[5])),
                   std::string(argv[6]) == "process");
    ConfigManager().SetConfig(Config);
    if (!ConfigManager().SaveConfig()) throw std::runtime_error("cannot write " + ConfigManager().ConfigPath());
    TDbConnection Local(Config.Local), Merkez(Config.Merkez);
    Local.Connect();
    Merkez.Connect();
    // The last successful pass a little while ago: the warm-up pass selects nothing.
    ConfigManager().SetState(
        {Merkez.Open("SELECT NOW() - INTERVAL 10 SECOND", TResultMode::rmBuffered).AsDateTime(0), "Basarili"});

    TPulled Pulled;
    TSyncEngine Engine;
    TimedPass(Engine);
    bool Ok = Pulled.Take() >= 0;
    for (int Round = 0; Round < std::atoi(argv[3]); ++Round) {
      std::this_thread::sleep_for(KBeyondReach);
      Merkez.Execute("UPDATE urunler SET fiyat = fiyat + 1 ORDER BY id DESC LIMIT 100");
      const long long Changed = TimedPass(Engine);
      const int ChangedRows = Pulled.Take();
      std::this_thread::sleep_for(KBeyondReach);
      const long long Overlap = TimedPass(Engine);
      const int OverlapRows = Pulled.Take();
      std::this_thread::sleep_for(KBeyondReach);
      const long long None = TimedPass(Engine);
      const int NoneRows = Pulled.Take();
      const long long Clocks = ClockReadingsUs(Local, Merkez);
      Ok = Ok && ChangedRows == 100 && (OverlapRows == 0 || OverlapRows == 100) && NoneRows == 0;
      std::printf(
          "changed_ms=%lld overlap_ms=%lld none_ms=%lld clocks_us=%lld changed_rows=%d overlap_rows=%d "
          "none_rows=%d rows_ok=%d\n",
          Changed, Overlap, None, Clocks, ChangedRows, OverlapRows, NoneRows, Ok ? 1 : 0);
      std::fflush(stdout);
    }

    if (argc == 5) {
      const int Bulk = std::atoi(argv[4]);
      std::atomic<bool> Committed{false};
      std::thread Change([&] {
        TDbConnection Writer(Config.Merkez);
        Writer.Connect();
        Writer.Execute("UPDATE urunler SET fiyat = fiyat + 1 ORDER BY id LIMIT " + std::to_string(Bulk));
        Committed = true;
      });
      long long Rows = 0;
      int Passes = 0;
      for (;;) {
        std::this_thread::sleep_for(KBeyondReach);
        const bool After = Committed.load();
        TimedPass(Engine);
        ++Passes;
        const int Pulls = Pulled.Take();
        if (Pulls < 0) throw std::runtime_error("a bulk pass failed");
        Rows += Pulls;
        if (After && Pulls == 0) break;
      }
      Change.join();
      Ok = Ok && Rows >= Bulk && Rows <= 2LL * Bulk;
      std::printf("bulk_rows=%d bulk_passes=%d bulk_travel_pct=%lld rows_ok=%d\n", Bulk, Passes, Rows * 100 / Bulk,
                  Ok ? 1 : 0);
    }
    return Ok ? 0 : 1;
  } catch (const std::exception& AError) {
    std::fprintf(stderr, "%s\n", AError.what());
    return 1;
  }
}
