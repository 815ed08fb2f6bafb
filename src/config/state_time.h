#pragma once
// Readers of the state file's time text.

#include "platform/date_time.h"

#include <optional>
#include <string>

namespace korvel {

// The servis reader: the first capital T becomes a blank, then "yyyy-mm-dd hh:nn:ss"
// (time optional, seconds optional, a fraction after the seconds allowed).
std::optional<TDateTime> ParseStateTime(std::string AText);

// ISO 8601: a date with or without hyphens, optionally T and a time with or without colons,
// an optional fraction, and an optional zone (Z or a signed offset). A numeric offset is removed,
// giving UTC; no zone or Z is taken as written.
std::optional<TDateTime> ParseIso8601(const std::string& AText);

}  // namespace korvel
