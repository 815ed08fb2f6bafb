#pragma once
// A temporary file only its owner may read, removed when this object goes.

#include <string>

namespace korvel {

class TPrivateTempFile {
 public:
  // Creates a new file with a unique name in the system's temporary folder, readable and writable
  // by the owner only, and writes AContent into it. Throws std::system_error on failure.
  TPrivateTempFile(const std::string& APrefix, const std::string& AContent);
  ~TPrivateTempFile();
  TPrivateTempFile(const TPrivateTempFile&) = delete;
  TPrivateTempFile& operator=(const TPrivateTempFile&) = delete;

  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

}  // namespace korvel
