#include "support/test_server.h"

#include "support/free_port.h"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace korvel::test {

namespace {

const char* const KFolderPrefix = "korvel-mariadb-";
constexpr auto KInstallTimeout = std::chrono::seconds(120);
constexpr auto KStartTimeout = std::chrono::seconds(60);
constexpr auto KStopTimeout = std::chrono::seconds(30);
constexpr int KPortAttempts = 5;

// Folders of earlier test programs that crashed: their owner is gone, and PDEATHSIG took their
// servers down with it.
void RemoveStaleFolders() {
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator("/tmp", Error)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.rfind(KFolderPrefix, 0) != 0) continue;
    std::ifstream OwnerFile(Entry.path() / "owner.pid");
    int Owner = 0;
    if (!(OwnerFile >> Owner) || Owner <= 0) continue;
    if (kill(Owner, 0) != 0 && errno == ESRCH) std::filesystem::remove_all(Entry.path(), Error);
  }
}

// The server's own scripts for its system tables, in the order the setup tool runs them.
const char* const KSystemTableScripts[] = {"mysql_system_tables.sql", "mysql_performance_tables.sql",
                                           "mysql_system_tables_data.sql", "maria_add_gis_sp_bootstrap.sql"};

// The folder of those scripts; "" when they are not where the packages put them.
std::string SystemTablesFolder() {
  for (const char* Folder : {"/usr/share/mysql/", "/usr/share/mariadb/"}) {
    bool Complete = true;
    for (const char* File : KSystemTableScripts)
      Complete = Complete && std::filesystem::exists(std::string(Folder) + File);
    if (Complete) return Folder;
  }
  return "";
}

std::string Program(const std::string& AName) {
  std::string Path = FindProgram(AName);
  if (Path.empty()) throw std::runtime_error(AName + " not found; run scripts/setup");
  return Path;
}

// libfaketime, loaded into the server itself: the faketime wrapper would start the server as a
// child of its own, out of reach of the harness's stop and of the parent-death signal.
std::string FakeTimeLibrary() {
  const char* const KFile = "faketime/libfaketime.so.1";
  std::error_code Error;
  for (const char* Root : {"/usr/lib", "/usr/lib64", "/lib"}) {
    if (std::filesystem::exists(std::string(Root) + "/" + KFile, Error)) return std::string(Root) + "/" + KFile;
    for (const auto& Entry : std::filesystem::directory_iterator(Root, Error))
      if (std::filesystem::exists(Entry.path() / KFile, Error)) return (Entry.path() / KFile).string();
  }
  throw std::runtime_error("libfaketime not found; run scripts/setup");
}

}  // namespace

TTestServer::TTestServer(TDeferred, std::string AName, std::string APassword, TDurability ADurability)
    : FName(std::move(AName)),
      FPassword(std::move(APassword)),
      FDurability(ADurability),
      FOwnerPid(getpid()),
      FFolder(KFolderPrefix) {
  static std::once_flag SweepOnce;
  std::call_once(SweepOnce, RemoveStaleFolders);
  std::ofstream(FFolder.Path() + "owner.pid") << FOwnerPid << '\n';
  std::filesystem::create_directory(FFolder.Path() + "tmp");
}

TTestServer::TTestServer(std::string AName, std::string APassword, TDurability ADurability,
                         std::chrono::seconds AClockShift)
    : TTestServer(TDeferred{}, std::move(AName), std::move(APassword), ADurability) {
  FClockShift = AClockShift;
  Start();
}

void TTestServer::Start() {
  BeginInstall();
  FinishInstall();
  for (int Attempt = 0;; ++Attempt) {
    BeginStart();
    if (FinishStart()) break;
    if (Attempt + 1 == KPortAttempts) throw std::runtime_error(FName + ": no port to listen on");
  }
  Setup();
}

TTestServer::TTestServer(std::string AName, std::string APassword, TServerClockSetup AClock)
    : TTestServer(TDeferred{}, std::move(AName), std::move(APassword), TDurability::duRelaxed) {
  FClockSetup = std::move(AClock);
  ShiftClock(FClockSetup->Shift);
  Start();
}

std::string TTestServer::ClockFile() const { return FFolder.Path() + "faketime.rc"; }

void TTestServer::ShiftClock(std::chrono::seconds AShift) {
  if (!FClockSetup) throw std::logic_error(FName + ": its clock cannot be moved");
  // Renamed into place: the server never reads half a line.
  const std::string Temporary = ClockFile() + ".new";
  std::ofstream(Temporary) << fmt::format("{:+}", AShift.count()) << '\n';
  std::filesystem::rename(Temporary, ClockFile());
}

