#pragma once
// The rows of a change window that the last pass selected too. Most of them the destination
// already holds as they are: each server computes its own checksum of those rows, and only the
// keys whose rows the destination lacks or holds otherwise are read in full and copied. So an
// unchanged row in the reach-back crosses the network as a key and a checksum, however often a
// pass reaches back over it.

#include "db/db_connection.h"
#include "db/db_result.h"
#include "platform/date_time.h"
#include "sync/copy_rule.h"
#include "sync/row_copy.h"

#include <optional>
#include <string>
#include <vector>

namespace korvel {

class TOverlapRows {
 public:
  // The rows of ATable on ASource stamped from AFrom up to AUntil (excluded). ARule tells which
  // columns the comparison leaves out.
  TOverlapRows(TDbConnection& ASource, TDbConnection& ADestination, std::string ATable, const TCopyRule& ARule,
               TDateTime AFrom, TDateTime AUntil);

  // Without a primary key of one column the rows can not be named one by one: they go in full.
  bool Comparable() const { return FEmpty || FKey.has_value(); }

  // Keys of those rows that the destination lacks or holds with other values. Ends early, with
  // what it found so far, when AStopRequested says so.
  std::vector<std::string> DifferingKeys(const TStopPredicate& AStopRequested);

  // The statement that reads the source's whole rows of AKeys[AFirst, ALast).
  std::string RowsSql(const std::vector<std::string>& AKeys, std::size_t AFirst, std::size_t ALast) const;

 private:
  // "key IN (...)" for AKeys[AFirst, ALast), as literals of AConnection.
  std::string KeyCondition(const std::vector<std::string>& AKeys, std::size_t AFirst, std::size_t ALast,
                           const TDbConnection& AConnection) const;
  // Appends to ADiffering the keys of AChunk (key, source checksum) that the destination holds
  // otherwise or not at all.
  void CompareChunk(const std::vector<std::pair<std::string, std::string>>& AChunk,
                    std::vector<std::string>& ADiffering);

  TDbConnection& FSource;
  TDbConnection& FDestination;
  std::string FTable;  // quoted
  std::string FRange;  // the condition on the change time
  bool FEmpty = false;
  std::optional<TDbField> FKey;
  std::string FChecksum;  // the row checksum expression over the compared columns
};

}  // namespace korvel
