#pragma once
// Settings file sync-config.json and state file sync-state.json beside the executable.

#include "config/app_config.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace korvel {

// The two programs read and write the same files with a few differences (defaults, direction
// codes, indentation, state reader, failure handling). Each program is built with one of them.
enum class TConfigVariant : std::uint8_t { cvServis, cvManager };

// The variant of this program; each program (and test program) defines it once.
extern const TConfigVariant KProgramConfigVariant;

class TConfigManager {
 public:
  // Files in GetAppDir().
  explicit TConfigManager(TConfigVariant AVariant);
  // Files in AFolder (which ends with '/').
  TConfigManager(TConfigVariant AVariant, const std::string& AFolder);

  // Replaces Config from the settings file, writing the defaults when it is missing.
  bool LoadConfig();
  // Writes Config. The servis variant reports failures as false; the manager variant throws.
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
  TConfigVariant Variant() const { return FVariant; }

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

// The process's single settings manager, of KProgramConfigVariant, created on first use.
TConfigManager& ConfigManager();

// Manager variant: the mount point holding the executable followed by "KorvelBackup".
std::string GetDefaultBackupFolder();
// The sync period in milliseconds, never below 5000.
std::int32_t GetSyncPeriodMs(const TSyncSettings& ASettings);
// "user@host:port/database"; never the password.
std::string DbConfigToText(const TDbConfig& AConfig);

}  // namespace korvel
