/*
 * Helpers for the backup tests: reading zip archives and whole files, and a gtest fixture that
 * lays out an executable folder, a backup folder and a log under one scratch root, with a manual
 * clock that pins the time every run sees. A test installs the test dump tool into the first
 * candidate folder, builds an engine with MakeEngine, clears the log, runs a backup, and then
 * checks what it logged and left behind. ExpectDumpFailure runs that whole sequence for one
 * failing run. The log readers split the file on CR LF and drop the time column, so that
 * expectations compare messages only.
 */
#include "backup_fixture.h"

#include "backup/dump_tool_candidates.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace korvel::test {

namespace fs = std::filesystem;

// Throws std::runtime_error on any failure, so a damaged archive fails the test instead of
// yielding fewer entries; entries come back in index order.
std::vector<TZipEntry> ReadZip(const std::string& APath) {
  int Error = 0;
  // zip_discard closes without writing anything back, which is all a read-only archive needs.
  std::unique_ptr<zip_t, decltype(&zip_discard)> Archive(zip_open(APath.c_str(), ZIP_RDONLY, &Error), &zip_discard);
  if (!Archive) throw std::runtime_error("cannot open zip " + APath);
  std::vector<TZipEntry> Entries;
  const zip_int64_t Count = zip_get_num_entries(Archive.get(), 0);
  for (zip_int64_t Index = 0; Index < Count; ++Index) {
    zip_stat_t Stat;
    zip_stat_init(&Stat);
    if (zip_stat_index(Archive.get(), zip_uint64_t(Index), 0, &Stat) != 0) throw std::runtime_error("zip_stat");
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> File(zip_fopen_index(Archive.get(), zip_uint64_t(Index), 0),
                                                            &zip_fclose);
    if (!File) throw std::runtime_error("zip_fopen_index");
    // The buffer is sized from the uncompressed size, and a short read throws, so a truncated
    // entry is never returned as partial content.
    std::string Content(std::size_t(Stat.size), '\0');
    if (zip_fread(File.get(), Content.data(), Stat.size) != zip_int64_t(Stat.size))
      throw std::runtime_error("zip_fread");
    Entries.push_back({Stat.name, Content, int(Stat.comp_method)});
  }
  return Entries;
}

std::string ReadFile(const fs::path& APath) {
  std::ifstream In(APath, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

void WriteFile(const fs::path& APath, const std::string& AContent) {
  fs::create_directories(APath.parent_path());
  std::ofstream(APath, std::ios::binary) << AContent;
}

// FScratch is declared before FRoot and FClock before FClockOverride, so each member is built
// before the one that uses it.
TBackupFixture::TBackupFixture()
    : FRoot(fs::path(FScratch.Path()).parent_path()),
      FClock(std::make_shared<TManualClock>(MakeDateTime(2026, 2, 1, 8, 0, 0))) {}

void TBackupFixture::InstallStandIn() {
  fs::create_directories(ToolDir());
  // overwrite_existing lets a test install again over an earlier copy; owner_all makes the copy
  // executable for its owner only.
  fs::copy_file(KORVEL_STANDIN_DUMP, StandInPath(), fs::copy_options::overwrite_existing);
  fs::permissions(StandInPath(), fs::perms::owner_all);
}

std::unique_ptr<TBackupEngine> TBackupFixture::MakeEngine(std::int64_t ATimeLimitMs,
                                                          const TBackupEngine::TToolPlaceCheck& ACheckToolPlace) {
  // Appending an empty part makes the folder string end with a separator.
  auto Engine = std::make_unique<TBackupEngine>(DefaultDumpToolCandidates((ExeDir() / "").string()), LogPath().string(),
                                                ATimeLimitMs, ACheckToolPlace);
  Engine->Configure("127.0.0.1", 3307, "korvel", "", "korveldb");
  Engine->SetSettings(Settings());
  return Engine;
}

void TBackupFixture::ExpectDumpFailure(const std::function<void()>& AArrange,
                                       const std::vector<std::string>& AToolLines,
                                       const std::vector<std::string>& AFilesLeft, std::int64_t ALimitMs,
                                       std::chrono::seconds AWithin) {
  // Each run starts with a fresh tool folder and no backup folder, so marker files and dumps from
  // an earlier case cannot steer this one.
  fs::remove_all(ToolDir());
  fs::remove_all(BackupDir());
  InstallStandIn();
  // Runs after the install, so AArrange can change the installed tool itself, for example its
  // permissions.
  AArrange();
  auto Engine = MakeEngine(ALimitMs);
  // Cleared after the engine is built, so the expected lines start with the backup's own first
  // line.
  ClearLog();
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Engine->DoBackup("Manuel"));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, AWithin);

  std::vector<std::string> Expected = {
      "[INF] Yedekleme başlıyor... (Manuel)", "[DBG] mysqldump: " + StandInPath().string(),
      "[DBG] Hedef: " + (BackupDir() / "korveldb_2026-02-01_08-00.sql").string(), "[DBG] DB: 127.0.0.1:3307/korveldb"};
  Expected.insert(Expected.end(), AToolLines.begin(), AToolLines.end());
  Expected.push_back("[ERR] Yedekleme başarısız!");
  EXPECT_EQ(LogMessages(), Expected);
  EXPECT_EQ(BackupFiles(), AFilesLeft);
}

TBackupSettings TBackupFixture::Settings(bool AAktif) const {
  TBackupSettings Settings;
  Settings.Aktif = AAktif;
  Settings.Klasor = BackupDir().string();
  Settings.Saat1 = 11;
  Settings.Saat2 = 21;
  Settings.SaklaSure = 7;
  return Settings;
}

// Example: "a\r\nb\r\n" gives "a" and "b" and ends with Start 6, the text's size; "a\r\nb" returns
// only "a" and fails the check, since Start stops at 3.
std::vector<std::string> TBackupFixture::RawLogLines() const {
  const std::string Text = ReadFile(LogPath());
  std::vector<std::string> Lines;
  std::size_t Start = 0;
  for (std::size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2)
    Lines.push_back(Text.substr(Start, End - Start));
  EXPECT_EQ(Start, Text.size()) << "the log ends inside a line";
  return Lines;
}

std::vector<std::string> TBackupFixture::LogMessages() const {
  std::vector<std::string> Messages;
  for (const std::string& Line : RawLogLines()) {
    // The time takes 19 characters, " | " fills offsets 19 to 21, and the message starts at 22; a
    // line shorter than 22 characters makes substr throw std::out_of_range.
    EXPECT_EQ(Line.substr(19, 3), " | ") << Line;
    Messages.push_back(Line.substr(22));
  }
  return Messages;
}

void TBackupFixture::ClearLog() const {
  // The error_code overload makes a missing log no error.
  std::error_code Ec;
  fs::remove(LogPath(), Ec);
}

std::vector<std::string> TBackupFixture::BackupFiles() const {
  std::vector<std::string> Names;
  std::error_code Ec;
  // A missing backup folder yields an empty list instead of throwing.
  if (!fs::is_directory(BackupDir(), Ec)) return Names;
  for (const auto& Entry : fs::directory_iterator(BackupDir())) {
    const std::string Name = Entry.path().filename().string();
    // The lock file is left out so that tests can compare exact lists of backup files.
    if (Name != ".korvel-yedekleme.lock") Names.push_back(Name);
  }
  // Sorted because directory iteration order is unspecified.
  std::sort(Names.begin(), Names.end());
  return Names;
}

bool Contains(const std::vector<std::string>& ALines, const std::string& ALine) {
  return std::find(ALines.begin(), ALines.end(), ALine) != ALines.end();
}

}  // namespace korvel::test
