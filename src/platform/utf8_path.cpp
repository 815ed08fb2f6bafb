#include "platform/utf8_path.h"

namespace korvel {

std::filesystem::path PathFromUtf8(std::string_view AUtf8) {
  return std::filesystem::path(std::u8string(AUtf8.begin(), AUtf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& APath) {
  const std::u8string Text = APath.u8string();
  return std::string(Text.begin(), Text.end());
}

}  // namespace korvel
