#pragma once
// A file opened for reading at offsets of the caller's choice, such as a log another program keeps
// appending to. Its identity tells whether a path still names the same file after a while.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvel {

struct TFileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Node = 0;
  bool operator==(const TFileIdentity&) const = default;
};

class TReadOnlyFile {
 public:
  // Throws std::system_error when the file cannot be opened (missing, no access) or is no regular
  // file (a folder, a pipe, a device); opening never waits.
  explicit TReadOnlyFile(const std::string& APath);
  ~TReadOnlyFile();
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  // The size now; throws std::system_error.
  std::uint64_t Size() const;
  TFileIdentity Identity() const { return FIdentity; }
  // Reads up to ASize bytes at AOffset; fewer only at the end of the file. Throws
  // std::system_error.
  std::size_t ReadAt(std::uint64_t AOffset, char* ABuffer, std::size_t ASize) const;

 private:
  std::intptr_t FHandle = -1;  // a file descriptor, or a Windows handle
  TFileIdentity FIdentity;
};

}  // namespace korvel
