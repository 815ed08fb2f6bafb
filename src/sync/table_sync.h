#pragma once
// What is copied for each table, in which direction, and how sent sales are marked: the steps of
// a pass and the four manual copies, over an open connection pair.

#include "config/app_config.h"
#include "sync/change_windows.h"
#include "sync/row_copy.h"

#include <cstdint>
#include <string>

namespace korvel {

class TDbPair;
class TLogger;
struct TSyncDirection;

class TTableSync {
 public:
  // AStopRequested is asked between the steps and by every copy.
  TTableSync(TDbPair& APair, TLogger& ALogger, TStopPredicate AStopRequested);

  // The table steps of a pass, in AMode's directions. ALastSync is the last successful pass's
  // Merkez time (zero: none yet, every selection takes all rows); ABounds where each server's
  // incremental selection begins.
  void SyncUrunler(TSyncMode AMode, TDateTime ALastSync, const TSelectionBounds& ABounds);
  void SyncSatislar(TSyncMode AMode, TDateTime ALastSync, const TSelectionBounds& ABounds);

  // The manual copies, each with its done line.
  void CopyUrunlerFromMerkez();
  void CopyUrunlerToMerkez();
  void CopySatislarFromMerkez();  // sales of the last seven days by Merkez's clock
  void PushSatislarManually();

 private:
  void SyncDirection(const TSyncDirection& ADirection, TDbConnection& ASource, TDbConnection& ADestination,
                     TDateTime ALastSync, TDateTime ABound);
  // Sends the unsent Local sales to Merkez and marks the rows that were written and still hold
  // what was sent; returns their number, or -1 when there was nothing to send.
  std::int32_t PushSatislar();
  // Copies ASource (a streamed result of ASourceConn) into ATable on ATarget. When the copy ends
  // before the source's last row, by a stop or an error, the source connection is cut rather than
  // made to read the rest of a possibly huge table; the next pass or manual copy reconnects.
  std::int32_t CopyRows(TDbConnection& ATarget, const std::string& ATable, TDbConnection& ASourceConn,
                        TDbResult& ASource);
  // Runs ACopy into ATarget the same way, spread over more connections built like the pair's.
  std::int32_t RunCopy(TRowCopy& ACopy, TDbConnection& ATarget, TDbConnection& ASourceConn, TDbResult& ASource);
  bool StopRequested() const { return FStopRequested(); }

  TDbPair& FPair;
  TLogger& FLogger;
  TStopPredicate FStopRequested;
};

}  // namespace korvel
