#pragma once
// A throwaway folder under /tmp that disappears with its owner.

#include <string>
#include <string_view>

namespace korvel::test {

class TTempDir {
 public:
  // Creates /tmp/<APrefix>XXXXXX; throws std::runtime_error when it cannot.
  explicit TTempDir(std::string_view APrefix = "korvel-");
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  // The folder, ending with '/'.
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
  int FOwnerPid;  // a forked child (death tests) must not remove its parent's folder
};

}  // namespace korvel::test
