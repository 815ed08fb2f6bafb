#include "platform/private_temp_file.h"

#include "platform/windows/win32.h"

#include <random>

namespace korvel {

TPrivateTempFile::TPrivateTempFile(const std::string& APrefix, const std::string& AContent) {
  std::wstring Folder(MAX_PATH + 1, L'\0');
  const DWORD Length = ::GetTempPathW(DWORD(Folder.size()), Folder.data());
  if (Length == 0 || Length > Folder.size()) win32::ThrowLastError("GetTempPath");
  Folder.resize(Length);

  // Created exclusively, with an access list of its own from the start: nobody else can open it
  // between its creation and the first byte.
  win32::TPrivateSecurity Security;
  static const wchar_t KLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device Random;
  const std::wstring Prefix = win32::Wide(APrefix);
  win32::TUniqueHandle File;
  std::wstring Path;
  for (int Attempt = 0; Attempt < 100 && !File; ++Attempt) {
    Path = Folder + Prefix;
    for (int I = 0; I < 6; ++I) Path += KLetters[Random() % 36];
    File.Reset(::CreateFileW(Path.c_str(), GENERIC_WRITE, 0, Security.Attributes(), CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!File && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!File) win32::ThrowLastError("CreateFile " + win32::Utf8(Folder));
  FPath = win32::Utf8(Path);
  try {
    std::size_t Done = 0;
    while (Done < AContent.size()) {
      DWORD Written = 0;
      if (!::WriteFile(File.Get(), AContent.data() + Done, DWORD(AContent.size() - Done), &Written, nullptr))
        win32::ThrowLastError(FPath);
      Done += Written;
    }
    File.Reset();
  } catch (...) {
    File.Reset();
    ::DeleteFileW(Path.c_str());
    throw;
  }
}

TPrivateTempFile::~TPrivateTempFile() {
  if (FPath.empty()) return;
  try {
    ::DeleteFileW(win32::LongPath(FPath).c_str());
  } catch (...) {
  }
}

}  // namespace korvel
