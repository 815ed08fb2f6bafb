#pragma once
// One log file that text is appended to, opened anew for every line so that other programs may
// read, copy or remove it in between. Callers serialise their own calls.

#include <string>
#include <string_view>

namespace korvel {

class TLogFile {
 public:
  explicit TLogFile(std::string APath) : FPath(std::move(APath)) {}

  const std::string& Path() const { return FPath; }
  void SetPath(std::string APath);

  // Appends AText; false when it was dropped. Only a regular file is written: a link at the name
  // is never followed and a pipe never waited on. Such a name is refused with one line on standard
  // error, and with another only once the file has been usable in between.
  bool Append(std::string_view AText) noexcept;

 private:
  std::string FPath;
  bool FRefusalReported = false;
};

}  // namespace korvel
