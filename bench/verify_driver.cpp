// The timed side of bench/verify: KorvelServis's consistency check of urunler (Merkez -> Local),
// as /verify runs it, reported rather than printed.
//
//   korvel_verify_bench LOCAL_PORT MERKEZ_PORT
//
// The password is taken from KORVEL_BENCH_PASSWORD. Prints
// "elapsed_ms=<n> differs=<n> only_local=<n> only_merkez=<n> exit=<0|1|2> peak_rss_kib=<n>";
// one check per process, so the peak is the check's alone.

#include "config/config_manager.h"
#include "logging/logger.h"
#include "platform/process_memory.h"
#include "sync/consistency_check.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  using namespace korvel;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LOCAL_PORT MERKEZ_PORT\n", argv[0]);
    return 2;
  }
  const char* Password = std::getenv("KORVEL_BENCH_PASSWORD");
  TAppConfig Config;
  Config.Local = {"127.0.0.1", std::atoi(argv[1]), "korveldb", "root", Password ? Password : ""};
  Config.Merkez = {"127.0.0.1", std::atoi(argv[2]), "korveldb", "root", Password ? Password : ""};
  Config.Sync.Urunler = TSyncMode::smFromMerkez;
  Config.Sync.Satislar = TSyncMode::smDisabled;

  const auto Start = std::chrono::steady_clock::now();
  const TCheckReport Report = RunConsistencyCheck(Config, Logger(), nullptr, TCheckOptions{});
  const auto Elapsed = std::chrono::steady_clock::now() - Start;
  if (Report.Failed())
    for (const std::string& Line : Report.Lines()) std::fprintf(stderr, "%s\n", Line.c_str());
  const TTableReport Empty;
  const TTableReport& Table = Report.Tables.empty() ? Empty : Report.Tables.front();
  std::printf("elapsed_ms=%lld differs=%lld only_local=%lld only_merkez=%lld exit=%d peak_rss_kib=%llu\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed).count()),
              static_cast<long long>(Table.Differs.Count), static_cast<long long>(Table.OnlyLocal.Count),
              static_cast<long long>(Table.OnlyMerkez.Count), Report.ExitCode(),
              static_cast<unsigned long long>(PeakResidentKiB()));
  return 0;
}
