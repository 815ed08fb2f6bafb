#include "backup/backup_engine.h"

#include "backup/backup_folder.h"
#include "backup/backup_names.h"
#include "backup/dump_option_file.h"
#include "backup/dump_tool_candidates.h"
#include "backup/zip_writer.h"
#include "platform/app_dir.h"
#include "platform/backup_lock_place.h"
#include "platform/clock.h"
#include "platform/disk_flush.h"
#include "platform/file_lock.h"
#include "platform/file_names.h"
#include "platform/file_times.h"
#include "platform/private_file.h"
#include "platform/private_temp_file.h"
#include "platform/process_runner.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

namespace korvel {

namespace fs = std::filesystem;

namespace {

// What a tool still running at the time limit reports as its exit code.
constexpr unsigned KStillRunningCode = 259;
// Tool error lines copied into the log at most.
constexpr int KMaxToolErrorLines = 20;
// The message carries its own tag, such as "[INF] ".
constexpr std::string_view KLogLineFormat = "{time} | {message}";
// A folder whose free room is less than this beyond what a failed run had written counts as full.
constexpr std::uintmax_t KSpareRoom = 1024 * 1024;
// Leftovers of a run that broke off stay this long (unless a newer archive exists): a dump kept
// after a failed archive is the only copy of its day until then.
constexpr auto KLeftoverAge = std::chrono::hours(24);

void RemoveFile(const std::string& APath) noexcept {
  std::error_code Ec;
  fs::remove(PathFromUtf8(APath), Ec);
}

void ReplaceAll(std::string& AText, const std::string& AWhat, const std::string& AWith) {
  if (AWhat.empty()) return;
  for (std::size_t At = AText.find(AWhat); At != std::string::npos; At = AText.find(AWhat, At + AWith.size()))
    AText.replace(At, AWhat.size(), AWith);
}

}  // namespace

TBackupEngine::TBackupEngine() : TBackupEngine(GetAppDir()) {}

TBackupEngine::TBackupEngine(const std::string& AAppDir)
    : TBackupEngine(DefaultDumpToolCandidates(AAppDir), AAppDir + "logs/yedekleme.log") {}

TBackupEngine::TBackupEngine(const std::vector<std::string>& ADumpToolCandidates, std::string ALogPath,
                             std::int64_t ADumpTimeLimitMs, const TToolPlaceCheck& ACheckToolPlace)
    : FLog(std::move(ALogPath), KLogLineFormat), FDumpTimeLimitMs(ADumpTimeLimitMs) {
  FMySQLDumpPath = FindMySQLDump(ADumpToolCandidates, ACheckToolPlace);
}

void TBackupEngine::Configure(const std::string& AHost, std::int32_t APort, const std::string& AUser,
                              const std::string& APass, const std::string& ADbName) {
  FDbHost = AHost;
  FDbPort = APort;
  FDbUser = AUser;
  FDbPass = APass;
  FDbName = ADbName;
}

void TBackupEngine::Log(const std::string& AMessage) noexcept {
  try {
    const TLogLine Line = FLog.MakeLine(AMessage);
    std::lock_guard Guard(FLogLock);
    FLog.CreateFolder();
    FLog.Write(Line);
  } catch (...) {
    // The line is lost; the caller goes on.
  }
}

std::string TBackupEngine::FindMySQLDump(const std::vector<std::string>& ACandidates,
                                         const TToolPlaceCheck& ACheckToolPlace) {
  for (const std::string& Candidate : ACandidates) {
    std::error_code Ec;
    if (fs::exists(PathFromUtf8(Candidate), Ec)) {
      // The tool runs with the service's rights and is handed the password: one that someone
      // else could have put there is never run.
      if (const std::optional<std::string> Problem = ACheckToolPlace(Candidate)) {
        Log("[WRN] mysqldump atlandı, yalnız yöneticilerin değiştirebildiği bir yerde değil: " + Candidate + " (" +
            *Problem + ")");
        continue;
      }
      Log("[INF] mysqldump bulundu: " + Candidate);
      return Candidate;
    }
  }
  Log("[WRN] mysqldump bulunamadı! Yedekleme çalışmayacak.");
  return {};
}

void TBackupEngine::LogToolErrors(const std::string& AText) {
  std::string Text = AText;
  // The tool is never given the password on its command line, but keep it out of the log whatever it prints.
  ReplaceAll(Text, FDbPass, "***");
  int Lines = 0;
  std::size_t Start = 0;
  while (Start < Text.size() && Lines < KMaxToolErrorLines) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ')) Line.pop_back();
    if (!Line.empty()) {
      Log("[ERR] " + Line);
      ++Lines;
    }
    Start = End + 1;
  }
}

