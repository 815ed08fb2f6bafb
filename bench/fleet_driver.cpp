// The two sides of bench/fleet: one branch's sync service, and the measuring of a chain of them.
//
//   korvel_fleet_bench branch FOLDER LOCAL_PORT MERKEZ_PORT DATABASE PERIOD_S
//     Writes FOLDER/sync-config.json (products both ways, sales to Merkez, a pass every
//     PERIOD_S seconds) and runs a sync engine on it, as the service does, until SIGTERM.
//   korvel_fleet_bench measure LOCAL_PORT MERKEZ_PORT BRANCHES ROUNDS
//     With BRANCHES services running on the databases sube_1..sube_BRANCHES, each round changes
//     one product's price on Merkez and times its arrival at every branch, then changes another
//     at one branch and times its arrival at Merkez and every other branch, and adds one sale at
//     that branch. Prints per round "merkez_ms=<worst> merkez_median_ms=<n> branch_ms=<worst>
//     branch_median_ms=<n>", then "merkez_writes_pct=<rows the sync wrote on Merkez per branch
//     change, %>
//     local_writes_pct=<rows written per changed row per branch, %> sales_ok=<0|1>".
// The password is taken from KORVEL_BENCH_PASSWORD.

#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "config/config_variant.h"
#include "db/db_connection.h"
#include "logging/logger.h"
#include "sync/sync_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace korvel;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

std::atomic<bool> GStop{false};

TDbConfig Server(const char* APort, std::string ADatabase = "korveldb") {
  const char* Password = std::getenv("KORVEL_BENCH_PASSWORD");
  return {"127.0.0.1", std::atoi(APort), std::move(ADatabase), "root", Password ? Password : ""};
}

int RunBranch(char** AArgs) {
  const std::string Folder = std::string(AArgs[0]) + "/";
  TConfigManager Config(KServisVariant, Folder);
  TAppConfig App = Config.GetDefaultConfig();
  App.Local = Server(AArgs[1], AArgs[3]);
  App.Merkez = Server(AArgs[2]);
  App.Sync.Aktif = true;
  App.Sync.Periyot = std::atoi(AArgs[4]);
  App.Sync.Birim = "saniye";
  App.Sync.Urunler = TSyncMode::smBoth;
  App.Sync.Satislar = TSyncMode::smToMerkez;
  Config.SetConfig(App);
  if (!Config.SaveConfig()) return 1;
  TLogger Log(Folder + "logs/sync.log");
  TBackupEngine Backup(Folder);
  std::signal(SIGTERM, [](int) { GStop = true; });
  TSyncEngine Engine({Config, Log, [&Backup]() -> TBackupEngine& { return Backup; }});
  Engine.Start();
  while (!GStop) std::this_thread::sleep_for(100ms);
  Engine.StopSync();
  Engine.WaitFor();
  return 0;
}

class TFleet {
 public:
  TFleet(char** AArgs) : FLocal(Server(AArgs[0])), FMerkez(Server(AArgs[1])), FBranches(std::atoi(AArgs[2])) {
    FLocal.Connect();
    FMerkez.Connect();
    FMerkez.Execute("SET GLOBAL userstat = 1");
    FLocal.Execute("SET GLOBAL userstat = 1");
  }

