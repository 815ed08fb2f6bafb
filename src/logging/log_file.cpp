#include "logging/log_file.h"

#include "logging/log_text.h"
#include "platform/shared_files.h"

#include <cstdio>

namespace korvel {

void TLogFile::SetPath(std::string APath) {
  FPath = std::move(APath);
  FRefusalReported = false;
}

bool TLogFile::Append(std::string_view AText) noexcept {
  bool NotAFile = false;
  const TFileHandle File = OpenSharedFileForAppend(FPath, &NotAFile);
  if (!File) {
    if (NotAFile && !FRefusalReported) {
      FRefusalReported = true;
      std::fprintf(stderr, "Log dosyası açılmadı, normal bir dosya değil: %s\n", EscapeControlChars(FPath).c_str());
      std::fflush(stderr);
    }
    return false;
  }
  FRefusalReported = false;
  return std::fwrite(AText.data(), 1, AText.size(), File.get()) == AText.size();
}

}  // namespace korvel
