#include "sync/change_windows.h"

#include <algorithm>

namespace korvel {

namespace {

using std::chrono::milliseconds;

milliseconds Between(TDateTime AFrom, TDateTime ATo) { return std::chrono::duration_cast<milliseconds>(ATo - AFrom); }

milliseconds Between(std::chrono::steady_clock::time_point AFrom, std::chrono::steady_clock::time_point ATo) {
  return std::chrono::duration_cast<milliseconds>(ATo - AFrom);
}

// How much less than AElapsed a server's stamp clock moved since the last pass: it was set back,
// or its zone left summer time. Changes made since then carry times below its last reading.
milliseconds BackStep(const TServerMark& ALast, const TServerClock& ANow, milliseconds AElapsed) {
  return std::max(milliseconds(0), AElapsed - Between(ALast.Now, ANow.Now));
}

TDateTime NextFloor(const TServerClock& AClock, TDateTime ABound) {
  if (!AClock.OldestOpenWork) return AClock.Now - TChangeWindows::KUnseenMargin;
  // A transaction with changes may hold rows stamped before it showed up, but not before this
  // pass's own window: whatever it stamped earlier was open, and so reached back to, then.
  return AClock.ChangesOpen ? std::min(*AClock.OldestOpenWork, ABound) : *AClock.OldestOpenWork;
}

}  // namespace

TSelectionBounds TChangeWindows::Bounds(TDateTime ALastSync, const TPassClocks& AClocks,
                                        const std::string& AServers) const {
  if (IsZeroDateTime(ALastSync))
    // A first pass selects every row; these only start the windows of the next one.
    return {AClocks.Local.Now - KUnseenMargin - KSlack, AClocks.Merkez.Now - KUnseenMargin - KSlack};
  // The state file keeps the last sync time in whole seconds.
  const auto Second = [](TDateTime ATime) { return std::chrono::floor<std::chrono::seconds>(ATime); };
  if (!FLast || Second(FLast->LastSync) != Second(ALastSync) || FLast->Servers != AServers) {
    // Nothing is known of the last pass's clocks: Local's offset then was either today's or none.
    const milliseconds Offset = std::min(milliseconds(0), AClocks.LocalOffset());
    return {ALastSync + Offset - KUnseenMargin - KSlack, ALastSync - KUnseenMargin - KSlack};
  }
  const TWindowMemory& Last = *FLast;
  // The time that passed: the steady clock's within one process. Across a restart each server's
  // own UTC clock (which a zone change leaves alone), the other server's and the PC's: the latest
  // of them, as a step of one clock shows against the others.
  const milliseconds LocalUtc = Between(Last.Local.Utc, AClocks.Local.Utc);
  const milliseconds MerkezUtc = Between(Last.Merkez.Utc, AClocks.Merkez.Utc);
  milliseconds LocalElapsed = LocalUtc, MerkezElapsed = MerkezUtc;
  if (Last.Steady) {
    const milliseconds Steady = Between(*Last.Steady, AClocks.Steady);
    LocalElapsed = std::max(LocalElapsed, Steady);
    MerkezElapsed = std::max(MerkezElapsed, Steady);
  } else {
    const milliseconds Pc = Between(Last.PcUtc, AClocks.PcUtc);
    LocalElapsed = std::max({LocalElapsed, MerkezUtc, Pc});
    MerkezElapsed = std::max({MerkezElapsed, LocalUtc, Pc});
  }
  const milliseconds LocalBack = BackStep(Last.Local, AClocks.Local, LocalElapsed);
  const milliseconds MerkezBack = BackStep(Last.Merkez, AClocks.Merkez, MerkezElapsed);
  TSelectionBounds Bounds{Last.Local.Floor - LocalBack - KSlack, Last.Merkez.Floor - MerkezBack - KSlack};
  // The last pass read its clocks before it selected: what it could see was stamped before that
  // reading, on the clock as it stood then. A step back since makes rows stamped before the
  // reading new again.
  Bounds.LocalSeenUntil = std::max(Bounds.Local, Last.Local.Now - LocalBack);
  Bounds.MerkezSeenUntil = std::max(Bounds.Merkez, Last.Merkez.Now - MerkezBack);
  return Bounds;
}

void TChangeWindows::Remember(TDateTime ALastSync, const TPassClocks& AClocks, const std::string& AServers,
                              const TSelectionBounds& ABounds) {
  FLast = TWindowMemory{ALastSync,
                        AServers,
                        {AClocks.Local.Now, AClocks.Local.Utc, NextFloor(AClocks.Local, ABounds.Local)},
                        {AClocks.Merkez.Now, AClocks.Merkez.Utc, NextFloor(AClocks.Merkez, ABounds.Merkez)},
                        AClocks.PcUtc,
                        AClocks.Steady};
}

void TChangeWindows::Restore(TWindowMemory AMemory) {
  AMemory.Steady.reset();
  FLast = std::move(AMemory);
}

}  // namespace korvel
