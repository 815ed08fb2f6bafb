#include "logging/log_text.h"

#include <fmt/format.h>

namespace korvel {

std::string EscapeControlChars(std::string_view AText) {
  std::string Result;
  Result.reserve(AText.size());
  for (std::size_t At = 0; At < AText.size(); ++At) {
    const unsigned char C = static_cast<unsigned char>(AText[At]);
    const auto Next = [&](std::size_t AOffset) {
      return At + AOffset < AText.size() ? static_cast<unsigned char>(AText[At + AOffset]) : 0u;
    };
    if (C == '\n') {
      Result += "\\n";
    } else if (C == '\r') {
      Result += "\\r";
    } else if (C == '\t') {
      Result += "\\t";
    } else if (C < 0x20 || C == 0x7F) {
      Result += fmt::format("\\x{:02X}", C);
    } else if (C == 0xC2 && Next(1) >= 0x80 && Next(1) <= 0x9F) {  // U+0080..U+009F, NEL among them
      Result += fmt::format("\\u{:04X}", Next(1));
      At += 1;
    } else if (C == 0xE2 && Next(1) == 0x80 && (Next(2) == 0xA8 || Next(2) == 0xA9)) {  // U+2028, U+2029
      Result += fmt::format("\\u{:04X}", 0x2000 + Next(2) - 0x80);
      At += 2;
    } else {
      Result += char(C);
    }
  }
  return Result;
}

}  // namespace korvel
