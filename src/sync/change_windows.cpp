#include "sync/change_windows.h"

#include <algorithm>

namespace korvel {

std::chrono::milliseconds TChangeWindows::Margin(const TServerClock& AClock) {
  if (!AClock.OldestOpenWork) return KUnseenMargin;
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(AClock.Now - *AClock.OldestOpenWork));
}

TSelectionBounds TChangeWindows::Bounds(TDateTime ALastSync, const TPassClocks& AClocks,
                                        const std::string& AServers) const {
  const std::chrono::milliseconds OffsetNow = AClocks.LocalOffset();
  if (!FLast || FLast->LastSync != ALastSync || FLast->Servers != AServers)
    return {ALastSync + OffsetNow - KUnseenMargin - KSlack, ALastSync - KUnseenMargin - KSlack};
  // A clock set back between the passes stamps changes below its last reading: the smaller of
  // the two offsets reaches back by the step. A step forward needs nothing.
  const std::chrono::milliseconds Offset = std::min(FLast->LocalOffset, OffsetNow);
  return {ALastSync + Offset - FLast->LocalMargin - KSlack, ALastSync - FLast->MerkezMargin - KSlack};
}

void TChangeWindows::Remember(TDateTime ALastSync, const TPassClocks& AClocks, const std::string& AServers) {
  FLast = TRemembered{ALastSync, AServers, AClocks.LocalOffset(), Margin(AClocks.Local), Margin(AClocks.Merkez)};
}

}  // namespace korvel
