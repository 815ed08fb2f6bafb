#pragma once
// The status record a service reports to its service manager, and the control codes it receives.
// The numbers are those of the Windows service API, so a Windows host can pass them on unchanged.

#include <cstdint>

namespace korvel {

enum class TServiceState : std::uint32_t {
  stStopped = 1,
  stStartPending = 2,
  stStopPending = 3,
  stRunning = 4,
};

// Service type "own process": one service in its own executable.
inline constexpr std::uint32_t KServiceOwnProcess = 0x10;
// Bits of ControlsAccepted.
inline constexpr std::uint32_t KServiceAcceptStop = 0x1;
inline constexpr std::uint32_t KServiceAcceptShutdown = 0x4;
// Control codes a service manager sends.
inline constexpr std::uint32_t KServiceControlStop = 1;
inline constexpr std::uint32_t KServiceControlInterrogate = 4;
inline constexpr std::uint32_t KServiceControlShutdown = 5;

struct TServiceStatus {
  std::uint32_t ServiceType = 0;
  TServiceState CurrentState = TServiceState::stStopped;
  std::uint32_t ControlsAccepted = 0;
  std::uint32_t Win32ExitCode = 0;
  std::uint32_t ServiceSpecificExitCode = 0;
  std::uint32_t CheckPoint = 0;
  std::uint32_t WaitHint = 0;  // ms
  bool operator==(const TServiceStatus&) const = default;
};

}  // namespace korvel
