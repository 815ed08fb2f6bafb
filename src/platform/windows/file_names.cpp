#include "platform/file_names.h"

namespace korvel {

bool IsPlainFileName(std::string_view AName) {
  for (const char C : AName)
    if (static_cast<unsigned char>(C) < 0x20 || std::string_view("<>:\"/\\|?*").find(C) != std::string_view::npos)
      return false;
  return true;
}

}  // namespace korvel
