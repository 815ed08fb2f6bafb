#pragma once
// The clock that change times (`guncelleme_tarihi`) are written in.
//
// A till's statement stamps its rows with the server's clock in the server's own time zone, so
// every comparison with a change time, and every change time the engine writes itself (a row
// that arrives on Merkez is a change there), uses this expression, whatever zone the engine's
// own session runs in.

namespace korvel {

// The server's current time in the scale of its change times.
inline constexpr const char* KStampNowSql = "NOW()";

}  // namespace korvel
