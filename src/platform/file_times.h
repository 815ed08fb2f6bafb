#pragma once
// Times the file system keeps for a file.

#include "platform/date_time.h"

#include <string>

namespace korvel {

// The file's creation (birth) time as local time; the modification time where the file
// system keeps no birth time. Throws std::system_error when the file cannot be examined.
TDateTime FileCreationTime(const std::string& APath);

}  // namespace korvel