std::vector<std::string> TTestServer::ClockSetupPrefix() const {
  std::string Library;
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator("/usr/lib", Error))
    if (std::filesystem::exists(Entry.path() / "faketime/libfaketimeMT.so.1"))
      Library = (Entry.path() / "faketime/libfaketimeMT.so.1").string();
  if (Library.empty()) throw std::runtime_error("libfaketime not found; run scripts/setup");
  std::vector<std::string> Prefix = {Program("env"), "LD_PRELOAD=" + Library, "FAKETIME_TIMESTAMP_FILE=" + ClockFile(),
                                     "FAKETIME_NO_CACHE=1", "FAKETIME_DONT_FAKE_MONOTONIC=1"};
  if (!FClockSetup->SystemZone.empty()) Prefix.push_back("TZ=" + FClockSetup->SystemZone);
  return Prefix;
}

std::vector<std::unique_ptr<TTestServer>> TTestServer::StartAll(
    const std::vector<std::string>& ANames, const std::string& APassword, TDurability ADurability) {
  std::vector<std::unique_ptr<TTestServer>> Servers;
  for (const std::string& Name : ANames)
    Servers.push_back(std::make_unique<TTestServer>(TDeferred{}, Name, APassword, ADurability));
  if (Servers.empty()) return Servers;
  // One set of system tables serves all: copying it is much cheaper than making it again.
  Servers.front()->BeginInstall();
  Servers.front()->FinishInstall();
  for (std::size_t I = 1; I < Servers.size(); ++I)
    std::filesystem::copy(Servers.front()->DataDir(), Servers[I]->DataDir(), std::filesystem::copy_options::recursive);
  // Each stage runs on all servers before the next one waits, so their start-ups overlap.
  std::vector<TTestServer*> Waiting;
  for (auto& Server : Servers) Waiting.push_back(Server.get());
  for (int Attempt = 0; !Waiting.empty(); ++Attempt) {
    if (Attempt == KPortAttempts) throw std::runtime_error(Waiting.front()->FName + ": no port to listen on");
    for (TTestServer* Server : Waiting) Server->BeginStart();
    std::vector<TTestServer*> Clashed;
    for (TTestServer* Server : Waiting)
      if (!Server->FinishStart()) Clashed.push_back(Server);
    Waiting = std::move(Clashed);
  }
  for (auto& Server : Servers) Server->Setup();
  return Servers;
}

TTestServer::~TTestServer() {
  if (getpid() != FOwnerPid) {
    if (FClient) FClient->Abandon();
    return;
  }
  try {
    Stop();
  } catch (...) {
    // The child process wrapper still kills the server; the folder goes with FFolder.
  }
}

std::vector<std::string> TTestServer::CommonOptions() const {
  std::vector<std::string> Options = {
      "--no-defaults",
      "--datadir=" + FFolder.Path() + "data",
      "--innodb-buffer-pool-size=128M",
  };
  // A smaller redo log is quicker to create; at server defaults it keeps the default size.
  if (FDurability == TDurability::duRelaxed) Options.push_back("--innodb-log-file-size=32M");
  if (RunningAsRoot()) Options.insert(Options.begin() + 1, "--user=root");
  return Options;
}

void TTestServer::BeginInstall() {
  const std::string& Dir = FFolder.Path();
  std::filesystem::create_directories(Dir + "data");
  const std::string Share = SystemTablesFolder();
  if (Share.empty()) {
    std::vector<std::string> Args = {Program("mariadb-install-db")};
    for (std::string& Option : CommonOptions()) Args.push_back(std::move(Option));
    Args.insert(Args.end(), {"--auth-root-authentication-method=normal", "--skip-test-db", "--skip-name-resolve",
                             "--skip-log-bin"});
    FInstall.emplace(Args, Dir + "install.log");
    return;
  }
  // The system tables straight from their scripts, as the setup tool makes them, without the
  // help texts and the sys schema: a third of the time.
  {
    std::ofstream Script(Dir + "bootstrap.sql", std::ios::binary);
    Script << "CREATE DATABASE IF NOT EXISTS mysql;\nUSE mysql;\nSET @auth_root_socket=NULL;\n";
    for (const char* File : KSystemTableScripts) Script << ReadTestFile(Share + File) << "\n";
    if (!Script.flush()) throw std::runtime_error("cannot write " + Dir + "bootstrap.sql");
  }
  std::vector<std::string> Args = {Program("mariadbd")};
  for (std::string& Option : CommonOptions()) Args.push_back(std::move(Option));
  // Its own temporary folder, as the running server has: two servers set up side by side must
  // not meet in the shared /tmp.
  Args.insert(Args.end(), {"--bootstrap", "--tmpdir=" + Dir + "tmp", "--log-warnings=0", "--enforce-storage-engine=",
                           "--max-allowed-packet=8M", "--net-buffer-length=16K", "--skip-log-bin"});
  FInstall.emplace(Args, Dir + "install.log", Dir + "bootstrap.sql");
}

void TTestServer::FinishInstall() {
  std::optional<int> Code = FInstall->Wait(KInstallTimeout);
  if (!Code) FInstall->Stop(std::chrono::seconds(1));
  FInstall.reset();
  if (!Code || *Code != 0)
    throw std::runtime_error(FName + ": creating the system tables failed:\n" +
                             LogTail(FFolder.Path() + "install.log"));
}

