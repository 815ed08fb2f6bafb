#pragma once
// What may stand as one file's name inside a folder.

#include <string_view>

namespace korvel {

// True when AName, joined to a folder, names a file in that folder and nothing else: no path
// separator, no NUL, and on Windows no drive or stream colon nor another character Windows
// refuses in a name.
bool IsPlainFileName(std::string_view AName);

}  // namespace korvel
