#include "config/json_writer.h"

#include <fmt/format.h>

namespace korvel {

std::string TJsonWriter::Quote(std::string_view AValue) {
  std::string Out;
  Out.reserve(AValue.size() + 2);
  Out += '"';
  for (const char C : AValue) {
    switch (C) {
      case '"': Out += "\\\""; break;
      case '\\': Out += "\\\\"; break;
      case '/': Out += "\\/"; break;
      case '\b': Out += "\\b"; break;
      case '\t': Out += "\\t"; break;
      case '\n': Out += "\\n"; break;
      case '\f': Out += "\\f"; break;
      case '\r': Out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(C) < 0x20)
          Out += fmt::format("\\u{:04X}", static_cast<unsigned>(static_cast<unsigned char>(C)));
        else
          Out += C;
    }
  }
  Out += '"';
  return Out;
}

void TJsonWriter::MemberHead(std::string_view AKey) {
  if (FFirstMember.empty()) return;
  FText += FFirstMember.back() ? "\r\n" : ",\r\n";
  FFirstMember.back() = false;
  FText.append(FFirstMember.size() * FIndent, ' ');
  FText += Quote(AKey);
  FText += ": ";
}

void TJsonWriter::BeginObject(std::string_view AKey) {
  MemberHead(AKey);
  FText += '{';
  FFirstMember.push_back(true);
}

void TJsonWriter::EndObject() {
  FFirstMember.pop_back();
  FText += "\r\n";
  FText.append(FFirstMember.size() * FIndent, ' ');
  FText += '}';
}

void TJsonWriter::String(std::string_view AKey, std::string_view AValue) {
  MemberHead(AKey);
  FText += Quote(AValue);
}

void TJsonWriter::Number(std::string_view AKey, std::int64_t AValue) {
  MemberHead(AKey);
  FText += std::to_string(AValue);
}

void TJsonWriter::Boolean(std::string_view AKey, bool AValue) {
  MemberHead(AKey);
  FText += AValue ? "true" : "false";
}

void TJsonWriter::Null(std::string_view AKey) {
  MemberHead(AKey);
  FText += "null";
}

}  // namespace korvel
