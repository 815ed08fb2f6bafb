// KorvelServis.exe under the service control manager (wine's, here): registered by /install,
// started by /start, copying rows between the two real servers as a service, stopped by /stop
// with the stop banner logged, and removed by /uninstall.

#include "config/config_manager.h"
#include "platform/process_runner.h"
#include "platform/service_control.h"
#include "platform/utf8_path.h"
#include "platform/windows/win32.h"
#include "service/check_command_cases.h"
#include "support/sample_data.h"
#include "support/silent_listener.h"
#include "support/temp_dir.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TScHandleCloser {
  void operator()(SC_HANDLE AHandle) const { ::CloseServiceHandle(AHandle); }
};
using TScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, TScHandleCloser>;

TProcessResult RunServis(const std::string& AExe, const std::string& ASwitch) {
  TProcessOptions Options;
  Options.Args = {AExe, ASwitch};
  Options.CaptureStdErr = true;
  Options.CaptureStdOut = true;
  Options.TimeLimitMs = 120000;
  return RunProcess(Options);
}

bool WaitUntil(const std::function<bool()>& ACondition, std::chrono::seconds ALimit) {
  const auto Deadline = std::chrono::steady_clock::now() + ALimit;
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(200ms);
  }
  return true;
}

std::string ReadText(const std::string& APath) {
  std::ifstream In(PathFromUtf8(APath), std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// What the service control manager holds of the service.
struct TRegistered {
  std::string DisplayName, BinaryPath, Description, Account;
  DWORD StartType = 0;
  // The privileges it keeps; unknown when the service manager keeps no such list (wine's).
  std::optional<std::vector<std::string>> Privileges;
};

TRegistered Registered(const std::string& AName) {
  const TScHandle Manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  const TScHandle Service(Manager ? ::OpenServiceW(Manager.get(), win32::Wide(AName).c_str(), SERVICE_QUERY_CONFIG)
                                  : nullptr);
  if (!Service) return {};
  std::vector<unsigned char> Buffer(8192);
  DWORD Needed = 0;
  TRegistered Result;
  auto* Config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(Buffer.data());
  if (::QueryServiceConfigW(Service.get(), Config, DWORD(Buffer.size()), &Needed)) {
    Result.DisplayName = win32::Utf8(Config->lpDisplayName);
    Result.BinaryPath = win32::Utf8(Config->lpBinaryPathName);
    Result.StartType = Config->dwStartType;
    Result.Account = Config->lpServiceStartName ? win32::Utf8(Config->lpServiceStartName) : "";
  }
  std::vector<unsigned char> Required(8192);
  if (::QueryServiceConfig2W(Service.get(), SERVICE_CONFIG_REQUIRED_PRIVILEGES_INFO, Required.data(),
                             DWORD(Required.size()), &Needed)) {
    Result.Privileges.emplace();
    const wchar_t* Name = reinterpret_cast<SERVICE_REQUIRED_PRIVILEGES_INFOW*>(Required.data())->pmszRequiredPrivileges;
    for (; Name && *Name; Name += std::wcslen(Name) + 1) Result.Privileges->push_back(win32::Utf8(Name));
  }
  std::vector<unsigned char> Described(8192);
  auto* Description = reinterpret_cast<SERVICE_DESCRIPTIONW*>(Described.data());
  if (::QueryServiceConfig2W(Service.get(), SERVICE_CONFIG_DESCRIPTION, Described.data(), DWORD(Described.size()),
                             &Needed) &&
      Description->lpDescription)
    Result.Description = win32::Utf8(Description->lpDescription);
  return Result;
}

// Wine's service manager registers a service under its own account but cannot start it so: the
// test moves it to the system account before it starts it (the registration is checked apart).
void RunAsSystemAccount(const std::string& AName) {
  const TScHandle Manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  const TScHandle Service(Manager ? ::OpenServiceW(Manager.get(), win32::Wide(AName).c_str(), SERVICE_CHANGE_CONFIG)
                                  : nullptr);
  ASSERT_TRUE(Service);
  ASSERT_TRUE(::ChangeServiceConfigW(Service.get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                                     nullptr, nullptr, nullptr, L"LocalSystem", L"", nullptr));
}

// KorvelServis.exe copied into a folder with blanks and Turkish letters, its settings beside it;
// the service it registers is removed again whatever the test does.
class TServiceFolder {
 public:
  // ASettings gets the settings to write and the program's folder.
  explicit TServiceFolder(const std::function<void(TAppConfig&, const std::string&)>& ASettings) {
    fs::create_directories(PathFromUtf8(FFolder));
    // The program with whatever it loads beside it (a build with Qt has its DLLs and plugins there).
    const fs::path Built = PathFromUtf8(KORVEL_SERVIS_EXE);
    fs::copy_file(Built, PathFromUtf8(Exe()));
    for (const auto& Entry : fs::directory_iterator(Built.parent_path())) {
      const fs::path Name = Entry.path().filename();
      if (Entry.path().extension() == ".dll" || Name == "platforms" || Name == "styles")
        fs::copy(Entry.path(), PathFromUtf8(FFolder) / Name, fs::copy_options::recursive);
    }
    TConfigManager Manager(KServisVariant, FFolder);
    TAppConfig Config = Manager.GetDefaultConfig();
    Config.Local = test::LocalServer().DbConfig();
    Config.Merkez = test::MerkezServer().DbConfig();
    Config.Sync.Periyot = 5;
    ASettings(Config, FFolder);
    Manager.SetConfig(Config);
    EXPECT_TRUE(Manager.SaveConfig());
  }
  ~TServiceFolder() {
    if (FInstalled) RunServis(Exe(), "/uninstall");
  }
  TServiceFolder(const TServiceFolder&) = delete;
  TServiceFolder& operator=(const TServiceFolder&) = delete;

  const std::string& Folder() const { return FFolder; }
  std::string Exe() const { return FFolder + "KorvelServis.exe"; }
  std::string Log() const { return ReadText(FFolder + "logs\\sync.log"); }
  TServiceControl& Control() { return *FControl; }

  // Runs the program with ASwitch; /install also marks the service for removal at the end.
  TProcessResult Run(const std::string& ASwitch) {
    if (ASwitch == "/install") FInstalled = true;
    if (ASwitch == "/uninstall") FInstalled = false;
    return RunServis(Exe(), ASwitch);
  }
  // Installs and starts the service; false (with the reason added) when it does not run.
  ::testing::AssertionResult InstallAndStart() {
    if (FControl->QueryState() != TServiceRunState::rsNotInstalled)
      return ::testing::AssertionFailure() << "a KorvelServis service is there already";
    for (const char* Switch : {"/install", "/start"}) {
      if (std::string(Switch) == "/start") RunAsSystemAccount("KorvelServis");
      const TProcessResult Result = Run(Switch);
      if (!Result.Succeeded())
        return ::testing::AssertionFailure() << Switch << ": " << Result.ExitCode << " " << Result.StdErr;
    }
    if (!WaitUntil([&] { return FControl->IsRunning(); }, 30s)) return ::testing::AssertionFailure() << "not running";
    return ::testing::AssertionSuccess();
  }

 private:
  test::TTempDir FRoot{"korvel-servis-"};
  std::string FFolder = FRoot.Path() + "Program Files\\Korvel Şube\\";
  std::unique_ptr<TServiceControl> FControl =
      CreateSystemServiceControl({"KorvelServis", "KorvelServis Sync", "", {}, {}});
  bool FInstalled = false;
};

// The state and check point the service control manager has of the service now.
std::pair<DWORD, DWORD> ServiceStatus() {
  const TScHandle Manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  const TScHandle Service(Manager ? ::OpenServiceW(Manager.get(), L"KorvelServis", SERVICE_QUERY_STATUS) : nullptr);
  SERVICE_STATUS_PROCESS Status{};
  DWORD Needed = 0;
  if (!Service || !::QueryServiceStatusEx(Service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&Status),
                                          sizeof Status, &Needed))
    return {0, 0};
  return {Status.dwCurrentState, Status.dwCheckPoint};
}

class ServiceRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    test::LocalServer().ResetSchema();
    test::MerkezServer().ResetSchema();
  }
};

