#pragma once
// How many bytes this process has read so far, by every thread from every file: tells whether an
// operation read a file again that it need not have.

#include <cstdint>
#include <fstream>
#include <string>

namespace korvel::test {

inline std::uint64_t ProcessBytesRead() {
  std::ifstream Io("/proc/self/io");
  std::string Key;
  std::uint64_t Value = 0;
  while (Io >> Key >> Value)
    if (Key == "rchar:") return Value;
  return 0;
}

}  // namespace korvel::test
