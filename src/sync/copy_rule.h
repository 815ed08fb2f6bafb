#pragma once
// Which rows a copy may write over the destination's.
//
// A copy never replaces a destination row with an older version, and never writes a row the
// destination already holds as it is (an echo costs no write). "Older" compares the two rows'
// change times on one clock: the measured offset between Local's and Merkez's stamp clocks moves
// the source's time onto the destination's. On a tie Merkez's version wins, so both sides settle
// on one version. A row that reaches Merkez is stamped with Merkez's time of arrival, so every
// branch's next selection on Merkez finds it, however old its edit at the sender was.
//
// The rule is applied by the server inside each copy statement, so a till writing the same row
// at the same time meets one atomic decision:
//   REPLACE INTO t (cols) SELECT <v's values> FROM (<the batch as SELECT ... UNION ALL ...>) v
//   LEFT JOIN t d ON d.key = v.key WHERE d.key IS NULL OR (<v newer> AND <v differs from d>)

#include "db/db_result.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class TCopyRule {
 public:
  // The column that holds a row's change time.
  static constexpr const char* KStampColumn = "guncelleme_tarihi";
  // The batch's own column that says whether a row may replace an existing destination row.
  static constexpr const char* KMayReplaceColumn = "korvel_yazilabilir";

  // From Merkez into Local; ALocalOffset is Local's stamp clock minus Merkez's.
  static TCopyRule IntoLocal(std::chrono::milliseconds ALocalOffset);
  // From Local into Merkez.
  static TCopyRule IntoMerkez(std::chrono::milliseconds ALocalOffset);

  // Columns whose difference alone is no reason to write (the change time never is).
  TCopyRule& IgnoreColumn(std::string AColumn);
  // For sales coming into Local: a destination row whose AColumn is NULL or 0 (not yet sent) is
  // never replaced, and a replaced row keeps its own value of AColumn.
  TCopyRule& KeepUnsent(std::string AColumn);
  // An existing destination row is replaced only for source rows whose key (first key column's
  // text) AMayReplace accepts; a row missing on the destination is always written.
  TCopyRule& ReplaceOnly(std::function<bool(std::string_view AKey)> AMayReplace);

  // The source's version also wins when both have the same change time (a sale the branch
  // corrected in the second its earlier version reached Merkez).
  TCopyRule& SourceWinsTies() {
    FSourceWinsTies = true;
    return *this;
  }

  // Whether a difference in AColumn alone is a reason to write.
  bool Compares(const std::string& AColumn) const { return !Ignored(AColumn); }

  bool AsksPerRow() const { return bool(FMayReplace); }
  bool MayReplace(std::string_view AKey) const { return !FMayReplace || FMayReplace(AKey); }

  // The statement around the batch's rows, for a source with AFields into ATable. Throws
  // TDbError when the source has no key or no change time.
  struct TStatementFrame {
    std::string Head;          // up to the batch's rows
    std::string Tail;          // after them
    std::size_t KeyIndex = 0;  // of the first key column, in AFields
  };
  TStatementFrame Frame(const std::string& ATable, const std::vector<TDbField>& AFields) const;

 private:
  TCopyRule(bool AIntoMerkez, std::chrono::milliseconds ALocalOffset);
  bool Ignored(const std::string& AColumn) const;

  bool FIntoMerkez;
  bool FSourceWinsTies = false;
  std::chrono::seconds FLocalOffset;
  std::vector<std::string> FIgnored;
  std::string FSentStateColumn;
  std::function<bool(std::string_view)> FMayReplace;
};

}  // namespace korvel
