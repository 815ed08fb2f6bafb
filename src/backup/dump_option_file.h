#pragma once
// The option file that hands the dump tool its password, so it never shows in the process list.

#include <string>

namespace korvel {

// Text of an option file with APassword in the client section, escaped so that any character
// (quotes, backslashes, '#', line breaks) reaches the tool unchanged.
std::string DumpOptionFileText(const std::string& APassword);

}  // namespace korvel
