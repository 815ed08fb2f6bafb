#include "platform/file_names.h"

namespace korvel {

bool IsPlainFileName(std::string_view AName) {
  return AName.find('/') == std::string_view::npos && AName.find('\0') == std::string_view::npos;
}

}  // namespace korvel
