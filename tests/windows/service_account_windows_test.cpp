// The service's own account: its SID as Windows derives it, and grants that keep a private file
// private.

#include "platform/access_list.h"
#include "platform/atomic_file.h"
#include "platform/service_account.h"
#include "platform/windows/service_sid.h"
#include "platform/windows/win32.h"
#include "support/temp_dir.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(WindowsServiceAccount, TheAccountIsNamedAndItsSidDerivedFromTheServiceName) {
  struct TCase {
    const char* Service;
    const char* Sid;
  } Cases[] = {
      // Windows' own, as every Windows lists it.
      {"TrustedInstaller", "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"},
      {"trustedinstaller", "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(win32::ServiceSidText(Case.Service), Case.Sid) << Case.Service;
  EXPECT_EQ(ServiceAccountName("KorvelServis"), "NT SERVICE\\KorvelServis");
  EXPECT_EQ(win32::ServiceSidText("KorvelServis").rfind("S-1-5-80-", 0), 0u);
}

std::string AccessListOf(const std::string& APath) {
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  EXPECT_EQ(::GetNamedSecurityInfoW(win32::Wide(APath).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, nullptr, nullptr, &Descriptor),
            DWORD(ERROR_SUCCESS));
  wchar_t* Text = nullptr;
  ::ConvertSecurityDescriptorToStringSecurityDescriptorW(Descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &Text,
                                                         nullptr);
  const std::string Sddl = Text ? win32::Utf8(Text) : std::string();
  ::LocalFree(Text);
  ::LocalFree(Descriptor);
  return Sddl;
}

// The settings hold the database passwords: the grant to the service keeps every entry they had.
// (Wine keeps access lists as unix rights, where any further account reads as "others": that the
// list stays protected is Windows' to show.)
TEST(WindowsServiceAccount, AGrantKeepsTheEntriesAFileHad) {
  test::TTempDir Folder("korvel-grant-");
  const std::string Settings = Folder.Path() + "sync-config.json";
  WritePrivateFileAtomically(Settings, "{}");
  const std::string User = win32::Utf8(win32::CurrentUserSid());
  GrantServiceAccount("KorvelServis", Settings, TServiceAccess::saRead);
  const std::string Sddl = AccessListOf(Settings);
  bool UserKept = false;
  for (const TAccessEntry& Entry : ParseSddl("O:SY" + Sddl).Entries)
    UserKept |= Entry.Sid == User && Entry.Mask == 0x1F01FF;
  EXPECT_TRUE(UserKept) << Sddl;
  EXPECT_EQ(ReadWholeFile(Settings), "{}");
}

}  // namespace
}  // namespace korvel
