#include "platform/windows/win32.h"

#include <sddl.h>

#include <algorithm>
#include <vector>

namespace korvel::win32 {

namespace {

class TWin32Category final : public std::error_category {
 public:
  const char* name() const noexcept override { return "win32"; }
  std::string message(int ACode) const override { return ErrorMessage(DWORD(ACode)); }
};

}  // namespace

std::wstring Wide(std::string_view AUtf8) {
  if (AUtf8.empty()) return {};
  const int Size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, AUtf8.data(), int(AUtf8.size()), nullptr, 0);
  if (Size <= 0) ThrowLastError("not UTF-8: " + std::string(AUtf8));
  std::wstring Text(std::size_t(Size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, AUtf8.data(), int(AUtf8.size()), Text.data(), Size);
  return Text;
}

std::string Utf8(std::wstring_view AWide) {
  if (AWide.empty()) return {};
  const int Size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, AWide.data(), int(AWide.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (Size <= 0) ThrowLastError("not UTF-16");
  std::string Text(std::size_t(Size), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, AWide.data(), int(AWide.size()), Text.data(), Size, nullptr,
                        nullptr);
  return Text;
}

std::string Utf8FromOem(std::string_view AText) {
  if (AText.empty()) return {};
  const int Size = ::MultiByteToWideChar(CP_OEMCP, 0, AText.data(), int(AText.size()), nullptr, 0);
  if (Size <= 0) return std::string(AText);
  std::wstring Wide(std::size_t(Size), L'\0');
  ::MultiByteToWideChar(CP_OEMCP, 0, AText.data(), int(AText.size()), Wide.data(), Size);
  return Utf8(Wide);
}

std::string OemFromUtf8(std::string_view AUtf8) {
  const std::wstring Text = Wide(AUtf8);
  if (Text.empty()) return {};
  const int Size = ::WideCharToMultiByte(CP_OEMCP, 0, Text.data(), int(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string Oem(std::size_t(std::max(Size, 0)), '\0');
  ::WideCharToMultiByte(CP_OEMCP, 0, Text.data(), int(Text.size()), Oem.data(), Size, nullptr, nullptr);
  return Oem;
}

std::wstring LongPath(std::string_view AUtf8) { return LongPath(Wide(AUtf8)); }

std::wstring LongPath(const std::wstring& APath) {
  if (APath.empty() || APath.starts_with(L"\\\\?\\") || APath.starts_with(L"\\\\.\\")) return APath;
  std::wstring Full(APath.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = ::GetFullPathNameW(APath.c_str(), DWORD(Full.size()), Full.data(), nullptr);
    if (Length == 0) ThrowLastError("GetFullPathName " + Utf8(APath));
    if (Length < Full.size()) {
      Full.resize(Length);
      break;
    }
    Full.resize(Length + 1);
  }
  if (Full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + Full.substr(2);
  if (Full.size() >= 2 && Full[1] == L':') return L"\\\\?\\" + Full;
  return Full;
}

std::string ErrorMessage(DWORD ACode) {
  wchar_t* Buffer = nullptr;
  const DWORD Length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, ACode, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
  std::wstring Text = Length > 0 && Buffer ? std::wstring(Buffer, Length) : std::wstring();
  if (Buffer) ::LocalFree(Buffer);
  for (wchar_t& C : Text)
    if (C == L'\r' || C == L'\n') C = L' ';
  while (!Text.empty() && (Text.back() == L' ' || Text.back() == L'.')) Text.pop_back();
  if (Text.empty()) return "Windows hata kodu " + std::to_string(ACode);
  try {
    return Utf8(Text);
  } catch (...) {
    return "Windows hata kodu " + std::to_string(ACode);
  }
}

const std::error_category& Win32Category() {
  static const TWin32Category Category;
  return Category;
}

void ThrowError(DWORD ACode, const std::string& AWhat) { throw std::system_error(int(ACode), Win32Category(), AWhat); }

void ThrowLastError(const std::string& AWhat) { ThrowError(::GetLastError(), AWhat); }

namespace {

// The OVERLAPPED form of a file offset, for a positioned call on a handle opened for plain I/O.
OVERLAPPED At(std::uint64_t AOffset) {
  OVERLAPPED Where{};
  Where.Offset = DWORD(AOffset);
  Where.OffsetHigh = DWORD(AOffset >> 32);
  return Where;
}

constexpr std::size_t KMaxPiece = std::size_t(1) << 30;

}  // namespace

std::size_t ReadAt(HANDLE AHandle, std::uint64_t AOffset, char* ABuffer, std::size_t ASize, const std::string& AWhat) {
  std::size_t Done = 0;
  while (Done < ASize) {
    OVERLAPPED Where = At(AOffset + Done);
    DWORD Read = 0;
    if (!::ReadFile(AHandle, ABuffer + Done, DWORD(std::min(ASize - Done, KMaxPiece)), &Read, &Where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      ThrowLastError(AWhat);
    }
    if (Read == 0) break;
    Done += Read;
  }
  return Done;
}

void WriteAt(HANDLE AHandle, std::uint64_t AOffset, const char* AData, std::size_t ASize, const std::string& AWhat) {
  std::size_t Done = 0;
  while (Done < ASize) {
    OVERLAPPED Where = At(AOffset + Done);
    DWORD Written = 0;
    if (!::WriteFile(AHandle, AData + Done, DWORD(std::min(ASize - Done, KMaxPiece)), &Written, &Where))
      ThrowLastError(AWhat);
    if (Written == 0) ThrowError(ERROR_WRITE_FAULT, AWhat);
    Done += Written;
  }
}

bool IsPlainDiskFile(HANDLE AHandle) {
  if (::GetFileType(AHandle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION Info{};
  if (!::GetFileInformationByHandle(AHandle, &Info)) return false;
  return (Info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

std::wstring FolderOf(const std::wstring& APath) {
  const std::size_t Separator = APath.find_last_of(L"\\/");
  if (Separator == std::wstring::npos) return L".";
  if (Separator == 0 || (Separator == 2 && APath[1] == L':')) return APath.substr(0, Separator + 1);
  return APath.substr(0, Separator);
}

namespace {

void AppendQuoted(std::wstring& ALine, const std::wstring& AArg) {
  if (!AArg.empty() && AArg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    ALine += AArg;
    return;
  }
  ALine += L'"';
  std::size_t Backslashes = 0;
  for (const wchar_t C : AArg) {
    if (C == L'\\') {
      ++Backslashes;
      continue;
    }
    // Backslashes count only before a quote: then each is doubled and the quote escaped.
    ALine.append(C == L'"' ? Backslashes * 2 + 1 : Backslashes, L'\\');
    Backslashes = 0;
    ALine += C;
  }
  ALine.append(Backslashes * 2, L'\\');  // before the closing quote
  ALine += L'"';
}

}  // namespace

std::wstring CommandLine(const std::vector<std::string>& AArgs, std::size_t AFirst) {
  std::wstring Line;
  for (std::size_t I = AFirst; I < AArgs.size(); ++I) {
    if (I > AFirst) Line += L' ';
    AppendQuoted(Line, Wide(AArgs[I]));
  }
  return Line;
}

std::wstring CurrentUserSid() {
  HANDLE Token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &Token)) ThrowLastError("OpenProcessToken");
  const TUniqueHandle TokenOwner(Token);
  DWORD Size = 0;
  ::GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
  std::vector<unsigned char> Buffer(Size ? Size : sizeof(TOKEN_USER));
  if (!::GetTokenInformation(Token, TokenUser, Buffer.data(), DWORD(Buffer.size()), &Size))
    ThrowLastError("GetTokenInformation");
  wchar_t* Text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(Buffer.data())->User.Sid, &Text))
    ThrowLastError("ConvertSidToStringSid");
  std::wstring Sid(Text);
  ::LocalFree(Text);
  return Sid;
}

TSddlSecurity::TSddlSecurity(const std::wstring& ASddl) {
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(ASddl.c_str(), SDDL_REVISION_1, &FDescriptor, nullptr))
    ThrowLastError("ConvertStringSecurityDescriptorToSecurityDescriptor");
  FAttributes.nLength = sizeof FAttributes;
  FAttributes.lpSecurityDescriptor = FDescriptor;
  FAttributes.bInheritHandle = FALSE;
}

TSddlSecurity::~TSddlSecurity() {
  if (FDescriptor) ::LocalFree(FDescriptor);
}

// Protected: nothing is inherited from the folder, whatever it grants.
TPrivateSecurity::TPrivateSecurity()
    : TSddlSecurity(L"D:P(A;;FA;;;" + CurrentUserSid() + L")(A;;FA;;;SY)(A;;FA;;;BA)") {}

TOwnerOnlySecurity::TOwnerOnlySecurity()
    : TSddlSecurity(L"O:" + CurrentUserSid() + L"D:P(A;;GA;;;" + CurrentUserSid() + L")") {}

}  // namespace korvel::win32
