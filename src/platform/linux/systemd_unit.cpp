#include "platform/linux/systemd_unit.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace korvel {

namespace {

// The dump tool may run 300 s and the archive follows; the service also renews its stop report
// while a dump still runs, so this is the floor, not the limit.
constexpr int KStopTimeoutSeconds = 360;

// APath in quotes as systemd reads it back: '%' doubled, since specifiers are expanded everywhere.
std::string QuotePath(const std::string& APath, const char* AWhat) {
  if (APath.empty() || APath.front() != '/')
    throw std::invalid_argument(std::string("a unit needs the ") + AWhat + "'s full path: " + APath);
  std::string Result = "\"";
  for (const char C : APath) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x20 || Byte == 0x7f || C == '"' || C == '\'' || C == '\\')
      throw std::invalid_argument(std::string("systemd cannot use a ") + AWhat +
                                  " whose path holds quotes, backslashes or control characters: " + APath);
    if (C == '%') Result += '%';
    Result += C;
  }
  return Result + '"';
}

// A name systemd takes as it is; anything else is written as its number.
bool PlainAccountName(const std::string& AName) {
  if (AName.empty() || AName.size() > 31 || (AName[0] >= '0' && AName[0] <= '9') || AName[0] == '-') return false;
  for (const char C : AName)
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-' ||
          C == '.'))
      return false;
  return true;
}

std::vector<char> LookupBuffer(int AName) {
  const long Size = ::sysconf(AName);
  return std::vector<char>(Size > 0 ? std::size_t(Size) : 16384);
}

}  // namespace

std::string QuoteExecutableForSystemd(const std::string& APath) { return QuotePath(APath, "executable"); }

TUnitAccount FolderOwnerAccount(const std::string& AFolder) {
  struct stat Info {};
  if (::stat(AFolder.c_str(), &Info) != 0) throw std::system_error(errno, std::system_category(), AFolder);
  TUnitAccount Account{std::to_string(Info.st_uid), std::to_string(Info.st_gid)};
  gid_t Group = Info.st_gid;

  passwd User{};
  passwd* Found = nullptr;
  std::vector<char> Buffer = LookupBuffer(_SC_GETPW_R_SIZE_MAX);
  if (::getpwuid_r(Info.st_uid, &User, Buffer.data(), Buffer.size(), &Found) == 0 && Found) {
    if (PlainAccountName(Found->pw_name)) Account.User = Found->pw_name;
    Group = Found->pw_gid;  // the user's own group rather than whatever group the folder has
    Account.Group = std::to_string(Group);
  }
  group GroupEntry{};
  group* FoundGroup = nullptr;
  Buffer = LookupBuffer(_SC_GETGR_R_SIZE_MAX);
  if (::getgrgid_r(Group, &GroupEntry, Buffer.data(), Buffer.size(), &FoundGroup) == 0 && FoundGroup &&
      PlainAccountName(FoundGroup->gr_name))
    Account.Group = FoundGroup->gr_name;
  return Account;
}

std::string SystemdUnitText(const TServiceIdentity& AIdentity, const std::string& AExecutablePath,
                            const TUnitAccount& AAccount) {
  const std::string Folder = std::filesystem::path(AExecutablePath).parent_path().string();
  // systemd has one description field: the long description stays as a comment.
  return "# " + AIdentity.Description + "\n"
         "[Unit]\n"
         "Description=" + AIdentity.DisplayName + "\n"
         "Wants=network-online.target\n"
         "After=network-online.target\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "NotifyAccess=main\n"
         "ExecStart=" + QuoteExecutableForSystemd(AExecutablePath) + " /service\n"
         "# No root rights needed: the databases are reached over TCP, the files live beside the\n"
         "# program and in the backup folder. The owner of the program's folder runs it.\n"
         "User=" + AAccount.User + "\n"
         "Group=" + AAccount.Group + "\n"
         "UMask=0077\n"
         "# A stop signals the service alone and waits for a running dump and its archive.\n"
         "KillMode=mixed\n"
         "TimeoutStopSec=" + std::to_string(KStopTimeoutSeconds) + "\n"
         "# Sandbox: nothing here is needed for a sync, a dump or an archive. The backup folder is a\n"
         "# setting that may change at run time, so only the system folders are made read-only.\n"
         "NoNewPrivileges=yes\n"
         "CapabilityBoundingSet=\n"
         "AmbientCapabilities=\n"
         "ProtectSystem=full\n"
         "ReadWritePaths=" + QuotePath(Folder, "folder") + "\n"
         "# The account may write its folder but never replace the program in it, which an\n"
         "# administrator may run with root's rights (the control panel).\n"
         "ReadOnlyPaths=" + QuoteExecutableForSystemd(AExecutablePath) + "\n"
         "PrivateDevices=yes\n"
         "DevicePolicy=closed\n"
         "PrivateMounts=yes\n"
         "ProtectClock=yes\n"
         "ProtectHostname=yes\n"
         "ProtectKernelTunables=yes\n"
         "ProtectKernelModules=yes\n"
         "ProtectKernelLogs=yes\n"
         "ProtectControlGroups=yes\n"
         "ProtectProc=invisible\n"
         "ProcSubset=pid\n"
         "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n"
         "RestrictNamespaces=yes\n"
         "RestrictRealtime=yes\n"
         "RestrictSUIDSGID=yes\n"
         "LockPersonality=yes\n"
         "MemoryDenyWriteExecute=yes\n"
         "SystemCallArchitectures=native\n"
         "SystemCallFilter=@system-service\n"
         "SystemCallFilter=~@privileged @resources\n"
         "SystemCallErrorNumber=EPERM\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

std::string SystemdUnitText(const TServiceIdentity& AIdentity, const std::string& AExecutablePath) {
  QuoteExecutableForSystemd(AExecutablePath);  // a path systemd cannot run fails before anything is looked up
  const std::string Folder = std::filesystem::path(AExecutablePath).parent_path().string();
  // Never root by default: a folder that cannot be examined fails the unit.
  return SystemdUnitText(AIdentity, AExecutablePath, FolderOwnerAccount(Folder.empty() ? "/" : Folder));
}

}  // namespace korvel
