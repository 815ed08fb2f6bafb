#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace korvel {

// Replaces APath with AContent so that a reader sees either the old or the new text, never a
// part: the text goes to a temporary file in the same folder, is flushed, then renamed over the
// old file. A new file gets ANewFileMode (umask not applied); an existing one keeps its mode.
// Throws std::system_error naming the path on failure; the old file is then untouched.
void WriteFileAtomically(const std::string& APath, std::string_view AContent, mode_t ANewFileMode);

// The same for a file that holds secrets. A new file is readable and writable by its owner only. An
// existing one keeps the access its owner and those the site chose to let in had (on Linux its
// group with its bits; on Windows the owner, SYSTEM, the administrators and the accounts named in
// its list), and loses what everyone else could do (other users; Everyone, Users, Authenticated
// Users and the like): a service that reads the file under its own account keeps reading it.
void WritePrivateFileAtomically(const std::string& APath, std::string_view AContent);

// Reads a whole file; throws std::system_error naming the path when it cannot be read.
std::string ReadWholeFile(const std::string& APath);

}  // namespace korvel
