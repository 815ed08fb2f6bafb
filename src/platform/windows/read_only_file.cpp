#include "platform/read_only_file.h"

#include "platform/windows/win32.h"


namespace korvel {

namespace {

HANDLE AsHandle(std::intptr_t AHandle) { return reinterpret_cast<HANDLE>(AHandle); }

}  // namespace

TReadOnlyFile::TReadOnlyFile(const std::string& APath) {
  // Shared for writing and deleting: the program that keeps the file may go on appending to it,
  // rotate it or remove it while it is open here.
  win32::TUniqueHandle File(::CreateFileW(win32::LongPath(APath).c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!File) win32::ThrowLastError(APath);
  BY_HANDLE_FILE_INFORMATION Info{};
  if (!::GetFileInformationByHandle(File.Get(), &Info)) win32::ThrowLastError(APath);
  if (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) win32::ThrowError(ERROR_DIRECTORY, APath);
  // A pipe or a device under a file's name is never read from: a read there could wait for good.
  if (::GetFileType(File.Get()) != FILE_TYPE_DISK) win32::ThrowError(ERROR_CANT_ACCESS_FILE, APath);
  FIdentity = {Info.dwVolumeSerialNumber, (std::uint64_t(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
  FHandle = reinterpret_cast<std::intptr_t>(File.Release());
}

TReadOnlyFile::~TReadOnlyFile() { ::CloseHandle(AsHandle(FHandle)); }

std::uint64_t TReadOnlyFile::Size() const {
  LARGE_INTEGER Size{};
  if (!::GetFileSizeEx(AsHandle(FHandle), &Size)) win32::ThrowLastError("GetFileSizeEx");
  return std::uint64_t(Size.QuadPart);
}

std::size_t TReadOnlyFile::ReadAt(std::uint64_t AOffset, char* ABuffer, std::size_t ASize) const {
  return win32::ReadAt(AsHandle(FHandle), AOffset, ABuffer, ASize, "ReadFile");
}

}  // namespace korvel
