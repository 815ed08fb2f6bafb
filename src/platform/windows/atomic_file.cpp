#include "platform/atomic_file.h"

#include "platform/kept_access_list.h"
#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <optional>
#include <random>

namespace korvel {

namespace {

using win32::TUniqueHandle;

// Removes the temporary file unless the replace took it over.
class TTempFile {
 public:
  TTempFile(const std::wstring& ATarget, SECURITY_ATTRIBUTES* ASecurity) {
    static const wchar_t KLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device Random;
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
      std::wstring Name = ATarget + L".";
      for (int I = 0; I < 6; ++I) Name += KLetters[Random() % 36];
      FHandle.Reset(
          ::CreateFileW(Name.c_str(), GENERIC_WRITE, 0, ASecurity, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (FHandle) {
        FPath = Name;
        return;
      }
      if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    win32::ThrowLastError("cannot create a file beside " + win32::Utf8(ATarget));
  }
  ~TTempFile() {
    FHandle.Reset();
    if (!FCommitted) ::DeleteFileW(FPath.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  HANDLE Handle() const { return FHandle.Get(); }
  const std::wstring& Path() const { return FPath; }
  void Close() { FHandle.Reset(); }
  void Committed() { FCommitted = true; }

 private:
  TUniqueHandle FHandle;
  std::wstring FPath;
  bool FCommitted = false;
};

// Security attributes over a descriptor the system allocated, freed with it.
class TOwnedSecurity {
 public:
  explicit TOwnedSecurity(PSECURITY_DESCRIPTOR ADescriptor) : FDescriptor(ADescriptor) {
    FAttributes.nLength = sizeof FAttributes;
    FAttributes.lpSecurityDescriptor = FDescriptor;
  }
  ~TOwnedSecurity() { ::LocalFree(FDescriptor); }
  TOwnedSecurity(const TOwnedSecurity&) = delete;
  TOwnedSecurity& operator=(const TOwnedSecurity&) = delete;
  SECURITY_ATTRIBUTES* Attributes() { return &FAttributes; }

 private:
  PSECURITY_DESCRIPTOR FDescriptor;
  SECURITY_ATTRIBUTES FAttributes{};
};

// The access list of an existing file, for a file that is to take its place.
PSECURITY_DESCRIPTOR CopiedSecurity(const std::wstring& APath) {
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  const DWORD Error = ::GetNamedSecurityInfoW(APath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, nullptr, nullptr, &Descriptor);
  if (Error != ERROR_SUCCESS) win32::ThrowError(Error, "cannot read the access list of " + win32::Utf8(APath));
  return Descriptor;
}

// The access list a private file that exists already keeps when it is written again: the writer,
// SYSTEM and the administrators, and the entries of named accounts (a service's own account may
// read its settings through one), without those that let everyone in. When the old list cannot
// be read, the file gets the plain private list.
PSECURITY_DESCRIPTOR KeptPrivateSecurity(const std::wstring& APath) {
  std::string OldDacl;
  PSECURITY_DESCRIPTOR Old = nullptr;
  if (::GetNamedSecurityInfoW(APath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &Old) == ERROR_SUCCESS) {
    wchar_t* Text = nullptr;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(Old, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &Text,
                                                               nullptr)) {
      OldDacl = win32::Utf8(Text);
      ::LocalFree(Text);
    }
    ::LocalFree(Old);
  }
  const std::wstring Sddl = win32::Wide(KeptPrivateAccessList(OldDacl, win32::Utf8(win32::CurrentUserSid())));
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(Sddl.c_str(), SDDL_REVISION_1, &Descriptor, nullptr))
    win32::ThrowLastError("ConvertStringSecurityDescriptorToSecurityDescriptor");
  return Descriptor;
}

}  // namespace

namespace {

// The service's own account may change its files beside the program but not create new ones there
// (it could plant a DLL that the control panel would load with an administrator's rights): its
// files are then rewritten where they are.
void WriteInPlace(const std::wstring& APath, std::string_view AContent, const std::string& AName) {
  const TUniqueHandle File(::CreateFileW(APath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!File) win32::ThrowLastError("cannot write " + AName);
  if (!win32::IsPlainDiskFile(File.Get())) win32::ThrowError(ERROR_CANT_ACCESS_FILE, AName + " is not a regular file");
  win32::WriteAt(File.Get(), 0, AContent.data(), AContent.size(), "cannot write " + AName);
  LARGE_INTEGER End{};
  End.QuadPart = LONGLONG(AContent.size());
  if (!::SetFilePointerEx(File.Get(), End, nullptr, FILE_BEGIN) || !::SetEndOfFile(File.Get()) ||
      !::FlushFileBuffers(File.Get()))
    win32::ThrowLastError("cannot write " + AName);
}

// AAlwaysPrivate: a file that holds secrets; a new one gets the private access list, an existing one
// the list it keeps (KeptPrivateSecurity).
void WriteAtomically(const std::string& APath, std::string_view AContent, mode_t ANewFileMode, bool AAlwaysPrivate) {
  const std::wstring Path = win32::LongPath(APath);
  const bool Exists = ::GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
  // An existing file keeps its access list (a private one only what KeptPrivateSecurity lets it):
  // the new text is written under it from the start. A new file that only its owner may read gets
  // a private list; any other new file takes the folder's, as a file made there by hand would.
  std::optional<TOwnedSecurity> Owned;
  std::optional<win32::TPrivateSecurity> Private;
  SECURITY_ATTRIBUTES* Security = nullptr;
  if (Exists) {
    Owned.emplace(AAlwaysPrivate ? KeptPrivateSecurity(Path) : CopiedSecurity(Path));
    Security = Owned->Attributes();
  } else if (AAlwaysPrivate) {
    Private.emplace();
    Security = Private->Attributes();
  } else if ((ANewFileMode & 077) == 0) {
    Private.emplace();
    Security = Private->Attributes();
  }

  std::optional<TTempFile> Made;
  try {
    Made.emplace(Path, Security);
  } catch (const std::system_error& E) {
    if (!Exists || AAlwaysPrivate || E.code().value() != int(ERROR_ACCESS_DENIED)) throw;
    WriteInPlace(Path, AContent, APath);
    return;
  }
  TTempFile& Temp = *Made;
  const char* Data = AContent.data();
  std::size_t Left = AContent.size();
  while (Left > 0) {
    DWORD Written = 0;
    const DWORD Chunk = DWORD(std::min<std::size_t>(Left, 1 << 20));
    if (!::WriteFile(Temp.Handle(), Data, Chunk, &Written, nullptr)) win32::ThrowLastError("cannot write " + APath);
    Data += Written;
    Left -= Written;
  }
  if (!::FlushFileBuffers(Temp.Handle())) win32::ThrowLastError("cannot write " + APath);
  Temp.Close();
  // ReplaceFile also keeps the old file's attributes, creation time and access list (so not for a
  // private file, whose list must be the new one).
  if (Exists && !AAlwaysPrivate &&
      ::ReplaceFileW(Path.c_str(), Temp.Path().c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    Temp.Committed();
    return;
  }
  if (!::MoveFileExW(Temp.Path().c_str(), Path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    win32::ThrowLastError("cannot replace " + APath);
  Temp.Committed();
}

}  // namespace

void WriteFileAtomically(const std::string& APath, std::string_view AContent, mode_t ANewFileMode) {
  WriteAtomically(APath, AContent, ANewFileMode, false);
}

void WritePrivateFileAtomically(const std::string& APath, std::string_view AContent) {
  WriteAtomically(APath, AContent, 0600, true);
}

std::string ReadWholeFile(const std::string& APath) {
  const TUniqueHandle File(::CreateFileW(win32::LongPath(APath).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File) win32::ThrowLastError("cannot read " + APath);
  std::string Text;
  char Buffer[65536];
  for (;;) {
    DWORD Got = 0;
    if (!::ReadFile(File.Get(), Buffer, sizeof Buffer, &Got, nullptr)) win32::ThrowLastError("cannot read " + APath);
    if (Got == 0) break;
    Text.append(Buffer, Got);
  }
  return Text;
}

}  // namespace korvel
