#pragma once
// Where the incremental selections of a pass begin on each server.
//
// A row is selected by its change time, which the server that changed it stamped with its own
// clock when the statement ran, not when it committed. So a selection that starts exactly at
// the last pass's clock reading misses two kinds of rows for good:
//  - rows of a transaction that was still open at that reading and committed later, stamped
//    before it;
//  - rows of a server whose clock runs behind Merkez's, whose clock gives the last pass's time.
// Each pass therefore reads, on both servers, the clock and the start of the oldest transaction
// or statement still running. The next pass starts each server's selection at the last pass's
// Merkez time moved onto that server's clock, reached back to the oldest work that was open
// there. Rows sent twice are harmless: the copy replaces whole rows by their key.

#include "platform/date_time.h"

#include <chrono>
#include <optional>
#include <string>

namespace korvel {

// One server's clock, read at the start of a pass.
struct TServerClock {
  TDateTime Now;
  // Start of the oldest transaction or statement open on the server at that moment (not later
  // than Now); empty when the account may not see the others' work.
  std::optional<TDateTime> OldestOpenWork;
};

struct TPassClocks {
  TServerClock Local;
  TServerClock Merkez;
  // Local's clock minus Merkez's.
  std::chrono::milliseconds LocalOffset() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Local.Now - Merkez.Now);
  }
};

// Lower bounds ("guncelleme_tarihi >= bound"), each in its own server's clock.
struct TSelectionBounds {
  TDateTime Local;
  TDateTime Merkez;
};

class TChangeWindows {
 public:
  // Added to every reach-back: clock readings and change times are whole seconds, and a
  // statement's time is taken a moment before its transaction starts.
  static constexpr std::chrono::seconds KSlack{1};
  // How far back a selection reaches on a server where the open work could not be seen (the
  // account lacks the right), or was not seen by this process (its first pass).
  static constexpr std::chrono::minutes KUnseenMargin{5};

  // Bounds for a pass whose clocks are AClocks, after the successful pass that recorded ALastSync
  // (Merkez's time). AServers names the two servers; what was remembered of other servers, or of
  // another last pass, is not used.
  TSelectionBounds Bounds(TDateTime ALastSync, const TPassClocks& AClocks, const std::string& AServers) const;

  // Keeps what a successful pass read, for the next pass's bounds.
  void Remember(TDateTime ALastSync, const TPassClocks& AClocks, const std::string& AServers);
  void Forget() { FLast.reset(); }

 private:
  // How far back from its clock reading a server's selection must reach.
  static std::chrono::milliseconds Margin(const TServerClock& AClock);

  struct TRemembered {
    TDateTime LastSync;
    std::string Servers;
    std::chrono::milliseconds LocalOffset;
    std::chrono::milliseconds LocalMargin;
    std::chrono::milliseconds MerkezMargin;
  };
  std::optional<TRemembered> FLast;
};

}  // namespace korvel