std::optional<TPrivateFile> TBackupEngine::RunMySQLDump(const std::string& AFileName) {
  if (FMySQLDumpPath.empty()) {
    Log("[ERR] mysqldump bulunamadı!");
    return std::nullopt;
  }

  // The password travels in an owner-only option file, never on the command line or in the environment.
  std::optional<TPrivateTempFile> OptionFile;
  if (!FDbPass.empty()) {
    try {
      OptionFile.emplace("korvel-dump-", DumpOptionFileText(FDbPass));
    } catch (const std::exception& E) {
      Log(std::string("[ERR] mysqldump çalıştırılamadı! Hata: ") + E.what());
      return std::nullopt;
    }
  }

  TProcessOptions Options;
  Options.Args.push_back(FMySQLDumpPath);
  if (OptionFile) Options.Args.push_back("--defaults-extra-file=" + OptionFile->Path());  // must come first
  Options.Args.push_back("--host=" + FDbHost);
  Options.Args.push_back(fmt::format("--port={}", FDbPort));
  Options.Args.push_back("--user=" + FDbUser);
  Options.Args.push_back("--single-transaction");
  Options.Args.push_back("--quick");
  Options.Args.push_back("--lock-tables=false");
  Options.Args.push_back("--");  // the database name is never read as an option, whatever it starts with
  Options.Args.push_back(FDbName);
  Options.TimeLimitMs = FDumpTimeLimitMs;
  Options.CaptureStdErr = true;

  Log("[DBG] mysqldump: " + FMySQLDumpPath);
  Log("[DBG] Hedef: " + AFileName);
  Log(fmt::format("[DBG] DB: {}:{}/{}", FDbHost, FDbPort, FDbName));

  // The folder may be shared with other accounts: the dump file is made here, new and owner-only,
  // and the tool writes into it as its standard output, never opening a path that a link planted
  // at the name could lead elsewhere.
  std::optional<TPrivateFile> Dump;
  try {
    Dump.emplace(TPrivateFile::ReplacingName(AFileName));
  } catch (const std::exception& E) {
    Log(std::string("[ERR] mysqldump çalıştırılamadı! Hata: ") + E.what());
    return std::nullopt;
  }
  Options.StdOutFile = &*Dump;

  const TProcessResult Result = RunProcess(Options);
  switch (Result.Outcome) {
    case TProcessOutcome::poStartFailed:
    case TProcessOutcome::poStarted:
      DiscardRunFile(*Dump);
      Log("[ERR] mysqldump çalıştırılamadı! Hata: " + Result.ErrorText);
      return std::nullopt;
    case TProcessOutcome::poTimedOut:
      // Ended at the limit: what it wrote is an unusable fragment.
      DiscardRunFile(*Dump);
      Log(fmt::format("[ERR] mysqldump hata kodu: {}", KStillRunningCode));
      LogToolErrors(Result.StdErr);
      return std::nullopt;
    case TProcessOutcome::poExited:
    case TProcessOutcome::poSignaled:
      break;
  }
  if (Result.ExitCode != 0) {
    // A dump that broke off (a full disk, a lost server) is no backup; left behind it would only
    // fill the disk further at every retry and pass for a backup.
    DiscardRunFile(*Dump);
    Log(fmt::format("[ERR] mysqldump hata kodu: {}", unsigned(Result.ExitCode)));
    LogToolErrors(Result.StdErr);
    return std::nullopt;
  }
  // The file is there from the start; a tool that wrote nothing into it made no dump.
  if (Dump->Size() > 0) return Dump;
  DiscardRunFile(*Dump);
  Log("[ERR] mysqldump çalıştı ama dosya oluşmadı: " + AFileName);
  return std::nullopt;
}

