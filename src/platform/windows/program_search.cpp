#include "platform/program_search.h"

#include "platform/windows/win32.h"

#include <vector>

namespace korvel {

namespace {

bool IsFile(const std::wstring& APath) {
  const DWORD Attributes = ::GetFileAttributesW(APath.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The system folder first, then PATH; never the working folder.
std::vector<std::wstring> SearchFolders() {
  std::vector<std::wstring> Folders;
  std::wstring System(MAX_PATH + 1, L'\0');
  System.resize(::GetSystemDirectoryW(System.data(), UINT(System.size())));
  if (!System.empty()) Folders.push_back(System);
  const DWORD Length = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring Path(Length, L'\0');
  Path.resize(Length ? ::GetEnvironmentVariableW(L"PATH", Path.data(), Length) : 0);
  for (std::size_t Start = 0; Start <= Path.size();) {
    std::size_t End = Path.find(L';', Start);
    if (End == std::wstring::npos) End = Path.size();
    std::wstring Folder = Path.substr(Start, End - Start);
    if (Folder.size() >= 2 && Folder.front() == L'"' && Folder.back() == L'"') Folder = Folder.substr(1, Folder.size() - 2);
    if (!Folder.empty()) Folders.push_back(Folder);
    Start = End + 1;
  }
  return Folders;
}

}  // namespace

std::string FindProgramOnPath(const std::string& AProgram) {
  if (AProgram.find_first_of("\\/:") != std::string::npos) return AProgram;
  try {
    const std::wstring Name = win32::Wide(AProgram);
    for (std::wstring Folder : SearchFolders()) {
      if (Folder.back() != L'\\' && Folder.back() != L'/') Folder += L'\\';
      for (const wchar_t* Extension : {L"", L".exe"})
        if (IsFile(Folder + Name + Extension)) return win32::Utf8(Folder + Name + Extension);
    }
  } catch (...) {
  }
  return AProgram;
}

std::string ProgramFileName(std::string_view AName) { return std::string(AName) + ".exe"; }

}  // namespace korvel
