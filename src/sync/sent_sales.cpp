/*
 * Keeps the sent ids as runs of start, step and count, sorted by Start, plus FReach, the running
 * highest id covered up to each run. Load and Add rebuild FReach from the first run they changed,
 * and Contains relies on both the sort and FReach to scan backward from a binary search and stop
 * early. Add first extends the run just before the id, and only otherwise inserts a one-id run, so
 * regular ids from one branch stay in a single run. Save writes the runs back atomically under the
 * Merkez name.
 */
#include "sync/sent_sales.h"

#include "config/config_manager.h"
#include "platform/atomic_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace korvel {

namespace {
constexpr mode_t KFileMode = 0644;
constexpr const char* KFileName = "sync-sent-sales.json";
}  // namespace

std::string SentSalesPath(const TConfigManager& AConfigManager) {
  const std::string& State = AConfigManager.StatePath();
  // When the state path has no separator, find_last_of gives npos and npos + 1 wraps to 0, so the
  // name stands alone.
  return State.substr(0, State.find_last_of("/\\") + 1) + KFileName;
}

TSentSales::TSentSales(std::string APath, std::string AMerkez) : FPath(std::move(APath)), FMerkez(std::move(AMerkez)) {}

bool TSentSales::Load() {
  FRuns.clear();
  FReach.clear();
  std::error_code Error;
  if (!std::filesystem::exists(FPath, Error)) return false;
  try {
    const nlohmann::json File = nlohmann::json::parse(ReadWholeFile(FPath));
    // A file written for another Merkez counts as empty: false, with FRuns already cleared.
    if (File.at("merkez").get<std::string>() != FMerkez) return false;
    for (const auto& Item : File.at("satislar")) {
      const TRun Run{Item.at(0).get<std::int64_t>(), Item.at(1).get<std::int64_t>(), Item.at(2).get<std::int64_t>()};
      // A Step below 1 would make the modulo in Contains divide by zero; this and a JSON error
      // both reach the catch, which clears the runs and names the file.
      if (Run.Step < 1 || Run.Count < 1) throw std::runtime_error("geçersiz aralık");
      FRuns.push_back(Run);
    }
  } catch (const std::exception& E) {
    FRuns.clear();
    throw std::runtime_error(FPath + " okunamadı: " + E.what());
  }
  // Contains and Add search by Start with upper_bound, which needs this order.
  std::sort(FRuns.begin(), FRuns.end(), [](const TRun& A, const TRun& B) { return A.Start < B.Start; });
  UpdateReach(0);
  return true;
}

void TSentSales::Save() const {
  nlohmann::json Runs = nlohmann::json::array();
  for (const TRun& Run : FRuns) Runs.push_back({Run.Start, Run.Step, Run.Count});
  const nlohmann::json File = {{"merkez", FMerkez}, {"satislar", std::move(Runs)}};
  WriteFileAtomically(FPath, File.dump(), KFileMode);
}

bool TSentSales::Contains(std::int64_t AId) const {
  auto It =
      std::upper_bound(FRuns.begin(), FRuns.end(), AId, [](std::int64_t A, const TRun& B) { return A < B.Start; });
  // Walks back from the last run starting at or before AId, stopping once no earlier run reaches
  // it. Runs (1,2,3) and (4,1,1), Contains(5): FReach is 5, 5; run 1 ends at 4, run 0 ends at 5
  // with (5-1)%2 == 0, so true.
  for (std::size_t I = std::size_t(It - FRuns.begin()); I-- > 0 && FReach[I] >= AId;) {
    const TRun& Run = FRuns[I];
    if (AId <= Run.Last() && (AId - Run.Start) % Run.Step == 0) return true;
  }
  return false;
}

void TSentSales::Add(std::int64_t AId) {
  if (Contains(AId)) return;
  auto It =
      std::upper_bound(FRuns.begin(), FRuns.end(), AId, [](std::int64_t A, const TRun& B) { return A < B.Start; });
  std::size_t Index = std::size_t(It - FRuns.begin());
  if (Index > 0) {
    TRun& Before = FRuns[Index - 1];
    // The next id of the run before, or its second id, which sets its step.
    const bool Next = Before.Count > 1 && Before.Last() + Before.Step == AId;
    // A one-id run takes any later id as its second: run (10,1,1), Add(13) sets Step 3, Count 2;
    // Add(16) then extends it as Next.
    const bool Second = Before.Count == 1 && AId > Before.Start && (Index == FRuns.size() || FRuns[Index].Start > AId);
    if (Next || Second) {
      if (Second) Before.Step = AId - Before.Start;
      ++Before.Count;
      UpdateReach(Index - 1);
      return;
    }
  }
  // A new run shifts every later index, so FReach is rebuilt from here.
  FRuns.insert(FRuns.begin() + std::ptrdiff_t(Index), TRun{AId, 1, 1});
  UpdateReach(Index);
}

void TSentSales::UpdateReach(std::size_t AFrom) {
  FReach.resize(FRuns.size());
  for (std::size_t I = AFrom; I < FRuns.size(); ++I)
    FReach[I] = std::max(FRuns[I].Last(), I > 0 ? FReach[I - 1] : FRuns[I].Last());
}

}  // namespace korvel
