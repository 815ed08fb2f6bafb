#include "backup/backup_names.h"

#include <stdexcept>
#include <string_view>

namespace korvel {

namespace {

constexpr std::string_view KArchiveExtension = ".zip";
constexpr std::string_view KStampPattern = "dddd-dd-dd_dd-dd";

int Digits(std::string_view AText) {
  int Value = 0;
  for (const char C : AText) Value = Value * 10 + (C - '0');
  return Value;
}

// True when AStamp is a real time written as the engine writes it.
bool IsFileStamp(std::string_view AStamp) {
  if (AStamp.size() != KStampPattern.size()) return false;
  for (std::size_t At = 0; At < AStamp.size(); ++At) {
    const bool Digit = AStamp[At] >= '0' && AStamp[At] <= '9';
    if (KStampPattern[At] == 'd' ? !Digit : AStamp[At] != KStampPattern[At]) return false;
  }
  try {
    MakeDateTime(Digits(AStamp.substr(0, 4)), unsigned(Digits(AStamp.substr(5, 2))),
                 unsigned(Digits(AStamp.substr(8, 2))), unsigned(Digits(AStamp.substr(11, 2))),
                 unsigned(Digits(AStamp.substr(14, 2))));
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace

std::string BackupFileStem(const std::string& ADbName, TDateTime AStart) {
  return ADbName + "_" + FormatFileStamp(AStart);
}

bool IsBackupArchiveName(const std::string& AFileName, const std::string& ADbName) {
  const std::string_view Name(AFileName);
  const std::size_t Prefix = ADbName.size() + 1;
  if (Name.size() != Prefix + KStampPattern.size() + KArchiveExtension.size()) return false;
  if (Name.substr(0, ADbName.size()) != ADbName || Name[ADbName.size()] != '_') return false;
  if (Name.substr(Name.size() - KArchiveExtension.size()) != KArchiveExtension) return false;
  return IsFileStamp(Name.substr(Prefix, KStampPattern.size()));
}

}  // namespace korvel
