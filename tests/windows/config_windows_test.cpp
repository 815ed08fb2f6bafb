// The settings files and program folders as Windows has them.

#include "config/config_manager.h"
#include "platform/app_dir.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"
#include "windows/private_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// The settings hold passwords: a settings file made afresh lets only its user, the system account
// (the service) and the administrators in.
TEST(WindowsConfigFile, MissingFileIsCreatedWithDefaultsPrivate) {
  for (const auto& Variant : {KServisVariant, KManagerVariant}) {
    test::TTempDir Dir;
    TConfigManager Manager(Variant, Dir.Path());
    ASSERT_TRUE(Manager.LoadConfig());
    test::ExpectPrivate(Manager.ConfigPath());
    EXPECT_EQ(Manager.Config(), Manager.GetDefaultConfig());
  }
}

// A file made by hand takes the folder's access list; the first save makes it private all the same.
TEST(WindowsConfigFile, EverySaveLeavesTheFilePrivate) {
  for (const auto& Variant : {KServisVariant, KManagerVariant}) {
    test::TTempDir Dir;
    TConfigManager Manager(Variant, Dir.Path());
    std::ofstream(PathFromUtf8(Manager.ConfigPath())) << "{}";
    ASSERT_TRUE(Manager.SaveConfig());
    test::ExpectPrivate(Manager.ConfigPath());
  }
}

TEST(WindowsProgramFolders, AppDirAndDefaultBackupFolder) {
  const std::string AppDir = GetAppDir();
  ASSERT_FALSE(AppDir.empty());
  EXPECT_EQ(AppDir.back(), '\\');
  EXPECT_TRUE(fs::exists(PathFromUtf8(AppDir + "config_test.exe")));
  // The drive the program lies on, as "C:\KorvelBackup".
  const std::string Backup = GetDefaultBackupFolder();
  EXPECT_EQ(Backup, AppDir.substr(0, 3) + "KorvelBackup");
}

}  // namespace
}  // namespace korvel