TEST_F(ServiceRoundTrip, InstallStartSyncStopUninstall) {
  test::FillSampleData(test::MerkezServer(), 40, 0);
  TServiceFolder Service([](TAppConfig& AConfig, const std::string&) {
    AConfig.Sync.Aktif = true;
    AConfig.Sync.Urunler = TSyncMode::smFromMerkez;
  });
  ASSERT_EQ(Service.Control().QueryState(), TServiceRunState::rsNotInstalled)
      << "a KorvelServis service is there already";

  TProcessResult Result = Service.Run("/install");
  ASSERT_TRUE(Result.Succeeded()) << Result.ExitCode << " " << Result.StdErr;
  const TRegistered Registration = Registered("KorvelServis");
  EXPECT_EQ(Registration.DisplayName, "KorvelServis Sync");
  EXPECT_EQ(Registration.Description, "Veritabani Senkronizasyon Servisi");
  EXPECT_EQ(Registration.StartType, DWORD(SERVICE_AUTO_START));
  EXPECT_EQ(Registration.BinaryPath, "\"" + Service.Exe() + "\" /service");
  // Its own account, not the system's, with of the privileges only the one every process needs.
  EXPECT_EQ(Registration.Account, "NT SERVICE\\KorvelServis");
  if (Registration.Privileges) {
    EXPECT_EQ(*Registration.Privileges, std::vector<std::string>{"SeChangeNotifyPrivilege"});
  }
  // What the account is given exists: the settings, the state and the log folder.
  for (const char* Name : {"sync-config.json", "sync-state.json", "logs"})
    EXPECT_TRUE(fs::exists(PathFromUtf8(Service.Folder() + Name))) << Name;
  EXPECT_EQ(Service.Control().QueryState(), TServiceRunState::rsStopped);

  RunAsSystemAccount("KorvelServis");
  Result = Service.Run("/start");
  ASSERT_TRUE(Result.Succeeded()) << Result.ExitCode << " " << Result.StdErr;
  EXPECT_TRUE(WaitUntil([&] { return Service.Control().IsRunning(); }, 30s));
  EXPECT_TRUE(WaitUntil([] { return test::LocalServer().Scalar("SELECT COUNT(*) FROM urunler") == "40"; }, 60s))
      << Service.Log();
  EXPECT_EQ(test::LocalServer().Checksum("urunler"), test::MerkezServer().Checksum("urunler"));

  Result = Service.Run("/stop");
  ASSERT_TRUE(Result.Succeeded()) << Result.ExitCode << " " << Result.StdErr;
  EXPECT_TRUE(WaitUntil([&] { return Service.Control().QueryState() == TServiceRunState::rsStopped; }, 60s));
  const std::string Log = Service.Log();
  const std::size_t Started = Log.find("=== KorvelServis Başlatıldı ===");
  EXPECT_NE(Started, std::string::npos) << Log;
  EXPECT_NE(Log.find("=== KorvelServis Durduruldu ===", Started), std::string::npos) << Log;

  Result = Service.Run("/uninstall");
  EXPECT_TRUE(Result.Succeeded()) << Result.ExitCode << " " << Result.StdErr;
  EXPECT_TRUE(WaitUntil([&] { return !Service.Control().IsInstalled(); }, 30s));

  // Once removed, a second removal fails and says so, with a non-zero exit code.
  Result = Service.Run("/uninstall");
  EXPECT_EQ(Result.Outcome, TProcessOutcome::poExited);
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.StdErr.rfind("KorvelServis kaldırılamadı: ", 0), 0u) << Result.StdErr;
}

