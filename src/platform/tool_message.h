#pragma once
// What a failed tool said, short enough for a message box or a log line.

#include "platform/command_runner.h"

#include <string>

namespace korvel {

// AText without leading and trailing blanks and line breaks.
std::string TrimBlanks(const std::string& AText);

// The first lines of what a failed tool printed (its error output, else its output), on one line.
std::string ToolMessage(const TCommandResult& AResult);

}  // namespace korvel
