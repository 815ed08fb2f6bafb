// The settings files and program folders as Windows has them.

#include "config/config_manager.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"
#include "windows/private_access.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvel {
namespace {

namespace fs = std::filesystem;

// The settings hold passwords: a settings file made afresh lets only its user, the system account
// (the service) and the administrators in.
TEST(WindowsConfigFile, MissingFileIsCreatedWithDefaultsPrivate) {
  for (const auto Variant : {TConfigVariant::cvServis, TConfigVariant::cvManager}) {
    test::TTempDir Dir;
    TConfigManager Manager(Variant, Dir.Path());
    ASSERT_TRUE(Manager.LoadConfig());
    test::ExpectPrivate(Manager.ConfigPath());
    EXPECT_EQ(Manager.Config(), Manager.GetDefaultConfig());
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
