#pragma once
// A folder on a small file system of its own (tmpfs), for a disk that really fills up. Mounting
// needs root; without the right the folder stays as it was and Mounted() is false.

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvel::test {

class TSmallFolder {
 public:
  // Mounts a file system of ABytes at APath (an existing, empty folder).
  TSmallFolder(const std::filesystem::path& APath, std::uintmax_t ABytes);
  // Unmounts it, whatever the test left in it.
  ~TSmallFolder();
  TSmallFolder(const TSmallFolder&) = delete;
  TSmallFolder& operator=(const TSmallFolder&) = delete;

  bool Mounted() const { return FMounted; }
  // Why it could not be mounted.
  const std::string& Error() const { return FError; }

 private:
  std::filesystem::path FPath;
  bool FMounted = false;
  std::string FError;
};

}  // namespace korvel::test
