#include "config/config_manager.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace korvel {
namespace {

using test::TTempDir;
const TConfigVariant& S = KServisVariant;
const TConfigVariant& M = KManagerVariant;

TEST(DirectionCodes, WrittenCodesPerVariant) {
  const struct {
    TSyncMode Mode;
    const char* Servis;
    const char* Manager;
  } Cases[] = {
      {TSyncMode::smDisabled, "devre_disi", "devre_disi"},
      {TSyncMode::smFromMerkez, "al", "merkezden_al"},
      {TSyncMode::smToMerkez, "gonder", "merkeze_gonder"},
      {TSyncMode::smBoth, "cift_yon", "cift_yon"},
  };
  const TConfigManager Servis(S, "/nonexistent/"), Manager(M, "/nonexistent/");
  for (const auto& C : Cases) {
    EXPECT_EQ(Servis.SyncModeToStr(C.Mode), C.Servis);
    EXPECT_EQ(Manager.SyncModeToStr(C.Mode), C.Manager);
    EXPECT_EQ(Servis.StrToSyncMode(C.Servis), C.Mode);
    EXPECT_EQ(Manager.StrToSyncMode(C.Manager), C.Mode);
  }
}

TEST(DirectionCodes, ReadCodesPerVariant) {
  const struct {
    const char* Code;
    TSyncMode Servis;
    TSyncMode Manager;
  } Cases[] = {
      {"al", TSyncMode::smFromMerkez, TSyncMode::smDisabled},
      {"AL", TSyncMode::smFromMerkez, TSyncMode::smDisabled},
      {" al", TSyncMode::smDisabled, TSyncMode::smDisabled},
      {"Gonder", TSyncMode::smToMerkez, TSyncMode::smDisabled},
      {"CIFT_YON", TSyncMode::smBoth, TSyncMode::smBoth},
      {"devre_disi", TSyncMode::smDisabled, TSyncMode::smDisabled},
      {"merkezden_al", TSyncMode::smDisabled, TSyncMode::smFromMerkez},
      {"  MERKEZDEN_AL \t", TSyncMode::smDisabled, TSyncMode::smFromMerkez},
      {"tek_yon_al", TSyncMode::smDisabled, TSyncMode::smFromMerkez},
      {"merkeze_gonder", TSyncMode::smDisabled, TSyncMode::smToMerkez},
      {"Tek_Yon_Gonder\r\n", TSyncMode::smDisabled, TSyncMode::smToMerkez},
      {"iki_yon", TSyncMode::smDisabled, TSyncMode::smBoth},
      {"çift_yon", TSyncMode::smDisabled, TSyncMode::smDisabled},
      {"", TSyncMode::smDisabled, TSyncMode::smDisabled},
  };
  const TConfigManager Servis(S, "/nonexistent/"), Manager(M, "/nonexistent/");
  for (const auto& C : Cases) {
    EXPECT_EQ(Servis.StrToSyncMode(C.Code), C.Servis) << '"' << C.Code << '"';
    EXPECT_EQ(Manager.StrToSyncMode(C.Code), C.Manager) << '"' << C.Code << '"';
  }
}

// Loads one sync section in both variants and reports what each made of it.
struct TLoadOutcome {
  bool Ok;
  TSyncSettings Sync;
};
TLoadOutcome LoadSync(const TConfigVariant& AVariant, const std::string& ASyncJson) {
  TTempDir Dir;
  TConfigManager Manager(AVariant, Dir.Path());
  std::ofstream(Manager.ConfigPath(), std::ios::binary) << "{\"sync\": " << ASyncJson << "}";
  const bool Ok = Manager.LoadConfig();
  return {Ok, Manager.Config().Sync};
}

TEST(ValueConversion, AcceptedForms) {
  const struct {
    const char* Json;
    bool Aktif;
    std::int32_t Periyot;
    const char* Birim;
  } Cases[] = {
      {R"({"aktif": true, "periyot": 30, "birim": "dakika"})", true, 30, "dakika"},
      {R"({"aktif": "TRUE", "periyot": "45"})", true, 45, "saniye"},
      {R"({"aktif": "False", "periyot": "-7"})", false, -7, "saniye"},
      {R"({"aktif": "0", "periyot": 12.0})", false, 12, "saniye"},
      {R"({"aktif": "2", "birim": 5})", true, 30, "5"},
      {R"({"aktif": 1, "birim": 2.5})", true, 30, "2.5"},
      {R"({"aktif": null, "periyot": null, "birim": null})", false, 30, "saniye"},
  };
  for (const auto& C : Cases) {
    for (const auto& Variant : {S, M}) {
      const auto Outcome = LoadSync(Variant, C.Json);
      EXPECT_TRUE(Outcome.Ok) << C.Json;
      EXPECT_EQ(Outcome.Sync.Aktif, C.Aktif) << C.Json;
      EXPECT_EQ(Outcome.Sync.Periyot, C.Periyot) << C.Json;
      EXPECT_EQ(Outcome.Sync.Birim, C.Birim) << C.Json;
    }
  }
}

TEST(ValueConversion, FailuresReturnFalse) {
  for (const char* Json : {
           R"({"periyot": 30.5})",
           R"({"periyot": "30.5"})",
           R"({"periyot": "otuz"})",
           R"({"periyot": " 30"})",
           R"({"periyot": 3000000000})",
           R"({"periyot": [30]})",
           R"({"aktif": "evet"})",
           R"({"aktif": {}})",
           R"({"birim": true})",
           R"({"urunler": ["al"]})",
       }) {
    EXPECT_FALSE(LoadSync(S, Json).Ok) << Json;
    EXPECT_FALSE(LoadSync(M, Json).Ok) << Json;
  }
}

TEST(SyncPeriod, MillisecondsWithFloorAndClamp) {
  const struct {
    std::int32_t Periyot;
    const char* Birim;
    std::int32_t Ms;
  } Cases[] = {
      {30, "saniye", 30000},
      {2, "saniye", 5000},
      {0, "saniye", 5000},
      {-3, "dakika", 5000},
      {1, "DAKIKA", 60000},
      {5, "", 5000},
      {10, "saat", 10000},
      {std::numeric_limits<std::int32_t>::max(), "dakika", std::numeric_limits<std::int32_t>::max()},
      {3000000, "saniye", std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<std::int32_t>::min(), "dakika", 5000},
  };
  for (const auto& C : Cases) {
    TSyncSettings Settings;
    Settings.Periyot = C.Periyot;
    Settings.Birim = C.Birim;
    EXPECT_EQ(GetSyncPeriodMs(Settings), C.Ms) << C.Periyot << ' ' << C.Birim;
  }
}

TEST(DbText, NeverShowsThePassword) {
  EXPECT_EQ(DbConfigToText({"127.0.0.1", 3307, "korveldb", "root", "gizli"}), "root@127.0.0.1:3307/korveldb");
}

}  // namespace
}  // namespace korvel
