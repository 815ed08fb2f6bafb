#include "platform/kept_access_list.h"

#include <array>
#include <vector>

namespace korvel {

namespace {

// Accounts that stand for everyone or nearly so, by their SDDL alias and their SID.
constexpr std::array<std::string_view, 14> KEveryoneLike{
    "WD", "S-1-1-0",       // Everyone
    "AU", "S-1-5-11",      // Authenticated Users
    "BU", "S-1-5-32-545",  // Users
    "BG", "S-1-5-32-546",  // Guests
    "AN", "S-1-5-7",       // anonymous logon
    "IU", "S-1-5-4",       // interactive logon
    "NU", "S-1-5-2",       // network logon
};

bool EveryoneLike(std::string_view ASid) {
  for (const std::string_view Known : KEveryoneLike)
    if (ASid == Known) return true;
  // Domain Users and Domain Guests, as alias or as S-1-5-21-<domain>-513 / -514.
  if (ASid == "DU" || ASid == "DG") return true;
  if (ASid.starts_with("S-1-5-21-") && (ASid.ends_with("-513") || ASid.ends_with("-514"))) return true;
  return false;
}

// The ";"-separated fields of one entry's text (without its parentheses); a conditional entry's
// last field has parentheses and separators of its own and stays whole.
std::vector<std::string_view> Fields(std::string_view AAce) {
  std::vector<std::string_view> Result;
  std::size_t Start = 0;
  while (Result.size() < 6) {
    const std::size_t End = AAce.find(';', Start);
    if (End == std::string_view::npos) break;
    Result.push_back(AAce.substr(Start, End - Start));
    Start = End + 1;
  }
  Result.push_back(AAce.substr(Start));
  return Result;
}

// The entry without the mark of having been inherited: in a protected list it is the file's own.
std::string WithoutInheritedMark(std::string_view AAce) {
  const std::vector<std::string_view> Parts = Fields(AAce);
  if (Parts.size() < 2) return std::string(AAce);
  std::string Flags;
  for (std::size_t I = 0; I + 2 <= Parts[1].size(); I += 2) {
    const std::string_view Flag = Parts[1].substr(I, 2);
    if (Flag != "ID") Flags += Flag;
  }
  std::string Result(Parts[0]);
  Result += ';';
  Result += Flags;
  for (std::size_t I = 2; I < Parts.size(); ++I) {
    Result += ';';
    Result += Parts[I];
  }
  return Result;
}

}  // namespace

std::string KeptPrivateAccessList(std::string_view AOldDacl, std::string_view AUserSid) {
  std::string Result = "D:P(A;;FA;;;" + std::string(AUserSid) + ")(A;;FA;;;SY)(A;;FA;;;BA)";
  // Only the access list: anything after it (an audit list "S:...") is not ours to copy.
  std::size_t Position = AOldDacl.find("D:");
  if (Position == std::string_view::npos) return Result;
  Position += 2;
  while (Position < AOldDacl.size() && AOldDacl[Position] != '(') {
    if (AOldDacl[Position] == ':') return Result;  // the next part began: the list has no entries
    ++Position;
  }
  while (Position < AOldDacl.size() && AOldDacl[Position] == '(') {
    // One entry, up to its matching parenthesis (a conditional entry nests them).
    int Depth = 0;
    std::size_t End = Position;
    for (; End < AOldDacl.size(); ++End) {
      if (AOldDacl[End] == '(') ++Depth;
      if (AOldDacl[End] == ')' && --Depth == 0) break;
    }
    if (End >= AOldDacl.size()) break;  // cut short: keep nothing more of it
    const std::string_view Ace = AOldDacl.substr(Position + 1, End - Position - 1);
    Position = End + 1;
    const std::vector<std::string_view> Parts = Fields(Ace);
    if (Parts.size() < 6) continue;
    const std::string_view Type = Parts[0];
    const bool Allows = Type == "A" || Type == "OA" || Type == "XA" || Type == "ZA";
    if (Allows && EveryoneLike(Parts[5])) continue;
    Result += '(' + WithoutInheritedMark(Ace) + ')';
  }
  return Result;
}

}  // namespace korvel
