#include "platform/program_search.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace korvel {

std::string FindProgramOnPath(const std::string& AProgram) {
  if (AProgram.find('/') != std::string::npos) return AProgram;
  const char* Path = std::getenv("PATH");
  std::string_view Folders = Path && *Path ? Path : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  while (!Folders.empty()) {
    const auto Colon = Folders.find(':');
    std::string Folder(Folders.substr(0, Colon));
    Folders = Colon == std::string_view::npos ? std::string_view() : Folders.substr(Colon + 1);
    if (Folder.empty()) continue;  // an empty entry would mean the working folder: never
    const std::string Candidate = Folder + "/" + AProgram;
    if (access(Candidate.c_str(), X_OK) == 0) return Candidate;
  }
  return AProgram;
}

std::string ProgramFileName(std::string_view AName) { return std::string(AName); }

}  // namespace korvel
