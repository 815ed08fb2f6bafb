#pragma once
// The clocks the engine reads on a server.
//
// Every session of the engine runs in UTC, so a TIMESTAMP names the same instant on both servers
// and two servers' clocks compare as instants. A till's statement, however, stamps its rows
// (`guncelleme_tarihi`, a DATETIME) with the server's clock in the server's own default time zone.
// So every comparison with a change time, and every change time the engine writes itself (a row
// that arrives on Merkez is a change there), uses KStampNowSql, the server's time on that scale.

namespace korvel {

// The time zone of every session the engine opens for copying and clock readings.
inline constexpr const char* KSessionTimeZone = "+00:00";

// The server's current time in the scale of its change times, from a session in KSessionTimeZone.
// Works for a default zone of SYSTEM (the server's system zone, no time zone tables needed), an
// offset or a named zone (which the server only accepts with its time zone tables loaded).
inline constexpr const char* KStampNowSql = "CONVERT_TZ(NOW(), '+00:00', @@global.time_zone)";

}  // namespace korvel
