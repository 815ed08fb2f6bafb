#include "config/config_manager.h"
#include "platform/app_dir.h"
#include "platform/atomic_file.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::TFileSizeLimit;
using test::TTempDir;

void WriteText(const std::string& APath, const std::string& AText) {
  std::ofstream(APath, std::ios::binary) << AText;
}

TAppConfig SampleConfig() {
  TAppConfig Config;
  Config.Local = {"10.0.0.5", 3307, "korveldb", "sube", "p\"ss\\w/rd"};
  Config.Merkez = {"merkez.example", 3306, "korveldb", "root", "gizli"};
  Config.Sync = {true, 45, "dakika", TSyncMode::smFromMerkez, TSyncMode::smToMerkez};
  Config.Backup = {true, "C:\\Yedek/Şube", 2, 14, 10};
  Config.Server = {false, 8080, true, 9090};
  return Config;
}

const std::string KServisGolden =
    "\xEF\xBB\xBF{\r\n"
    "    \"local\": {\r\n"
    "        \"host\": \"10.0.0.5\",\r\n"
    "        \"port\": 3307,\r\n"
    "        \"database\": \"korveldb\",\r\n"
    "        \"user\": \"sube\",\r\n"
    "        \"password\": \"p\\\"ss\\\\w\\/rd\"\r\n"
    "    },\r\n"
    "    \"merkez\": {\r\n"
    "        \"host\": \"merkez.example\",\r\n"
    "        \"port\": 3306,\r\n"
    "        \"database\": \"korveldb\",\r\n"
    "        \"user\": \"root\",\r\n"
    "        \"password\": \"gizli\"\r\n"
    "    },\r\n"
    "    \"sync\": {\r\n"
    "        \"aktif\": true,\r\n"
    "        \"periyot\": 45,\r\n"
    "        \"birim\": \"dakika\",\r\n"
    "        \"urunler\": \"al\",\r\n"
    "        \"satislar\": \"gonder\"\r\n"
    "    },\r\n"
    "    \"backup\": {\r\n"
    "        \"aktif\": true,\r\n"
    "        \"klasor\": \"C:\\\\Yedek\\/Şube\",\r\n"
    "        \"saat1\": 2,\r\n"
    "        \"saat2\": 14,\r\n"
    "        \"sakla_sure\": 10\r\n"
    "    }\r\n"
    "}";

const std::string KManagerGolden =
    "\xEF\xBB\xBF{\r\n"
    "  \"local\": {\r\n"
    "    \"host\": \"10.0.0.5\",\r\n"
    "    \"port\": 3307,\r\n"
    "    \"database\": \"korveldb\",\r\n"
    "    \"user\": \"sube\",\r\n"
    "    \"password\": \"p\\\"ss\\\\w\\/rd\"\r\n"
    "  },\r\n"
    "  \"merkez\": {\r\n"
    "    \"host\": \"merkez.example\",\r\n"
    "    \"port\": 3306,\r\n"
    "    \"database\": \"korveldb\",\r\n"
    "    \"user\": \"root\",\r\n"
    "    \"password\": \"gizli\"\r\n"
    "  },\r\n"
    "  \"sync\": {\r\n"
    "    \"aktif\": true,\r\n"
    "    \"periyot\": 45,\r\n"
    "    \"birim\": \"dakika\",\r\n"
    "    \"urunler\": \"merkezden_al\",\r\n"
    "    \"satislar\": \"merkeze_gonder\"\r\n"
    "  },\r\n"
    "  \"backup\": {\r\n"
    "    \"aktif\": true,\r\n"
    "    \"klasor\": \"C:\\\\Yedek\\/Şube\",\r\n"
    "    \"saat1\": 2,\r\n"
    "    \"saat2\": 14,\r\n"
    "    \"sakla_sure\": 10\r\n"
    "  },\r\n"
    "  \"server\": {\r\n"
    "    \"aktif\": false,\r\n"
    "    \"port\": 8080,\r\n"
    "    \"tcp_aktif\": true,\r\n"
    "    \"tcp_port\": 9090\r\n"
    "  }\r\n"
    "}";

