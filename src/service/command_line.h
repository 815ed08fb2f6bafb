#pragma once
// The one role KorvelServis plays, chosen from its command line.

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

enum class TProgramRole : std::uint8_t {
  prPanel,  // no switch: the control panel
  prInstall,
  prUninstall,
  prStart,
  prStop,
  prService,  // run as the service
  prVerify,   // compare the branch's tables with Merkez's and report
  prRepair,   // the same, then copy each differing row in its table's direction
  prHelp,
};

// The arguments after the program name. A switch is an argument that starts with "-", "--" or
// "/" followed by its name in any letter case; the switches are tested in the order install,
// uninstall, start, stop, service, verify, repair and the first present wins wherever it stands.
// Help ("h", "help") counts only when none of them is present.
TProgramRole ParseCommandLine(const std::vector<std::string>& AArgs);

// A short description of the switches for the terminal.
std::string UsageText();

}  // namespace korvel
