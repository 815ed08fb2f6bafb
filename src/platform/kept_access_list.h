#pragma once
// Which entries of a Windows access list a file that holds secrets keeps when it is written again,
// worked out on the list's text form (SDDL), so that it reads the same on every system.

#include <string>
#include <string_view>

namespace korvel {

// AOldDacl: the file's access list as SDDL ("D:AI(A;ID;FA;;;SY)(A;;0x1200a9;;;BU)..."); AUserSid:
// the writer's SID. Returns a protected list (nothing inherited from the folder) that lets the writer,
// SYSTEM and the administrators in fully and keeps every entry of the old list but those that let
// everyone in: Everyone, Authenticated Users, Users, Guests, anonymous, interactive and network
// logons, Domain Users and Domain Guests. Entries for named accounts (a service's own account
// S-1-5-80-..., a user, a group the site made) stay, and so does every entry that denies. An empty
// old list (no list at all: everybody in) keeps nothing.
std::string KeptPrivateAccessList(std::string_view AOldDacl, std::string_view AUserSid);

}  // namespace korvel