struct TLayoutCase {
  TConfigVariant Variant;
  const std::string* Golden;
};

class ConfigLayout : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(ConfigLayout, WritesTheExactLayoutAndReadsItBack) {
  TTempDir Dir;
  TConfigManager Writer(GetParam().Variant, Dir.Path());
  Writer.SetConfig(SampleConfig());
  ASSERT_TRUE(Writer.SaveConfig());
  EXPECT_EQ(ReadWholeFile(Writer.ConfigPath()), *GetParam().Golden);

  TConfigManager Reader(GetParam().Variant, Dir.Path());
  ASSERT_TRUE(Reader.LoadConfig());
  TAppConfig Expected = SampleConfig();
  if (!GetParam().Variant.ServerSection) Expected.Server = TServerSettings{};
  EXPECT_EQ(Reader.Config(), Expected);
}

INSTANTIATE_TEST_SUITE_P(BothVariants, ConfigLayout,
                         ::testing::Values(TLayoutCase{KServisVariant, &KServisGolden},
                                           TLayoutCase{KManagerVariant, &KManagerGolden}));

TEST(ConfigFile, MissingFileIsCreatedWithDefaultsOwnerOnly) {
  for (const auto& Variant : {KServisVariant, KManagerVariant}) {
    TTempDir Dir;
    TConfigManager Manager(Variant, Dir.Path());
    ASSERT_TRUE(Manager.LoadConfig());
    ASSERT_TRUE(fs::exists(Manager.ConfigPath()));
    EXPECT_EQ(fs::status(Manager.ConfigPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Manager.Config(), Manager.GetDefaultConfig());

    TConfigManager Again(Variant, Dir.Path());
    ASSERT_TRUE(Again.LoadConfig());
    EXPECT_EQ(Again.Config(), Manager.GetDefaultConfig());
  }
}

// A write that fails half-way (here: the file size limit) must leave the old file whole.
TEST(ConfigFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TTempDir Dir;
  TConfigManager Servis(KServisVariant, Dir.Path());
  TConfigManager Manager(KManagerVariant, Dir.Path());
  ASSERT_TRUE(Servis.SaveConfig());
  const std::string Before = ReadWholeFile(Servis.ConfigPath());
  Servis.SetConfig(SampleConfig());
  Manager.SetConfig(SampleConfig());
  {
    TFileSizeLimit Limit(100);
    EXPECT_FALSE(Servis.SaveConfig());
    EXPECT_THROW(Manager.SaveConfig(), std::system_error);
  }
  EXPECT_EQ(ReadWholeFile(Servis.ConfigPath()), Before);
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
}

TEST(ConfigFile, SaveIntoAMissingFolderFailsPerVariant) {
  TTempDir Dir;
  TConfigManager Servis(KServisVariant, Dir.Path() + "missing/");
  EXPECT_FALSE(Servis.SaveConfig());
  EXPECT_FALSE(Servis.SaveState());
  TConfigManager Manager(KManagerVariant, Dir.Path() + "missing/");
  EXPECT_THROW(Manager.SaveConfig(), std::system_error);
}

TEST(ConfigFile, ControlCharactersRoundTripAsValidJson) {
  TTempDir Dir;
  TConfigManager Manager(KServisVariant, Dir.Path());
  TAppConfig Config = Manager.Config();
  Config.Local.Password = std::string("a\x01" "b\x1f" "c\td\n\"\\/", 11);
  Config.Merkez.Password = std::string("nul\0x", 5);
  Manager.SetConfig(Config);
  ASSERT_TRUE(Manager.SaveConfig());
  const std::string Text = ReadWholeFile(Manager.ConfigPath());
  EXPECT_NE(Text.find("a\\u0001b\\u001Fc\\td\\n\\\"\\\\\\/"), std::string::npos);
  EXPECT_NE(Text.find("nul\\u0000x"), std::string::npos);

  TConfigManager Reader(KServisVariant, Dir.Path());
  ASSERT_TRUE(Reader.LoadConfig());
  EXPECT_EQ(Reader.Config().Local.Password, Config.Local.Password);
  EXPECT_EQ(Reader.Config().Merkez.Password, Config.Merkez.Password);
}

TEST(ConfigFile, OnlyASyncSectionKeepsTheOtherSectionsAndUnknownKeysAreDropped) {
  for (const auto& Variant : {KServisVariant, KManagerVariant}) {
    TTempDir Dir;
    TConfigManager Manager(Variant, Dir.Path());
    WriteText(Manager.ConfigPath(), R"({"sync": {"aktif": true, "ekstra": 1}, "baska": {"x": 2}})");
    ASSERT_TRUE(Manager.LoadConfig());
    TAppConfig Expected = Manager.GetDefaultConfig();
    Expected.Sync.Aktif = true;
    EXPECT_EQ(Manager.Config(), Expected);

    ASSERT_TRUE(Manager.SaveConfig());
    const std::string Text = ReadWholeFile(Manager.ConfigPath());
    EXPECT_EQ(Text.find("ekstra"), std::string::npos);
    EXPECT_EQ(Text.find("baska"), std::string::npos);
  }
}

TEST(ConfigFile, ByteOrderMarkIsSkippedAndNullTakesTheDefault) {
  TTempDir Dir;
  TConfigManager Manager(KServisVariant, Dir.Path());
  WriteText(Manager.ConfigPath(), "\xEF\xBB\xBF{\"local\": {\"host\": null, \"port\": \"3310\"}}");
  ASSERT_TRUE(Manager.LoadConfig());
  EXPECT_EQ(Manager.Config().Local.Host, "127.0.0.1");
  EXPECT_EQ(Manager.Config().Local.Port, 3310);
}

// A file that is not JSON leaves the held settings alone; a file that is JSON but wrong resets
// them (servis) or keeps what was read before the failure (manager).
TEST(ConfigFile, FailureBehaviourOfEachVariant) {
  const std::string KFractionAfterPort =
      R"({"local": {"host": "10.1.1.1", "port": 3400}, "sync": {"aktif": true, "periyot": 30.5, "birim": "dakika"}})";
  TTempDir Dir;

  TConfigManager Servis(KServisVariant, Dir.Path());
  TAppConfig Held = SampleConfig();
  Servis.SetConfig(Held);
  WriteText(Servis.ConfigPath(), "{ not json");
  EXPECT_FALSE(Servis.LoadConfig());
  EXPECT_EQ(Servis.Config(), Held);
  WriteText(Servis.ConfigPath(), KFractionAfterPort);
  EXPECT_FALSE(Servis.LoadConfig());
  EXPECT_EQ(Servis.Config(), Servis.GetDefaultConfig());
  for (const char* Wrong : {R"({"local": null})", R"([1, 2])", R"({"backup": {"aktif": "belki"}})"}) {
    Servis.SetConfig(Held);
    WriteText(Servis.ConfigPath(), Wrong);
    EXPECT_FALSE(Servis.LoadConfig()) << Wrong;
    EXPECT_EQ(Servis.Config(), Servis.GetDefaultConfig()) << Wrong;
  }

  TConfigManager Manager(KManagerVariant, Dir.Path());
  Manager.SetConfig(Held);
  WriteText(Manager.ConfigPath(), "{ not json");
  EXPECT_FALSE(Manager.LoadConfig());
  EXPECT_EQ(Manager.Config(), Held);
  WriteText(Manager.ConfigPath(), KFractionAfterPort);
  EXPECT_FALSE(Manager.LoadConfig());
  TAppConfig Expected = Held;
  Expected.Local = {"10.1.1.1", 3400, "korveldb", "root", ""};  // the local section was read whole
  Expected.Sync.Aktif = true;                                     // read before the fraction
  EXPECT_EQ(Manager.Config(), Expected);

  // The manager reads a section that is not an object as one without members.
  Manager.SetConfig(Held);
  WriteText(Manager.ConfigPath(), R"({"local": null, "server": 5})");
  EXPECT_TRUE(Manager.LoadConfig());
  Expected = Held;
  Expected.Local = Manager.GetDefaultConfig().Local;
  Expected.Server = TServerSettings{};
  EXPECT_EQ(Manager.Config(), Expected);
}

// Hostile files: nesting far beyond anything a settings file holds must fail the load as a file
// that does not parse, never overflow the stack.
TEST(ConfigFile, DeeplyNestedFilesFailWithoutACrash) {
  constexpr std::size_t KDepth = 100000;
  const std::string Arrays = std::string(KDepth, '[') + std::string(KDepth, ']');
  std::string Objects;
  for (std::size_t I = 0; I < KDepth; ++I) Objects += "{\"a\": ";
  Objects += "1" + std::string(KDepth, '}');
  const struct {
    const char* Name;
    std::string Json;
  } Cases[] = {
      {"arrays as a value", R"({"sync": {"aktif": true, "periyot": )" + Arrays + "}}"},
      {"arrays as the whole file", Arrays},
      {"objects as a section", R"({"local": )" + Objects + "}"},
      {"objects as an unknown key", R"({"sync": {"aktif": true}, "ek": )" + Objects + "}"},
  };
  TTempDir Dir;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WriteText(Dir.Path() + "sync-config.json", Case.Json);
    WriteText(Dir.Path() + "sync-state.json", Case.Json);
    for (const TConfigVariant& Variant : {KServisVariant, KManagerVariant}) {
      TConfigManager Manager(Variant, Dir.Path());
      const TAppConfig Held = SampleConfig();
      Manager.SetConfig(Held);
      EXPECT_FALSE(Manager.LoadConfig());
      EXPECT_EQ(Manager.Config(), Held);  // as for any text that does not parse
      Manager.SetState({MakeDateTime(2026, 1, 1), "eski"});
      EXPECT_FALSE(Manager.LoadState());
      EXPECT_EQ(Manager.State(), TSyncState{});
    }
  }
}

