#pragma once
// Windows access lists in their text form (SDDL), read into what the program decides on: who owns
// an object and which rights each account is granted. Plain text work, the same on every system, so
// the decisions can be tested against the descriptors Windows writes whatever the test runs on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct TAccessEntry {
  bool Allow = true;
  std::string Sid;  // "S-1-5-18"; the two-letter aliases are read into their SIDs
  std::uint32_t Mask = 0;
  bool InheritOnly = false;  // for what is created below, not for the object itself
};

struct TAccessList {
  std::string Owner;          // empty when the text names none
  bool HasEntryList = false;  // false: no access list at all, which lets everyone in
  std::vector<TAccessEntry> Entries;
};

// Throws std::invalid_argument for text that is not a descriptor in SDDL.
TAccessList ParseSddl(std::string_view AText);

// The accounts that may own and change what only administrators may change: the system, the
// administrators and TrustedInstaller.
bool IsAdministrativeSid(std::string_view ASid);

enum class TPlaceRole : std::uint8_t {
  prProgram,        // the program file itself
  prProgramFolder,  // the folder holding it: where the program also loads its DLLs from
  prAncestor,       // a folder further up
};

// Why an object in ARole could be changed by an account other than an administrative one or
// ARunningAccount (the account the program would run with: whoever can change it has those rights
// already), or nothing when it cannot. It must be owned by one of those accounts, and no other
// account may write, append to, delete or take it over; nor create anything in the program's own
// folder (a planted DLL). A folder further up may let others create new entries, as a drive root
// does: that changes none of the folders the path runs through, whose own lists are checked in turn.
std::optional<std::string> AdminOnlyProblem(const TAccessList& AList, TPlaceRole ARole,
                                            std::string_view ARunningAccount = {});

}  // namespace korvel
