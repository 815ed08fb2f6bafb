#include "platform/tool_place.h"

#include "platform/access_list.h"
#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

namespace korvel {

namespace {

constexpr std::wstring_view KLongPrefix = L"\\\\?\\";
constexpr std::wstring_view KLongUncPrefix = L"\\\\?\\UNC\\";

// The owner and access list of the file or folder at APath, in their text form.
std::string SddlOf(const std::wstring& APath) {
  constexpr SECURITY_INFORMATION KWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  const DWORD Error =
      ::GetNamedSecurityInfoW(APath.c_str(), SE_FILE_OBJECT, KWhat, nullptr, nullptr, nullptr, nullptr, &Descriptor);
  if (Error != ERROR_SUCCESS) win32::ThrowError(Error, "GetNamedSecurityInfo");
  wchar_t* Text = nullptr;
  const BOOL Converted =
      ::ConvertSecurityDescriptorToStringSecurityDescriptorW(Descriptor, SDDL_REVISION_1, KWhat, &Text, nullptr);
  const DWORD ConvertError = ::GetLastError();
  ::LocalFree(Descriptor);
  if (!Converted) win32::ThrowError(ConvertError, "ConvertSecurityDescriptorToStringSecurityDescriptor");
  std::wstring Wide(Text);
  ::LocalFree(Text);
  return win32::Utf8(Wide);
}

// Where the file really lies, links and junctions on the way resolved, in the long form
// ("\\?\C:\..." or "\\?\UNC\server\share\...").
std::wstring FinalPath(const std::string& APath) {
  const win32::TUniqueHandle File(::CreateFileW(win32::LongPath(APath).c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!File) win32::ThrowLastError(APath);
  std::wstring Path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = ::GetFinalPathNameByHandleW(File.Get(), Path.data(), DWORD(Path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (Length == 0) win32::ThrowLastError(APath);
    if (Length < Path.size()) {
      Path.resize(Length);
      return Path;
    }
    Path.resize(Length + 1);
  }
}

// Length of the root part of a long path: "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t RootLength(const std::wstring& APath) {
  if (APath.starts_with(KLongUncPrefix)) {
    std::size_t At = APath.find(L'\\', KLongUncPrefix.size());     // after the server
    if (At != std::wstring::npos) At = APath.find(L'\\', At + 1);  // after the share
    return At == std::wstring::npos ? APath.size() : At + 1;
  }
  const std::size_t At = APath.find(L'\\', KLongPrefix.size());
  return At == std::wstring::npos ? APath.size() : At + 1;
}

std::string Shown(const std::wstring& APath) {
  if (APath.starts_with(KLongUncPrefix)) return "\\\\" + win32::Utf8(APath.substr(KLongUncPrefix.size()));
  if (APath.starts_with(KLongPrefix)) return win32::Utf8(APath.substr(KLongPrefix.size()));
  return win32::Utf8(APath);
}

}  // namespace

std::optional<std::string> ToolPlaceProblem(const std::string& APath) {
  try {
    std::wstring Path = FinalPath(APath);
    const std::size_t Root = RootLength(Path);
    const std::string Running = win32::Utf8(win32::CurrentUserSid());
    TPlaceRole Role = TPlaceRole::prProgram;
    for (;;) {
      if (auto Problem = AdminOnlyProblem(ParseSddl(SddlOf(Path)), Role, Running)) return Shown(Path) + ": " + *Problem;
      if (Path.size() <= Root) return std::nullopt;
      const std::size_t Separator = Path.find_last_of(L'\\');
      Path.resize(Separator + 1 <= Root ? Root : Separator);  // the root keeps its backslash
      Role = Role == TPlaceRole::prProgram ? TPlaceRole::prProgramFolder : TPlaceRole::prAncestor;
    }
  } catch (const std::exception& E) {
    return std::string("erişim listesi okunamadı: ") + E.what();
  }
}

}  // namespace korvel