// The consistency check as the program runs it from its folder: its exit codes, its report in
// logs\sync.log and a repair.
TEST_F(ServiceRoundTrip, VerifyAndRepairExitWithWhatTheyFound) {
  test::PrepareDifferingProducts();
  TServiceFolder Servis([](TAppConfig& AConfig, const std::string&) {
    AConfig.Sync.Urunler = TSyncMode::smFromMerkez;
    AConfig.Sync.Satislar = TSyncMode::smToMerkez;
  });
  for (const test::TCheckCase& Case : test::KCheckCases) {
    SCOPED_TRACE(Case.Switch);
    const TProcessResult Result = Servis.Run(Case.Switch);
    EXPECT_EQ(Result.Outcome, TProcessOutcome::poExited);
    EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Result.StdErr;
    EXPECT_NE(Servis.Log().find(Case.Logged), std::string::npos) << Servis.Log();
  }
  EXPECT_EQ(test::LocalServer().Scalar("SELECT urun_adi FROM urunler WHERE id = 1"), "elma");
  test::LocalServer().Exec("DELETE FROM urunler WHERE id = 3");
  EXPECT_EQ(Servis.Run("/verify").ExitCode, 0) << Servis.Log();
  EXPECT_NE(Servis.Log().find("Tutarlılık denetimi: fark yok"), std::string::npos);
}

