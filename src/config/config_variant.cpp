#include "config/config_variant.h"

#include "config/state_time.h"
#include "platform/app_dir.h"

namespace korvel {

namespace {

TAppConfig ServisDefaults() {
  TAppConfig Config;
  Config.Local = {"127.0.0.1", KDefaultLocalPort, "korveldb", "root", ""};
  Config.Merkez = {"127.0.0.1", KDefaultMerkezPort, "korveldb", "root", ""};
  return Config;
}

// The manager leaves the central host to be entered and backs up by default.
TAppConfig ManagerDefaults() {
  TAppConfig Config = ServisDefaults();
  Config.Merkez.Host.clear();
  Config.Backup.Aktif = true;
  Config.Backup.Klasor = GetDefaultBackupFolder();
  return Config;
}

// A time that is missing or does not read is no time: the status is read all the same.
std::optional<TDateTime> ServisStateTime(const std::string& AText) {
  return AText.empty() ? KZeroDateTime : ParseStateTime(AText).value_or(KZeroDateTime);
}

constexpr TDirectionCode KServisCodes[] = {
    {"al", TSyncMode::smFromMerkez},
    {"gonder", TSyncMode::smToMerkez},
    {"cift_yon", TSyncMode::smBoth},
};

constexpr TDirectionCode KManagerCodes[] = {
    {"merkezden_al", TSyncMode::smFromMerkez}, {"tek_yon_al", TSyncMode::smFromMerkez},
    {"merkeze_gonder", TSyncMode::smToMerkez}, {"tek_yon_gonder", TSyncMode::smToMerkez},
    {"cift_yon", TSyncMode::smBoth},           {"iki_yon", TSyncMode::smBoth},
};

}  // namespace

std::string GetDefaultBackupFolder() { return ExecutableVolumeRoot() + "KorvelBackup"; }

constinit const TConfigVariant KServisVariant{
    .Name = "KorvelServis",
    .Defaults = ServisDefaults,
    .ServerSection = false,
    .WrittenCodes = {"devre_disi", "al", "gonder", "cift_yon"},
    .ReadCodes = KServisCodes,
    .TrimCodes = false,
    .Indent = 4,
    .Failures = TFailurePolicy::fpDefaultsAndFalse,
    .ReadStateTime = ServisStateTime,
    .MissingStateIsRead = true,
};

constinit const TConfigVariant KManagerVariant{
    .Name = "KorvelManager",
    .Defaults = ManagerDefaults,
    .ServerSection = true,
    .WrittenCodes = {"devre_disi", "merkezden_al", "merkeze_gonder", "cift_yon"},
    .ReadCodes = KManagerCodes,
    .TrimCodes = true,
    .Indent = 2,
    .Failures = TFailurePolicy::fpKeepReadAndThrow,
    .ReadStateTime = ParseIso8601,
    .MissingStateIsRead = false,
};

}  // namespace korvel
