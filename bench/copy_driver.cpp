// The timed side of bench/copy: urunler from Merkez into Local.
//
//   korvel_copy_bench LOCAL_PORT MERKEZ_PORT               one manual copy, as the control panel runs it
//   korvel_copy_bench LOCAL_PORT MERKEZ_PORT --lanes N     the row copy alone over N connections to Local
//   korvel_copy_bench LOCAL_PORT MERKEZ_PORT --statements FILE
//                     writes the copy's statements (100 rows each, ";" after each) to FILE, untimed
//
// The password is taken from KORVEL_BENCH_PASSWORD. A copy prints
// "elapsed_ms=<n> rows_ok=<0|1> peak_rss_kib=<n>"; the script runs one copy per process, so each
// peak is the peak of that copy alone.

#include "config/config_manager.h"
#include "db/sql_literal.h"
#include "platform/process_memory.h"
#include "sync/row_copy.h"
#include "sync/sync_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace {

using namespace korvel;

TDbConfig Server(const char* APort) {
  const char* Password = std::getenv("KORVEL_BENCH_PASSWORD");
  return {"127.0.0.1", std::atoi(APort), "korveldb", "root", Password ? Password : ""};
}

// The statements the copy sends, one after another, as a client would replay them.
int WriteStatements(const TDbConfig& ALocal, const TDbConfig& AMerkez, const char* AFile) {
  TDbConnection Local(ALocal), Merkez(AMerkez);
  Local.Connect();
  Merkez.Connect();
  std::ofstream Out(AFile, std::ios::binary | std::ios::trunc);
  TDbResult Source = Merkez.Open("SELECT * FROM urunler");
  std::string Head = "REPLACE INTO `urunler` (";
  for (std::size_t I = 0; I < Source.FieldCount(); ++I)
    Head += (I > 0 ? ", " : "") + QuoteIdentifier(Source.Fields()[I].Name);
  Head += ") VALUES ";
  std::string Sql;
  while (!Source.Eof()) {
    Sql = Head;
    for (int Row = 0; Row < KCopyBatchSize && !Source.Eof(); ++Row, Source.Next()) {
      Sql += Row > 0 ? ", (" : "(";
      for (std::size_t I = 0; I < Source.FieldCount(); ++I) {
        if (I > 0) Sql += ", ";
        AppendSqlValue(Sql, Source, I, Local);
      }
      Sql += ')';
    }
    Out << Sql << ";\n";
  }
  return Out.flush() ? 0 : 1;
}

bool CopyOverLanes(const TDbConfig& ALocal, const TDbConfig& AMerkez, int ALanes) {
  TDbConnection Local(ALocal), Merkez(AMerkez);
  Local.Connect();
  Merkez.Connect();
  TDbResult Source = Merkez.Open("SELECT * FROM urunler");
  TRowCopy Copy(Local, "urunler", Source, [] { return false; });
  Copy.SpreadOver(
      [ALocal] {
        auto Connection = std::make_unique<TDbConnection>(ALocal);
        Connection->Connect();
        return Connection;
      },
      ALanes);
  return Copy.Run() > 0;
}

bool ManualCopy(const TDbConfig& ALocal, const TDbConfig& AMerkez) {
  TAppConfig Config = ConfigManager().GetDefaultConfig();
  Config.Local = ALocal;
  Config.Merkez = AMerkez;
  ConfigManager().SetConfig(Config);
  if (!ConfigManager().SaveConfig()) {
    std::fprintf(stderr, "cannot write %s\n", ConfigManager().ConfigPath().c_str());
    return false;
  }
  TSyncEngine Engine;
  return Engine.ManualSyncUrunlerFromMerkez();
}

}  // namespace

int main(int argc, char** argv) {
  UseConfigVariant(KServisVariant);  // the copy runs as in KorvelServis
  const bool Lanes = argc == 5 && std::strcmp(argv[3], "--lanes") == 0;
  const bool Statements = argc == 5 && std::strcmp(argv[3], "--statements") == 0;
  if (argc != 3 && !Lanes && !Statements) {
    std::fprintf(stderr, "usage: %s LOCAL_PORT MERKEZ_PORT [--lanes N | --statements FILE]\n", argv[0]);
    return 2;
  }
  const TDbConfig Local = Server(argv[1]), Merkez = Server(argv[2]);
  try {
    if (Statements) return WriteStatements(Local, Merkez, argv[4]);
    const auto Start = std::chrono::steady_clock::now();
    const bool Ok = Lanes ? CopyOverLanes(Local, Merkez, std::atoi(argv[4])) : ManualCopy(Local, Merkez);
    const auto Elapsed = std::chrono::steady_clock::now() - Start;
    std::printf("elapsed_ms=%lld rows_ok=%d peak_rss_kib=%llu\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed).count()),
                Ok ? 1 : 0, static_cast<unsigned long long>(PeakResidentKiB()));
    return Ok ? 0 : 1;
  } catch (const std::exception& AError) {
    std::fprintf(stderr, "%s\n", AError.what());
    return 1;
  }
}
