#pragma once
// Compares one table of the branch database (Local) with Merkez's without moving its rows: the
// key range is cut into chunks (by arithmetic for whole-number keys, else by Local's keys), each
// server sums each chunk up into a checksum of its own, and only a chunk whose sums differ is
// looked at row by row, by keys and row checksums. Every column takes part (see row_checksum.h)
// except those that legitimately differ.
//
// The till and the sync go on writing meanwhile: a row found different is read again on both
// sides after a pause and reported only when it still differs.

#include "config/app_config.h"
#include "db/db_connection.h"
#include "sync/row_copy.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

struct TCheckOptions {
  // Also copy each differing row in the table's direction (rows on one side only are never
  // copied nor deleted, only named).
  bool Repair = false;
  TStopPredicate StopRequested = [] { return false; };
  // How long a found difference is left to settle before it is read again: a statement in flight
  // (a till's commit, a copy statement of the running sync) ends well within it; a pass yet to
  // come is not waited for.
  std::chrono::milliseconds RecheckPause{1000};
  // Waits ADuration; empty: the thread sleeps.
  std::function<void(std::chrono::milliseconds ADuration)> Pause;
  // Rows per chunk (Local's, or about as many where keys are cut by arithmetic).
  int ChunkRows = 1000;
};

// What of a table is compared, and how a repair copies.
struct TTableScope {
  std::string Table;
  TSyncMode Mode = TSyncMode::smDisabled;
  // Only the rows whose keys Local holds (a branch's own sales against the same ids on Merkez,
  // which also holds every other branch's).
  bool LocalKeysOnly = false;
  // Columns left out of the comparison, e.g. the change time, which says when, not what.
  std::vector<std::string> Ignored;
};

// A count with the first few keys it counted.
struct TKeyList {
  static constexpr std::size_t KShown = 10;
  std::int64_t Count = 0;
  std::vector<std::string> First;
  void Add(const std::string& AKey);
};

struct TTableReport {
  std::string Table;
  std::int64_t LocalRows = 0;   // rows of Local compared
  std::int64_t MerkezRows = 0;  // rows of Merkez compared
  TKeyList OnlyLocal;
  TKeyList OnlyMerkez;
  TKeyList Differs;  // after a repair: those that still differ
  std::int64_t CopiedToLocal = 0;
  std::int64_t CopiedToMerkez = 0;
  // Not empty when the table could not be compared: the reason.
  std::string Failure;
  std::chrono::milliseconds Elapsed{0};

  bool Differing() const { return OnlyLocal.Count + OnlyMerkez.Count + Differs.Count > 0; }
};

class TTableCheck {
 public:
  // A connection to each server.
  struct TSides {
    TDbConnection* Local = nullptr;
    TDbConnection* Merkez = nullptr;
  };

  // ALocalOffset: Local's clock minus Merkez's, to tell the newer row of a both-ways table. Both
  // connections are open and read TIMESTAMP columns in the same time zone.
  // AExtraLanes: more connections to sum chunks up side by side, set up like the first two.
  TTableCheck(TDbConnection& ALocal, TDbConnection& AMerkez, TTableScope AScope, std::chrono::milliseconds ALocalOffset,
              const TCheckOptions& AOptions, std::vector<TSides> AExtraLanes = {});

  // Compares (and repairs); a failure ends up in the report's Failure, never as an exception.
  TTableReport Run();

 private:
  struct TRowSum;
  struct TBothSums;
  struct TChunk;
  struct TBothSides;
  // The lowest and the highest key over both sides (no lowest: no rows on either).
  struct TKeySpan {
    std::optional<std::int64_t> Lowest;
    std::int64_t Highest = 0;
  };
  using TRowHashes = std::vector<std::pair<std::string, std::string>>;  // key, row checksum

  void Describe();
  void Compare();
  // Local's next keys after AAfter (none: from the first key).
  TChunk ReadLocalChunk(const std::string* AAfter);
  // The chunk's rows on one side, summed up by that server.
  TRowSum Sum(TDbConnection& AConnection, const TChunk& AChunk);
  // The chunks summed up on both sides, over every lane.
  std::vector<TBothSums> SumAll(const std::vector<TChunk>& AChunks);
  // Adds a chunk's rows to the report and narrows it down when its sums differ.
  void Counted(const TChunk& AChunk, const TBothSums& ASums);
  // Whole-number keys: the range of keys on both sides (none: keys past the signed range).
  std::optional<TKeySpan> ReadKeySpan();
  // Compares the span in chunks cut by arithmetic.
  void CompareBySpan(const TKeySpan& ASpan);
  // A chunk of the keys at offsets AFirst to ALast from the lowest; AFromStart, AToEnd: open on
  // that side.
  TChunk Piece(std::uint64_t AFirst, std::uint64_t ALast, bool AFromStart, bool AToEnd) const;
  // Counts a chunk of CompareBySpan, cut into pieces first when it differs and holds too many rows.
  void NarrowSpan(const TChunk& AChunk, const TBothSums& ASums);
  // Compares a chunk whose sums differ row by row; keys that differ become suspects.
  void Narrow(const TChunk& AChunk);
  void Suspect(const std::string& AKey);
  // Reads the suspects again after the pause; what still differs is counted (and repaired).
  void Recheck();
  void Repair(const std::vector<std::string>& AKeys);
  // The rows of AKeys on one side: key and row checksum, or (AValue) that expression's text.
  TRowHashes ReadByKeys(TDbConnection& AConnection, const std::vector<std::string>& AKeys, const std::string& AValue);
  // The same, read on both sides.
  TBothSides ReadBoth(const std::vector<std::string>& AKeys, const std::string& AValue);
  // The chunk's rows on one side: its key range, or (LocalKeysOnly) Local's keys in it.
  std::string Condition(const TChunk& AChunk, const TDbConnection& AConnection) const;
  std::string KeyList(const std::vector<std::string>& AKeys, const TDbConnection& AConnection) const;
  bool Stopped() const { return FOptions.StopRequested && FOptions.StopRequested(); }

  TDbConnection& FLocal;
  TDbConnection& FMerkez;
  TTableScope FScope;
  std::chrono::milliseconds FLocalOffset;
  const TCheckOptions& FOptions;
  std::vector<TSides> FExtraLanes;

  std::string FKey;  // the primary key column, quoted
  std::string FKeyName;
  TDbFieldKind FKeyKind = TDbFieldKind::fkInteger;
  std::string FRowHash;                                      // the row checksum expression
  std::function<std::string(std::uint64_t AOffset)> FKeyAt;  // CompareBySpan's key at an offset
  bool FHasChangeTime = false;
  std::vector<std::string> FSuspects;
  std::chrono::steady_clock::time_point FLastSuspect;
  TTableReport FReport;
};

}  // namespace korvel