TEST(ConfigFile, ManagerDefaultsAndMissingServerSection) {
  TTempDir Dir;
  TConfigManager Manager(KManagerVariant, Dir.Path());
  const TAppConfig Defaults = Manager.GetDefaultConfig();
  EXPECT_EQ(Defaults.Merkez.Host, "");
  EXPECT_TRUE(Defaults.Backup.Aktif);
  EXPECT_EQ(Defaults.Backup.Klasor, GetDefaultBackupFolder());

  TAppConfig Held = SampleConfig();
  Manager.SetConfig(Held);
  WriteText(Manager.ConfigPath(), R"({"sync": {"aktif": false}})");
  ASSERT_TRUE(Manager.LoadConfig());
  EXPECT_EQ(Manager.Config().Server, TServerSettings{});
  EXPECT_EQ(Manager.Config().Local, Held.Local);
}

TEST(StateFile, TimeRoundTripsToTheSecondAndZeroIsNull) {
  TTempDir Dir;
  TConfigManager Writer(KServisVariant, Dir.Path());
  Writer.SetState({MakeDateTime(2026, 2, 1, 8, 5, 9, 750), "Basarili"});
  ASSERT_TRUE(Writer.SaveState());
  EXPECT_EQ(ReadWholeFile(Writer.StatePath()),
            "\xEF\xBB\xBF{\r\n    \"lastSyncTime\": \"2026-02-01T08:05:09\",\r\n"
            "    \"lastSyncStatus\": \"Basarili\"\r\n}");

  TConfigManager Servis(KServisVariant, Dir.Path());
  ASSERT_TRUE(Servis.LoadState());
  EXPECT_EQ(Servis.State().LastSyncTime, MakeDateTime(2026, 2, 1, 8, 5, 9));
  TConfigManager Manager(KManagerVariant, Dir.Path());
  ASSERT_TRUE(Manager.LoadState());
  EXPECT_EQ(Manager.State(), Servis.State());

  Writer.SetState({KZeroDateTime, "Hata: yok"});
  ASSERT_TRUE(Writer.SaveState());
  EXPECT_NE(ReadWholeFile(Writer.StatePath()).find("\"lastSyncTime\": null"), std::string::npos);
  ASSERT_TRUE(Servis.LoadState());
  EXPECT_EQ(Servis.State(), (TSyncState{KZeroDateTime, "Hata: yok"}));
  // The manager treats a missing time as a failed read and leaves the status unread.
  EXPECT_FALSE(Manager.LoadState());
  EXPECT_EQ(Manager.State(), TSyncState{});
}

