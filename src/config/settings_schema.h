#pragma once
// Every key of sync-config.json, spelled once: the sections in the order written, each with the
// record of TAppConfig it fills, and its keys in order, each with the field it holds. The field's
// type is the key's kind: text, whole number, Boolean or direction code. A missing or null key
// takes the field's value in the variant's defaults.

#include "config/app_config.h"

#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <variant>

namespace korvel {

template <class TRecord>
using TSettingField =
    std::variant<std::string TRecord::*, std::int32_t TRecord::*, bool TRecord::*, TSyncMode TRecord::*>;

template <class TRecord>
struct TSettingKey {
  const char* Name;
  TSettingField<TRecord> Field;
};

template <class TRecord>
struct TSettingSection {
  const char* Name;
  TRecord TAppConfig::*Record;
  std::span<const TSettingKey<TRecord>> Keys;
  // Only a variant with the managed server's section has it; a file without it (one the other
  // variant wrote) leaves its fields at their defaults.
  bool OfManagedServer = false;
};

inline constexpr TSettingKey<TDbConfig> KDbKeys[] = {
    {"host", &TDbConfig::Host},
    {"port", &TDbConfig::Port},
    {"database", &TDbConfig::Database},
    {"user", &TDbConfig::User},
    {"password", &TDbConfig::Password},
};

inline constexpr TSettingKey<TSyncSettings> KSyncKeys[] = {
    {"aktif", &TSyncSettings::Aktif},
    {"periyot", &TSyncSettings::Periyot},
    {"birim", &TSyncSettings::Birim},
    {"urunler", &TSyncSettings::Urunler},
    {"satislar", &TSyncSettings::Satislar},
};

inline constexpr TSettingKey<TBackupSettings> KBackupKeys[] = {
    {"aktif", &TBackupSettings::Aktif},
    {"klasor", &TBackupSettings::Klasor},
    {"saat1", &TBackupSettings::Saat1},
    {"saat2", &TBackupSettings::Saat2},
    {"sakla_sure", &TBackupSettings::SaklaSure},
};

inline constexpr TSettingKey<TServerSettings> KServerKeys[] = {
    {"aktif", &TServerSettings::Aktif},
    {"port", &TServerSettings::Port},
    {"tcp_aktif", &TServerSettings::TcpAktif},
    {"tcp_port", &TServerSettings::TcpPort},
};

inline constexpr std::tuple KSettingsSchema{
    TSettingSection<TDbConfig>{"local", &TAppConfig::Local, KDbKeys},
    TSettingSection<TDbConfig>{"merkez", &TAppConfig::Merkez, KDbKeys},
    TSettingSection<TSyncSettings>{"sync", &TAppConfig::Sync, KSyncKeys},
    TSettingSection<TBackupSettings>{"backup", &TAppConfig::Backup, KBackupKeys},
    TSettingSection<TServerSettings>{"server", &TAppConfig::Server, KServerKeys, /*OfManagedServer=*/true},
};

// Calls AVisit with each section of KSettingsSchema in order; with AServerSection false the managed
// server's section is passed over.
template <class TVisit>
void ForEachSettingSection(bool AServerSection, TVisit&& AVisit) {
  std::apply(
      [&](const auto&... ASections) {
        ((ASections.OfManagedServer && !AServerSection ? void() : AVisit(ASections)), ...);
      },
      KSettingsSchema);
}

}  // namespace korvel
