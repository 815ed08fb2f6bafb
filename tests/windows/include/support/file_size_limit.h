#pragma once
// Windows has no per-process limit on the size of a file, so a full disk cannot be played without
// rights: the cases that need one are left out of the Windows run (tests/windows/CMakeLists.txt).
// This only lets the files that hold them compile.

#include <cstdint>

namespace korvel::test {

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(std::uint64_t) {}
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
};

}  // namespace korvel::test
