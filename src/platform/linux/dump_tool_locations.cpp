#include "platform/dump_tool_locations.h"

namespace korvel {

namespace {

const char* const KBesideExecutable[] = {
    "mariadb/bin/mysqldump",
    "mariadb/bin/mariadb-dump",
    "mysql/bin/mysqldump",
    "mysqldump",
};
const char* const KInstallLocations[] = {
    "/usr/bin/mariadb-dump",
    "/usr/bin/mysqldump",
    "/usr/local/bin/mariadb-dump",
    "/usr/local/bin/mysqldump",
    "/usr/local/mysql/bin/mysqldump",
    "/opt/lampp/bin/mysqldump",
};

}  // namespace

TDumpToolLocations DumpToolLocations() { return {KBesideExecutable, KInstallLocations}; }

}  // namespace korvel