bool TBackupEngine::CompressToZip(TPrivateFile& ASqlFile, const std::string& AZipFile) {
  // The archive is written into a new owner-only file beside it and takes the archive's name only
  // when whole: a name's earlier archive stays until then, and no partial one is ever left to pass
  // for a backup. Renaming replaces whatever stands at the name without following it.
  // Its data and then the folder's new entry reach the disk before the dump goes and the backup is
  // reported: after a power cut there is the archive or still the dump, never an empty archive alone.
  std::optional<TPrivateFile> Temp;
  try {
    Temp.emplace(TPrivateFile::WithUniqueName(AZipFile + "."));
    WriteSingleEntryZip(ASqlFile, Utf8FromPath(PathFromUtf8(ASqlFile.Path()).filename()), *Temp);
    FlushFile(*Temp);
    const std::uintmax_t Needed = ASqlFile.Size() + Temp->Size();
    Temp->Close();
    fs::rename(PathFromUtf8(Temp->Path()), PathFromUtf8(AZipFile));
    FlushFolder(Utf8FromPath(PathFromUtf8(AZipFile).parent_path()));
    FLastNeeded = Needed;
  } catch (const std::exception& E) {
    // The dump stays: it is the backup.
    if (Temp) DiscardRunFile(*Temp);
    Log(std::string("[ERR] Zip sıkıştırma hatası: ") + E.what());
    return false;
  }
  // Closed before its name goes, as some systems require; a dump left behind does no harm.
  try {
    ASqlFile.Close();
  } catch (const std::system_error&) {
  }
  RemoveFile(ASqlFile.Path());
  return true;
}

void TBackupEngine::DiscardRunFile(const TPrivateFile& AFile) noexcept {
  try {
    FDiscarded += AFile.Size();
  } catch (const std::exception&) {
    // Closed already: its size no longer counts.
  }
  RemoveFile(AFile.Path());
}

void TBackupEngine::DeleteOldBackups(const std::string& AJustMade) {
  try {
    std::error_code Ec;
    if (FSettings.Klasor.empty() || !fs::is_directory(PathFromUtf8(FSettings.Klasor), Ec)) return;
    // A negative retention from a hand-edited file would delete the archive just made: treat it as 0.
    const int KeepDays = std::max(FSettings.SaklaSure, 0);
    const TDateTime Threshold = TDateTime(DateOf(Now()) - std::chrono::days(KeepDays));
    // Only the archives this engine makes of this database: the folder may hold anyone's files.
    const std::vector<TOwnFile> Files = ListOwnFiles(PathFromUtf8(FSettings.Klasor), FDbName);
    const TOwnFile* Newest = NewestArchive(Files);
    const std::string Kept = !AJustMade.empty() ? AJustMade : Newest ? Newest->Name : std::string();
    for (const TOwnFile& File : Files) {
      if (File.Kind != TBackupFileKind::bkArchive || File.Created >= Threshold || File.Name == Kept) continue;
      fs::remove(File.Path);
      Log("[INF] Eski yedek silindi: " + File.Name);
    }
  } catch (const std::exception& E) {
    Log(std::string("[ERR] Eski yedek silme hatası: ") + E.what());
  }
}

void TBackupEngine::RemoveLeftovers() {
  std::vector<TOwnFile> Files;
  try {
    Files = ListOwnFiles(PathFromUtf8(FSettings.Klasor), FDbName);
  } catch (const std::exception& E) {
    Log(std::string("[ERR] Yarım kalan yedek dosyaları okunamadı: ") + E.what());
    return;
  }
  const TOwnFile* Newest = NewestArchive(Files);
  const TDateTime Before = std::max(Newest ? Newest->Created : KZeroDateTime, Now() - KLeftoverAge);
  for (const TOwnFile& File : Files) {
    if (File.Kind == TBackupFileKind::bkArchive || File.Created >= Before) continue;
    std::error_code Ec;
    fs::remove(File.Path, Ec);
    if (Ec)
      Log("[ERR] Yarım kalan yedek dosyası silinemedi: " + File.Name + ": " + Ec.message());
    else
      Log("[INF] Yarım kalan yedek dosyası silindi: " + File.Name);
  }
}

void TBackupEngine::MakeRoom(std::uintmax_t ANeeded) {
  const std::uintmax_t Free = FreeBytes(PathFromUtf8(FSettings.Klasor));
  if (Free >= ANeeded) return;
  Log(fmt::format("[WRN] Yedekleme klasöründe yer az: {} bayt boş, yedek {} bayt istiyor.", Free, ANeeded));
  DeleteOldBackups();
}

