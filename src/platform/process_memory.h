#pragma once
// What this process has used of the machine's memory.

#include <cstdint>

namespace korvel {

// The most memory this process has held resident at once so far, in KiB (its peak working set on
// Windows); 0 when the system does not tell.
std::uint64_t PeakResidentKiB() noexcept;

}  // namespace korvel
