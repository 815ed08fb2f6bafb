#include "sync/consistency_check.h"

#include "sync/db_pair.h"

#include <fmt/format.h>

#include <algorithm>

namespace korvel {

namespace {

// The change time says when, not what: a row that arrived from a branch may carry Merkez's
// arrival time. It still picks the newer side in a repair.
constexpr const char* KChangeTime = "guncelleme_tarihi";
// Connections to each server that sum chunks up side by side, the pair's own included: the sums
// are the servers' CPU work, which one connection leaves mostly idle.
constexpr int KCheckLanes = 3;
constexpr const char* KUtc = "SET time_zone = '+00:00'";

std::string Seconds(std::chrono::milliseconds AElapsed) {
  std::string Text = fmt::format("{:.1f} sn", double(AElapsed.count()) / 1000.0);
  std::replace(Text.begin(), Text.end(), '.', ',');
  return Text;
}

std::string Counts(const TTableReport& ATable) {
  if (!ATable.Failure.empty()) return ATable.Table + ": karşılaştırılamadı: " + ATable.Failure;
  return fmt::format("{}: yalnız Local'de {}, yalnız Merkez'de {}, farklı {}", ATable.Table, ATable.OnlyLocal.Count,
                     ATable.OnlyMerkez.Count, ATable.Differs.Count);
}

void AddKeys(std::vector<std::string>& ALines, const char* ACaption, const TKeyList& AKeys) {
  if (AKeys.Count == 0) return;
  std::string Line = fmt::format("  {}: {}", ACaption, fmt::join(AKeys.First, ", "));
  if (AKeys.Count > std::int64_t(AKeys.First.size()))
    Line += fmt::format(" ve {} satır daha", AKeys.Count - std::int64_t(AKeys.First.size()));
  ALines.push_back(Line);
}

}  // namespace

bool TCheckReport::Failed() const {
  return !Failure.empty() ||
         std::any_of(Tables.begin(), Tables.end(), [](const TTableReport& ATable) { return !ATable.Failure.empty(); });
}

bool TCheckReport::Differing() const {
  return std::any_of(Tables.begin(), Tables.end(), [](const TTableReport& ATable) { return ATable.Differing(); });
}

int TCheckReport::ExitCode() const { return Failed() ? 2 : Differing() ? 1 : 0; }

std::vector<std::string> TCheckReport::Lines() const {
  const char* Title = Repair ? "Tutarlılık onarımı" : "Tutarlılık denetimi";
  std::vector<std::string> Lines;
  if (!Failure.empty()) {
    Lines.push_back(fmt::format("{} yapılamadı: {}", Title, Failure));
    return Lines;
  }
  if (Tables.empty()) {
    Lines.push_back(fmt::format("{}: denetlenecek tablo yok (iki tablonun yönü de devre dışı)", Title));
    return Lines;
  }
  for (const TTableReport& Table : Tables) {
    if (!Table.Failure.empty()) {
      Lines.push_back(Counts(Table));
      continue;
    }
    Lines.push_back(fmt::format("{} (Local {} satır, Merkez {} satır, {})", Counts(Table), Table.LocalRows,
                                Table.MerkezRows, Seconds(Table.Elapsed)));
    AddKeys(Lines, "yalnız Local'de", Table.OnlyLocal);
    AddKeys(Lines, "yalnız Merkez'de", Table.OnlyMerkez);
    AddKeys(Lines, Repair ? "onarılamadı" : "farklı", Table.Differs);
    if (Table.CopiedToLocal + Table.CopiedToMerkez > 0)
      Lines.push_back(fmt::format("  onarıldı: {} satır Merkez'den Local'e, {} satır Local'den Merkez'e kopyalandı",
                                  Table.CopiedToLocal, Table.CopiedToMerkez));
    if (Repair && Table.OnlyLocal.Count + Table.OnlyMerkez.Count > 0)
      Lines.push_back("  yalnız bir tarafta olan satırlar silinmedi, kopyalanmadı");
  }
  const char* Outcome = Failed() ? "karşılaştırılamayan tablo var" : Differing() ? "fark var" : "fark yok";
  Lines.push_back(fmt::format("{}: {} ({})", Title, Outcome, Seconds(Elapsed)));
  return Lines;
}

std::string TCheckReport::Summary() const {
  if (!Failure.empty()) return Failure;
  std::vector<std::string> Parts;
  for (const TTableReport& Table : Tables) Parts.push_back(Counts(Table));
  return fmt::format("{}", fmt::join(Parts, "; "));
}

TCheckReport RunConsistencyCheck(const TAppConfig& AConfig, TLogger& ALogger,
                                 std::shared_ptr<const TCancelSignal> ANetworkStop, const TCheckOptions& AOptions) {
  const auto Start = std::chrono::steady_clock::now();
  TCheckReport Report;
  Report.Repair = AOptions.Repair;
  std::vector<TTableScope> Scopes;
  if (AConfig.Sync.Urunler != TSyncMode::smDisabled)
    Scopes.push_back({"urunler", AConfig.Sync.Urunler, false, {KChangeTime}});
  // The branch marks its sent sales; Merkez keeps the state they arrived with.
  if (AConfig.Sync.Satislar != TSyncMode::smDisabled)
    Scopes.push_back({"satislar", AConfig.Sync.Satislar, true, {KChangeTime, "sync_durumu"}});

  if (!Scopes.empty()) {
    TDbPair Pair(ALogger, std::move(ANetworkStop));
    try {
      Pair.Open(AConfig.Local, AConfig.Merkez);
      // Each server's own wall clock, as its change times are stamped, before the sessions turn
      // to one time zone so that TIMESTAMP columns read alike on both.
      const std::chrono::milliseconds LocalOffset = Pair.ReadClocks().LocalOffset();
      for (TDbConnection* Connection : {&Pair.Local(), &Pair.Merkez()}) Connection->Execute(KUtc);
      std::vector<std::unique_ptr<TDbConnection>> Extra;
      std::vector<TTableCheck::TSides> Lanes;
      for (int Lane = 1; Lane < KCheckLanes; ++Lane) {
        TTableCheck::TSides Sides;
        for (const bool OnLocal : {true, false}) {
          Extra.push_back(
              Pair.CreateConnection(OnLocal ? "Local" : "Merkez", OnLocal ? AConfig.Local : AConfig.Merkez));
          Extra.back()->Connect();
          Extra.back()->Execute(KUtc);
          (OnLocal ? Sides.Local : Sides.Merkez) = Extra.back().get();
        }
        Lanes.push_back(Sides);
      }
      for (const TTableScope& Scope : Scopes)
        Report.Tables.push_back(TTableCheck(Pair.Local(), Pair.Merkez(), Scope, LocalOffset, AOptions, Lanes).Run());
    } catch (const std::exception& AError) {
      Report.Failure = AError.what();
    }
    Pair.Close();
  }
  Report.Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
  return Report;
}

}  // namespace korvel
