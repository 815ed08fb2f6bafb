#include "platform/app_dir.h"

#include "platform/windows/win32.h"

namespace korvel {

namespace {

std::wstring ExecutablePathW() {
  std::wstring Buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD Length = ::GetModuleFileNameW(nullptr, Buffer.data(), DWORD(Buffer.size()));
    if (Length == 0) return {};
    if (Length < Buffer.size()) {
      Buffer.resize(Length);
      return Buffer;
    }
    Buffer.resize(Buffer.size() * 2);  // cut short: the path is longer than the buffer
  }
}

}  // namespace

std::string ExecutablePath() {
  try {
    return win32::Utf8(ExecutablePathW());
  } catch (...) {
    return {};
  }
}

std::string GetAppDir() {
  std::string Path = ExecutablePath();
  const std::size_t Separator = Path.find_last_of("\\/");
  return Separator == std::string::npos ? std::string(".\\") : Path.substr(0, Separator + 1);
}

std::string ExecutableVolumeRoot() {
  const std::wstring Path = ExecutablePathW();
  std::wstring Root(MAX_PATH + 1, L'\0');
  if (Path.empty() || !::GetVolumePathNameW(Path.c_str(), Root.data(), DWORD(Root.size()))) return "C:\\";
  Root.resize(Root.find(L'\0'));
  if (Root.empty() || (Root.back() != L'\\' && Root.back() != L'/')) Root += L'\\';
  try {
    return win32::Utf8(Root);
  } catch (...) {
    return "C:\\";
  }
}

}  // namespace korvel
