#pragma once
// Settings file sync-config.json and state file sync-state.json beside the executable.

#include "config/app_config.h"
#include "config/config_variant.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace korvel {

class TConfigManager {
 public:
  // Files in GetAppDir().
  explicit TConfigManager(const TConfigVariant& AVariant);
  // Files in AFolder (which ends with '/').
  TConfigManager(const TConfigVariant& AVariant, const std::string& AFolder);

  // Replaces Config from the settings file, writing the defaults when it is missing.
  bool LoadConfig();
  // Writes Config. A failure is false or thrown, as the variant's failure policy says.
  bool SaveConfig();
  // Replaces State from the state file.
  bool LoadState();
  // Writes State (servis variant).
  bool SaveState();

  TAppConfig Config() const { return FConfig; }
  void SetConfig(const TAppConfig& AConfig) { FConfig = AConfig; }
  TSyncState State() const { return FState; }
  void SetState(const TSyncState& AState) { FState = AState; }
  const std::string& ConfigPath() const { return FConfigPath; }
  const std::string& StatePath() const { return FStatePath; }
  const TConfigVariant& Variant() const { return FVariant; }

  TAppConfig GetDefaultConfig() const;
  std::string SyncModeToStr(TSyncMode AMode) const;
  TSyncMode StrToSyncMode(const std::string& AText) const;

 private:
  void ReadSections(const nlohmann::json& ADoc, TAppConfig& AConfig) const;
  std::string ConfigText() const;
  std::string StateText() const;

  TConfigVariant FVariant;
  std::string FConfigPath;
  std::string FStatePath;
  TAppConfig FConfig;
  TSyncState FState;
};

// Chooses the variant of the process's settings manager: each program's main calls it before the
// first ConfigManager(). Throws std::logic_error once that manager exists.
void UseConfigVariant(const TConfigVariant& AVariant);
// The process's single settings manager, of the variant main chose, created on first use. Throws
// std::logic_error when no variant was chosen.
TConfigManager& ConfigManager();

// The sync period in milliseconds, never below 5000.
std::int32_t GetSyncPeriodMs(const TSyncSettings& ASettings);
// "user@host:port/database"; never the password.
std::string DbConfigToText(const TDbConfig& AConfig);

}  // namespace korvel
