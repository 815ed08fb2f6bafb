#pragma once
// A file this process makes itself in a folder that other accounts may write to as well (a shared
// backup folder): new at its name, never reached through a link, readable and writable by its owner
// only. Once made, it is read and written through its open handle, never through its name again,
// so a name swapped meanwhile cannot redirect a byte.

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvel {

class TPrivateFile {
 public:
  // Makes APath. Whatever already stands at that name (a link, a file left behind, a pipe) is
  // removed as a name first, never opened or written through. Throws std::system_error, also when
  // the name holds a folder.
  static TPrivateFile ReplacingName(const std::string& APath);
  // Makes a new file named APathPrefix followed by a few random characters.
  static TPrivateFile WithUniqueName(const std::string& APathPrefix);

  TPrivateFile(TPrivateFile&& AOther) noexcept;
  TPrivateFile& operator=(TPrivateFile&& AOther) noexcept;
  TPrivateFile(const TPrivateFile&) = delete;
  TPrivateFile& operator=(const TPrivateFile&) = delete;
  // Closes the handle; the file stays.
  ~TPrivateFile();

  // The name it was made under.
  const std::string& Path() const { return FPath; }
  // The size now. Throws std::system_error.
  std::uint64_t Size() const;
  // Reads up to ASize bytes at AOffset; fewer only at the end of the file. Throws std::system_error.
  std::size_t ReadAt(std::uint64_t AOffset, char* ABuffer, std::size_t ASize) const;
  // Writes all of AData at AOffset. Throws std::system_error (a full disk, for example).
  void WriteAt(std::uint64_t AOffset, const char* AData, std::size_t ASize);
  // Closes the handle now, reporting a failure the system only tells at closing (throws
  // std::system_error); the file stays. Nothing may be read or written afterwards.
  void Close();

  // The system's handle of the open file (a file descriptor here), for the platform's own use such
  // as a child's standard output.
  std::intptr_t NativeHandle() const { return FHandle; }

 private:
  TPrivateFile(std::string APath, std::intptr_t AHandle) : FPath(std::move(APath)), FHandle(AHandle) {}

  std::string FPath;
  std::intptr_t FHandle = -1;
};

}  // namespace korvel
