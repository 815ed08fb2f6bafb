#pragma once
// Copies the rows of an open result into the table of the same name on another connection, as
// REPLACE statements of up to ABatchSize rows, each also kept under the target's packet limit.
// The source is read row by row, so memory does not grow with the table; while the target runs
// statements, the next one is being built.
//
// A long copy may spread its statements over more connections to the target. Each statement
// still commits on its own, but statements running side by side share the server's log flushes,
// which is most of what an autocommitted statement costs on a durable server. One copy never
// holds a key twice, so the order in which the statements land does not matter.

#include "db/db_connection.h"
#include "db/db_result.h"
#include "sync/copy_rule.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

// Asked after every statement; true ends the copy there.
using TStopPredicate = std::function<bool()>;
// Opens one more connection to the copy's target, with the settings of the first.
using TConnectionOpener = std::function<std::unique_ptr<TDbConnection>()>;

inline constexpr int KCopyBatchSize = 100;
// Connections a long copy writes through, its own included. On a durable server each commit
// waits for a log flush; six statements at a time share them well enough to take a long copy
// below the dump tool's pipe, and eight were no better (see bench/README.md).
inline constexpr int KCopyLanes = 6;
// Statements a copy runs over its own connection before it opens more: a small copy (most
// incremental passes) never pays for a connect, and an error or a stop early in a copy meets
// one statement in flight, not several.
inline constexpr int KCopySoloStatements = 10;

class TRowCopy {
 public:
  TRowCopy(TDbConnection& ATarget, std::string ATable, TDbResult& ASource, TStopPredicate AStopRequested,
           int ABatchSize = KCopyBatchSize);
  ~TRowCopy();

  // Also remember the text of AColumn of every row that was written.
  void CollectKeys(std::string AColumn) { FKeyColumn = std::move(AColumn); }
  // Writes under ARule: a row is written only where the destination holds no newer or equal
  // version of it. Run then counts the rows the server wrote, and the collected keys are those of
  // every row handed to the server.
  void Apply(TCopyRule ARule) { FRule = std::move(ARule); }
  // Lets the copy open up to ALanes - 1 more connections with AOpen once it has run
  // KCopySoloStatements statements. A connection that cannot be opened is done without.
  void SpreadOver(TConnectionOpener AOpen, int ALanes = KCopyLanes);

  // Runs the copy from the source's current row; returns the rows written. A statement's error
  // is raised once the statements in flight beside it have ended; the statements written stay.
  // A row that cannot fit a statement on its own raises an error naming the table, the row's key
  // and the target's limit.
  std::int32_t Run();

  struct TWrittenKey {
    std::string Key;
    bool Warned = false;  // the row's statement drew warnings from the server
  };
  // The rows written (with CollectKeys; under a rule, those handed to the server), in the order
  // read.
  const std::vector<TWrittenKey>& WrittenKeys() const { return FWrittenKeys; }

 private:
  struct TBatch {
    std::string Sql;
    std::int32_t Rows = 0;
    std::int64_t Written = 0;  // what the server wrote, under a rule
    bool Warned = false;
    std::vector<TWrittenKey> Keys;
  };
  // One connection to the target with the statement it runs.
  struct TLane {
    TDbConnection* Connection = nullptr;
    std::unique_ptr<TDbConnection> Owned;  // the extra connections; the first is the caller's
    TBatch Batch;
  };

  void Prepare();
  void BuildBatch(TBatch& ABatch);
  [[noreturn]] void RaiseRowTooLarge() const;
  void Send(TBatch& ABatch);
  void AppendRow(TBatch& ABatch);
  // Takes the server's outcome of ABatch, just run on AConnection.
  void Finished(TBatch& ABatch, const TDbConnection& AConnection);
  void Count(TBatch& ABatch);
  // Reads the outcome of the oldest statement in flight and counts it.
  void FinishOldest();
  // Runs statements that lost a deadlock to one another again, one at a time, once the others
  // have ended; the rest of the copy then keeps to one connection.
  void Settle();
  // Waits for every statement in flight; when one fails, the others still end first.
  void FinishAll();
  void AddLanes();
  // Whether AConnection reads the statements as the target does.
  bool ReadsLikeTarget(TDbConnection& AConnection) const;
  void DropExtraLanes() noexcept;

  TDbConnection& FTarget;
  std::string FTable;
  TDbResult& FSource;
  TStopPredicate FStopRequested;
  int FBatchSize;
  std::string FKeyColumn;
  TConnectionOpener FOpenLane;
  int FWantedLanes = 1;

  std::optional<TCopyRule> FRule;

  std::string FHead;
  std::string FTail;
  std::size_t FKeyIndex = 0;
  std::size_t FRuleKeyIndex = 0;
  std::size_t FStatementLimit = 0;
  std::int32_t FCount = 0;
  std::int64_t FStatementsDone = 0;
  std::int64_t FRowsRead = 0;
  std::vector<std::unique_ptr<TLane>> FLanes;
  std::vector<TLane*> FIdle;
  std::deque<TLane*> FInFlight;  // in the order they were sent
  std::vector<TBatch> FDeadlocked;
  std::vector<TWrittenKey> FWrittenKeys;
};

// The plain copy: TRowCopy over its one connection, without key collection.
std::int32_t CopyRows(TDbConnection& ATarget, const std::string& ATable, TDbResult& ASource,
                      const TStopPredicate& AStopRequested, int ABatchSize = KCopyBatchSize);

}  // namespace korvel
