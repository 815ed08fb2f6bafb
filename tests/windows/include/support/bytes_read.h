#pragma once
// How many bytes this process has read so far: the Windows form, from the process's I/O counters
// (tests/support/windows/bytes_read.cpp). Wine keeps no such counts (they stay 0), so the cases that
// measure reads are left out of the runs under wine (window_tests.cmake).

#include <cstdint>

namespace korvel::test {

std::uint64_t ProcessBytesRead();

}  // namespace korvel::test
