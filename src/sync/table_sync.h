#pragma once
// What is copied for each table, in which direction, and how sent sales are marked: the steps of
// a pass and the four manual copies, over an open connection pair.

#include "config/app_config.h"
#include "sync/change_windows.h"
#include "sync/row_copy.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvel {

class TDbPair;
class TLogger;
class TSentSales;
struct TSyncDirection;

class TTableSync {
 public:
  // AStopRequested is asked between the steps and by every copy. ASentSalesPath: the file that
  // remembers which sales ids this branch wrote to Merkez.
  TTableSync(TDbPair& APair, TLogger& ALogger, TStopPredicate AStopRequested, std::string ASentSalesPath);
  ~TTableSync();

  // The table steps of a pass, in AMode's directions. ALastSync is the last successful pass's
  // Merkez time (zero: none yet, every selection takes all rows); ABounds where each server's
  // incremental selection begins; AClocks the pass's clock readings, which put the two servers'
  // change times on one clock.
  void SyncUrunler(TSyncMode AMode, TDateTime ALastSync, const TSelectionBounds& ABounds, const TPassClocks& AClocks);
  void SyncSatislar(TSyncMode AMode, TDateTime ALastSync, const TSelectionBounds& ABounds, const TPassClocks& AClocks);

  // The manual copies, each with its done line.
  void CopyUrunlerFromMerkez();
  void CopyUrunlerToMerkez();
  void CopySatislarFromMerkez();  // sales of the last seven days by Merkez's clock
  void PushSatislarManually();

 private:
  // Copies the rows changed on ASource since ABound (all when there was no pass yet or the
  // destination is empty). Those stamped before ASeenUntil are compared by checksum first.
  void SyncDirection(const TSyncDirection& ADirection, TDbConnection& ASource, TDbConnection& ADestination,
                     TDateTime ALastSync, TDateTime ABound, std::optional<TDateTime> ASeenUntil,
                     const TCopyRule& ARule);
  // Sends the unsent Local sales to Merkez and marks those Merkez now holds as they are at the
  // branch; returns the rows written on Merkez, or -1 when there was nothing to send.
  std::int32_t PushSatislar(std::chrono::milliseconds ALocalOffset);
  // The sent-sales memory for the pair's Merkez, started from the sales marked sent at the branch
  // when there is none yet.
  TSentSales& SentSales(TDbConnection& ALocal);
  // Ids of AIds (texts) that exist in satislar on AConnection.
  std::set<std::string> ExistingSales(TDbConnection& AConnection, const std::vector<std::string>& AIds);
  // Id and digest (ADigestSql) of the sales AIds on AConnection.
  std::vector<std::pair<std::string, std::string>> SalesDigests(TDbConnection& AConnection,
                                                                const std::string& ADigestSql,
                                                                const std::vector<std::string>& AIds);
  // Marks the sales of AHeld (id, digest) sent where their digest on ABranch is still the one given.
  void MarkSent(TDbConnection& ABranch, const std::string& ADigestSql,
                const std::vector<std::pair<std::string, std::string>>& AHeld);
  // The one Error line of a push for the sales that stay unsent: ATaken by another branch's sale
  // on Merkez, ADifferent held otherwise there.
  void ReportUnsent(TDbConnection& ABranch, const std::vector<TDbField>& ACompared,
                    const std::vector<std::string>& ATaken, const std::vector<std::string>& ADifferent);
  // The columns (of AColumns) in which the sales AIds differ between Local (ALocal) and Merkez.
  std::set<std::string> DifferingColumns(TDbConnection& ALocal, const std::vector<TDbField>& AColumns,
                                         const std::vector<std::string>& AIds);
  // Copies ASource (a streamed result of ASourceConn) into ATable on ATarget under ARule. When the copy ends
  // before the source's last row, by a stop or an error, the source connection is cut rather than
  // made to read the rest of a possibly huge table; the next pass or manual copy reconnects.
  std::int32_t CopyRows(TDbConnection& ATarget, const std::string& ATable, TDbConnection& ASourceConn,
                        TDbResult& ASource, const TCopyRule& ARule);
  // Runs ACopy into ATarget the same way, spread over more connections built like the pair's.
  std::int32_t RunCopy(TRowCopy& ACopy, TDbConnection& ATarget, TDbConnection& ASourceConn, TDbResult& ASource);
  bool StopRequested() const { return FStopRequested(); }

  TDbPair& FPair;
  TLogger& FLogger;
  TStopPredicate FStopRequested;
  std::string FSentSalesPath;
  std::unique_ptr<TSentSales> FSentSales;
};

}  // namespace korvel
