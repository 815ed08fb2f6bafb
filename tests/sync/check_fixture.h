#pragma once
// Both harness servers holding the same products and the branch's sales, for the consistency
// check's tests; each test then makes the differences it is about.

#include "sync/consistency_check.h"
#include "sync/engine_fixture.h"
#include "sync/table_rows.h"

#include <fmt/format.h>

#include <string>

namespace korvel::test {

inline constexpr const char* KSameProducts =
    "UPDATE urunler SET aciklama = 'açıklama', resim = X'00FF', stok_miktari = 1.5, "
    "olusturma_zamani = '2026-01-01 09:00:00', "
    "guncelleme_tarihi = '2026-01-01 10:00:00'";
inline constexpr const char* KSameSales =
    "UPDATE satislar SET kayit_zamani = '2026-01-05 12:00:00', "
    "guncelleme_tarihi = '2026-01-05 12:00:00'";

class CheckTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
    for (TDbConnection* Db : {&FLocal, &FMerkez})
      if (!Db->Connected()) Db->Connect();
    for (TDbConnection* Db : {&FLocal, &FMerkez}) {
      AddUrunler(*Db, 1, 40, "2026-01-01 10:00:00");
      Db->Execute(KSameProducts);
    }
    // The branch has marked its sales sent; Merkez keeps the state they arrived with.
    AddSatislar(FLocal, 1, 30, "2026-01-05 12:00:00", "1", "'2026-01-05 12:00:00'");
    AddSatislar(FMerkez, 1, 30, "2026-01-05 12:00:00", "NULL", "'2026-01-05 12:00:00'");
    FLocal.Execute(KSameSales);
    FMerkez.Execute(KSameSales);
    // Small chunks: the rows above span several, and a difference may sit at a chunk's edge.
    FOptions = {};
    FOptions.ChunkRows = 7;
    FOptions.RecheckPause = std::chrono::milliseconds(0);
  }

  TAppConfig Settings(TSyncMode AUrunler, TSyncMode ASatislar) {
    TAppConfig Config = FConfigManager.Config();
    Config.Sync.Aktif = true;
    Config.Sync.Urunler = AUrunler;
    Config.Sync.Satislar = ASatislar;
    return Config;
  }
  TCheckReport Check(TSyncMode AUrunler, TSyncMode ASatislar, bool ARepair = false) {
    TCheckOptions Options = FOptions;
    Options.Repair = ARepair;
    return RunConsistencyCheck(Settings(AUrunler, ASatislar), FApp.Logger(), nullptr, Options);
  }

  // "L:<keys> M:<keys> D:<keys>" of one table's report, the first keys of each kind.
  static std::string Found(const TTableReport& ATable) {
    if (!ATable.Failure.empty()) return "failure: " + ATable.Failure;
    return fmt::format("L:{} M:{} D:{}", fmt::join(ATable.OnlyLocal.First, ","),
                       fmt::join(ATable.OnlyMerkez.First, ","), fmt::join(ATable.Differs.First, ","));
  }

  // The report as a person reads it.
  static std::string Printed(const TCheckReport& AReport) {
    std::string Text;
    for (const std::string& Line : AReport.Lines()) Text += Line + "\n";
    return Text;
  }

  TDbConnection FLocal{LocalServer().DbConfig()};
  TDbConnection FMerkez{MerkezServer().DbConfig()};
  TCheckOptions FOptions;
};

}  // namespace korvel::test
