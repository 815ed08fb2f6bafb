// The timed side of bench/pass: incremental sync passes of one engine against a branch whose
// Local and Merkez already hold the same products.
//
//   korvel_pass_bench LOCAL_PORT MERKEZ_PORT ROUNDS
//
// After one warm-up pass (which connects), each round times a pass with 100 products changed on
// Merkez before it and a pass with nothing changed, and prints
// "changed_ms=<n> none_ms=<n> changed_rows=<n> none_rows=<n> rows_ok=<0|1>". The password is
// taken from KORVEL_BENCH_PASSWORD.

#include "config/config_manager.h"
#include "db/db_connection.h"
#include "logging/logger.h"
#include "sync/engine_access.h"
#include "sync/sync_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

const korvel::TConfigVariant korvel::KProgramConfigVariant = korvel::TConfigVariant::cvServis;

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

long long TimedPass(TSyncEngine& AEngine) {
  const auto Start = std::chrono::steady_clock::now();
  TSyncEngineTestAccess::Pass(AEngine);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LOCAL_PORT MERKEZ_PORT ROUNDS\n", argv[0]);
    return 2;
  }
  try {
    TAppConfig Config = ConfigManager().GetDefaultConfig();
    Config.Local = Server(argv[1]);
    Config.Merkez = Server(argv[2]);
    Config.Sync.Aktif = true;
    Config.Sync.Urunler = TSyncMode::smFromMerkez;
    Config.Sync.Satislar = TSyncMode::smToMerkez;
    ConfigManager().SetConfig(Config);
    if (!ConfigManager().SaveConfig()) throw std::runtime_error("cannot write " + ConfigManager().ConfigPath());
    TDbConnection Merkez(Config.Merkez);
    Merkez.Connect();
    // The last successful pass a little while ago: the warm-up pass selects nothing.
    ConfigManager().SetState({Merkez.Open("SELECT NOW()", TResultMode::rmBuffered).AsDateTime(0), "Basarili"});

    TPulled Pulled;
    TSyncEngine Engine;
    TimedPass(Engine);
    bool Ok = Pulled.Take() >= 0;
    for (int Round = 0; Round < std::atoi(argv[3]); ++Round) {
      // A pass selects the rows changed from the second of the last pass's clock reading on, so
      // each change lands a second before the pass that is to see it last.
      Merkez.Execute("UPDATE urunler SET fiyat = fiyat + 1 ORDER BY id DESC LIMIT 100");
      std::this_thread::sleep_for(1100ms);
      const long long Changed = TimedPass(Engine);
      const int ChangedRows = Pulled.Take();
      std::this_thread::sleep_for(1100ms);
      const long long None = TimedPass(Engine);
      const int NoneRows = Pulled.Take();
      Ok = Ok && ChangedRows == 100 && NoneRows == 0;
      std::printf("changed_ms=%lld none_ms=%lld changed_rows=%d none_rows=%d rows_ok=%d\n", Changed, None,
                  ChangedRows, NoneRows, Ok ? 1 : 0);
      std::fflush(stdout);
    }
    return Ok ? 0 : 1;
  } catch (const std::exception& AError) {
    std::fprintf(stderr, "%s\n", AError.what());
    return 1;
  }
}
