// Stands in for KorvelServer.exe, the program KorvelManager runs with rights to register or remove
// its service: writes the arguments it was given, one a line, to args.txt beside it, then sleeps
// for the milliseconds written in sleep-ms.txt beside it, if there is such a file, writes done.txt
// (so a test sees that it was not ended half-way) and ends with 0.

#include <windows.h>

#include <fstream>
#include <string>

int wmain(int argc, wchar_t** argv) {
  wchar_t Self[32768];
  const DWORD Length = ::GetModuleFileNameW(nullptr, Self, 32768);
  std::wstring Folder(Self, Length);
  Folder.resize(Folder.find_last_of(L'\\') + 1);
  {
    std::ofstream Args((Folder + L"args.txt").c_str(), std::ios::binary);
    for (int I = 1; I < argc; ++I) {
      char Utf8[4096];
      const int Size = ::WideCharToMultiByte(CP_UTF8, 0, argv[I], -1, Utf8, sizeof Utf8, nullptr, nullptr);
      Args << std::string(Utf8, Size > 0 ? std::size_t(Size - 1) : 0) << "\n";
    }
  }
  std::ifstream Sleep((Folder + L"sleep-ms.txt").c_str());
  unsigned long Ms = 0;
  if (Sleep >> Ms) ::Sleep(Ms);
  std::ofstream((Folder + L"done.txt").c_str(), std::ios::binary) << "done\n";
  return 0;
}
