#include "platform/access_list.h"

#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace korvel {

namespace {

struct TNamed {
  std::string_view Name;
  std::string_view Value;
};

// The aliases Windows writes for well-known accounts. One it does not know stays as written and
// counts as an ordinary account.
constexpr std::array<TNamed, 23> KSidAliases{{
    {"AN", "S-1-5-7"},      {"AO", "S-1-5-32-548"}, {"AU", "S-1-5-11"},     {"BA", "S-1-5-32-544"},
    {"BG", "S-1-5-32-546"}, {"BO", "S-1-5-32-551"}, {"BU", "S-1-5-32-545"}, {"CG", "S-1-3-1"},
    {"CO", "S-1-3-0"},      {"IU", "S-1-5-4"},      {"LS", "S-1-5-19"},     {"NS", "S-1-5-20"},
    {"NU", "S-1-5-2"},      {"OW", "S-1-3-4"},      {"PS", "S-1-5-10"},     {"PU", "S-1-5-32-547"},
    {"RC", "S-1-5-12"},     {"RD", "S-1-5-32-555"}, {"SO", "S-1-5-32-549"}, {"SU", "S-1-5-6"},
    {"SY", "S-1-5-18"},     {"WD", "S-1-1-0"},      {"AC", "S-1-15-2-1"},
}};

// The rights' letter codes (the directory-service ones are the file rights of the same bits).
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 27> KRightCodes{{
    {"GA", 0x10000000}, {"GR", 0x80000000}, {"GW", 0x40000000}, {"GX", 0x20000000}, {"RC", 0x00020000},
    {"SD", 0x00010000}, {"WD", 0x00040000}, {"WO", 0x00080000}, {"RP", 0x00000010}, {"WP", 0x00000020},
    {"CC", 0x00000001}, {"DC", 0x00000002}, {"LC", 0x00000004}, {"SW", 0x00000008}, {"LO", 0x00000080},
    {"DT", 0x00000040}, {"CR", 0x00000100}, {"FA", 0x001F01FF}, {"FR", 0x00120089}, {"FW", 0x00120116},
    {"FX", 0x001200A0}, {"KA", 0x000F003F}, {"KR", 0x00020019}, {"KW", 0x00020006}, {"KX", 0x00020019},
    {"NR", 0},          {"NW", 0},
}};

constexpr std::string_view KTrustedInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr std::string_view KOwnerRights = "S-1-3-4";

// Rights that let an account change or take over an object.
constexpr std::uint32_t KDelete = 0x00010000, KWriteDac = 0x00040000, KWriteOwner = 0x00080000;
constexpr std::uint32_t KGenericAll = 0x10000000, KGenericWrite = 0x40000000;
constexpr std::uint32_t KWriteData = 0x2, KAppendData = 0x4, KDeleteChild = 0x40;
constexpr std::uint32_t KTakeOver = KDelete | KWriteDac | KWriteOwner | KGenericAll;

[[noreturn]] void Invalid(std::string_view AText) {
  throw std::invalid_argument("not a security descriptor: " + std::string(AText));
}

bool IsSectionStart(std::string_view AText, std::size_t AAt) {
  return AAt + 1 < AText.size() && AText[AAt + 1] == ':' &&
         std::string_view("OGDS").find(AText[AAt]) != std::string_view::npos;
}

std::string SidFromText(std::string_view AText) {
  if (AText.starts_with("S-")) return std::string(AText);
  for (const TNamed& Alias : KSidAliases)
    if (Alias.Name == AText) return std::string(Alias.Value);
  return std::string(AText);
}

// The SID that starts at AAt: "S-1-..." or a two-letter alias; AAt is moved past it.
std::string ReadSid(std::string_view AText, std::size_t& AAt) {
  const std::size_t Start = AAt;
  if (AText.substr(AAt, 2) == "S-") {
    AAt += 2;
    while (AAt < AText.size() && (std::isdigit(static_cast<unsigned char>(AText[AAt])) || AText[AAt] == '-')) ++AAt;
  } else {
    AAt += 2;
  }
  if (AAt > AText.size()) Invalid(AText);
  return SidFromText(AText.substr(Start, AAt - Start));
}

std::uint32_t ReadRights(std::string_view AField, std::string_view AText) {
  if (AField.starts_with("0x") || AField.starts_with("0X")) {
    std::size_t Used = 0;
    const unsigned long Value = std::stoul(std::string(AField.substr(2)), &Used, 16);
    if (Used != AField.size() - 2) Invalid(AText);
    return std::uint32_t(Value);
  }
  if (!AField.empty() && std::isdigit(static_cast<unsigned char>(AField[0]))) {
    std::size_t Used = 0;
    const unsigned long Value = std::stoul(std::string(AField), &Used, 10);
    if (Used != AField.size()) Invalid(AText);
    return std::uint32_t(Value);
  }
  if (AField.size() % 2 != 0) Invalid(AText);
  std::uint32_t Mask = 0;
  for (std::size_t I = 0; I < AField.size(); I += 2) {
    const std::string_view Code = AField.substr(I, 2);
    bool Known = false;
    for (const auto& [Name, Bits] : KRightCodes)
      if (Name == Code) {
        Mask |= Bits;
        Known = true;
      }
    if (!Known) Invalid(AText);
  }
  return Mask;
}

std::vector<std::string_view> SplitFields(std::string_view AEntry) {
  std::vector<std::string_view> Fields;
  std::size_t Start = 0;
  for (std::size_t I = 0; I <= AEntry.size(); ++I)
    if (I == AEntry.size() || AEntry[I] == ';') {
      Fields.push_back(AEntry.substr(Start, I - Start));
      Start = I + 1;
    }
  return Fields;
}

TAccessEntry ReadEntry(std::string_view AEntry, std::string_view AText) {
  const std::vector<std::string_view> Fields = SplitFields(AEntry);
  if (Fields.size() < 6) Invalid(AText);
  TAccessEntry Entry;
  const std::string_view Type = Fields[0];
  Entry.Allow = Type == "A" || Type == "OA" || Type == "XA" || Type == "ZA";
  for (std::size_t I = 0; I + 1 < Fields[1].size(); I += 2)
    if (Fields[1].substr(I, 2) == "IO") Entry.InheritOnly = true;
  Entry.Mask = ReadRights(Fields[2], AText);
  std::size_t At = 0;
  Entry.Sid = ReadSid(Fields[5], At);
  if (At != Fields[5].size()) Invalid(AText);
  return Entry;
}

}  // namespace

