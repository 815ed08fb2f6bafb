#include "platform/private_file.h"

#include "platform/windows/win32.h"

#include <random>
#include <utility>

namespace korvel {

namespace {

// Names removed in a row before giving up: only someone planting a new entry at every turn gets there.
constexpr int KMaxReplaceAttempts = 16;

HANDLE AsHandle(std::intptr_t AHandle) { return reinterpret_cast<HANDLE>(AHandle); }
constexpr std::intptr_t KNoHandle = -1;

// CREATE_NEW fails on whatever stands at the name (a file, a link, a junction) and never follows
// it; the file gets the private access list from its first moment. Shared for deleting, so that its
// name can be removed while it is open, as on Linux. Null with the error kept when the name is taken.
win32::TUniqueHandle CreateNew(const std::wstring& APath) {
  win32::TPrivateSecurity Security;
  return win32::TUniqueHandle(::CreateFileW(APath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                            Security.Attributes(), CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

TPrivateFile TPrivateFile::ReplacingName(const std::string& APath) {
  const std::wstring Path = win32::LongPath(APath);
  for (int Attempt = 0; Attempt < KMaxReplaceAttempts; ++Attempt) {
    win32::TUniqueHandle File = CreateNew(Path);
    if (File) return TPrivateFile(APath, reinterpret_cast<std::intptr_t>(File.Release()));
    const DWORD Error = ::GetLastError();
    if (Error != ERROR_FILE_EXISTS && Error != ERROR_ALREADY_EXISTS) win32::ThrowError(Error, APath);
    // Removes the name only: a link (to a file or a folder) goes as itself, its target stays; a real
    // folder is refused.
    const DWORD Attributes = ::GetFileAttributesW(Path.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES) continue;  // gone meanwhile
    const bool Folder = (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (Folder && !(Attributes & FILE_ATTRIBUTE_REPARSE_POINT)) win32::ThrowError(ERROR_DIRECTORY, APath);
    const bool Removed = Folder ? ::RemoveDirectoryW(Path.c_str()) : ::DeleteFileW(Path.c_str());
    if (!Removed && ::GetLastError() != ERROR_FILE_NOT_FOUND) win32::ThrowLastError(APath);
  }
  win32::ThrowError(ERROR_FILE_EXISTS, APath);
}

TPrivateFile TPrivateFile::WithUniqueName(const std::string& APathPrefix) {
  static const char KLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device Random;
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    std::string Path = APathPrefix;
    for (int I = 0; I < 6; ++I) Path += KLetters[Random() % 36];
    win32::TUniqueHandle File = CreateNew(win32::LongPath(Path));
    if (File) return TPrivateFile(Path, reinterpret_cast<std::intptr_t>(File.Release()));
    const DWORD Error = ::GetLastError();
    if (Error != ERROR_FILE_EXISTS && Error != ERROR_ALREADY_EXISTS) win32::ThrowError(Error, Path);
  }
  win32::ThrowError(ERROR_FILE_EXISTS, APathPrefix + "XXXXXX");
}

TPrivateFile::TPrivateFile(TPrivateFile&& AOther) noexcept
    : FPath(std::move(AOther.FPath)), FHandle(std::exchange(AOther.FHandle, KNoHandle)) {}

TPrivateFile& TPrivateFile::operator=(TPrivateFile&& AOther) noexcept {
  if (this != &AOther) {
    if (FHandle != KNoHandle) ::CloseHandle(AsHandle(FHandle));
    FPath = std::move(AOther.FPath);
    FHandle = std::exchange(AOther.FHandle, KNoHandle);
  }
  return *this;
}

TPrivateFile::~TPrivateFile() {
  if (FHandle != KNoHandle) ::CloseHandle(AsHandle(FHandle));
}

std::uint64_t TPrivateFile::Size() const {
  LARGE_INTEGER Size{};
  if (!::GetFileSizeEx(AsHandle(FHandle), &Size)) win32::ThrowLastError(FPath);
  return std::uint64_t(Size.QuadPart);
}

std::size_t TPrivateFile::ReadAt(std::uint64_t AOffset, char* ABuffer, std::size_t ASize) const {
  return win32::ReadAt(AsHandle(FHandle), AOffset, ABuffer, ASize, FPath);
}

void TPrivateFile::WriteAt(std::uint64_t AOffset, const char* AData, std::size_t ASize) {
  win32::WriteAt(AsHandle(FHandle), AOffset, AData, ASize, FPath);
}

void TPrivateFile::Close() {
  const std::intptr_t Handle = std::exchange(FHandle, KNoHandle);
  if (Handle != KNoHandle && !::CloseHandle(AsHandle(Handle))) win32::ThrowLastError(FPath);
}

}  // namespace korvel
