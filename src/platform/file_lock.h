#pragma once
// An advisory whole-file lock shared by all processes of this machine that use the same lock file.

#include <cstdint>
#include <string>

namespace korvel {

class TFileLock {
 public:
  // Opens APath, creating it when missing. Throws std::system_error when it cannot be opened, and
  // when the name holds a link (never followed) or anything else but a regular file (a pipe is
  // never waited on).
  explicit TFileLock(const std::string& APath);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  // Takes the exclusive lock without waiting; false when another holder has it (in this or
  // another process). Throws std::system_error for any other failure.
  bool TryLock();
  bool Locked() const { return FLocked; }

 private:
  std::intptr_t FHandle = -1;  // a file descriptor, or a Windows handle
  bool FLocked = false;
};

}  // namespace korvel
