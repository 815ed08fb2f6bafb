#pragma once
// Writes a zip archive holding one file.

#include <string>

namespace korvel {

// Creates AZipFile (replacing any file of that name) with ASourceFile as its only entry, named
// AEntryName and compressed with Deflate. Throws std::runtime_error with the zip library's text.
void WriteSingleEntryZip(const std::string& ASourceFile, const std::string& AEntryName,
                         const std::string& AZipFile);

}  // namespace korvel
