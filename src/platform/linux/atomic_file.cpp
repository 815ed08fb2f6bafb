#include "platform/atomic_file.h"

#include "platform/shared_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvel {

namespace {

[[noreturn]] void ThrowErrno(const std::string& AWhat) {
  throw std::system_error(errno, std::generic_category(), AWhat);
}

// Closes the descriptor and removes the temporary file unless the rename took it over.
class TTempFile {
 public:
  explicit TTempFile(std::string ATemplate) : FPath(std::move(ATemplate)) {
    FFd = mkstemp(FPath.data());
    if (FFd < 0) ThrowErrno("cannot create a file beside " + FPath);
  }
  ~TTempFile() {
    if (FFd >= 0) close(FFd);
    if (!FCommitted) unlink(FPath.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return FFd; }
  const std::string& Path() const { return FPath; }
  void CloseChecked() {
    const int Fd = FFd;
    FFd = -1;
    if (close(Fd) != 0) ThrowErrno("cannot write " + FPath);
  }
  void Committed() { FCommitted = true; }

 private:
  std::string FPath;
  int FFd = -1;
  bool FCommitted = false;
};

std::string FolderOf(const std::string& APath) {
  const std::size_t Slash = APath.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : APath.substr(0, Slash);
}

enum class TModeRule { mrKeepOld, mrPrivate };

// A private file's mode: a new one is owner-only; an existing one keeps what its owner and its group
// may do (a service account that reads the settings through the group keeps reading them), and
// everyone else loses access. The owner always keeps reading and writing.
mode_t PrivateMode(bool AExists, const struct stat& AOld) {
  return AExists ? (S_IRUSR | S_IWUSR | (AOld.st_mode & (S_IRWXU | S_IRWXG))) : (S_IRUSR | S_IWUSR);
}

// The group of an existing private file stays its group, or its bits would go to another one; when
// it cannot (a group the writer is not in), the group loses its bits instead.
mode_t KeepGroup(int AFd, const struct stat& AOld, mode_t AMode) {
  struct stat Now {};
  if (fstat(AFd, &Now) == 0 && Now.st_gid == AOld.st_gid) return AMode;
  if (fchown(AFd, static_cast<uid_t>(-1), AOld.st_gid) == 0) return AMode;
  return AMode & ~mode_t(S_IRWXG);
}

void WriteAtomically(const std::string& APath, std::string_view AContent, mode_t ANewFileMode, TModeRule ARule) {
  struct stat Old {};
  // A private file keeps only what its own earlier file had: a link at its name counts as no file.
  const bool Exists = ARule == TModeRule::mrPrivate ? lstat(APath.c_str(), &Old) == 0 && S_ISREG(Old.st_mode)
                                                    : stat(APath.c_str(), &Old) == 0;

  TTempFile Temp(APath + ".XXXXXX");
  if (Exists && geteuid() == 0)
    (void)fchown(Temp.Fd(), Old.st_uid, Old.st_gid);
  else if (!Exists)
    HandToFolderOwner(Temp.Fd(), FolderOf(APath));
  mode_t Mode = ANewFileMode;
  if (ARule == TModeRule::mrPrivate) {
    Mode = PrivateMode(Exists, Old);
    if (Exists) Mode = KeepGroup(Temp.Fd(), Old, Mode);
  } else if (Exists) {
    Mode = Old.st_mode & 07777;
  }
  if (fchmod(Temp.Fd(), Mode) != 0) ThrowErrno("cannot set the mode of " + Temp.Path());

  const char* Data = AContent.data();
  std::size_t Left = AContent.size();
  while (Left > 0) {
    const ssize_t Written = write(Temp.Fd(), Data, Left);
    if (Written < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("cannot write " + APath);
    }
    Data += Written;
    Left -= std::size_t(Written);
  }
  if (fsync(Temp.Fd()) != 0) ThrowErrno("cannot write " + APath);
  Temp.CloseChecked();
  if (rename(Temp.Path().c_str(), APath.c_str()) != 0) ThrowErrno("cannot replace " + APath);
  Temp.Committed();
}

}  // namespace

void WriteFileAtomically(const std::string& APath, std::string_view AContent, mode_t ANewFileMode) {
  WriteAtomically(APath, AContent, ANewFileMode, TModeRule::mrKeepOld);
}

void WritePrivateFileAtomically(const std::string& APath, std::string_view AContent) {
  WriteAtomically(APath, AContent, S_IRUSR | S_IWUSR, TModeRule::mrPrivate);
}

std::string ReadWholeFile(const std::string& APath) {
  const int Fd = open(APath.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) ThrowErrno("cannot read " + APath);
  std::string Text;
  char Buffer[65536];
  for (;;) {
    const ssize_t Got = read(Fd, Buffer, sizeof Buffer);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) {
      const int Error = errno;
      close(Fd);
      throw std::system_error(Error, std::generic_category(), "cannot read " + APath);
    }
    if (Got == 0) break;
    Text.append(Buffer, std::size_t(Got));
  }
  close(Fd);
  return Text;
}

}  // namespace korvel
