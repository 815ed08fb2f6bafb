#pragma once
// Pretty-printer for the settings files' exact layout: CR LF line breaks, a fixed indentation
// step, members in the order written, and the files' own string escaping.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class TJsonWriter {
 public:
  explicit TJsonWriter(int AIndent) : FIndent(AIndent) {}

  // Opens the outermost object (no key) or a member object (with its key).
  void BeginObject(std::string_view AKey = {});
  void EndObject();
  void String(std::string_view AKey, std::string_view AValue);
  void Number(std::string_view AKey, std::int64_t AValue);
  void Boolean(std::string_view AKey, bool AValue);
  void Null(std::string_view AKey);

  const std::string& Text() const { return FText; }

  // A JSON string literal: quote, backslash and slash get a backslash; b t n f r their short
  // escapes; other control characters \u00XX; everything else, non-ASCII included, as it is.
  static std::string Quote(std::string_view AValue);

 private:
  void MemberHead(std::string_view AKey);

  int FIndent;
  std::string FText;
  std::vector<bool> FFirstMember;  // one entry per open object
};

}  // namespace korvel
