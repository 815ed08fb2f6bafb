#pragma once
// What a log line may hold: a value from outside (a user or database name, a server's error text)
// must not be able to end the line and forge a line of its own.

#include <string>
#include <string_view>

namespace korvel {

// AText with every control character written out: line feed, carriage return and tab as \n, \r and
// \t, the other C0 controls and DEL as \xHH, the C1 controls and the Unicode line and paragraph
// separators as \uHHHH. Everything else, Turkish letters included, stays as it is.
std::string EscapeControlChars(std::string_view AText);

}  // namespace korvel
