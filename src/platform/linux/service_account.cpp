#include "platform/service_account.h"

namespace korvel {

void GrantServiceAccount(const std::string&, const std::string&, TServiceAccess) {}

std::string ServiceAccountName(const std::string&) { return {}; }

}  // namespace korvel