void TTestServer::BeginStart() {
  FPort = FreeClosedPort();
  std::vector<std::string> Args;
  if (FClockSetup) Args = ClockSetupPrefix();
  Args.push_back(Program("mariadbd"));
  for (std::string& Option : CommonOptions()) Args.push_back(std::move(Option));
  const std::string& Dir = FFolder.Path();
  Args.insert(Args.end(), {
                              "--port=" + std::to_string(FPort),
                              "--bind-address=127.0.0.1",
                              "--socket=" + Dir + "mariadbd.sock",
                              "--pid-file=" + Dir + "mariadbd.pid",
                              "--tmpdir=" + Dir + "tmp",
                              "--skip-name-resolve",
                              "--skip-log-bin",
                              "--character-set-server=utf8mb4",
                              "--collation-server=utf8mb4_unicode_ci",
                              "--max-connections=500",
                              "--max-allowed-packet=64M",
                              "--innodb-buffer-pool-dump-at-shutdown=0",
                              "--innodb-buffer-pool-load-at-startup=0",
                          });
  if (FClockSetup && !FClockSetup->DefaultZone.empty())
    Args.push_back("--default-time-zone=" + FClockSetup->DefaultZone);
  if (FDurability == TDurability::duRelaxed)
    // Thrown away at the end: durability is not worth the time.
    Args.insert(Args.end(), {"--innodb-flush-log-at-trx-commit=2", "--innodb-doublewrite=0"});
  std::vector<std::string> Environment;
  if (!FClockSetup && FClockShift.count() != 0)
    Environment = {"LD_PRELOAD=" + FakeTimeLibrary(), fmt::format("FAKETIME={:+}s", FClockShift.count())};
  FServer.emplace(Args, Dir + "error.log", "/dev/null", Environment);
}

bool TTestServer::FinishStart() {
  const std::string Socket = FFolder.Path() + "mariadbd.sock";
  const auto Deadline = std::chrono::steady_clock::now() + KStartTimeout;
  for (;;) {
    if (FServer->Wait(std::chrono::milliseconds(0))) {
      const std::string Log = LogTail(FFolder.Path() + "error.log");
      FServer.reset();
      if (Log.find("Address already in use") != std::string::npos) return false;
      throw std::runtime_error(FName + ": mariadbd stopped during start:\n" + Log);
    }
    if (std::filesystem::exists(Socket)) {
      try {
        TTestConnection Probe(Socket, "root", "");
        return true;
      } catch (const TTestDbError&) {
        // Not accepting yet.
      }
    }
    if (std::chrono::steady_clock::now() > Deadline)
      throw std::runtime_error(FName + ": mariadbd did not get ready:\n" + LogTail(FFolder.Path() + "error.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TTestServer::Setup() {
  TTestConnection Admin(FFolder.Path() + "mariadbd.sock", "root", "");
  const std::string Password = Admin.Escape(FPassword);
  // The setup tool makes password-less root accounts; only the loopback ones stay, and all of
  // them get the password, so a wrong one is refused over TCP and the socket alike.
  for (const auto& Row : Admin.Query("SELECT Host FROM mysql.user WHERE User = 'root'")) {
    const std::string Host = Row.at(0).value_or("");
    const std::string Account = "'root'@'" + Admin.Escape(Host) + "'";
    if (Host == "localhost" || Host == "127.0.0.1" || Host == "::1")
      Admin.Exec("ALTER USER " + Account + " IDENTIFIED BY '" + Password + "'");
    else
      Admin.Exec("DROP USER " + Account);
  }
  Admin.Exec("CREATE DATABASE " + DbConfig().Database + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
  ResetSchema();
}

void TTestServer::BeginStop() {
  if (getpid() != FOwnerPid) return;
  {
    std::lock_guard Guard(FClientLock);
    FClient.reset();
  }
  if (FServer) FServer->RequestStop();
}

void TTestServer::Stop() {
  if (getpid() != FOwnerPid) return;
  {
    std::lock_guard Guard(FClientLock);
    FClient.reset();
  }
  if (!FServer) return;
  FServer->Stop(KStopTimeout);
  FServer.reset();
}

std::string TTestServer::LogTail(const std::string& AFile) const {
  std::string Text;
  try {
    Text = ReadTestFile(AFile);
  } catch (const std::exception&) {
    return "(no log)";
  }
  constexpr std::size_t KTail = 3000;
  return Text.size() > KTail ? Text.substr(Text.size() - KTail) : Text;
}

std::string TTestServer::DataDir() const { return FFolder.Path() + "data/"; }

bool TTestServer::Running() const { return FServer.has_value(); }

int TTestServer::Pid() const { return FServer ? FServer->Pid() : -1; }

}  // namespace korvel::test
