#include "support/dump_tool.h"

#include "platform/utf8_path.h"

#include <filesystem>

namespace korvel::test {

void ProvideDumpTool(const std::string& AAppDir) {
  std::filesystem::copy_file(PathFromUtf8(KORVEL_STANDIN_DUMP), PathFromUtf8(AAppDir + "mysqldump.exe"),
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace korvel::test
