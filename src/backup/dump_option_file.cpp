/*
 * Writes the password as a quoted [client] value, escaping backslash, quote, newline, carriage
 * return, tab and backspace.
 */
#include "backup/dump_option_file.h"

namespace korvel {

std::string DumpOptionFileText(const std::string& APassword) {
  std::string Quoted;
  Quoted.reserve(APassword.size() + 2);
  for (const char C : APassword) {
    switch (C) {
      case '\\': Quoted += "\\\\"; break;
      case '"': Quoted += "\\\""; break;
      case '\n': Quoted += "\\n"; break;
      case '\r': Quoted += "\\r"; break;
      case '\t': Quoted += "\\t"; break;
      case '\b': Quoted += "\\b"; break;
      default: Quoted += C;
    }
  }
  return "[client]\npassword=\"" + Quoted + "\"\n";
}

}  // namespace korvel
