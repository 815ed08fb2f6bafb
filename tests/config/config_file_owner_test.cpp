// Owner and rights of the settings file, as Linux keeps them; Windows has tests of its own.
#include "config/config_manager.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

void WriteText(const std::string& APath, const std::string& AText) {
  std::ofstream(APath, std::ios::binary) << AText;
}

// The file holds the database passwords: after every save only its owner may read it, whatever
// rights an earlier file had. A save by root (a panel started through sudo) keeps the owner, so the
// service that runs as that owner still reads it.
TEST(ConfigFile, EverySaveLeavesTheFileOwnerOnly) {
  const fs::perms Before[] = {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read,
                              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                              fs::perms::all, fs::perms::owner_read};
  for (const auto& Variant : {KServisVariant, KManagerVariant}) {
    for (const fs::perms Rights : Before) {
      SCOPED_TRACE(std::string(Variant.Name) + " from " + std::to_string(int(Rights)));
      TTempDir Dir;
      TConfigManager Manager(Variant, Dir.Path());
      WriteText(Manager.ConfigPath(), "{}");
      fs::permissions(Manager.ConfigPath(), Rights);
      constexpr uid_t KNobody = 65534;
      const bool AsRoot = ::geteuid() == 0;
      if (AsRoot) {
        ASSERT_EQ(::chown(Manager.ConfigPath().c_str(), KNobody, KNobody), 0);
      }
      ASSERT_TRUE(Manager.SaveConfig());
      EXPECT_EQ(fs::status(Manager.ConfigPath()).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
      struct stat Info {};
      ASSERT_EQ(::stat(Manager.ConfigPath().c_str(), &Info), 0);
      if (AsRoot) {
        EXPECT_EQ(Info.st_uid, KNobody);
      }
    }
  }
}

}  // namespace
}  // namespace korvel