// A service an earlier version registered, as the system account (sc create without an account),
// is moved to its own account by /install, which then succeeds.
TEST_F(ServiceRoundTrip, AnEarlierRegistrationAsTheSystemAccountIsMovedToItsOwn) {
  TServiceFolder Service([](TAppConfig&, const std::string&) {});
  ASSERT_EQ(Service.Control().QueryState(), TServiceRunState::rsNotInstalled)
      << "a KorvelServis service is there already";
  {
    const TScHandle Manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    ASSERT_TRUE(Manager);
    const std::wstring Command = L"\"" + win32::Wide(Service.Exe()) + L"\" /service";
    const TScHandle Earlier(::CreateServiceW(Manager.get(), L"KorvelServis", L"KorvelServis Sync", SERVICE_ALL_ACCESS,
                                             SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                             Command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(Earlier);
  }
  ASSERT_EQ(Registered("KorvelServis").Account, "LocalSystem");
  const TProcessResult Result = Service.Run("/install");
  EXPECT_TRUE(Result.Succeeded()) << Result.ExitCode << " " << Result.StdErr;
  const TRegistered Registration = Registered("KorvelServis");
  EXPECT_EQ(Registration.Account, "NT SERVICE\\KorvelServis");
  EXPECT_EQ(Registration.BinaryPath, "\"" + Service.Exe() + "\" /service");
  EXPECT_EQ(Registration.Description, "Veritabani Senkronizasyon Servisi");
}

// The service must end long before its time-outs even when its pass waits on a server that took
// the connection and never answers.
TEST_F(ServiceRoundTrip, AStopWhileAPassWaitsOnASilentMerkezEndsTheService) {
  test::TSilentListener Silent;
  TServiceFolder Service([&](TAppConfig& AConfig, const std::string&) {
    AConfig.Sync.Aktif = true;
    AConfig.Merkez.Port = Silent.Port();
  });
  ASSERT_TRUE(Service.InstallAndStart());
  ASSERT_TRUE(
      WaitUntil([&] { return Service.Log().find("Merkez DB bağlantısı açılıyor: ") != std::string::npos; }, 30s))
      << Service.Log();

  const auto Start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Service.Run("/stop").Succeeded());
  EXPECT_TRUE(WaitUntil([&] { return Service.Control().QueryState() == TServiceRunState::rsStopped; }, 30s));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 10s);  // the connect time-out alone is 15 s
  const std::string Log = Service.Log();
  EXPECT_NE(Log.find("Bağlantı durdurma isteğiyle kesildi: Merkez DB: "), std::string::npos) << Log;
  EXPECT_EQ(Log.find("Bağlantı hatası"), std::string::npos) << Log;
  EXPECT_NE(Log.find("=== KorvelServis Durduruldu ==="), std::string::npos) << Log;
}

// A stop while the scheduled dump runs: the service waits for the dump and its archive, raises its
// check point meanwhile so the service control manager keeps waiting, and leaves a whole backup.
TEST_F(ServiceRoundTrip, AStopDuringADumpWaitsForTheWholeBackupAndRaisesItsCheckPoint) {
  const std::string Backups = "Yedek Şube";
  TServiceFolder Service([&](TAppConfig& AConfig, const std::string& AFolder) {
    AConfig.Backup = {true, AFolder + Backups, 0, 0, 7};  // both slots due at once
  });
  const fs::path Tool = PathFromUtf8(Service.Folder() + "mariadb\\bin\\mysqldump.exe");
  fs::create_directories(Tool.parent_path());
  fs::copy_file(PathFromUtf8(KORVEL_STANDIN_DUMP), Tool);
  std::ofstream(Tool.parent_path() / "sleep") << "12";
  ASSERT_TRUE(Service.InstallAndStart());
  const fs::path Folder = PathFromUtf8(Service.Folder() + Backups);
  const auto Files = [&] {
    std::vector<std::string> Found;
    std::error_code Ec;
    for (const auto& Entry : fs::directory_iterator(Folder, Ec))
      if (Entry.path().filename().string()[0] != '.') Found.push_back(Entry.path().extension().string());
    return Found;
  };
  ASSERT_TRUE(WaitUntil([&] { return Files() == std::vector<std::string>{".sql"}; }, 30s));

  ASSERT_TRUE(Service.Run("/stop").Succeeded());
  DWORD HighestCheckPoint = 0;
  bool SawStopPending = false;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto [State, CheckPoint] = ServiceStatus();
        if (State == SERVICE_STOP_PENDING) {
          SawStopPending = true;
          HighestCheckPoint = std::max(HighestCheckPoint, CheckPoint);
        }
        return State == SERVICE_STOPPED;
      },
      60s));
  EXPECT_TRUE(SawStopPending);
  EXPECT_GE(HighestCheckPoint, 2u) << "the stop report was not renewed while the dump ran";
  EXPECT_EQ(Files(), std::vector<std::string>{".zip"});
}

}  // namespace
}  // namespace korvel
