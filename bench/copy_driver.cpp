// One timed manual copy of urunler from Merkez into Local, as the control panel runs it.
// Prints "elapsed_ms=<n> rows_ok=<0|1> peak_rss_kib=<n>"; the script runs it once per sample so
// each peak is the peak of that copy alone.
//
// Usage: korvel_copy_bench LOCAL_PORT MERKEZ_PORT   (password in KORVEL_BENCH_PASSWORD)

#include "config/config_manager.h"
#include "sync/sync_engine.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

const korvel::TConfigVariant korvel::KProgramConfigVariant = korvel::TConfigVariant::cvServis;

int main(int argc, char** argv) {
  using namespace korvel;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LOCAL_PORT MERKEZ_PORT (password in KORVEL_BENCH_PASSWORD)\n", argv[0]);
    return 2;
  }
  const char* Password = std::getenv("KORVEL_BENCH_PASSWORD");
  TAppConfig Config = ConfigManager().GetDefaultConfig();
  Config.Local = {"127.0.0.1", std::atoi(argv[1]), "korveldb", "root", Password ? Password : ""};
  Config.Merkez = {"127.0.0.1", std::atoi(argv[2]), "korveldb", "root", Password ? Password : ""};
  ConfigManager().SetConfig(Config);
  if (!ConfigManager().SaveConfig()) {
    std::fprintf(stderr, "cannot write %s\n", ConfigManager().ConfigPath().c_str());
    return 1;
  }

  TSyncEngine Engine;
  const auto Start = std::chrono::steady_clock::now();
  const bool Ok = Engine.ManualSyncUrunlerFromMerkez();
  const auto Elapsed = std::chrono::steady_clock::now() - Start;

  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  std::printf("elapsed_ms=%lld rows_ok=%d peak_rss_kib=%ld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed).count()),
              Ok ? 1 : 0, Usage.ru_maxrss);
  return Ok ? 0 : 1;
}