TAccessList ParseSddl(std::string_view AText) {
  TAccessList List;
  std::size_t At = 0;
  while (At < AText.size()) {
    if (!IsSectionStart(AText, At)) Invalid(AText);
    const char Section = AText[At];
    At += 2;
    if (Section == 'O' || Section == 'G') {
      std::string Sid = ReadSid(AText, At);
      if (Section == 'O') List.Owner = std::move(Sid);
      continue;
    }
    // An access list: its flags, then its entries, each in parentheses (a condition may nest more).
    const std::size_t FlagsStart = At;
    while (At < AText.size() && AText[At] != '(' && !IsSectionStart(AText, At)) ++At;
    const std::string_view Flags = AText.substr(FlagsStart, At - FlagsStart);
    if (Section == 'D') List.HasEntryList = Flags.find("NO_ACCESS_CONTROL") == std::string_view::npos;
    while (At < AText.size() && AText[At] == '(') {
      std::size_t End = At;
      int Depth = 0;
      do {
        if (AText[End] == '(') ++Depth;
        if (AText[End] == ')') --Depth;
        ++End;
      } while (End < AText.size() && Depth > 0);
      if (Depth != 0) Invalid(AText);
      if (Section == 'D') List.Entries.push_back(ReadEntry(AText.substr(At + 1, End - At - 2), AText));
      At = End;
    }
  }
  return List;
}

bool IsAdministrativeSid(std::string_view ASid) {
  return ASid == "S-1-5-18" || ASid == "S-1-5-32-544" || ASid == KTrustedInstaller;
}

std::optional<std::string> AdminOnlyProblem(const TAccessList& AList, TPlaceRole ARole,
                                            std::string_view ARunningAccount) {
  const auto Trusted = [&](const std::string& ASid) {
    return IsAdministrativeSid(ASid) || (!ARunningAccount.empty() && ASid == ARunningAccount);
  };
  if (AList.Owner.empty()) return "sahibi bilinmiyor";
  if (!Trusted(AList.Owner)) return "sahibi " + AList.Owner;
  if (!AList.HasEntryList) return "erişim listesi yok, herkes değiştirebilir";
  std::uint32_t Forbidden = KTakeOver;
  switch (ARole) {
    case TPlaceRole::prProgram:
      Forbidden |= KWriteData | KAppendData | KGenericWrite;
      break;
    case TPlaceRole::prProgramFolder:
      Forbidden |= KWriteData | KAppendData | KDeleteChild | KGenericWrite;
      break;
    case TPlaceRole::prAncestor:
      Forbidden |= KDeleteChild;
      break;
  }
  for (const TAccessEntry& Entry : AList.Entries) {
    // What the owner is granted as owner goes to an administrative account, checked above.
    if (!Entry.Allow || Entry.InheritOnly || Trusted(Entry.Sid) || Entry.Sid == KOwnerRights) continue;
    if (Entry.Mask & Forbidden) return Entry.Sid + " değiştirebilir";
  }
  return std::nullopt;
}

}  // namespace korvel
