#pragma once
// Copies the rows of an open result into the table of the same name on another connection, as
// REPLACE statements of up to ABatchSize rows. The source is read row by row, so memory does not
// grow with the table; while the target runs one statement, the next one is being built.

#include "db/db_connection.h"
#include "db/db_result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvel {

// Asked after every statement; true ends the copy there.
using TStopPredicate = std::function<bool()>;

inline constexpr int KCopyBatchSize = 100;

class TRowCopy {
 public:
  TRowCopy(TDbConnection& ATarget, std::string ATable, TDbResult& ASource, TStopPredicate AStopRequested,
           int ABatchSize = KCopyBatchSize);

  // Also remember the text of AColumn of every row that was written.
  void CollectKeys(std::string AColumn) { FKeyColumn = std::move(AColumn); }

  // Runs the copy from the source's current row; returns the rows written. A statement's error
  // is raised; the statements before it stay written.
  std::int32_t Run();

  // Key texts of the rows written, in source order (with CollectKeys).
  const std::vector<std::string>& WrittenKeys() const { return FWrittenKeys; }

 private:
  struct TBatch {
    std::string Sql;
    std::int32_t Rows = 0;
    std::vector<std::string> Keys;
  };
  void BuildBatch(TBatch& ABatch, const std::string& AHead, std::size_t AKeyIndex);

  TDbConnection& FTarget;
  std::string FTable;
  TDbResult& FSource;
  TStopPredicate FStopRequested;
  int FBatchSize;
  std::string FKeyColumn;
  std::vector<std::string> FWrittenKeys;
};

// The plain copy: TRowCopy without key collection.
std::int32_t CopyRows(TDbConnection& ATarget, const std::string& ATable, TDbResult& ASource,
                      const TStopPredicate& AStopRequested, int ABatchSize = KCopyBatchSize);

}  // namespace korvel
