#include "backup/dump_tool_candidates.h"

#include "platform/dump_tool_locations.h"

namespace korvel {

std::vector<std::string> DefaultDumpToolCandidates(const std::string& AExeDir) {
  const TDumpToolLocations Locations = DumpToolLocations();
  std::vector<std::string> Candidates;
  for (const char* Relative : Locations.BesideExecutable) Candidates.push_back(AExeDir + Relative);
  for (const char* Absolute : Locations.Installed) Candidates.emplace_back(Absolute);
  return Candidates;
}

}  // namespace korvel
