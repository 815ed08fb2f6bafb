#pragma once
// Who a file's access list lets in: the Windows form of a file's mode bits.

#include <string>

namespace korvel::test {

// Expects that the access list grants nobody but the current user, the system account and the
// administrators, and grants the user.
void ExpectPrivate(const std::string& APath);
// True when everybody (or all users) may read the file.
bool LetsEverybodyRead(const std::string& APath);

}  // namespace korvel::test
