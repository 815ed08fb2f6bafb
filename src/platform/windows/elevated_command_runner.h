#pragma once
// Runs a program with the rights to change the machine's services: through the shell with the
// verb "runas", which shows the rights prompt when the process has no such rights.

#include "platform/command_runner.h"

#include <memory>

namespace korvel {

// The time limit starts once the prompt has been answered. The program's output cannot be
// captured this way; its exit code can.
std::unique_ptr<TCommandRunner> CreateElevatedCommandRunner();

}  // namespace korvel
