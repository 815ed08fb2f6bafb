#include "backup/zip_writer.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace korvel {

namespace {

struct TZipDiscard {
  void operator()(zip_t* AArchive) const { zip_discard(AArchive); }
};
struct TZipSourceFree {
  void operator()(zip_source_t* ASource) const { zip_source_free(ASource); }
};

std::string ErrorText(int ACode) {
  zip_error_t Error;
  zip_error_init_with_code(&Error, ACode);
  std::string Text = zip_error_strerror(&Error);
  zip_error_fini(&Error);
  return Text;
}

}  // namespace

void WriteSingleEntryZip(const std::string& ASourceFile, const std::string& AEntryName,
                         const std::string& AZipFile) {
  int OpenError = 0;
  // Truncate: an existing archive of that name is replaced when the new one is closed.
  std::unique_ptr<zip_t, TZipDiscard> Archive(zip_open(AZipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &OpenError));
  if (!Archive) throw std::runtime_error(AZipFile + ": " + ErrorText(OpenError));

  std::unique_ptr<zip_source_t, TZipSourceFree> Source(zip_source_file(Archive.get(), ASourceFile.c_str(), 0, -1));
  if (!Source) throw std::runtime_error(ASourceFile + ": " + zip_strerror(Archive.get()));

  const zip_int64_t Index = zip_file_add(Archive.get(), AEntryName.c_str(), Source.get(), ZIP_FL_ENC_UTF_8);
  if (Index < 0) throw std::runtime_error(zip_strerror(Archive.get()));
  Source.release();  // the archive owns it now

  if (zip_set_file_compression(Archive.get(), zip_uint64_t(Index), ZIP_CM_DEFLATE, 6) != 0)
    throw std::runtime_error(zip_strerror(Archive.get()));

  if (zip_close(Archive.get()) != 0) throw std::runtime_error(AZipFile + ": " + zip_strerror(Archive.get()));
  Archive.release();  // closed and freed by zip_close
}

}  // namespace korvel
