#pragma once
// The SID of a service's own account ("NT SERVICE\<name>"): S-1-5-80 followed by the SHA-1 of the
// service's name in upper case (UTF-16), as Windows derives it. Computed, not looked up, so it can
// be granted before the service manager knows the account.

#include <string>
#include <vector>

namespace korvel::win32 {

std::vector<unsigned char> ServiceSid(const std::string& AServiceName);
std::string ServiceSidText(const std::string& AServiceName);

}  // namespace korvel::win32
