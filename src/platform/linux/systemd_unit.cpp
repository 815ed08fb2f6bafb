#include "platform/linux/systemd_unit.h"

#include <stdexcept>

namespace korvel {

std::string QuoteExecutableForSystemd(const std::string& APath) {
  if (APath.empty() || APath.front() != '/')
    throw std::invalid_argument("a unit needs the executable's full path: " + APath);
  std::string Result = "\"";
  for (const char C : APath) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x20 || Byte == 0x7f || C == '"' || C == '\'' || C == '\\')
      throw std::invalid_argument("systemd cannot run an executable whose path holds quotes, "
                                  "backslashes or control characters: " + APath);
    // Specifiers are expanded everywhere; '$' is expanded in arguments only, never here.
    if (C == '%') Result += '%';
    Result += C;
  }
  return Result + '"';
}

std::string SystemdUnitText(const TServiceIdentity& AIdentity, const std::string& AExecutablePath) {
  // systemd has one description field: the long description stays as a comment.
  return "# " + AIdentity.Description + "\n"
         "[Unit]\n"
         "Description=" + AIdentity.DisplayName + "\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" + QuoteExecutableForSystemd(AExecutablePath) + " /service\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

}  // namespace korvel
