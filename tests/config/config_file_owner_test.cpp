// Owner and rights of the settings file, as Linux keeps them; Windows has tests of its own.
#include "config/config_manager.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

void WriteText(const std::string& APath, const std::string& AText) { std::ofstream(APath, std::ios::binary) << AText; }

// The file holds the database passwords. Every save takes away what everyone else could read, but
// the owner and the group keep theirs: a server that reads its settings through the group (its own
// account's group) still reads them after the manager's "Kaydet". A save by root (a panel started
// through sudo) keeps the owner and the group, so the service that runs as that owner still reads it.
TEST(ConfigFile, EverySaveTakesAwayWhatOthersCouldDoAndKeepsOwnerAndGroup) {
  using P = fs::perms;
  const P OwnerRw = P::owner_read | P::owner_write;
  struct TCase {
    P Before;
    P After;
  };
  const TCase Cases[] = {
      {OwnerRw | P::group_read | P::others_read, OwnerRw | P::group_read},
      {OwnerRw | P::group_read, OwnerRw | P::group_read},
      {P::all, P::owner_all | P::group_all},
      {OwnerRw | P::others_read | P::others_write, OwnerRw},
      {P::owner_read, OwnerRw},  // the owner always keeps writing it
  };
  for (const auto& Variant : {KServisVariant, KManagerVariant}) {
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(std::string(Variant.Name) + " from " + std::to_string(int(Case.Before)));
      TTempDir Dir;
      TConfigManager Manager(Variant, Dir.Path());
      WriteText(Manager.ConfigPath(), "{}");
      fs::permissions(Manager.ConfigPath(), Case.Before);
      constexpr uid_t KNobody = 65534;
      const bool AsRoot = ::geteuid() == 0;
      if (AsRoot) {
        ASSERT_EQ(::chown(Manager.ConfigPath().c_str(), KNobody, KNobody), 0);
      }
      struct stat Old {};
      ASSERT_EQ(::stat(Manager.ConfigPath().c_str(), &Old), 0);
      ASSERT_TRUE(Manager.SaveConfig());
      EXPECT_EQ(fs::status(Manager.ConfigPath()).permissions() & P::all, Case.After);
      struct stat Info {};
      ASSERT_EQ(::stat(Manager.ConfigPath().c_str(), &Info), 0);
      EXPECT_EQ(Info.st_uid, Old.st_uid);
      EXPECT_EQ(Info.st_gid, Old.st_gid);
    }
  }
}

// A link planted at the file's name lends the save nothing: the file is made owner-only in its place,
// and what the link pointed at stays as it was.
TEST(ConfigFile, ALinkAtTheNameLendsTheSaveNoRights) {
  TTempDir Dir;
  TConfigManager Manager(KManagerVariant, Dir.Path());
  const std::string Target = Dir.Path() + "baska-dosya";
  WriteText(Target, "baska");
  fs::permissions(Target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write);
  fs::create_symlink(Target, Manager.ConfigPath());
  ASSERT_TRUE(Manager.SaveConfig());
  EXPECT_FALSE(fs::is_symlink(Manager.ConfigPath()));
  EXPECT_EQ(fs::status(Manager.ConfigPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream In(Target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "baska");
}

}  // namespace
}  // namespace korvel
