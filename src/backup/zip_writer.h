#pragma once
// Writes a zip archive holding one file.

#include <string>

namespace korvel {

class TPrivateFile;

// Writes into ATarget (new and empty) an archive with the content of ASource as its only entry,
// named AEntryName and compressed with Deflate. Both files are used through their open handles
// only. Throws std::runtime_error with the zip library's text.
void WriteSingleEntryZip(const TPrivateFile& ASource, const std::string& AEntryName, TPrivateFile& ATarget);

}  // namespace korvel
