#include "support/temp_dir.h"

#include "platform/utf8_path.h"
#include "platform/windows/win32.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace korvel::test {

TTempDir::TTempDir(std::string_view APrefix) : FOwnerPid(int(::GetCurrentProcessId())) {
  std::wstring Temp(MAX_PATH + 1, L'\0');
  Temp.resize(::GetTempPathW(DWORD(Temp.size()), Temp.data()));
  static const char KLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device Random;
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    std::string Name(APrefix);
    for (int I = 0; I < 6; ++I) Name += KLetters[Random() % 36];
    const std::wstring Folder = Temp + win32::Wide(Name);
    if (::CreateDirectoryW(Folder.c_str(), nullptr)) {
      FPath = win32::Utf8(Folder) + "\\";
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a folder in " + win32::Utf8(Temp) + ": " +
                           win32::ErrorMessage(::GetLastError()));
}

TTempDir::~TTempDir() {
  if (int(::GetCurrentProcessId()) != FOwnerPid) return;
  std::error_code Ignored;
  std::filesystem::remove_all(PathFromUtf8(FPath), Ignored);
}

}  // namespace korvel::test
