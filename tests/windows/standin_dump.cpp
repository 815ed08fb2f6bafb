// Stand-in dump tool for the Windows backup tests (the Windows form of tests/backup/standin_dump.sh):
// records how it was started, then behaves as told by marker files beside it. The dump goes to its
// standard output, as the real tool's does.
//   exit-code        : print two error lines and exit with the code in the file
//   no-result        : exit 0 without writing anything
//   sleep            : write a partial result, then sleep for the seconds in the file
//   fail-after-write : write a partial result, then fail with the code in the file (a full disk)
//   random-bytes     : write that many random (incompressible) bytes as the result
// Records: cmdline.txt (argv, one per line, as the C runtime split it), environ.txt, window.txt
// ("hidden" or "shown", then "console" or "no console"), option-file.txt, option-file-path.txt and
// option-file-access.txt (the option file's access list).

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& AText) {
  if (AText.empty()) return {};
  const int Size = WideCharToMultiByte(CP_UTF8, 0, AText.data(), int(AText.size()), nullptr, 0, nullptr, nullptr);
  std::string Text(std::size_t(Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, AText.data(), int(AText.size()), Text.data(), Size, nullptr, nullptr);
  return Text;
}

std::wstring Here() {
  wchar_t Path[32768];
  const DWORD Length = GetModuleFileNameW(nullptr, Path, 32768);
  std::wstring Folder(Path, Length);
  return Folder.substr(0, Folder.find_last_of(L'\\') + 1);
}

bool Exists(const std::wstring& APath) { return GetFileAttributesW(APath.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Read(const std::wstring& APath) {
  std::ifstream In(APath.c_str(), std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

void Write(const std::wstring& APath, const std::string& AText) {
  std::ofstream(APath.c_str(), std::ios::binary | std::ios::trunc) << AText;
}

// Straight to the handle: the C runtime's text mode would turn each "\n" into "\r\n".
void WriteOut(const std::string& AText) {
  const HANDLE Out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD Written = 0;
  for (std::size_t Done = 0; Done < AText.size(); Done += Written)
    if (!WriteFile(Out, AText.data() + Done, DWORD(AText.size() - Done), &Written, nullptr)) return;
}

std::string AccessList(const std::wstring& APath) {
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  if (GetNamedSecurityInfoW(APath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                            nullptr, &Descriptor) != ERROR_SUCCESS)
    return "?";
  wchar_t* Text = nullptr;
  std::string Result = "?";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(Descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                           &Text, nullptr)) {
    Result = Utf8(Text);
    LocalFree(Text);
  }
  LocalFree(Descriptor);
  return Result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring Folder = Here();
  std::string Lines;
  for (int I = 0; I < argc; ++I) Lines += Utf8(argv[I]) + "\n";
  Write(Folder + L"cmdline.txt", Lines);

  std::string Environment;
  if (wchar_t* Block = GetEnvironmentStringsW()) {
    for (const wchar_t* Entry = Block; *Entry; Entry += wcslen(Entry) + 1) Environment += Utf8(Entry) + "\n";
    FreeEnvironmentStringsW(Block);
  }
  Write(Folder + L"environ.txt", Environment);

  STARTUPINFOW Startup{};
  GetStartupInfoW(&Startup);
  const bool Hidden = (Startup.dwFlags & STARTF_USESHOWWINDOW) && Startup.wShowWindow == SW_HIDE;
  Write(Folder + L"window.txt", std::string(Hidden ? "hidden" : "shown") + "\n" +
                                    (GetConsoleWindow() ? "console" : "no console") + "\n");

  Write(Folder + L"option-file.txt", "");
  for (int I = 1; I < argc; ++I) {
    const std::wstring Arg = argv[I];
    const std::wstring OptionFile = L"--defaults-extra-file=";
    if (Arg.rfind(OptionFile, 0) == 0) {
      const std::wstring Path = Arg.substr(OptionFile.size());
      Write(Folder + L"option-file.txt", Read(Path));
      Write(Folder + L"option-file-path.txt", Utf8(Path) + "\n");
      Write(Folder + L"option-file-access.txt", AccessList(Path) + "\n");
    }
  }

  if (Exists(Folder + L"exit-code")) {
    std::fputs("standin: refused to dump\nstandin: second line\n", stderr);
    return std::atoi(Read(Folder + L"exit-code").c_str());
  }
  if (Exists(Folder + L"no-result")) return 0;
  if (Exists(Folder + L"fail-after-write")) {
    WriteOut("-- partial\n");
    std::fputs("standin: Got errno 28 on write\n", stderr);
    return std::atoi(Read(Folder + L"fail-after-write").c_str());
  }
  if (Exists(Folder + L"random-bytes")) {
    std::mt19937_64 Random{std::random_device{}()};
    std::string Bytes(std::size_t(std::atoll(Read(Folder + L"random-bytes").c_str())), '\0');
    for (char& Byte : Bytes) Byte = char(Random());
    WriteOut(Bytes);
    return 0;
  }
  if (Exists(Folder + L"sleep")) {
    WriteOut("-- partial\n");
    Sleep(DWORD(std::atoi(Read(Folder + L"sleep").c_str())) * 1000);
  }
  WriteOut("-- stand-in dump of " + Utf8(argc > 1 ? argv[argc - 1] : L"") + "\n");
  return 0;
}