bool TBackupEngine::RunBackup() {
  // A name with a path separator (either system's: the same settings may serve both) would put the
  // files outside the backup folder; the system may refuse more.
  if (FDbName.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos || !IsPlainFileName(FDbName)) {
    Log("[ERR] Geçersiz veritabanı adı: " + FDbName);
    return false;
  }

  // Held for the whole run, so that the service and the control panel never write the same files at once.
  std::optional<TFileLock> Lock;
  try {
    FLog.CreateFolder();
    Lock.emplace(BackupLockPath(FSettings.Klasor, Utf8FromPath(PathFromUtf8(FLog.Path()).parent_path() / "")));
  } catch (const std::system_error& E) {
    // Also a link or a pipe someone planted at the name: neither is followed nor waited on.
    Log(std::string("[ERR] Kilit dosyası kullanılamıyor: ") + E.what());
    return false;
  }
  if (!Lock->TryLock()) {
    Log("[ERR] Bu klasörde başka bir yedekleme sürüyor: " + FSettings.Klasor);
    return false;
  }

  const std::string Stem = BackupFileStem(FDbName, Now());
  const fs::path Folder = PathFromUtf8(FSettings.Klasor);
  const std::string SqlFile = Utf8FromPath(Folder / PathFromUtf8(Stem + ".sql"));
  const std::string ZipFile = Utf8FromPath(Folder / PathFromUtf8(Stem + ".zip"));

  RemoveLeftovers();
  // Expired archives make room before a dump that would not fit, as the last one needed.
  if (FLastNeeded > 0) MakeRoom(FLastNeeded);

  FDiscarded = 0;
  std::optional<TPrivateFile> Dump = RunMySQLDump(SqlFile);
  if (!Dump || !CompressToZip(*Dump, ZipFile)) {
    // A run that failed for want of room would fail so again and again: retention, which otherwise
    // follows only a backup made, makes room for the next try.
    MakeRoom(std::max(FLastNeeded, FDiscarded + KSpareRoom));
    return false;
  }
  const std::string ZipName = Utf8FromPath(PathFromUtf8(ZipFile).filename());
  Log("[OK] Yedek alındı: " + ZipName);
  DeleteOldBackups(ZipName);
  RemoveLeftovers();
  return true;
}

bool TBackupEngine::DoBackup(const std::string& AReason) {
  const bool Manual = !AReason.empty() && AReason.find("Manuel") != std::string::npos;
  if (!Manual && !FSettings.Aktif) return false;
  if (FSettings.Klasor.empty()) {
    Log("[ERR] Yedekleme klasörü seçilmedi!");
    return false;
  }
  std::error_code Ec;
  const fs::path Folder = PathFromUtf8(FSettings.Klasor);
  if (!fs::is_directory(Folder, Ec)) {
    fs::create_directories(Folder, Ec);
    if (!Ec && !fs::is_directory(Folder, Ec) && !Ec) Ec = std::make_error_code(std::errc::not_a_directory);
    if (Ec) {
      Log("[ERR] Klasör oluşturulamadı: " + Ec.message());
      return false;
    }
  }
  Log("[INF] Yedekleme başlıyor..." + (AReason.empty() ? std::string() : " (" + AReason + ")"));

  bool Result = false;
  {
    struct TBusyScope {
      std::atomic<bool>& Flag;
      explicit TBusyScope(std::atomic<bool>& AFlag) : Flag(AFlag) { Flag = true; }
      ~TBusyScope() { Flag = false; }
    } Busy(FBusy);
    try {
      Result = RunBackup();
    } catch (const std::exception& E) {
      Log(std::string("[ERR] ") + E.what());
    }
  }
  if (!Result) Log("[ERR] Yedekleme başarısız!");
  return Result;
}

bool TBackupEngine::CheckSchedule() {
  if (!FSettings.Aktif) return false;
  const TSlotRun Slot = FSchedule.RunDueSlot(
      FSettings, Now(), [this](std::int32_t AHour) { return DoBackup(fmt::format("Zamanlanmış - {}:00", AHour)); });
  if (Slot.Ran && !Slot.Succeeded) Log(RetryMessage(Slot));
  return Slot.Ran;
}

TBackupEngine& BackupEngine() {
  static TBackupEngine Engine;
  return Engine;
}

}  // namespace korvel
