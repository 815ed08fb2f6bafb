// KorvelServis.exe under the service control manager (wine's, here): registered by /install,
// started by /start, copying rows between the two real servers as a service, stopped by /stop
// with the stop banner logged, and removed by /uninstall.

#include "config/config_manager.h"
#include "platform/process_runner.h"
#include "platform/service_control.h"
#include "platform/utf8_path.h"
#include "platform/windows/win32.h"
#include "support/sample_data.h"
#include "support/temp_dir.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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
  std::string DisplayName, BinaryPath, Description;
  DWORD StartType = 0;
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
  }
  std::vector<unsigned char> Described(8192);
  auto* Description = reinterpret_cast<SERVICE_DESCRIPTIONW*>(Described.data());
  if (::QueryServiceConfig2W(Service.get(), SERVICE_CONFIG_DESCRIPTION, Described.data(), DWORD(Described.size()),
                             &Needed) &&
      Description->lpDescription)
    Result.Description = win32::Utf8(Description->lpDescription);
  return Result;
}

TEST(ServiceRoundTrip, InstallStartSyncStopUninstall) {
  test::LocalServer().ResetSchema();
  test::MerkezServer().ResetSchema();
  test::FillSampleData(test::MerkezServer(), 40, 0);

  // The program in a folder with blanks and Turkish letters, its settings beside it.
  test::TTempDir Root("korvel-servis-");
  const std::string Folder = Root.Path() + "Program Files\\Korvel Şube\\";
  const std::string Exe = Folder + "KorvelServis.exe";
  fs::create_directories(PathFromUtf8(Folder));
  fs::copy_file(PathFromUtf8(KORVEL_SERVIS_EXE), PathFromUtf8(Exe));
  {
    TConfigManager Manager(TConfigVariant::cvServis, Folder);
    TAppConfig Config = Manager.GetDefaultConfig();
    Config.Local = test::LocalServer().DbConfig();
    Config.Merkez = test::MerkezServer().DbConfig();
    Config.Sync.Aktif = true;
    Config.Sync.Periyot = 5;
    Config.Sync.Urunler = TSyncMode::smFromMerkez;
    Manager.SetConfig(Config);
    ASSERT_TRUE(Manager.SaveConfig());
  }
  const auto Control = CreateSystemServiceControl({"KorvelServis", "KorvelServis Sync", "", {}, {}});
  // Whatever happens below, the machine keeps no service of this test.
  struct TRemove {
    std::string Exe;
    ~TRemove() {
      if (!Exe.empty()) RunServis(Exe, "/uninstall");
    }
  } Remove{Exe};
  ASSERT_EQ(Control->QueryState(), TServiceRunState::rsNotInstalled) << "a KorvelServis service is there already";

  TProcessResult Result = RunServis(Exe, "/install");
  ASSERT_TRUE(Result.Succeeded()) << Result.ExitCode << " " << Result.StdErr;
  const TRegistered Service = Registered("KorvelServis");
  EXPECT_EQ(Service.DisplayName, "KorvelServis Sync");
  EXPECT_EQ(Service.Description, "Veritabani Senkronizasyon Servisi");
  EXPECT_EQ(Service.StartType, DWORD(SERVICE_AUTO_START));
  EXPECT_EQ(Service.BinaryPath, "\"" + Exe + "\" /service");
  EXPECT_EQ(Control->QueryState(), TServiceRunState::rsStopped);

  Result = RunServis(Exe, "/start");
  ASSERT_TRUE(Result.Succeeded()) << Result.ExitCode << " " << Result.StdErr;
  EXPECT_TRUE(WaitUntil([&] { return Control->IsRunning(); }, 30s));
  EXPECT_TRUE(WaitUntil([] { return test::LocalServer().Scalar("SELECT COUNT(*) FROM urunler") == "40"; }, 60s))
      << ReadText(Folder + "logs\\sync.log");
  EXPECT_EQ(test::LocalServer().Checksum("urunler"), test::MerkezServer().Checksum("urunler"));

  Result = RunServis(Exe, "/stop");
  ASSERT_TRUE(Result.Succeeded()) << Result.ExitCode << " " << Result.StdErr;
  EXPECT_TRUE(WaitUntil([&] { return Control->QueryState() == TServiceRunState::rsStopped; }, 60s));
  const std::string Log = ReadText(Folder + "logs\\sync.log");
  const std::size_t Started = Log.find("=== KorvelServis Başlatıldı ===");
  EXPECT_NE(Started, std::string::npos) << Log;
  EXPECT_NE(Log.find("=== KorvelServis Durduruldu ===", Started), std::string::npos) << Log;

  Result = RunServis(Exe, "/uninstall");
  EXPECT_TRUE(Result.Succeeded()) << Result.ExitCode << " " << Result.StdErr;
  EXPECT_TRUE(WaitUntil([&] { return !Control->IsInstalled(); }, 30s));
  Remove.Exe.clear();

  // Once removed, a second removal fails and says so, with a non-zero exit code.
  Result = RunServis(Exe, "/uninstall");
  EXPECT_EQ(Result.Outcome, TProcessOutcome::poExited);
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.StdErr.rfind("KorvelServis kaldırılamadı: ", 0), 0u) << Result.StdErr;
}

}  // namespace
}  // namespace korvel
