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

// The same for a file that holds secrets: afterwards it is readable and writable by its owner only,
// whatever rights an earlier file of that name had.
void WritePrivateFileAtomically(const std::string& APath, std::string_view AContent);

// Reads a whole file; throws std::system_error naming the path when it cannot be read.
std::string ReadWholeFile(const std::string& APath);

}  // namespace korvel
