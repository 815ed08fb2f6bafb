#include "platform/process_runner.h"
#include "service/service_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto KStartLimit = 20s;

// The banners of one run, in the order they must appear.
void ExpectBannersInOrder(const std::string& ALog) {
  const char* Banners[] = {"=== KorvelServis Başlatıldı ===",
                           "=== KorvelServis Sync Engine Başlatıldı ===",
                           "=== KorvelServis Sync Engine Durduruldu ===",
                           "=== KorvelServis Durduruldu ==="};
  std::size_t At = 0;
  for (const char* Banner : Banners) {
    const std::size_t Found = ALog.find(Banner, At);
    ASSERT_NE(Found, std::string::npos) << "missing or out of order: " << Banner << "\n" << ALog;
    At = Found;
  }
}

// A settings file the service cannot use leaves it with the built-in settings (sync off); it
// must still come up, tell systemd it is ready, and stop cleanly.
TEST(ServiceProcess, UnusableSettingsStillReachReady) {
  struct TCase {
    const char* Name;
    void (*Make)(const std::string& APath);
  };
  const TCase Cases[] = {
      {"a folder in place of the file", [](const std::string& P) { fs::create_directory(P); }},
      {"not JSON", [](const std::string& P) { std::ofstream(P) << "{ bu json degil"; }},
      {"not UTF-8", [](const std::string& P) { std::ofstream(P) << "\xff\xfe{\"sync\": 1}"; }},
      {"nested 100,000 deep",
       [](const std::string& P) {
         std::ofstream(P) << "{\"sync\": {\"periyot\": " << std::string(100000, '[') << std::string(100000, ']') << "}}";
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    test::TServiceProcess Service;
    Case.Make(Service.Folder() + "sync-config.json");
    Service.Start();
    const std::string First = Service.WaitForNotify("", KStartLimit);
    EXPECT_EQ(First.rfind("STATUS=", 0), 0u) << First;
    EXPECT_EQ(First.find("READY=1"), std::string::npos) << "ready before the status text";
    EXPECT_NE(Service.WaitForNotify("READY=1", KStartLimit), "");
    Service.Signal(SIGTERM);
    EXPECT_NE(Service.WaitForNotify("STOPPING=1", 5s), "");
    EXPECT_EQ(Service.WaitForExit(30s), std::optional<int>(0));
    ExpectBannersInOrder(Service.Log());
  }
}

// Started by hand (no notify socket), the service runs the same and Ctrl-C stops it cleanly.
TEST(ServiceProcess, RunByHandStopsOnInterrupt) {
  test::TServiceProcess Service;
  Service.Start(false);
  ASSERT_TRUE(Service.WaitForLog("=== KorvelServis Sync Engine Başlatıldı ===", KStartLimit))
      << Service.Log();
  Service.Signal(SIGINT);
  EXPECT_EQ(Service.WaitForExit(30s), std::optional<int>(0));
  ExpectBannersInOrder(Service.Log());
}

// A failed registration says so on one line and ends with a non-zero code. A folder name with a
// quote is one systemd cannot run, so the attempt fails before anything of the machine is touched;
// without rights it fails at the rights prompt, which has nobody to ask here.
TEST(ServiceProcess, AFailedInstallPrintsALineAndExitsNonZero) {
  test::TTempDir Folder("korvel-install-");
  const fs::path Program = fs::path(Folder.Path()) / "Korvel \"Servis\"" / "KorvelServis";
  fs::create_directories(Program.parent_path());
  fs::copy_file(KORVEL_SERVIS_PATH, Program);
  TProcessOptions Options;
  Options.Args = {Program.string(), "--install"};
  Options.CaptureStdErr = true;
  Options.CaptureStdOut = true;
  Options.TimeLimitMs = 60000;
  const TProcessResult Result = RunProcess(Options);
  EXPECT_EQ(Result.Outcome, TProcessOutcome::poExited);
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.StdErr.rfind("KorvelServis kurulamadı: ", 0), 0u) << Result.StdErr;
  EXPECT_EQ(std::count(Result.StdErr.begin(), Result.StdErr.end(), '\n'), 1) << Result.StdErr;
  EXPECT_EQ(Result.StdOut, "");
}

}  // namespace
}  // namespace korvel
