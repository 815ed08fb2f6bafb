#pragma once
// The backup engine: dumps the branch database with the dump tool, packs the dump into a zip
// archive, prunes old archives and keeps its own log "yedekleme.log".

#include "backup/backup_schedule.h"
#include "config/app_config.h"
#include "logging/log_file_sink.h"
#include "platform/date_time.h"
#include "platform/tool_place.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

class TPrivateFile;

class TBackupEngine {
 public:
  static constexpr std::int64_t KDefaultDumpTimeLimitMs = 300000;

  // The real candidates beside the executable and on the system; log in GetAppDir() + "logs/".
  TBackupEngine();
  // The same for a program living in AAppDir (ends with '/').
  explicit TBackupEngine(const std::string& AAppDir);
  // Why a dump tool at a path may not be run (it lies where others than administrators can change
  // it), or nothing when it may.
  using TToolPlaceCheck = std::function<std::optional<std::string>(const std::string& APath)>;

  // Looks for the dump tool among ADumpToolCandidates (in order), taking the first that exists and
  // passes ACheckToolPlace, and logs to ALogPath.
  TBackupEngine(const std::vector<std::string>& ADumpToolCandidates, std::string ALogPath,
                std::int64_t ADumpTimeLimitMs = KDefaultDumpTimeLimitMs,
                const TToolPlaceCheck& ACheckToolPlace = ToolPlaceProblem);
  virtual ~TBackupEngine() = default;
  TBackupEngine(const TBackupEngine&) = delete;
  TBackupEngine& operator=(const TBackupEngine&) = delete;

  // The database to dump; stored as given, no connection is made.
  void Configure(const std::string& AHost, std::int32_t APort, const std::string& AUser, const std::string& APass,
                 const std::string& ADbName);
  // The same from one endpoint of the settings.
  void Configure(const TDbConfig& ADb) { Configure(ADb.Host, ADb.Port, ADb.User, ADb.Password, ADb.Database); }
  void SetSettings(const TBackupSettings& ASettings) { FSettings = ASettings; }
  TBackupSettings Settings() const { return FSettings; }
  TDate LastBackup1() const { return FSchedule.LastBackup1(); }
  TDate LastBackup2() const { return FSchedule.LastBackup2(); }
  // Empty when no dump tool was found.
  const std::string& MySQLDumpPath() const { return FMySQLDumpPath; }
  const std::string& LogPath() const { return FLog.Path(); }

  // Appends "yyyy-mm-dd hh:nn:ss | " + AMessage to the backup log, its control characters written
  // out (see EscapeControlChars); a line that cannot be written is dropped.
  void Log(const std::string& AMessage) noexcept;

  // One backup run; true when both the dump and the archive were made. A reason containing
  // "Manuel" runs even while scheduled backups are off.
  bool DoBackup(const std::string& AReason);
  // True while a DoBackup of this engine runs (on any thread).
  bool Busy() const noexcept { return FBusy.load(); }
  // The twice-daily slot check; true when a slot was due and a backup was attempted.
  bool CheckSchedule();

 private:
  std::string FindMySQLDump(const std::vector<std::string>& ACandidates, const TToolPlaceCheck& ACheckToolPlace);
  // The dump, still open, when the tool made one into AFileName.
  std::optional<TPrivateFile> RunMySQLDump(const std::string& AFileName);
  bool CompressToZip(TPrivateFile& ASqlFile, const std::string& AZipFile);
  // Deletes the archives past the retention period except one: AJustMade, the archive this run
  // made, or without one the newest there, so that neither file times that run behind the clock
  // (a folder on another machine) nor making room after a failure ever leaves no backup.
  void DeleteOldBackups(const std::string& AJustMade = {});
  // Removes what runs that broke off left: dumps and archives still being written, older than the
  // newest archive or than a day. Called only while the folder lock is held, so none is in use.
  void RemoveLeftovers();
  // When the folder has less room than ANeeded bytes: says so and lets retention make room.
  void MakeRoom(std::uintmax_t ANeeded);
  // Removes a file the run made and gives up, counting its size as room the run needed.
  void DiscardRunFile(const TPrivateFile& AFile) noexcept;
  // The run itself, once the settings allow it and the folder exists.
  bool RunBackup();
  void LogToolErrors(const std::string& AText);

  TBackupSettings FSettings{false, "", 0, 0, 0};
  std::string FDbHost;
  std::int32_t FDbPort = 0;
  std::string FDbUser;
  std::string FDbPass;
  std::string FDbName;
  TBackupSchedule FSchedule;
  TLogFileSink FLog;
  std::int64_t FDumpTimeLimitMs;
  std::mutex FLogLock;
  std::string FMySQLDumpPath;
  std::atomic<bool> FBusy{false};
  // Room the last successful run took at its peak (its dump and its archive); 0 until one succeeds.
  std::uintmax_t FLastNeeded = 0;
  // Bytes of the files the current run removed when it failed.
  std::uintmax_t FDiscarded = 0;
};

// The process's backup engine, created on first use.
TBackupEngine& BackupEngine();

}  // namespace korvel
