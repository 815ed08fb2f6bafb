#pragma once
// Where the incremental selections of a pass begin on each server.
//
// A row is selected by its change time, which the server that changed it stamped with its own
// clock, in its own time zone, when the statement began, not when it committed. So a selection
// that starts exactly at the last pass's clock reading misses rows for good:
//  - rows of work that was still open at that reading and committed later, stamped before it;
//  - rows of a server whose clock runs behind Merkez's, whose clock gives the last pass's time;
//  - rows stamped after a server's clock was set back, or after its zone left summer time.
// Each pass therefore reads, on both servers, the clock on both scales (UTC and change times) and
// the earliest change time that open work there may carry. The next pass starts each server's
// selection at that point of the last pass, in that server's own clock, widened by however much
// less than the time that passed its clock has moved since. Rows sent twice are harmless: the
// copy replaces whole rows by their key. The part of a window that the last pass selected too is
// where most rows are already at the destination; a pass compares those by checksum first.

#include "platform/date_time.h"

#include <chrono>
#include <optional>
#include <string>

namespace korvel {

// One server's clock, read at the start of a pass.
struct TServerClock {
  // The server's time in the scale of its change times (its own default time zone).
  TDateTime Now;
  // The earliest change time (same scale as Now, not later than it) that work open on the server
  // may have given rows it has not committed yet; empty when the account may not see the others'
  // work.
  std::optional<TDateTime> OldestOpenWork;
  // The same moment as Now in UTC.
  TDateTime Utc;
  // A transaction that has changed rows was open. Its rows may carry a change time from before it
  // showed up (a statement that waited for a lock before its first change).
  bool ChangesOpen = false;
};

struct TPassClocks {
  TServerClock Local;
  TServerClock Merkez;
  // The PC's clock, read between the two servers' readings.
  TDateTime PcUtc;
  // The engine's steady clock at the same moment: the time that passed between two passes.
  std::chrono::steady_clock::time_point Steady;
  // Local's stamp clock minus Merkez's.
  std::chrono::milliseconds LocalOffset() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Local.Now - Merkez.Now);
  }
};

// Lower bounds ("guncelleme_tarihi >= bound"), each in its own server's stamp clock.
struct TSelectionBounds {
  TDateTime Local;
  TDateTime Merkez;
  // Rows stamped from the bound up to these were stamped before the last successful pass read
  // that server's clock: most of them it copied already; later ones it can not have. Empty when
  // nothing is known of the last pass.
  std::optional<TDateTime> LocalSeenUntil = std::nullopt;
  std::optional<TDateTime> MerkezSeenUntil = std::nullopt;
};

// What a successful pass leaves for the next one's windows on one server.
struct TServerMark {
  TDateTime Now;    // its stamp clock
  TDateTime Utc;    // its UTC clock
  TDateTime Floor;  // where the next selection there starts, before widening (stamp clock)
};

struct TWindowMemory {
  TDateTime LastSync;  // the state's LastSyncTime that the pass recorded
  std::string Servers;
  TServerMark Local;
  TServerMark Merkez;
  TDateTime PcUtc;
  // Only within one process: a steady clock does not survive a restart.
  std::optional<std::chrono::steady_clock::time_point> Steady;
};

class TChangeWindows {
 public:
  // Added to every reach-back: clock readings and change times are whole seconds, and a
  // statement's time is taken a moment before its transaction starts.
  static constexpr std::chrono::seconds KSlack{1};
  // How far back a selection reaches on a server where the open work could not be seen (the
  // account lacks the right), or whose last pass is not known (a first pass after an install).
  static constexpr std::chrono::minutes KUnseenMargin{5};

  // Bounds for a pass whose clocks are AClocks, after the successful pass that recorded ALastSync
  // (Merkez's time). AServers names the two servers; what was remembered of other servers, or of
  // another last pass, is not used.
  TSelectionBounds Bounds(TDateTime ALastSync, const TPassClocks& AClocks, const std::string& AServers) const;

  // Keeps what a successful pass read, which recorded ALastSync and selected from ABounds, for the
  // next pass's bounds.
  void Remember(TDateTime ALastSync, const TPassClocks& AClocks, const std::string& AServers,
                const TSelectionBounds& ABounds);
  void Forget() { FLast.reset(); }

  // What is remembered, to be kept across a restart, and taking it back (without a steady time).
  const std::optional<TWindowMemory>& Memory() const { return FLast; }
  void Restore(TWindowMemory AMemory);

 private:
  std::optional<TWindowMemory> FLast;
};

}  // namespace korvel
