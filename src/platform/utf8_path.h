#pragma once
// Paths travel through the program as UTF-8 text. The file system library reads a plain string in
// the system's own code page (on Windows the ANSI one, where "Şube" would turn into other letters),
// so a path passes through these on its way to and from the library.

#include <filesystem>
#include <string>
#include <string_view>

namespace korvel {

std::filesystem::path PathFromUtf8(std::string_view AUtf8);
std::string Utf8FromPath(const std::filesystem::path& APath);

}  // namespace korvel
