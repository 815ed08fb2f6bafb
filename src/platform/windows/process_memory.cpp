#include "platform/process_memory.h"

#include "platform/windows/win32.h"

#include <psapi.h>

namespace korvel {

std::uint64_t PeakResidentKiB() noexcept {
  PROCESS_MEMORY_COUNTERS Counters{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &Counters, sizeof Counters)) return 0;
  return std::uint64_t(Counters.PeakWorkingSetSize) / 1024;
}

}  // namespace korvel
