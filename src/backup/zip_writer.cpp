#include "backup/zip_writer.h"

#include "platform/private_file.h"

#include <zip.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace korvel {

namespace {

struct TZipDiscard {
  void operator()(zip_t* AArchive) const { zip_discard(AArchive); }
};
struct TZipSourceFree {
  void operator()(zip_source_t* ASource) const { zip_source_free(ASource); }
};

std::string ErrorText(const zip_error_t& AError) {
  zip_error_t Copy;
  zip_error_init_with_code(&Copy, zip_error_code_zip(&AError));
  std::string Text = zip_error_strerror(&Copy);
  zip_error_fini(&Copy);
  return Text;
}

// The zip library's view of one open file: a seekable read source for the entry's data, or, for
// the archive, a write target that starts out empty. The library never learns a path, so it can
// neither open a name nor make its own temporary files.
class TFileSource {
 public:
  explicit TFileSource(const TPrivateFile& AReadFrom) : FFile(AReadFrom) { zip_error_init(&FError); }
  explicit TFileSource(TPrivateFile& AWriteTo) : FFile(AWriteTo), FWriteTo(&AWriteTo) { zip_error_init(&FError); }
  TFileSource(const TFileSource&) = delete;
  TFileSource& operator=(const TFileSource&) = delete;
  ~TFileSource() { zip_error_fini(&FError); }

  static zip_int64_t Callback(void* AUser, void* AData, zip_uint64_t ALength, zip_source_cmd_t ACommand) {
    auto& Self = *static_cast<TFileSource*>(AUser);
    try {
      return Self.Run(AData, ALength, ACommand);
    } catch (const std::system_error& E) {
      const bool Write = ACommand == ZIP_SOURCE_WRITE || ACommand == ZIP_SOURCE_BEGIN_WRITE;
      zip_error_set(&Self.FError, Write ? ZIP_ER_WRITE : ZIP_ER_READ, E.code().value());
    } catch (...) {
      zip_error_set(&Self.FError, ZIP_ER_INTERNAL, 0);
    }
    return -1;
  }

 private:
  zip_int64_t Run(void* AData, zip_uint64_t ALength, zip_source_cmd_t ACommand) {
    switch (ACommand) {
      case ZIP_SOURCE_SUPPORTS:
        return FWriteTo ? ZIP_SOURCE_SUPPORTS_WRITABLE : ZIP_SOURCE_SUPPORTS_SEEKABLE;
      case ZIP_SOURCE_STAT: {
        // An archive not written yet does not exist: the library then starts a new one.
        if (FWriteTo && !FWritten) {
          zip_error_set(&FError, ZIP_ER_READ, ENOENT);
          return -1;
        }
        auto* Stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, AData, ALength, &FError);
        if (Stat == nullptr) return -1;
        zip_stat_init(Stat);
        Stat->size = FFile.Size();
        Stat->mtime = std::time(nullptr);
        Stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_OPEN:
        FReadAt = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const std::size_t Count = FFile.ReadAt(FReadAt, static_cast<char*>(AData), std::size_t(ALength));
        FReadAt += Count;
        return zip_int64_t(Count);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t At = zip_source_seek_compute_offset(FReadAt, FFile.Size(), AData, ALength, &FError);
        if (At < 0) return -1;
        FReadAt = zip_uint64_t(At);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return zip_int64_t(FReadAt);
      case ZIP_SOURCE_BEGIN_WRITE:
        if (!FWriteTo) break;
        FWriteAt = FWriteEnd = 0;
        return 0;
      case ZIP_SOURCE_WRITE:
        if (!FWriteTo) break;
        FWriteTo->WriteAt(FWriteAt, static_cast<const char*>(AData), std::size_t(ALength));
        FWriteAt += ALength;
        if (FWriteAt > FWriteEnd) FWriteEnd = FWriteAt;
        return zip_int64_t(ALength);
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t At = zip_source_seek_compute_offset(FWriteAt, FWriteEnd, AData, ALength, &FError);
        if (At < 0) return -1;
        FWriteAt = zip_uint64_t(At);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return zip_int64_t(FWriteAt);
      case ZIP_SOURCE_COMMIT_WRITE:
        FWritten = true;
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:  // the caller removes the file it made
      case ZIP_SOURCE_REMOVE:
      case ZIP_SOURCE_FREE:  // owned by the caller
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&FError, AData, ALength);
      default:
        break;
    }
    zip_error_set(&FError, ZIP_ER_OPNOTSUPP, 0);
    return -1;
  }

  const TPrivateFile& FFile;
  TPrivateFile* FWriteTo = nullptr;  // null for a read source
  bool FWritten = false;
  zip_uint64_t FReadAt = 0;
  zip_uint64_t FWriteAt = 0;
  zip_uint64_t FWriteEnd = 0;
  zip_error_t FError;
};

}  // namespace

void WriteSingleEntryZip(const TPrivateFile& ASource, const std::string& AEntryName, TPrivateFile& ATarget) {
  // Declared first: the library may call them until the archive below is gone.
  TFileSource Target(ATarget);
  TFileSource Data(ASource);

  zip_error_t Error;
  zip_error_init(&Error);
  std::unique_ptr<zip_source_t, TZipSourceFree> TargetSource(
      zip_source_function_create(&TFileSource::Callback, &Target, &Error));
  if (!TargetSource) throw std::runtime_error(ATarget.Path() + ": " + ErrorText(Error));
  std::unique_ptr<zip_t, TZipDiscard> Archive(zip_open_from_source(TargetSource.get(), ZIP_CREATE | ZIP_TRUNCATE, &Error));
  if (!Archive) {
    const std::string Text = ErrorText(Error);
    zip_error_fini(&Error);
    throw std::runtime_error(ATarget.Path() + ": " + Text);
  }
  zip_error_fini(&Error);
  TargetSource.release();  // the archive owns it now

  std::unique_ptr<zip_source_t, TZipSourceFree> Source(zip_source_function(Archive.get(), &TFileSource::Callback, &Data));
  if (!Source) throw std::runtime_error(ASource.Path() + ": " + zip_strerror(Archive.get()));

  const zip_int64_t Index = zip_file_add(Archive.get(), AEntryName.c_str(), Source.get(), ZIP_FL_ENC_UTF_8);
  if (Index < 0) throw std::runtime_error(zip_strerror(Archive.get()));
  Source.release();  // the archive owns it now

  if (zip_set_file_compression(Archive.get(), zip_uint64_t(Index), ZIP_CM_DEFLATE, 6) != 0)
    throw std::runtime_error(zip_strerror(Archive.get()));

  if (zip_close(Archive.get()) != 0) throw std::runtime_error(ATarget.Path() + ": " + zip_strerror(Archive.get()));
  Archive.release();  // closed and freed by zip_close
}

}  // namespace korvel
