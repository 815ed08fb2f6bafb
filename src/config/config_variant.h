#pragma once
// What sets the two programs' settings files apart. Both read and write the same keys (see
// settings_schema.h); each program hands its variant to its settings manager.

#include "config/app_config.h"
#include "platform/date_time.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel {

// How a variant meets a settings file it cannot use, and a save that fails.
enum class TFailurePolicy : std::uint8_t {
  // A failed load leaves the defaults in every field, and a section that is not an object fails
  // it; a failed save returns false.
  fpDefaultsAndFalse,
  // A failed load keeps what it read before the failure, and a section that is not an object
  // reads as one without members; a failed save throws to the caller.
  fpKeepReadAndThrow,
};

// A direction code a variant reads, and the mode it stands for.
struct TDirectionCode {
  std::string_view Code;
  TSyncMode Mode;
};

struct TConfigVariant {
  std::string_view Name;
  // The default settings; also what a missing or null key reads as.
  TAppConfig (*Defaults)();
  // The file carries the managed server's section.
  bool ServerSection;
  // The direction code written for each TSyncMode, by its ordinal.
  std::array<std::string_view, 4> WrittenCodes;
  // The codes read, tried in order with the case of A-Z ignored; any other text is no copy.
  std::span<const TDirectionCode> ReadCodes;
  // Blanks and control characters around a code are dropped before it is read.
  bool TrimCodes;
  // Blanks per nesting level of the written settings file.
  int Indent;
  TFailurePolicy Failures;
  // The state file's time text as a date-time; none fails the read of the state.
  std::optional<TDateTime> (*ReadStateTime)(const std::string& AText);
  // What reading the state reports when there is no state file.
  bool MissingStateIsRead;
};

// The manager variant's backup folder: the mount point holding the executable followed by
// "KorvelBackup".
std::string GetDefaultBackupFolder();

// KorvelServis: the sync service and its control panel.
extern const TConfigVariant KServisVariant;
// KorvelManager: the manager of the outside server.
extern const TConfigVariant KManagerVariant;

}  // namespace korvel
