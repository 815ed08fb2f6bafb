// The timed side of bench/backup: one manual backup of korveldb, as the control panel runs it.
//
//   korvel_backup_bench PORT FOLDER      (password in KORVEL_BENCH_PASSWORD)
//
// Prints "elapsed_ms=<n> ok=<0|1> zip_bytes=<n>"; the archive is left in FOLDER.

#include "backup/backup_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  using namespace korvel;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PORT FOLDER (password in KORVEL_BENCH_PASSWORD)\n", argv[0]);
    return 2;
  }
  const char* Password = std::getenv("KORVEL_BENCH_PASSWORD");
  TBackupEngine& Engine = BackupEngine();
  Engine.Configure("127.0.0.1", std::atoi(argv[1]), "root", Password ? Password : "", "korveldb");
  TBackupSettings Settings = Engine.Settings();
  Settings.Klasor = argv[2];
  Settings.SaklaSure = 30;
  Engine.SetSettings(Settings);

  const auto Start = std::chrono::steady_clock::now();
  const bool Ok = Engine.DoBackup("Manuel");
  const auto Elapsed = std::chrono::steady_clock::now() - Start;

  std::uintmax_t ZipBytes = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(argv[2]))
    if (Entry.path().extension() == ".zip") ZipBytes += Entry.file_size();
  std::printf("elapsed_ms=%lld ok=%d zip_bytes=%ju\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed).count()),
              Ok ? 1 : 0, ZipBytes);
  return Ok ? 0 : 1;
}
