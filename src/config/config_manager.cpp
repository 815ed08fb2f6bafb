#include "config/config_manager.h"

#include "config/json_writer.h"
#include "config/settings_schema.h"
#include "platform/app_dir.h"
#include "platform/atomic_file.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace korvel {

namespace {

using TJson = nlohmann::json;

constexpr mode_t KStateFileMode = 0644;

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; }

bool SameTextAscii(std::string_view A, std::string_view B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](char X, char Y) { return LowerAscii(X) == LowerAscii(Y); });
}

// A value for an error text: scalars cut short, arrays and objects by their kind alone, so a
// huge or deeply nested value never ends up (or is walked) whole.
std::string ShortJsonText(const TJson& AValue) {
  constexpr std::size_t KMaxChars = 40;
  if (AValue.is_array()) return "[...]";
  if (AValue.is_object()) return "{...}";
  std::string Text = AValue.dump(-1, ' ', false, TJson::error_handler_t::replace);
  if (Text.size() > KMaxChars) Text = Text.substr(0, KMaxChars) + "...";
  return Text;
}

// A value that cannot become its field's type.
class TConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Optional sign and decimal digits only, within 32 bits.
std::optional<std::int32_t> WholeNumberFromText(const std::string& AText) {
  std::size_t Pos = (!AText.empty() && (AText[0] == '-' || AText[0] == '+')) ? 1 : 0;
  if (Pos == AText.size()) return std::nullopt;
  std::int64_t Value = 0;
  for (; Pos < AText.size(); ++Pos) {
    if (AText[Pos] < '0' || AText[Pos] > '9') return std::nullopt;
    Value = Value * 10 + (AText[Pos] - '0');
    if (Value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (AText[0] == '-') Value = -Value;
  if (Value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return std::int32_t(Value);
}

std::int32_t ToInteger(const TJson& AValue) {
  constexpr auto Min = double(std::numeric_limits<std::int32_t>::min());
  constexpr auto Max = double(std::numeric_limits<std::int32_t>::max());
  if (AValue.is_number()) {
    const double Number = AValue.get<double>();
    if (std::trunc(Number) == Number && Number >= Min && Number <= Max) return std::int32_t(Number);
  } else if (AValue.is_string()) {
    if (const auto Number = WholeNumberFromText(AValue.get<std::string>())) return *Number;
  }
  throw TConversionError("not a whole number: " + ShortJsonText(AValue));
}

bool ToBoolean(const TJson& AValue) {
  if (AValue.is_boolean()) return AValue.get<bool>();
  if (AValue.is_number()) return ToInteger(AValue) != 0;
  if (AValue.is_string()) {
    const std::string Text = AValue.get<std::string>();
    if (SameTextAscii(Text, "true")) return true;
    if (SameTextAscii(Text, "false")) return false;
    if (const auto Number = WholeNumberFromText(Text)) return *Number != 0;
  }
  throw TConversionError("not a Boolean: " + ShortJsonText(AValue));
}

std::string ToText(const TJson& AValue) {
  if (AValue.is_string()) return AValue.get<std::string>();
  if (AValue.is_number()) return AValue.dump();
  throw TConversionError("not a text: " + ShortJsonText(AValue));
}

// The value of AKey in ASection; none when the key is missing or null.
const TJson* FindValue(const TJson& ASection, const char* AKey) {
  const auto It = ASection.find(AKey);
  return (It == ASection.end() || It->is_null()) ? nullptr : &*It;
}

std::string TextOrEmpty(const TJson& ASection, const char* AKey) {
  const TJson* Value = FindValue(ASection, AKey);
  return Value ? ToText(*Value) : std::string();
}

// Our files nest two levels; anything far deeper is damage or hostility, and a value that deep
// would overflow the stack of whatever walks it recursively (printing, copying, comparing).
constexpr int KMaxJsonDepth = 32;

struct TTooDeep {};

// Nothing parses past KMaxJsonDepth levels: such a text counts as one that does not parse.
std::optional<TJson> ParseJsonText(std::string AText) {
  if (AText.rfind("\xEF\xBB\xBF", 0) == 0) AText.erase(0, 3);
  const TJson::parser_callback_t LimitDepth = [](int ADepth, TJson::parse_event_t, TJson&) {
    if (ADepth > KMaxJsonDepth) throw TTooDeep{};
    return true;
  };
  try {
    TJson Doc = TJson::parse(AText, LimitDepth, /*allow_exceptions=*/false);
    if (Doc.is_discarded()) return std::nullopt;
    return Doc;
  } catch (const TTooDeep&) {
    return std::nullopt;
  }
}

const std::string KUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

std::int32_t GetSyncPeriodMs(const TSyncSettings& ASettings) {
  const std::int64_t Unit = SameTextAscii(ASettings.Birim, "dakika") ? 60000 : 1000;
  // Out-of-range products are clamped instead of wrapping into a short or negative period.
  const std::int64_t Ms = std::clamp<std::int64_t>(std::int64_t(ASettings.Periyot) * Unit,
                                                   std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
  return std::int32_t(std::max<std::int64_t>(Ms, 5000));
}

std::string DbConfigToText(const TDbConfig& AConfig) {
  return fmt::format("{}@{}:{}/{}", AConfig.User, AConfig.Host, AConfig.Port, AConfig.Database);
}

TConfigManager::TConfigManager(const TConfigVariant& AVariant) : TConfigManager(AVariant, GetAppDir()) {}

TConfigManager::TConfigManager(const TConfigVariant& AVariant, const std::string& AFolder)
    : FVariant(AVariant),
      FConfigPath(AFolder + "sync-config.json"),
      FStatePath(AFolder + "sync-state.json"),
      FConfig(GetDefaultConfig()) {}

TAppConfig TConfigManager::GetDefaultConfig() const { return FVariant.Defaults(); }

std::string TConfigManager::SyncModeToStr(TSyncMode AMode) const {
  const std::size_t Ordinal = std::size_t(AMode);
  const auto& Codes = FVariant.WrittenCodes;
  return std::string(Ordinal < Codes.size() ? Codes[Ordinal] : Codes[std::size_t(TSyncMode::smDisabled)]);
}

TSyncMode TConfigManager::StrToSyncMode(const std::string& AText) const {
  std::string_view Code = AText;
  if (FVariant.TrimCodes) {
    const auto IsSpace = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
    while (!Code.empty() && IsSpace(Code.front())) Code.remove_prefix(1);
    while (!Code.empty() && IsSpace(Code.back())) Code.remove_suffix(1);
  }
  for (const TDirectionCode& Known : FVariant.ReadCodes)
    if (SameTextAscii(Code, Known.Code)) return Known.Mode;
  return TSyncMode::smDisabled;
}

void TConfigManager::ReadSections(const TJson& ADoc, TAppConfig& AConfig) const {
  const TAppConfig Defaults = GetDefaultConfig();
  const bool KeepRead = FVariant.Failures == TFailurePolicy::fpKeepReadAndThrow;
  static const TJson KNoMembers = TJson::object();

  ForEachSettingSection(FVariant.ServerSection, [&](const auto& ASection) {
    const TJson* Json = &KNoMembers;
    const auto It = ADoc.find(ASection.Name);
    if (It == ADoc.end()) {
      if (!ASection.OfManagedServer) return;  // the section's fields keep what they hold
    } else if (It->is_object()) {
      Json = &*It;
    } else if (!KeepRead) {
      throw TConversionError(std::string("section is not an object: ") + ASection.Name);
    }
    // Each field is set the moment its key is read: a later failure leaves it so.
    auto& Record = AConfig.*ASection.Record;
    const auto& Default = Defaults.*ASection.Record;
    for (const auto& Key : ASection.Keys) {
      std::visit(
          [&](auto AField) {
            auto& Field = Record.*AField;
            const TJson* Value = FindValue(*Json, Key.Name);
            if (!Value) {
              Field = Default.*AField;
              return;
            }
            using TValue = std::remove_reference_t<decltype(Field)>;
            if constexpr (std::is_same_v<TValue, std::string>)
              Field = ToText(*Value);
            else if constexpr (std::is_same_v<TValue, std::int32_t>)
              Field = ToInteger(*Value);
            else if constexpr (std::is_same_v<TValue, bool>)
              Field = ToBoolean(*Value);
            else
              Field = StrToSyncMode(ToText(*Value));
          },
          Key.Field);
    }
  });
}

bool TConfigManager::LoadConfig() {
  std::error_code Ec;
  if (!std::filesystem::exists(PathFromUtf8(FConfigPath), Ec)) {
    FConfig = GetDefaultConfig();
    try {
      SaveConfig();
    } catch (...) {
      // Loading never raises; a defaults file that cannot be written is tried again next time.
    }
    return true;
  }
  const bool KeepRead = FVariant.Failures == TFailurePolicy::fpKeepReadAndThrow;
  std::string Text;
  try {
    Text = ReadWholeFile(FConfigPath);
  } catch (const std::exception&) {
    if (!KeepRead) FConfig = GetDefaultConfig();
    return false;
  }
  const auto Doc = ParseJsonText(std::move(Text));
  if (!Doc) return false;  // not JSON: the held settings stay
  try {
    if (!Doc->is_object()) throw TConversionError("the settings file is not a JSON object");
    if (KeepRead) {
      ReadSections(*Doc, FConfig);  // fields read before a failure keep their new values
    } else {
      TAppConfig Read = FConfig;
      ReadSections(*Doc, Read);
      FConfig = Read;
    }
  } catch (const std::exception&) {
    if (!KeepRead) FConfig = GetDefaultConfig();
    return false;
  }
  return true;
}

std::string TConfigManager::ConfigText() const {
  TJsonWriter W(FVariant.Indent);
  W.BeginObject();
  ForEachSettingSection(FVariant.ServerSection, [&](const auto& ASection) {
    W.BeginObject(ASection.Name);
    const auto& Record = FConfig.*ASection.Record;
    for (const auto& Key : ASection.Keys) {
      std::visit(
          [&](auto AField) {
            const auto& Value = Record.*AField;
            using TValue = std::remove_cvref_t<decltype(Value)>;
            if constexpr (std::is_same_v<TValue, std::string>)
              W.String(Key.Name, Value);
            else if constexpr (std::is_same_v<TValue, std::int32_t>)
              W.Number(Key.Name, Value);
            else if constexpr (std::is_same_v<TValue, bool>)
              W.Boolean(Key.Name, Value);
            else
              W.String(Key.Name, SyncModeToStr(Value));
          },
          Key.Field);
    }
    W.EndObject();
  });
  W.EndObject();
  return KUtf8Bom + W.Text();
}

// Owner-only after every save, whatever the file was before: it holds database passwords.
bool TConfigManager::SaveConfig() {
  if (FVariant.Failures == TFailurePolicy::fpKeepReadAndThrow) {
    WritePrivateFileAtomically(FConfigPath, ConfigText());  // the caller shows the error
    return true;
  }
  try {
    WritePrivateFileAtomically(FConfigPath, ConfigText());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TConfigManager::LoadState() {
  FState = TSyncState{};
  try {
    std::error_code Ec;
    if (!std::filesystem::exists(PathFromUtf8(FStatePath), Ec)) return FVariant.MissingStateIsRead;
    const auto Doc = ParseJsonText(ReadWholeFile(FStatePath));
    if (!Doc || !Doc->is_object()) return false;
    const auto Time = FVariant.ReadStateTime(TextOrEmpty(*Doc, "lastSyncTime"));
    if (!Time) return false;
    FState = {*Time, TextOrEmpty(*Doc, "lastSyncStatus")};
    return true;
  } catch (const std::exception&) {
    FState = TSyncState{};
    return false;
  }
}

std::string TConfigManager::StateText() const {
  TJsonWriter W(4);
  W.BeginObject();
  if (IsZeroDateTime(FState.LastSyncTime))
    W.Null("lastSyncTime");
  else
    W.String("lastSyncTime", FormatIsoDateTime(FState.LastSyncTime));
  W.String("lastSyncStatus", FState.LastSyncStatus);
  W.EndObject();
  return KUtf8Bom + W.Text();
}

bool TConfigManager::SaveState() {
  try {
    WriteFileAtomically(FStatePath, StateText(), KStateFileMode);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

std::optional<TConfigVariant> GProgramVariant;
bool GProgramManagerMade = false;

const TConfigVariant& ProgramVariant() {
  if (!GProgramVariant) throw std::logic_error("ConfigManager(): the program has not chosen its settings variant");
  return *GProgramVariant;
}

}  // namespace

void UseConfigVariant(const TConfigVariant& AVariant) {
  if (GProgramManagerMade) throw std::logic_error("UseConfigVariant(): the settings manager exists already");
  GProgramVariant = AVariant;
}

TConfigManager& ConfigManager() {
  static TConfigManager Instance(ProgramVariant());
  GProgramManagerMade = true;
  return Instance;
}

}  // namespace korvel
