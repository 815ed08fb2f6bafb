#include "platform/process_memory.h"

#include <sys/resource.h>

namespace korvel {

std::uint64_t PeakResidentKiB() noexcept {
  rusage Usage{};
  if (::getrusage(RUSAGE_SELF, &Usage) != 0) return 0;
  return std::uint64_t(Usage.ru_maxrss);
}

}  // namespace korvel
