// The written unit runs the service with least privilege: as the owner of the program's folder,
// without capabilities, sandboxed, and with a stop that waits for a running dump.

#include "platform/linux/systemd_unit.h"
#include "platform/process_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;

const TServiceIdentity KIdentity{"KorvelServis", "KorvelServis Sync", "Veritabani Senkronizasyon Servisi", {}, {}};

std::string Analyze() {
  for (const char* Path : {"/usr/bin/systemd-analyze", "/bin/systemd-analyze"})
    if (access(Path, X_OK) == 0) return Path;
  return {};
}

TProcessResult RunTool(const std::vector<std::string>& AArgs) {
  TProcessOptions Options;
  Options.Args = AArgs;
  Options.CaptureStdErr = true;
  Options.CaptureStdOut = true;
  Options.TimeLimitMs = 60000;
  return RunProcess(Options);
}

// The user and group names of AUid as the system knows them.
TUnitAccount AccountOf(uid_t AUid) {
  const passwd* User = getpwuid(AUid);
  if (!User) return {std::to_string(AUid), std::to_string(AUid)};
  const group* Group = getgrgid(User->pw_gid);
  return {User->pw_name, Group ? Group->gr_name : std::to_string(User->pw_gid)};
}

TEST(SystemdUnit, RunsAsTheOwnerOfTheProgramsFolder) {
  test::TTempDir Root("korvel-unit-");
  const fs::path Mine = fs::path(Root.Path()) / "program 100% mine";
  fs::create_directories(Mine);
  EXPECT_EQ(FolderOwnerAccount(Mine.string()), AccountOf(geteuid()));
  if (geteuid() == 0) {
    // Root runs it only when root owns the folder; a user's folder gives that user.
    constexpr uid_t KNobody = 65534;
    const fs::path Theirs = fs::path(Root.Path()) / "theirs";
    fs::create_directories(Theirs);
    ASSERT_EQ(chown(Theirs.c_str(), KNobody, KNobody), 0);
    EXPECT_EQ(FolderOwnerAccount(Theirs.string()), AccountOf(KNobody));
    EXPECT_EQ(FolderOwnerAccount("/usr/bin"), (TUnitAccount{"root", "root"}));
  }
  EXPECT_THROW(FolderOwnerAccount((Mine / "missing").string()), std::system_error);

  const std::string Text = SystemdUnitText(KIdentity, (Mine / "KorvelServis").string());
  const TUnitAccount Owner = AccountOf(geteuid());
  for (const std::string& Line : std::vector<std::string>{
           "User=" + Owner.User,
           "Group=" + Owner.Group,
           "UMask=0077",
           "KillMode=mixed",
           "TimeoutStopSec=360",
           "ReadWritePaths=\"" + Root.Path() + "program 100%% mine\"",
           "ReadOnlyPaths=\"" + Root.Path() + "program 100%% mine/KorvelServis\"",
           "ExecStart=\"" + Root.Path() + "program 100%% mine/KorvelServis\" /service",
           "CapabilityBoundingSet=",
           "NoNewPrivileges=yes",
           "ProtectSystem=full",
       })
    EXPECT_NE(Text.find("\n" + Line + "\n"), std::string::npos) << Line << "\n" << Text;
  // Nothing that would hide the home folders, the temporary folders or the network: the backup
  // folder may be anywhere and change at run time, and the databases are reached over TCP.
  for (const std::string Directive : {"ProtectHome=", "PrivateTmp=", "PrivateNetwork=", "IPAddressDeny=", "RemoveIPC="})
    EXPECT_EQ(Text.find("\n" + Directive), std::string::npos) << Directive;
}

// systemd's own tools, offline: the unit is accepted without a word, and its exposure is rated
// "OK" (at most 2.5 of 10; a unit without these settings rates 9.6).
TEST(SystemdUnit, SystemdAcceptsItAndRatesItsExposureLow) {
  const std::string Tool = Analyze();
  if (Tool.empty()) GTEST_SKIP() << "systemd-analyze is not installed (scripts/setup installs systemd)";
  test::TTempDir Folder("korvel-unit-");
  const fs::path Program = fs::path(Folder.Path()) / "program folder" / "KorvelServis";
  fs::create_directories(Program.parent_path());
  fs::copy_file("/bin/true", Program);
  const fs::path Unit = fs::path(Folder.Path()) / "KorvelServis.service";
  std::ofstream(Unit) << SystemdUnitText(KIdentity, Program.string());

  const TProcessResult Verify = RunTool({Tool, "verify", Unit.string()});
  EXPECT_TRUE(Verify.Succeeded()) << Verify.StdErr;
  EXPECT_EQ(Verify.StdErr + Verify.StdOut, "");

  const TProcessResult Security = RunTool({Tool, "security", "--offline=true", "--no-pager", Unit.string()});
  const std::string Marker = "Overall exposure level for KorvelServis.service: ";
  const std::size_t At = Security.StdOut.find(Marker);
  ASSERT_NE(At, std::string::npos) << Security.StdOut << Security.StdErr;
  const double Exposure = std::stod(Security.StdOut.substr(At + Marker.size()));
  EXPECT_LE(Exposure, 2.5) << Security.StdOut;
}

}  // namespace
}  // namespace korvel
