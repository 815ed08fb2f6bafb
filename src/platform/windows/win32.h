#pragma once
// What the Windows backend shares: text at the Win32 boundary (UTF-8 inside, UTF-16 at every
// call), owned handles and the system's error codes as exceptions.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace korvel::win32 {

// Throws std::system_error for text that is not valid UTF-8 (or UTF-16): a path the program cannot
// name exactly must not be turned into another one.
std::wstring Wide(std::string_view AUtf8);
std::string Utf8(std::wstring_view AWide);
// Text in the OEM code page, as console tools such as sc.exe write it into a pipe, in UTF-8; what
// the code page cannot name becomes the system's replacement letter, never an error.
std::string Utf8FromOem(std::string_view AText);
// The other way, for tests that stand in for such a tool.
std::string OemFromUtf8(std::string_view AUtf8);

// APath in the form Win32's file calls take at any length, whether or not the system allows long
// paths: full, with backslashes and the "\\?\" prefix ("\\?\UNC\" for a share). Paths already in
// that form and names of devices and pipes ("\\.\...") pass unchanged.
std::wstring LongPath(std::string_view AUtf8);
std::wstring LongPath(const std::wstring& APath);

// The system's own text for an error code, on one line, in the user's language.
std::string ErrorMessage(DWORD ACode);
// Win32 error codes as std::error_code, with the system's messages.
const std::error_category& Win32Category();
[[noreturn]] void ThrowError(DWORD ACode, const std::string& AWhat);
[[noreturn]] void ThrowLastError(const std::string& AWhat);

// Owner of one kernel handle; both "no handle" values (null and INVALID_HANDLE_VALUE) count as none.
class TUniqueHandle {
 public:
  TUniqueHandle() = default;
  explicit TUniqueHandle(HANDLE AHandle) : FHandle(AHandle) {}
  TUniqueHandle(TUniqueHandle&& AOther) noexcept : FHandle(std::exchange(AOther.FHandle, nullptr)) {}
  TUniqueHandle& operator=(TUniqueHandle&& AOther) noexcept {
    if (this != &AOther) Reset(std::exchange(AOther.FHandle, nullptr));
    return *this;
  }
  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;
  ~TUniqueHandle() { Reset(); }

  HANDLE Get() const { return FHandle; }
  bool Valid() const { return FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return Valid(); }
  void Reset(HANDLE AHandle = nullptr) {
    if (Valid()) ::CloseHandle(FHandle);
    FHandle = AHandle;
  }
  HANDLE Release() { return std::exchange(FHandle, nullptr); }

 private:
  HANDLE FHandle = nullptr;
};

// Positioned reads and writes of an open file, in pieces Win32 takes; AWhat names the file in an
// error. ReadAt returns fewer bytes than asked only at the end of the file.
std::size_t ReadAt(HANDLE AHandle, std::uint64_t AOffset, char* ABuffer, std::size_t ASize, const std::string& AWhat);
void WriteAt(HANDLE AHandle, std::uint64_t AOffset, const char* AData, std::size_t ASize, const std::string& AWhat);

// True when AHandle is an ordinary file on a disk: not a link or other reparse point opened as
// itself, not a folder, not a pipe or a device.
bool IsPlainDiskFile(HANDLE AHandle);

// The folder part of a path (either separator), or "." when it has none.
std::wstring FolderOf(const std::wstring& APath);

// A security descriptor written as SDDL, for the SECURITY_ATTRIBUTES of a new object.
class TSddlSecurity {
 public:
  explicit TSddlSecurity(const std::wstring& ASddl);
  ~TSddlSecurity();
  TSddlSecurity(const TSddlSecurity&) = delete;
  TSddlSecurity& operator=(const TSddlSecurity&) = delete;
  SECURITY_ATTRIBUTES* Attributes() { return &FAttributes; }

 private:
  PSECURITY_DESCRIPTOR FDescriptor = nullptr;
  SECURITY_ATTRIBUTES FAttributes{};
};

// Lets only the current user, the system account and the administrators at the file: the Windows
// form of an owner-only file. The service runs as its own account and the control panel as a
// desktop user, so both keep their access.
class TPrivateSecurity : public TSddlSecurity {
 public:
  TPrivateSecurity();
};

// Lets only the current user's account in, owned by it: for what no other account, however
// privileged, needs to open (the pipes of a child's output).
class TOwnerOnlySecurity : public TSddlSecurity {
 public:
  TOwnerOnlySecurity();
};

// The arguments as one command line, each quoted by the rules the C runtime and
// CommandLineToArgvW read back, so every argument arrives exactly as given (blanks, quotes and
// backslashes included). AFirst is the index of the first argument to take.
std::wstring CommandLine(const std::vector<std::string>& AArgs, std::size_t AFirst = 0);

// The string form of the current user's SID ("S-1-5-21-...").
std::wstring CurrentUserSid();

}  // namespace korvel::win32
