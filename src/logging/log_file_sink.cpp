#include "logging/log_file_sink.h"

#include "logging/log_text.h"
#include "platform/clock.h"
#include "platform/shared_files.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <filesystem>

namespace korvel {

namespace fs = std::filesystem;

TLogLine TLogFileSink::MakeLine(std::string_view AMessage, std::string_view ALevel) const {
  TLogLine Line{Now(), EscapeControlChars(AMessage), {}};
  Line.Text = fmt::format(fmt::runtime(FLineFormat), fmt::arg("time", FormatDateTime(Line.Time)),
                          fmt::arg("level", ALevel), fmt::arg("message", Line.Message));
  return Line;
}

bool TLogFileSink::Write(const TLogLine& ALine) noexcept {
  try {
    if (FMaxFileSize != KNoSizeLimit) RenewWhenTooLarge();
    return FFile.Append(ALine.Text + "\r\n");
  } catch (...) {
    return false;
  }
}

void TLogFileSink::RenewWhenTooLarge() const {
  // Only a regular file is renewed; whatever else stands at the name is left to TLogFile to refuse.
  std::error_code Ec;
  const fs::file_status Status = fs::symlink_status(PathFromUtf8(FFile.Path()), Ec);
  if (Ec || !fs::is_regular_file(Status)) return;
  const auto Size = fs::file_size(PathFromUtf8(FFile.Path()), Ec);
  if (!Ec && std::int64_t(Size) > FMaxFileSize) fs::remove(PathFromUtf8(FFile.Path()), Ec);
}

void TLogFileSink::CreateFolder() const noexcept {
  try {
    CreateSharedFolders(Utf8FromPath(PathFromUtf8(FFile.Path()).parent_path()));
  } catch (...) {
    // Failures show up as dropped lines.
  }
}

}  // namespace korvel
