// The throwaway servers themselves: that they answer, carry the schema, check passwords,
// and leave nothing behind.

#include "support/free_port.h"
#include "support/sample_data.h"
#include "support/test_clock.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

namespace korvel::test {
namespace {

TTestServer& ServerNamed(const std::string& AName) { return AName == "Local" ? LocalServer() : MerkezServer(); }

std::string Hex(const std::string& ABytes) {
  static const char KDigits[] = "0123456789ABCDEF";
  std::string Out;
  for (unsigned char Byte : ABytes) {
    Out += KDigits[Byte >> 4];
    Out += KDigits[Byte & 15];
  }
  return Out;
}

// The error number of a connection attempt, 0 when it succeeds.
unsigned ConnectError(const TDbConfig& AConfig) {
  try {
    TTestConnection Connection(AConfig);
    return 0;
  } catch (const TTestDbError& AError) {
    return AError.Code();
  }
}

class HarnessServerTest : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(BothServers, HarnessServerTest, testing::Values("Local", "Merkez"));

TEST_P(HarnessServerTest, AnswersOnItsOwnLoopbackPortWithTheSchema) {
  TTestServer& Server = ServerNamed(GetParam());
  EXPECT_EQ(Server.Name(), GetParam());
  EXPECT_NE(LocalServer().Port(), MerkezServer().Port());
  EXPECT_NE(Server.Port(), 3306);
  EXPECT_NE(Server.Port(), 3307);
  EXPECT_TRUE(std::filesystem::is_directory(Server.DataDir() + "korveldb"));
  EXPECT_EQ(Server.Scalar("SELECT DATABASE()"), "korveldb");
  EXPECT_EQ(Server.Scalar("SELECT @@port"), std::to_string(Server.Port()));
  EXPECT_EQ(Server.Scalar("SELECT @@bind_address"), "127.0.0.1");

  // Every column family the copy must carry, and the columns the engine names.
  struct TColumn {
    const char* Table;
    const char* Column;
    const char* Type;
    const char* Nullable;
  };
  const TColumn Expected[] = {
      {"urunler", "id", "int(11)", "NO"},
      {"urunler", "urun_adi", "varchar(200)", "NO"},
      {"urunler", "aciklama", "text", "YES"},
      {"urunler", "fiyat", "decimal(12,2)", "NO"},
      {"urunler", "stok_miktari", "double", "YES"},
      {"urunler", "aktif", "tinyint(1)", "NO"},
      {"urunler", "son_kullanma_tarihi", "date", "YES"},
      {"urunler", "indirim_saati", "time", "YES"},
      {"urunler", "resim", "blob", "YES"},
      {"urunler", "olusturma_zamani", "timestamp", "NO"},
      {"urunler", "guncelleme_tarihi", "datetime", "NO"},
      {"satislar", "id", "bigint(20)", "NO"},
      {"satislar", "fis_imzasi", "varbinary(32)", "YES"},
      {"satislar", "satis_saati", "time", "NO"},
      {"satislar", "tarih", "datetime", "NO"},
      {"satislar", "sync_durumu", "tinyint(4)", "YES"},
      {"satislar", "guncelleme_tarihi", "datetime", "NO"},
  };
  std::map<std::string, std::pair<std::string, std::string>> Actual;
  for (const auto& Row : Server.Query("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, CHARACTER_SET_NAME "
                                      "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'korveldb'")) {
    Actual[*Row[0] + "." + *Row[1]] = {*Row[2], *Row[3]};
    if (Row[4]) {
      EXPECT_EQ(*Row[4], "utf8mb4") << *Row[0] << "." << *Row[1];
    }
  }
  for (const TColumn& Column : Expected) {
    const std::string Name = std::string(Column.Table) + "." + Column.Column;
    ASSERT_TRUE(Actual.count(Name)) << Name;
    EXPECT_EQ(Actual[Name].first, Column.Type) << Name;
    EXPECT_EQ(Actual[Name].second, Column.Nullable) << Name;
  }
  for (const char* Table : {"urunler", "satislar"}) {
    EXPECT_EQ(Server.Scalar(std::string("SELECT GROUP_CONCAT(COLUMN_NAME) FROM "
                                        "information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                        "'korveldb' AND INDEX_NAME = 'PRIMARY' AND TABLE_NAME = '") +
                            Table + "'"),
              "id")
        << Table;
    EXPECT_EQ(Server.Scalar(std::string("SELECT COUNT(*) FROM information_schema.STATISTICS "
                                        "WHERE TABLE_SCHEMA = 'korveldb' AND SEQ_IN_INDEX = 1 AND "
                                        "COLUMN_NAME = 'guncelleme_tarihi' AND TABLE_NAME = '") +
                            Table + "'"),
              "1")
        << Table;
    EXPECT_EQ(Server.Scalar(std::string("SELECT ENGINE FROM information_schema.TABLES WHERE "
                                        "TABLE_SCHEMA = 'korveldb' AND TABLE_NAME = '") +
                            Table + "'"),
              "InnoDB");
  }
}

TEST_P(HarnessServerTest, KeepsFourByteTextAndRawBytesIntact) {
  TTestServer& Server = ServerNamed(GetParam());
  Server.ResetSchema();
  const std::string Name = "Çay 500 gr 🍵 \"Rize'den\" C:\\raf";
  const std::string Bytes("\x00\x27\x5C\xFF\x89PNG", 8);
  Server.Exec("INSERT INTO urunler (id, barkod, urun_adi, resim) VALUES (7, '1', '" +
              TTestConnection(Server.DbConfig()).Escape(Name) + "', X'" + Hex(Bytes) + "')");
  const TRows Rows = Server.Query("SELECT urun_adi, resim, aciklama FROM urunler WHERE id = 7");
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_EQ(Rows[0][0], Name);
  EXPECT_EQ(Rows[0][1], Bytes);
  EXPECT_EQ(Rows[0][2], std::nullopt);
  EXPECT_EQ(Server.Scalar("SELECT CHAR_LENGTH(urun_adi) FROM urunler WHERE id = 7"), std::to_string(30));
}

TEST_P(HarnessServerTest, ChecksPasswordsAndRefusesClosedPorts) {
  TTestServer& Server = ServerNamed(GetParam());
  struct TCase {
    const char* What;
    TDbConfig Config;
    unsigned Error;
  };
  TDbConfig Right = Server.DbConfig();
  TDbConfig Wrong = Right;
  Wrong.Password += "x";
  TDbConfig Empty = Right;
  Empty.Password.clear();
  TDbConfig Closed = Right;
  Closed.Port = FreeClosedPort();
  const TCase Cases[] = {
      {"right password", Right, 0},
      {"wrong password", Wrong, 1045},  // access denied
      {"no password", Empty, 1045},
      {"closed port", Closed, 2002},  // cannot connect
  };
  for (const TCase& Case : Cases) EXPECT_EQ(ConnectError(Case.Config), Case.Error) << Case.What;
  EXPECT_GE(TestPassword().size(), 16u);
  EXPECT_EQ(Server.Password(), TestPassword());
}

TEST_P(HarnessServerTest, ResetSchemaLeavesEmptyTablesOfTheOriginalShape) {
  TTestServer& Server = ServerNamed(GetParam());
  Server.ResetSchema();
  FillSampleData(Server, 50, 120);
  EXPECT_EQ(Server.Scalar("SELECT COUNT(*) FROM urunler"), "50");
  EXPECT_EQ(Server.Scalar("SELECT COUNT(*) FROM satislar"), "120");
  EXPECT_EQ(Server.Scalar("SELECT COUNT(*) FROM satislar WHERE sync_durumu = 1"), "0");
  EXPECT_NE(Server.Scalar("SELECT COUNT(*) FROM satislar WHERE tarih >= NOW() - INTERVAL 7 DAY"), "0");
  EXPECT_NE(Server.Scalar("SELECT COUNT(*) FROM urunler WHERE aciklama IS NULL"), "0");
  EXPECT_NE(Server.Checksum("urunler"), "0");

  const std::int64_t Replaces = Server.StatusCounter("Com_replace");
  Server.Exec("REPLACE INTO urunler (id, barkod, urun_adi) VALUES (1, '1', 'Simit')");
  EXPECT_EQ(Server.StatusCounter("Com_replace"), Replaces + 1);
  Server.Exec("ALTER TABLE urunler DROP COLUMN aciklama");

  Server.ResetSchema();
  EXPECT_EQ(Server.Scalar("SELECT COUNT(*) FROM urunler"), "0");
  EXPECT_EQ(Server.Scalar("SELECT COUNT(*) FROM satislar"), "0");
  EXPECT_EQ(Server.Query("SELECT aciklama FROM urunler").size(), 0u);
  EXPECT_EQ(Server.Checksum("urunler"), "0");
  EXPECT_EQ(Server.Checksum("yok_boyle_tablo"), "");
  EXPECT_THROW(Server.Exec("SELECT * FROM yok_boyle_tablo"), std::runtime_error);
}

TEST(HarnessTest, SameRowsGiveTheSameChecksumOnBothServers) {
  for (TTestServer* Server : {&LocalServer(), &MerkezServer()}) {
    Server->ResetSchema();
    Server->Exec(
        "INSERT INTO satislar (id, fis_no, urun_id, urun_adi, birim_fiyat, toplam_tutar, "
        "satis_gunu, satis_saati, tarih, guncelleme_tarihi, kayit_zamani) VALUES (9000000000, "
        "'F1', 1, 'Ayran', 12.50, 12.50, '2024-03-15', '10:00:00', '2024-03-15 10:00:00', "
        "'2024-03-15 10:00:00', '2024-03-15 10:00:00')");
  }
  EXPECT_EQ(LocalServer().Checksum("satislar"), MerkezServer().Checksum("satislar"));
  MerkezServer().Exec("UPDATE satislar SET sync_durumu = 1");
  EXPECT_NE(LocalServer().Checksum("satislar"), MerkezServer().Checksum("satislar"));
}

TEST(HarnessTest, ManualClockStandsInForTheProcessClockWhileOverridden) {
  const TDateTime Start = MakeDateTime(2024, 3, 15, 23, 59, 59);
  auto Manual = std::make_shared<TManualClock>(Start);
  {
    TClockOverride Override(Manual);
    EXPECT_EQ(korvel::Now(), Start);
    Manual->Advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(FormatDateTime(korvel::Now()), "2024-03-16 00:00:00");
    Manual->Set(KZeroDateTime);
    EXPECT_EQ(korvel::Now(), KZeroDateTime);
  }
  EXPECT_GT(korvel::Now(), Start);
}

// Process ids of the servers that run out of AFolder (their command line names it).
std::vector<int> ServersIn(const std::string& AFolder) {
  std::vector<int> Pids;
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc", Error)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream In(Entry.path() / "cmdline", std::ios::binary);
    const std::string CommandLine((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (CommandLine.find("--datadir=" + AFolder) != std::string::npos) Pids.push_back(std::stoi(Name));
  }
  return Pids;
}

// A killed owner's server dies a moment after it: waits until none runs out of AFolder.
std::vector<int> ServersLeftIn(const std::string& AFolder) {
  std::vector<int> Left = ServersIn(AFolder);
  for (int I = 0; I < 200 && !Left.empty(); ++I) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Left = ServersIn(AFolder);
  }
  return Left;
}

// The program a process runs, by its file name.
std::string ProgramOf(int APid) {
  std::error_code Error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(APid) + "/exe", Error).filename().string();
}

// The server's clock minus this machine's, in seconds.
long long ClockLead(TTestServer& AServer) {
  return std::stoll(AServer.Scalar("SELECT UNIX_TIMESTAMP()")) - static_cast<long long>(std::time(nullptr));
}

// An extra server, with its clock as this machine's or set apart: the harness holds the server's
// own process, so stopping it ends the server and leaves neither a process nor a folder.
TEST(HarnessTest, ExtraServerStopsAndLeavesNothingBehind) {
  for (const std::chrono::seconds Shift : {std::chrono::seconds(0), std::chrono::seconds(-3600)}) {
    std::string Folder;
    TDbConfig Config;
    {
      TTestServer Server("Extra", "Gecici123", TDurability::duRelaxed, Shift);
      Folder = std::filesystem::path(Server.DataDir()).parent_path().parent_path().string() + "/";
      Config = Server.DbConfig();
      EXPECT_EQ(ConnectError(Config), 0u);
      EXPECT_NEAR(static_cast<double>(ClockLead(Server)), static_cast<double>(Shift.count()), 30.0) << Shift.count();
      EXPECT_EQ(ProgramOf(Server.Pid()), "mariadbd") << Shift.count();
      EXPECT_EQ(ServersIn(Folder), std::vector<int>{Server.Pid()}) << Shift.count();
      Server.Stop();
      EXPECT_EQ(ConnectError(Config), 2002u);
      EXPECT_TRUE(ServersIn(Folder).empty()) << Shift.count();
      EXPECT_TRUE(std::filesystem::exists(Folder));
    }
    EXPECT_FALSE(std::filesystem::exists(Folder));
  }
}

// A test program killed while it holds a shifted-clock server takes the server with it.
TEST(HarnessTest, KilledProgramTakesItsShiftedClockServerWithIt) {
  TTempDir Work("korvel-shifted-test-");
  const std::string InfoFile = Work.Path() + "server.info";
  TChildProcess Holder({KORVEL_SHIFTED_SERVER, "-90", InfoFile}, Work.Path() + "holder.log");
  for (int I = 0; I < 1200 && !std::filesystem::exists(InfoFile); ++I) {
    ASSERT_FALSE(Holder.Wait(std::chrono::milliseconds(100))) << "holder ended early";
  }
  int ServerPid = 0;
  std::string DataDir;
  std::ifstream(InfoFile) >> ServerPid >> DataDir;
  const std::string Folder = std::filesystem::path(DataDir).parent_path().parent_path().string() + "/";
  ASSERT_EQ(ProgramOf(ServerPid), "mariadbd");
  ASSERT_EQ(ServersIn(Folder), std::vector<int>{ServerPid});

  kill(Holder.Pid(), SIGKILL);
  EXPECT_EQ(Holder.Wait(std::chrono::seconds(30)), 128 + SIGKILL);
  EXPECT_TRUE(ServersLeftIn(Folder).empty());
  // The killed holder could not remove its folder; the next sweep would.
  std::filesystem::remove_all(Folder);
}

// The sandbox as the demo uses it: a stop signal shuts both servers down and removes their
// folders; a killed sandbox takes its servers with it.
TEST(HarnessTest, SandboxServersEndWithTheSandbox) {
  struct TCase {
    int Signal;
    int ExitCode;
    bool FoldersRemoved;
  };
  for (const TCase& Case : {TCase{SIGTERM, 0, true}, TCase{SIGKILL, 128 + SIGKILL, false}}) {
    TTempDir Work("korvel-sandbox-test-");
    const std::string EnvFile = Work.Path() + "sandbox.env";
    TChildProcess Sandbox({KORVEL_SANDBOX, "--products", "20", "--sales", "30", "--env-file", EnvFile},
                          Work.Path() + "sandbox.log");
    for (int I = 0; I < 600 && !std::filesystem::exists(EnvFile); ++I) {
      ASSERT_FALSE(Sandbox.Wait(std::chrono::milliseconds(100))) << "sandbox ended early";
    }
    std::map<std::string, std::string> Env;
    std::ifstream In(EnvFile);
    for (std::string Line; std::getline(In, Line);)
      Env[Line.substr(0, Line.find('='))] = Line.substr(Line.find('=') + 1);
    ASSERT_EQ(Env.size(), 7u);
    TDbConfig Local{"127.0.0.1", std::stoi(Env["LOCAL_PORT"]), "korveldb", "root", Env["DB_PASSWORD"]};
    TDbConfig Merkez = Local;
    Merkez.Port = std::stoi(Env["MERKEZ_PORT"]);
    EXPECT_EQ(TTestConnection(Merkez).Query("SELECT COUNT(*) FROM urunler")[0][0], "20");
    EXPECT_EQ(TTestConnection(Local).Query("SELECT COUNT(*) FROM satislar")[0][0], "30");

    kill(Sandbox.Pid(), Case.Signal);
    EXPECT_EQ(Sandbox.Wait(std::chrono::seconds(60)), Case.ExitCode) << Case.Signal;
    for (const TDbConfig& Config : {Local, Merkez}) {
      // A killed sandbox's servers die a moment after it: wait until the port refuses.
      unsigned Error = 0;
      for (int I = 0; I < 100 && (Error = ConnectError(Config)) != 2002; ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(Error, 2002u) << Case.Signal;
    }
    // A killed sandbox leaves its folders for the next test program's sweep, which may already
    // have run in a parallel test program: only the clean stop promises them gone.
    for (const char* Key : {"LOCAL_DATADIR", "MERKEZ_DATADIR"}) {
      if (Case.FoldersRemoved)
        EXPECT_FALSE(std::filesystem::exists(Env[Key])) << Case.Signal;
      else
        std::filesystem::remove_all(std::filesystem::path(Env[Key]).parent_path().parent_path());
    }
  }
}

}  // namespace
}  // namespace korvel::test
