#include "platform/service_account.h"

#include "platform/windows/service_sid.h"
#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

namespace korvel {

namespace {

struct TLocalFree {
  void operator()(void* APointer) const { ::LocalFree(APointer); }
};

// Whether any entry of AList came from the folder above.
bool InheritsAnything(PACL AList) {
  if (AList == nullptr) return false;
  for (DWORD I = 0; I < AList->AceCount; ++I) {
    void* Entry = nullptr;
    if (::GetAce(AList, I, &Entry) && (static_cast<ACE_HEADER*>(Entry)->AceFlags & INHERITED_ACE)) return true;
  }
  return false;
}

}  // namespace

std::string ServiceAccountName(const std::string& AServiceName) { return "NT SERVICE\\" + AServiceName; }

void GrantServiceAccount(const std::string& AServiceName, const std::string& APath, TServiceAccess AAccess) {
  const std::wstring Path = win32::LongPath(APath);
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  PACL Old = nullptr;
  DWORD Error = ::GetNamedSecurityInfoW(Path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &Old,
                                        nullptr, &Descriptor);
  if (Error != ERROR_SUCCESS) win32::ThrowError(Error, "cannot read the access list of " + APath);
  const std::unique_ptr<void, TLocalFree> DescriptorOwner(Descriptor);
  SECURITY_DESCRIPTOR_CONTROL Control = 0;
  DWORD Revision = 0;
  ::GetSecurityDescriptorControl(Descriptor, &Control, &Revision);

  std::vector<unsigned char> Sid = win32::ServiceSid(AServiceName);
  const DWORD Attributes = ::GetFileAttributesW(Path.c_str());
  const bool Folder = Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPLICIT_ACCESSW Entry{};
  // Modify: everything but changing the access list or the owner.
  Entry.grfAccessPermissions =
      AAccess == TServiceAccess::saRead
          ? FILE_GENERIC_READ
          : FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE | FILE_DELETE_CHILD;
  Entry.grfAccessMode = GRANT_ACCESS;
  Entry.grfInheritance = Folder ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
  Entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  Entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  Entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(Sid.data());
  PACL New = nullptr;
  Error = ::SetEntriesInAclW(1, &Entry, Old, &New);
  if (Error != ERROR_SUCCESS) win32::ThrowError(Error, "SetEntriesInAcl " + APath);
  const std::unique_ptr<void, TLocalFree> NewOwner(New);
  // A private file keeps its list protected: nothing of the folder's may come in. A list without
  // an entry from the folder counts as protected too (some systems do not report the flag).
  const SECURITY_INFORMATION What = DACL_SECURITY_INFORMATION | ((Control & SE_DACL_PROTECTED) || !InheritsAnything(Old)
                                                                     ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
  std::wstring Name = Path;
  Error = ::SetNamedSecurityInfoW(Name.data(), SE_FILE_OBJECT, What, nullptr, nullptr, New, nullptr);
  if (Error != ERROR_SUCCESS) win32::ThrowError(Error, "cannot change the access list of " + APath);
}

}  // namespace korvel