  // Waits until every branch and Merkez hold APrice for product AId; returns the arrival times
  // at the branches other than ASkip, in ms after AStart.
  std::vector<std::int64_t> Arrivals(int AId, const std::string& APrice, int ASkip, TClock::time_point AStart) {
    std::string Sql;
    for (int I = 1; I <= FBranches; ++I) {
      if (!Sql.empty()) Sql += " UNION ALL ";
      Sql += "SELECT " + std::to_string(I) + ", fiyat = " + APrice + " FROM sube_" + std::to_string(I) +
             ".urunler WHERE id = " + std::to_string(AId);
    }
    std::vector<std::int64_t> Times(std::size_t(FBranches + 1), -1);
    const auto Deadline = AStart + 120s;
    for (int Missing = FBranches; Missing > 0 && TClock::now() < Deadline; std::this_thread::sleep_for(20ms)) {
      TDbResult Rows = FLocal.Open(Sql, TResultMode::rmBuffered);
      const auto Now = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - AStart).count();
      Missing = 0;
      for (; !Rows.Eof(); Rows.Next()) {
        const auto Branch = std::size_t(Rows.AsInteger(0));
        if (Times[Branch] < 0 && Rows.AsInteger(1) == 1) Times[Branch] = Now;
      }
      for (int I = 1; I <= FBranches; ++I) Missing += Times[std::size_t(I)] < 0 && I != ASkip;
    }
    std::vector<std::int64_t> Result;
    for (int I = 1; I <= FBranches; ++I)
      if (I != ASkip) Result.push_back(Times[std::size_t(I)] < 0 ? 120000 : Times[std::size_t(I)]);
    std::sort(Result.begin(), Result.end());
    return Result;
  }

  std::int64_t RowsChanged(TDbConnection& AServer) {
    TDbResult Sum = AServer.Open(
        "SELECT COALESCE(SUM(ROWS_CHANGED), 0) FROM information_schema.TABLE_STATISTICS WHERE TABLE_NAME = 'urunler'",
        TResultMode::rmBuffered);
    return Sum.AsInteger(0);
  }

  int Run(int ARounds) {
    const std::int64_t MerkezBefore = RowsChanged(FMerkez);
    const std::int64_t LocalBefore = RowsChanged(FLocal);
    for (int Round = 1; Round <= ARounds; ++Round) {
      const std::string Price = std::to_string(1000 + Round) + ".00";
      // A price change on Merkez.
      auto Start = TClock::now();
      FMerkez.Execute("UPDATE urunler SET fiyat = " + Price + " WHERE id = " + std::to_string(Round));
      const auto FromMerkez = Arrivals(Round, Price, 0, Start);
      // An edit at one branch, and a sale there with an id of that branch's own.
      const int Branch = (Round - 1) % FBranches + 1;
      const std::string Db = "sube_" + std::to_string(Branch);
      const int Product = 500 + Round;
      Start = TClock::now();
      FLocal.Execute("UPDATE " + Db + ".urunler SET fiyat = " + Price + " WHERE id = " + std::to_string(Product));
      FLocal.Execute("INSERT INTO " + Db +
                     ".satislar (id, fis_no, urun_id, urun_adi, birim_fiyat, toplam_tutar, satis_gunu, satis_saati, "
                     "tarih) VALUES (" +
                     std::to_string(Round * 1000 + Branch) +
                     ", 'F', 1, 'Çay', 1, 1, CURDATE(), "
                     "CURTIME(), NOW())");
      const auto FromBranch = Arrivals(Product, Price, Branch, Start);
      std::printf("merkez_ms=%lld merkez_median_ms=%lld branch_ms=%lld branch_median_ms=%lld\n",
                  static_cast<long long>(FromMerkez.back()), static_cast<long long>(FromMerkez[FromMerkez.size() / 2]),
                  static_cast<long long>(FromBranch.back()), static_cast<long long>(FromBranch[FromBranch.size() / 2]));
      std::fflush(stdout);
    }
    // Let the last changes' echoes come and go.
    std::this_thread::sleep_for(12s);
    const std::int64_t MerkezWrites = RowsChanged(FMerkez) - MerkezBefore;
    const std::int64_t LocalWrites = RowsChanged(FLocal) - LocalBefore;
    // Each round: one change reaches Merkez from a branch (one write there); two changes reach
    // the branches (FBranches + FBranches - 1 writes), besides the branch's own edit.
    const std::int64_t SalesAtMerkez =
        FMerkez.Open("SELECT COUNT(*) FROM satislar WHERE fis_no = 'F'", TResultMode::rmBuffered).AsInteger(0);
    // Merkez's own price change is one write per round; the rest are the sync's.
    std::printf("merkez_writes_pct=%lld local_writes_pct=%lld sales_ok=%d\n",
                static_cast<long long>((MerkezWrites - ARounds) * 100 / ARounds),
                static_cast<long long>((LocalWrites - ARounds) * 100 / (ARounds * (2LL * FBranches - 1))),
                SalesAtMerkez == ARounds ? 1 : 0);
    return 0;
  }

 private:
  TDbConnection FLocal;
  TDbConnection FMerkez;
  int FBranches;
};

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string Mode = argc > 1 ? argv[1] : "";
    if (Mode == "branch" && argc == 7) return RunBranch(argv + 2);
    if (Mode == "measure" && argc == 6) return TFleet(argv + 2).Run(std::atoi(argv[5]));
    std::fprintf(stderr,
                 "usage: korvel_fleet_bench branch FOLDER LOCAL_PORT MERKEZ_PORT DATABASE PERIOD_S\n"
                 "       korvel_fleet_bench measure LOCAL_PORT MERKEZ_PORT BRANCHES ROUNDS\n");
    return 2;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "fleet: %s\n", E.what());
    return 1;
  }
}
