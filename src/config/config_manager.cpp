#include "config/config_manager.h"

#include "platform/app_dir.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace korvel {

namespace {

bool SameTextAscii(const std::string& A, const std::string& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
    auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; };
    return Lower(X) == Lower(Y);
  });
}

}  // namespace

std::string GetAppDir() { return ExecutableDir(); }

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

TConfigManager& ConfigManager() {
  static TConfigManager Instance(KProgramConfigVariant);
  return Instance;
}

}  // namespace korvel
