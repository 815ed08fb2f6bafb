#pragma once
// The settings records shared by both programs.

#include "platform/date_time.h"

#include <cstdint>
#include <string>

namespace korvel {

// Defaults of both programs' settings; the windows also put them in for a field that holds no
// whole number.
inline constexpr std::int32_t KDefaultLocalPort = 3307;
inline constexpr std::int32_t KDefaultMerkezPort = 3306;
inline constexpr std::int32_t KDefaultPeriyot = 30;

// One MySQL endpoint.
struct TDbConfig {
  std::string Host;
  std::int32_t Port = 0;
  std::string Database;
  std::string User;
  std::string Password;
  bool operator==(const TDbConfig&) const = default;
};

// Direction of one table's copy.
enum class TSyncMode : std::uint8_t { smDisabled = 0, smFromMerkez = 1, smToMerkez = 2, smBoth = 3 };

struct TSyncSettings {
  bool Aktif = false;
  std::int32_t Periyot = KDefaultPeriyot;
  std::string Birim = "saniye";  // "dakika" (any letter case) means minutes, anything else seconds
  TSyncMode Urunler = TSyncMode::smDisabled;
  TSyncMode Satislar = TSyncMode::smDisabled;
  bool operator==(const TSyncSettings&) const = default;
};

struct TBackupSettings {
  bool Aktif = false;
  std::string Klasor;
  std::int32_t Saat1 = 11;
  std::int32_t Saat2 = 21;
  std::int32_t SaklaSure = 7;
  bool operator==(const TBackupSettings&) const = default;
};

// The managed server's section; only the manager's variant reads and writes it.
struct TServerSettings {
  bool Aktif = true;
  std::int32_t Port = 3001;
  bool TcpAktif = true;
  std::int32_t TcpPort = 3002;
  bool operator==(const TServerSettings&) const = default;
};

struct TAppConfig {
  TDbConfig Local;
  TDbConfig Merkez;
  TSyncSettings Sync;
  TBackupSettings Backup;
  TServerSettings Server;
  bool operator==(const TAppConfig&) const = default;
};

// What the last sync pass left behind.
struct TSyncState {
  TDateTime LastSyncTime = KZeroDateTime;  // KZeroDateTime: no successful pass yet
  std::string LastSyncStatus;
  bool operator==(const TSyncState&) const = default;
};

}  // namespace korvel
