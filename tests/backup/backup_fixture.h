#pragma once
// Shared pieces of the backup tests: a scratch folder, a manual clock, the stand-in dump tool
// and readers for the backup log and zip archives.

#include "backup/backup_engine.h"
#include "platform/clock.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::test {

struct TZipEntry {
  std::string Name;
  std::string Content;
  int Method = -1;
};

// Every entry of the archive, read back with the zip library.
std::vector<TZipEntry> ReadZip(const std::string& APath);
std::string ReadFile(const std::filesystem::path& APath);
void WriteFile(const std::filesystem::path& APath, const std::string& AContent);

class TBackupFixture : public ::testing::Test {
 protected:
  TBackupFixture();

  // The folder that plays the executable's folder: the stand-in goes where the first candidate points.
  std::filesystem::path ExeDir() const { return FRoot / "exe"; }
  std::filesystem::path ToolDir() const { return ExeDir() / "mariadb" / "bin"; }
  std::filesystem::path BackupDir() const { return FRoot / "yedek"; }
  std::filesystem::path LogPath() const { return FRoot / "logs" / "yedekleme.log"; }

  // Copies the stand-in dump tool (the build names it and its name on this system) into the first
  // candidate position.
  void InstallStandIn();
  std::filesystem::path StandInPath() const { return ToolDir() / KORVEL_STANDIN_NAME; }
  // Marker files that steer the stand-in (see standin_dump.sh, and tests/windows/standin_dump.cpp).
  void SetStandIn(const std::string& AMarker, const std::string& AValue) { WriteFile(ToolDir() / AMarker, AValue); }
  std::string StandInRecord(const std::string& AName) const { return ReadFile(ToolDir() / AName); }

  // The tools of the test lie in its scratch folder, which only administrators could change on no
  // system a test runs on (wine keeps no owner apart from the user): their place is taken as it is,
  // unless ACheckToolPlace says otherwise.
  std::unique_ptr<TBackupEngine> MakeEngine(std::int64_t ATimeLimitMs = TBackupEngine::KDefaultDumpTimeLimitMs,
                                            const TBackupEngine::TToolPlaceCheck& ACheckToolPlace = AnyPlace);
  static std::optional<std::string> AnyPlace(const std::string&) { return std::nullopt; }
  // A manual backup through the stand-in as AArrange leaves it, with the dump's time limit
  // ALimitMs: it fails within AWithin, logs its start, the three debug lines, AToolLines and the
  // failure, and leaves AFilesLeft in the backup folder.
  void ExpectDumpFailure(const std::function<void()>& AArrange, const std::vector<std::string>& AToolLines,
                         const std::vector<std::string>& AFilesLeft, std::int64_t ALimitMs,
                         std::chrono::seconds AWithin);
  TBackupSettings Settings(bool AAktif = true) const;
  // The messages of the backup log, without their time column.
  std::vector<std::string> LogMessages() const;
  std::vector<std::string> RawLogLines() const;
  void ClearLog() const;
  // Names of the files directly in the backup folder, sorted.
  std::vector<std::string> BackupFiles() const;

  TTempDir FScratch{"korvel-backup-"};
  std::filesystem::path FRoot;
  // Every run starts at 2026-02-01 08:00 unless a test moves it.
  std::shared_ptr<TManualClock> FClock;
  TClockOverride FClockOverride{FClock};
};

bool Contains(const std::vector<std::string>& ALines, const std::string& ALine);

}  // namespace korvel::test
