#include "windows/private_access.h"

#include "platform/windows/win32.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <set>

namespace korvel::test {

// The file's access list grants nobody but the current user, the system account and the
// administrators (wine keeps no more of an access list than the Unix mode bits can hold, so the
// test looks at who is let in, not at the exact list).
void ExpectPrivate(const std::string& APath) {
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  PACL Dacl = nullptr;
  ASSERT_EQ(::GetNamedSecurityInfoW(win32::Wide(APath).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &Dacl, nullptr, &Descriptor),
            DWORD(ERROR_SUCCESS))
      << APath;
  const std::unique_ptr<void, decltype(&::LocalFree)> Owner(Descriptor, &::LocalFree);
  ASSERT_NE(Dacl, nullptr) << APath << ": no access list lets everybody in";
  const std::set<std::string> Allowed = {win32::Utf8(win32::CurrentUserSid()), "S-1-5-18", "S-1-5-32-544"};
  std::set<std::string> Granted;
  for (DWORD Index = 0; Index < Dacl->AceCount; ++Index) {
    ACE_HEADER* Header = nullptr;
    ASSERT_TRUE(::GetAce(Dacl, Index, reinterpret_cast<void**>(&Header)));
    if (Header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    wchar_t* Sid = nullptr;
    ASSERT_TRUE(::ConvertSidToStringSidW(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(Header)->SidStart, &Sid));
    Granted.insert(win32::Utf8(Sid));
    ::LocalFree(Sid);
  }
  for (const std::string& Sid : Granted) EXPECT_TRUE(Allowed.count(Sid)) << APath << " lets " << Sid << " in";
  EXPECT_TRUE(Granted.count(win32::Utf8(win32::CurrentUserSid()))) << APath << ": its owner cannot use it";
}

bool LetsEverybodyRead(const std::string& APath) {
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  PACL Dacl = nullptr;
  if (::GetNamedSecurityInfoW(win32::Wide(APath).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &Dacl, nullptr, &Descriptor) != ERROR_SUCCESS)
    return false;
  const std::unique_ptr<void, decltype(&::LocalFree)> Owner(Descriptor, &::LocalFree);
  if (Dacl == nullptr) return true;
  for (DWORD Index = 0; Index < Dacl->AceCount; ++Index) {
    ACE_HEADER* Header = nullptr;
    if (!::GetAce(Dacl, Index, reinterpret_cast<void**>(&Header)) || Header->AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    wchar_t* Sid = nullptr;
    if (!::ConvertSidToStringSidW(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(Header)->SidStart, &Sid)) continue;
    const std::wstring Text = Sid;
    ::LocalFree(Sid);
    if (Text == L"S-1-1-0" || Text == L"S-1-5-32-545" || Text == L"S-1-5-11") return true;
  }
  return false;
}

}  // namespace korvel::test