TEST(StateFile, ReadersOnBadInput) {
  TTempDir Dir;
  TConfigManager Servis(KServisVariant, Dir.Path());
  TConfigManager Manager(KManagerVariant, Dir.Path());
  EXPECT_TRUE(Servis.LoadState());    // no file yet
  EXPECT_FALSE(Manager.LoadState());

  WriteText(Servis.StatePath(), R"({"lastSyncTime": "dün", "lastSyncStatus": "Basarili"})");
  ASSERT_TRUE(Servis.LoadState());
  EXPECT_EQ(Servis.State(), (TSyncState{KZeroDateTime, "Basarili"}));
  EXPECT_FALSE(Manager.LoadState());

  WriteText(Servis.StatePath(), "kırık");
  Servis.SetState({MakeDateTime(2026, 1, 1), "eski"});
  EXPECT_FALSE(Servis.LoadState());
  EXPECT_EQ(Servis.State(), TSyncState{});

  WriteText(Servis.StatePath(), R"({"lastSyncTime": "2026-03-04T05:06:07.123+03:00", "lastSyncStatus": "x"})");
  ASSERT_TRUE(Manager.LoadState());
  EXPECT_EQ(Manager.State(), (TSyncState{MakeDateTime(2026, 3, 4, 2, 6, 7, 123), "x"}));
}

