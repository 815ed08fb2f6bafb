/*
 * Keeps the last pass's clock readings in a JSON file beside the state file: the last sync time, a
 * servers text, a Now/Utc/Floor mark for each server, and the PC's UTC time, all as raw
 * millisecond counts. A missing or unreadable file loads as no memory, and a failed write only
 * logs a warning.
 */
#include "sync/window_memory_file.h"

#include "logging/logger.h"
#include "platform/atomic_file.h"
#include "platform/utf8_path.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace korvel {

namespace {

using TJson = nlohmann::json;

// Times as milliseconds of their own scale since 1970-01-01 00:00, exactly as read.
std::int64_t ToNumber(TDateTime ATime) { return ATime.time_since_epoch().count(); }
TDateTime ToTime(const TJson& AValue) { return TDateTime(std::chrono::milliseconds(AValue.get<std::int64_t>())); }

TJson MarkToJson(const TServerMark& AMark) {
  return {{"Now", ToNumber(AMark.Now)}, {"Utc", ToNumber(AMark.Utc)}, {"Floor", ToNumber(AMark.Floor)}};
}

TServerMark MarkFromJson(const TJson& AValue) {
  return {ToTime(AValue.at("Now")), ToTime(AValue.at("Utc")), ToTime(AValue.at("Floor"))};
}

}  // namespace

std::string WindowMemoryPath(const std::string& AStatePath) {
  // The file sits in the state file's directory, so "dir/state.json" gives "dir/sync-clocks.json".
  return Utf8FromPath(PathFromUtf8(AStatePath).replace_filename("sync-clocks.json"));
}

std::optional<TWindowMemory> LoadWindowMemory(const std::string& APath, TLogger& ALogger) {
  std::error_code Ec;
  // The error_code overload makes a failed existence check count as no file instead of throwing.
  if (!std::filesystem::exists(PathFromUtf8(APath), Ec)) return std::nullopt;
  try {
    const TJson Doc = TJson::parse(ReadWholeFile(APath));
    // at() throws on a missing key, which the catch turns into no memory; the last field is never
    // read from the file.
    return TWindowMemory{ToTime(Doc.at("LastSync")),    Doc.at("Servers").get<std::string>(),
                         MarkFromJson(Doc.at("Local")), MarkFromJson(Doc.at("Merkez")),
                         ToTime(Doc.at("PcUtc")),       std::nullopt};
  } catch (const std::exception& E) {
    ALogger.Warning("Saat bilgisi dosyası okunamadı, yok sayılıyor: " + APath + " (" + E.what() + ")");
    return std::nullopt;
  }
}

void SaveWindowMemory(const std::string& APath, const TWindowMemory& AMemory, TLogger& ALogger) {
  const TJson Doc = {{"LastSync", ToNumber(AMemory.LastSync)},
                     {"Servers", AMemory.Servers},
                     {"Local", MarkToJson(AMemory.Local)},
                     {"Merkez", MarkToJson(AMemory.Merkez)},
                     {"PcUtc", ToNumber(AMemory.PcUtc)}};
  try {
    // With error_handler_t::replace, invalid UTF-8 in Servers is replaced rather than making dump
    // throw.
    WritePrivateFileAtomically(APath, Doc.dump(2, ' ', false, TJson::error_handler_t::replace) + "\n");
  } catch (const std::exception& E) {
    ALogger.Warning(std::string("Saat bilgisi dosyası yazılamadı: ") + E.what());
  }
}

}  // namespace korvel
