/*
 * Builds backup file names and classifies folder entries by reading them back: database name, "_",
 * a stamp that fits KStampPattern and forms a real time, then an extension. The engine deletes by
 * this kind, so anything that does not match exactly is bkOther.
 */
#include "backup/backup_names.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace korvel {

namespace {

constexpr std::string_view KArchiveExtension = ".zip";
constexpr std::string_view KDumpExtension = ".sql";
// An archive being written: its name, ".", and the six letters or digits of a unique name.
constexpr std::string_view KArchivePartLead = ".zip.";
constexpr std::size_t KPartSuffixLength = 6;
constexpr std::string_view KStampPattern = "dddd-dd-dd_dd-dd";

// Called only on runs already checked to be digits, so there is no sign or overflow handling;
// "0830" gives 830.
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
    // Where the pattern has 'd' a digit is required; elsewhere the character must be the same,
    // such as '-' or '_'.
    if (KStampPattern[At] == 'd' ? !Digit : AStamp[At] != KStampPattern[At]) return false;
  }
  // Any std::invalid_argument from MakeDateTime marks the fields as no real time.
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

TBackupFileKind BackupFileKind(const std::string& AFileName, const std::string& ADbName) {
  std::string_view Name(AFileName);
  const std::size_t Prefix = ADbName.size() + 1;
  // The shortest valid name for database "db" is 3 + 16 + 4 = 23 characters; this also keeps the
  // Name[ADbName.size()] read in range.
  if (Name.size() < Prefix + KStampPattern.size() + KArchiveExtension.size()) return TBackupFileKind::bkOther;
  if (Name.substr(0, ADbName.size()) != ADbName || Name[ADbName.size()] != '_') return TBackupFileKind::bkOther;
  if (!IsFileStamp(Name.substr(Prefix, KStampPattern.size()))) return TBackupFileKind::bkOther;
  const std::string_view Rest = Name.substr(Prefix + KStampPattern.size());
  if (Rest == KArchiveExtension) return TBackupFileKind::bkArchive;
  if (Rest == KDumpExtension) return TBackupFileKind::bkDump;
  // A part's rest is ".zip." and six characters, 11 in all.
  if (Rest.size() != KArchivePartLead.size() + KPartSuffixLength || !Rest.starts_with(KArchivePartLead))
    return TBackupFileKind::bkOther;
  const std::string_view Suffix = Rest.substr(KArchivePartLead.size());
  const bool Unique = std::all_of(Suffix.begin(), Suffix.end(), [](char C) {
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
  });
  return Unique ? TBackupFileKind::bkArchivePart : TBackupFileKind::bkOther;
}

}  // namespace korvel
