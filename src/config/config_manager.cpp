#include "config/config_manager.h"

#include "config/json_writer.h"
#include "config/state_time.h"
#include "platform/app_dir.h"
#include "platform/atomic_file.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace korvel {

namespace {

using TJson = nlohmann::json;

constexpr mode_t KStateFileMode = 0644;

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; }

bool SameTextAscii(const std::string& A, const std::string& B) {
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

// Reads the members of one section; a missing or null key takes its default.
class TSectionReader {
 public:
  explicit TSectionReader(const TJson& ASection) : FSection(ASection) {}

  void Integer(const char* AKey, std::int32_t& AField, std::int32_t ADefault) const {
    const TJson* Value = Find(AKey);
    AField = Value ? ToInteger(*Value) : ADefault;
  }
  void Boolean(const char* AKey, bool& AField, bool ADefault) const {
    const TJson* Value = Find(AKey);
    AField = Value ? ToBoolean(*Value) : ADefault;
  }
  void Text(const char* AKey, std::string& AField, const std::string& ADefault) const {
    const TJson* Value = Find(AKey);
    AField = Value ? ToText(*Value) : ADefault;
  }

 private:
  const TJson* Find(const char* AKey) const {
    if (!FSection.is_object()) return nullptr;
    const auto It = FSection.find(AKey);
    return (It == FSection.end() || It->is_null()) ? nullptr : &*It;
  }
  const TJson& FSection;
};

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

std::string GetDefaultBackupFolder() { return ExecutableVolumeRoot() + "KorvelBackup"; }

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

TConfigManager::TConfigManager(TConfigVariant AVariant) : TConfigManager(AVariant, GetAppDir()) {}

TConfigManager::TConfigManager(TConfigVariant AVariant, const std::string& AFolder)
    : FVariant(AVariant),
      FConfigPath(AFolder + "sync-config.json"),
      FStatePath(AFolder + "sync-state.json"),
      FConfig(GetDefaultConfig()) {}

TAppConfig TConfigManager::GetDefaultConfig() const {
  TAppConfig Config;
  Config.Local = {"127.0.0.1", 3307, "korveldb", "root", ""};
  Config.Merkez = {FVariant == TConfigVariant::cvServis ? "127.0.0.1" : "", 3306, "korveldb", "root", ""};
  if (FVariant == TConfigVariant::cvManager) {
    Config.Backup.Aktif = true;
    Config.Backup.Klasor = GetDefaultBackupFolder();
  }
  return Config;
}

std::string TConfigManager::SyncModeToStr(TSyncMode AMode) const {
  const bool Servis = FVariant == TConfigVariant::cvServis;
  switch (AMode) {
    case TSyncMode::smFromMerkez: return Servis ? "al" : "merkezden_al";
    case TSyncMode::smToMerkez: return Servis ? "gonder" : "merkeze_gonder";
    case TSyncMode::smBoth: return "cift_yon";
    case TSyncMode::smDisabled: break;
  }
  return "devre_disi";
}

TSyncMode TConfigManager::StrToSyncMode(const std::string& AText) const {
  if (FVariant == TConfigVariant::cvServis) {
    if (SameTextAscii(AText, "al")) return TSyncMode::smFromMerkez;
    if (SameTextAscii(AText, "gonder")) return TSyncMode::smToMerkez;
    if (SameTextAscii(AText, "cift_yon")) return TSyncMode::smBoth;
    return TSyncMode::smDisabled;
  }
  // Blanks and control characters around the code are dropped, then A-Z lower-cased.
  const auto IsSpace = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
  const auto First = std::find_if_not(AText.begin(), AText.end(), IsSpace);
  const auto Last = std::find_if_not(AText.rbegin(), AText.rend(), IsSpace).base();
  std::string Code = First < Last ? std::string(First, Last) : std::string();
  std::transform(Code.begin(), Code.end(), Code.begin(), LowerAscii);
  if (Code == "merkezden_al" || Code == "tek_yon_al") return TSyncMode::smFromMerkez;
  if (Code == "merkeze_gonder" || Code == "tek_yon_gonder") return TSyncMode::smToMerkez;
  if (Code == "cift_yon" || Code == "iki_yon") return TSyncMode::smBoth;
  return TSyncMode::smDisabled;
}

void TConfigManager::ReadSections(const TJson& ADoc, TAppConfig& AConfig) const {
  const TAppConfig Defaults = GetDefaultConfig();
  const bool Servis = FVariant == TConfigVariant::cvServis;
  static const TJson KNoMembers = TJson::object();

  // Servis: a section that is not an object fails the load. Manager: it reads as empty.
  const auto Section = [&](const char* AName) -> const TJson* {
    const auto It = ADoc.find(AName);
    if (It == ADoc.end()) return nullptr;
    if (!It->is_object()) {
      if (Servis) throw TConversionError(std::string("section is not an object: ") + AName);
      return &KNoMembers;
    }
    return &*It;
  };
  const auto ReadDb = [&](const TJson& AJson, TDbConfig& ADb, const TDbConfig& ADefault) {
    const TSectionReader R(AJson);
    R.Text("host", ADb.Host, ADefault.Host);
    R.Integer("port", ADb.Port, ADefault.Port);
    R.Text("database", ADb.Database, ADefault.Database);
    R.Text("user", ADb.User, ADefault.User);
    R.Text("password", ADb.Password, ADefault.Password);
  };
  const auto ReadMode = [&](const TSectionReader& R, const char* AKey, TSyncMode& AMode) {
    std::string Code;
    R.Text(AKey, Code, SyncModeToStr(TSyncMode::smDisabled));
    AMode = StrToSyncMode(Code);
  };

  if (const TJson* Json = Section("local")) ReadDb(*Json, AConfig.Local, Defaults.Local);
  if (const TJson* Json = Section("merkez")) ReadDb(*Json, AConfig.Merkez, Defaults.Merkez);
  if (const TJson* Json = Section("sync")) {
    const TSectionReader R(*Json);
    R.Boolean("aktif", AConfig.Sync.Aktif, Defaults.Sync.Aktif);
    R.Integer("periyot", AConfig.Sync.Periyot, Defaults.Sync.Periyot);
    R.Text("birim", AConfig.Sync.Birim, Defaults.Sync.Birim);
    ReadMode(R, "urunler", AConfig.Sync.Urunler);
    ReadMode(R, "satislar", AConfig.Sync.Satislar);
  }
  if (const TJson* Json = Section("backup")) {
    const TSectionReader R(*Json);
    R.Boolean("aktif", AConfig.Backup.Aktif, Defaults.Backup.Aktif);
    R.Text("klasor", AConfig.Backup.Klasor, Defaults.Backup.Klasor);
    R.Integer("saat1", AConfig.Backup.Saat1, Defaults.Backup.Saat1);
    R.Integer("saat2", AConfig.Backup.Saat2, Defaults.Backup.Saat2);
    R.Integer("sakla_sure", AConfig.Backup.SaklaSure, Defaults.Backup.SaklaSure);
  }
  if (!Servis) {
    const TJson* Json = Section("server");
    const TSectionReader R(Json ? *Json : KNoMembers);
    R.Boolean("aktif", AConfig.Server.Aktif, Defaults.Server.Aktif);
    R.Integer("port", AConfig.Server.Port, Defaults.Server.Port);
    R.Boolean("tcp_aktif", AConfig.Server.TcpAktif, Defaults.Server.TcpAktif);
    R.Integer("tcp_port", AConfig.Server.TcpPort, Defaults.Server.TcpPort);
  }
}

bool TConfigManager::LoadConfig() {
  std::error_code Ec;
  if (!std::filesystem::exists(FConfigPath, Ec)) {
    FConfig = GetDefaultConfig();
    try {
      SaveConfig();
    } catch (...) {
      // Loading never raises; a defaults file that cannot be written is tried again next time.
    }
    return true;
  }
  const bool Servis = FVariant == TConfigVariant::cvServis;
  std::string Text;
  try {
    Text = ReadWholeFile(FConfigPath);
  } catch (const std::exception&) {
    if (Servis) FConfig = GetDefaultConfig();
    return false;
  }
  const auto Doc = ParseJsonText(std::move(Text));
  if (!Doc) return false;  // not JSON: the held settings stay
  try {
    if (!Doc->is_object()) throw TConversionError("the settings file is not a JSON object");
    if (Servis) {
      TAppConfig Read = FConfig;
      ReadSections(*Doc, Read);
      FConfig = Read;
    } else {
      ReadSections(*Doc, FConfig);  // fields read before a failure keep their new values
    }
  } catch (const std::exception&) {
    if (Servis) FConfig = GetDefaultConfig();
    return false;
  }
  return true;
}

std::string TConfigManager::ConfigText() const {
  const bool Servis = FVariant == TConfigVariant::cvServis;
  TJsonWriter W(Servis ? 4 : 2);
  const auto WriteDb = [&](const char* AName, const TDbConfig& ADb) {
    W.BeginObject(AName);
    W.String("host", ADb.Host);
    W.Number("port", ADb.Port);
    W.String("database", ADb.Database);
    W.String("user", ADb.User);
    W.String("password", ADb.Password);
    W.EndObject();
  };
  W.BeginObject();
  WriteDb("local", FConfig.Local);
  WriteDb("merkez", FConfig.Merkez);
  W.BeginObject("sync");
  W.Boolean("aktif", FConfig.Sync.Aktif);
  W.Number("periyot", FConfig.Sync.Periyot);
  W.String("birim", FConfig.Sync.Birim);
  W.String("urunler", SyncModeToStr(FConfig.Sync.Urunler));
  W.String("satislar", SyncModeToStr(FConfig.Sync.Satislar));
  W.EndObject();
  W.BeginObject("backup");
  W.Boolean("aktif", FConfig.Backup.Aktif);
  W.String("klasor", FConfig.Backup.Klasor);
  W.Number("saat1", FConfig.Backup.Saat1);
  W.Number("saat2", FConfig.Backup.Saat2);
  W.Number("sakla_sure", FConfig.Backup.SaklaSure);
  W.EndObject();
  if (!Servis) {
    W.BeginObject("server");
    W.Boolean("aktif", FConfig.Server.Aktif);
    W.Number("port", FConfig.Server.Port);
    W.Boolean("tcp_aktif", FConfig.Server.TcpAktif);
    W.Number("tcp_port", FConfig.Server.TcpPort);
    W.EndObject();
  }
  W.EndObject();
  return KUtf8Bom + W.Text();
}

// Owner-only after every save, whatever the file was before: it holds database passwords.
bool TConfigManager::SaveConfig() {
  if (FVariant == TConfigVariant::cvManager) {
    WritePrivateFileAtomically(FConfigPath, ConfigText());  // the window shows the error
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
  const bool Servis = FVariant == TConfigVariant::cvServis;
  try {
    std::error_code Ec;
    if (!std::filesystem::exists(FStatePath, Ec)) return Servis;
    const auto Doc = ParseJsonText(ReadWholeFile(FStatePath));
    if (!Doc || !Doc->is_object()) return false;
    const TSectionReader R(*Doc);
    std::string Time;
    R.Text("lastSyncTime", Time, "");
    TSyncState Read;
    if (Servis) {
      if (!Time.empty()) Read.LastSyncTime = ParseStateTime(Time).value_or(KZeroDateTime);
    } else {
      const auto Parsed = ParseIso8601(Time);
      if (!Parsed) return false;
      Read.LastSyncTime = *Parsed;
    }
    R.Text("lastSyncStatus", Read.LastSyncStatus, "");
    FState = Read;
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

TConfigManager& ConfigManager() {
  static TConfigManager Instance(KProgramConfigVariant);
  return Instance;
}

}  // namespace korvel
