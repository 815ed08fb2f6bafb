#pragma once
// The sales ids this branch has written to Merkez, kept in a file beside sync-state.json so that
// a push never replaces, on Merkez, a sale another branch sent under the same id.
//
// Branches give their sales ids of their own range or step (auto_increment_increment and
// _offset), so the ids are kept as runs: start, step and count. The file names the Merkez
// database it belongs to; for another one it counts as empty.

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

class TConfigManager;

// The memory's file, beside the state file of AConfigManager.
std::string SentSalesPath(const TConfigManager& AConfigManager);

class TSentSales {
 public:
  // APath: the file; AMerkez: the Merkez database as DbConfigToText gives it.
  TSentSales(std::string APath, std::string AMerkez);

  // Reads the file. False when it holds nothing for this Merkez (missing, another Merkez);
  // throws std::runtime_error when it cannot be read or is damaged.
  bool Load();
  // Replaces the file; throws std::system_error on failure.
  void Save() const;

  const std::string& Merkez() const { return FMerkez; }
  bool Contains(std::int64_t AId) const;
  void Add(std::int64_t AId);
  // Runs kept (the file's size).
  std::size_t RunCount() const { return FRuns.size(); }

 private:
  struct TRun {
    std::int64_t Start = 0;
    std::int64_t Step = 1;
    std::int64_t Count = 1;
    std::int64_t Last() const { return Start + Step * (Count - 1); }
  };
  // FReach[I]: the highest id any of the runs 0..I covers, so a look-up stops early.
  void UpdateReach(std::size_t AFrom);

  std::string FPath;
  std::string FMerkez;
  std::vector<TRun> FRuns;  // ordered by Start
  std::vector<std::int64_t> FReach;
};

}  // namespace korvel