// Each program's main chooses its variant before the first ConfigManager(): a program that forgets,
// or chooses once the manager exists, must fail at once rather than run on the wrong file layout.
TEST(ProgramFolders, TheProcessManagerHasTheVariantMainChose) {
  EXPECT_THROW(ConfigManager(), std::logic_error);
  UseConfigVariant(KManagerVariant);
  TConfigManager& Manager = ConfigManager();
  EXPECT_EQ(&ConfigManager(), &Manager);
  EXPECT_EQ(Manager.Variant().Name, "KorvelManager");
  EXPECT_EQ(Manager.ConfigPath(), GetAppDir() + "sync-config.json");
  EXPECT_EQ(Manager.Config(), Manager.GetDefaultConfig());
  EXPECT_THROW(UseConfigVariant(KServisVariant), std::logic_error);
}

TEST(ProgramFolders, AppDirAndDefaultBackupFolder) {
  const std::string AppDir = GetAppDir();
  ASSERT_FALSE(AppDir.empty());
  EXPECT_EQ(AppDir.back(), '/');
  EXPECT_TRUE(fs::exists(AppDir + "config_test"));
  const std::string Backup = GetDefaultBackupFolder();
  ASSERT_GE(Backup.size(), 13u);
  EXPECT_EQ(Backup.substr(Backup.size() - 12), "KorvelBackup");
  EXPECT_EQ(AppDir.rfind(Backup.substr(0, Backup.size() - 12), 0), 0u) << Backup;
}

}  // namespace
}  // namespace korvel
