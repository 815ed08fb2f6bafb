#include "support/bytes_read.h"

#include "platform/windows/win32.h"

namespace korvel::test {

std::uint64_t ProcessBytesRead() {
  IO_COUNTERS Counters{};
  return ::GetProcessIoCounters(::GetCurrentProcess(), &Counters) ? Counters.ReadTransferCount : 0;
}

}  // namespace korvel::test
