#include "service/command_line.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using R = TProgramRole;

struct TCase {
  std::vector<std::string> Args;
  TProgramRole Expected;
};

TEST(CommandLine, PicksTheFirstSwitchInFixedOrder) {
  const TCase Cases[] = {
      {{}, R::prPanel},
      {{"/INSTALL"}, R::prInstall},
      {{"-install"}, R::prInstall},
      {{"/Install"}, R::prInstall},
      {{"--install"}, R::prInstall},
      {{"install"}, R::prPanel},  // a bare word is never a switch
      {{"\\install"}, R::prPanel},
      {{"---install"}, R::prPanel},
      {{"/install2"}, R::prPanel},
      {{"/"}, R::prPanel},
      {{"-"}, R::prPanel},
      {{"/uninstall"}, R::prUninstall},
      {{"/stop", "/start"}, R::prStart},  // start is tested before stop
      {{"/service", "/install"}, R::prInstall},
      {{"/service", "-UNINSTALL"}, R::prUninstall},
      {{"stop", "/Stop"}, R::prStop},
      {{"/SERVICE"}, R::prService},
      {{"--service", "extra"}, R::prService},
      {{"-h"}, R::prHelp},
      {{"--help"}, R::prHelp},
      {{"/HELP"}, R::prHelp},
      {{"--help", "/start"}, R::prStart},  // the service switches come first
      {{"help"}, R::prPanel},
      {{"/verify"}, R::prVerify},
      {{"-VERIFY"}, R::prVerify},
      {{"/Repair"}, R::prRepair},
      {{"verify"}, R::prPanel},
      {{"/repair", "/verify"}, R::prVerify},  // verify is tested before repair
      {{"/verify", "/stop"}, R::prStop},      // after the five of the program entry
      {{"--repair", "/service"}, R::prService},
      {{"/verify", "--help"}, R::prVerify},
  };
  for (const TCase& Case : Cases) {
    std::string Shown;
    for (const auto& Arg : Case.Args) Shown += Arg + " ";
    EXPECT_EQ(ParseCommandLine(Case.Args), Case.Expected) << "arguments: " << Shown;
  }
}

}  // namespace
}  // namespace korvel
