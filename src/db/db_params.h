#pragma once
// Named date-time parameters (":name") of a statement text.

#include "platform/date_time.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct TDbParam {
  std::string Name;  // without the colon
  TDateTime Value;
};

// The statement with every ":name" replaced by the quoted literal 'yyyy-mm-dd hh:nn:ss'. The
// literal is built from the date-time's numbers alone, so a value can never change the statement.
// Throws TDbError when a parameter does not occur in the text.
std::string BindParams(std::string_view ASql, const std::vector<TDbParam>& AParams);

}  // namespace korvel
