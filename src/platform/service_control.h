#pragma once
// Registers, removes, starts, stops and queries one service of the machine's service manager.

#include "platform/command_runner.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvel {

struct TServiceIdentity {
  std::string Name;
  std::string DisplayName;
  std::string Description;
  // What registers and removes the service when run with the rights to do so, for example this
  // program with "/install", or a managed server's executable with "/install".
  std::vector<std::string> InstallCommand;
  std::vector<std::string> UninstallCommand;
  // Longest wait for the install and uninstall commands.
  std::chrono::milliseconds CommandTimeLimit{std::chrono::minutes(5)};
  // What happens to one still running at that limit; a managed server's installer is left to
  // finish, since one ended half-way can leave a half-registered service.
  TAtTimeLimit CommandAtLimit = TAtTimeLimit::alEnd;
};

enum class TServiceRunState : std::uint8_t {
  rsNotInstalled,  // no such service, or the service manager cannot be reached or asked
  rsStopped,
  rsStarting,
  rsStopping,
  rsRunning,
  rsOther,  // any other state the manager reports, such as reloading
};

enum class TServiceChangeOutcome : std::uint8_t {
  coDone,              // the request was carried out
  coElevationRefused,  // the rights prompt was dismissed, or the user may not have the rights
  coNotLaunched,       // the program, or the rights prompt, could not be started
  coFailed,            // the program ran and failed; the message says what it reported
  coStillRunning,      // the install or uninstall command outlived its limit and was left running
};

struct TServiceChangeResult {
  TServiceChangeOutcome Outcome = TServiceChangeOutcome::coFailed;
  std::string Message;  // empty when done

  bool Done() const { return Outcome == TServiceChangeOutcome::coDone; }
};

class TServiceControl {
 public:
  virtual ~TServiceControl() = default;

  virtual TServiceRunState QueryState() = 0;
  bool IsInstalled() { return QueryState() != TServiceRunState::rsNotInstalled; }
  bool IsRunning() { return QueryState() == TServiceRunState::rsRunning; }

  // Run the identity's install or uninstall command, asking for rights when the process has none.
  virtual TServiceChangeResult Install() = 0;
  virtual TServiceChangeResult Uninstall() = 0;
  // Ask the service manager to start or stop the service, asking for rights when needed.
  virtual TServiceChangeResult Start() = 0;
  virtual TServiceChangeResult Stop() = 0;

  // What the install and uninstall commands of this program do, with the rights already held:
  // register AExecutablePath with "/service", starting at boot; stop the service, wait a moment
  // and remove it whether it has stopped or not.
  virtual TServiceChangeResult Register(const std::string& AExecutablePath) = 0;
  virtual TServiceChangeResult Unregister() = 0;
};

// True when the process may change the machine's services without asking for rights.
bool RunningElevated();

// The control of the machine's service manager for AIdentity's service.
std::unique_ptr<TServiceControl> CreateSystemServiceControl(TServiceIdentity AIdentity);

}  // namespace korvel
