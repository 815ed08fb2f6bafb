#include "platform/dump_tool_locations.h"

namespace korvel {

namespace {

const char* const KBesideExecutable[] = {
    "mariadb\\bin\\mysqldump.exe",
    "mariadb\\bin\\mariadb-dump.exe",
    "mysql\\bin\\mysqldump.exe",
    "mysqldump.exe",
};
const char* const KInstallLocations[] = {
    "D:\\MariaDB 12.1\\bin\\mysqldump.exe",
    "D:\\MariaDB 12.1\\bin\\mariadb-dump.exe",
    "D:\\MariaDB\\bin\\mysqldump.exe",
    "D:\\MariaDB\\bin\\mariadb-dump.exe",
    "C:\\Program Files\\MariaDB 12.1\\bin\\mysqldump.exe",
    "C:\\Program Files\\MariaDB 11.0\\bin\\mysqldump.exe",
    "C:\\Program Files\\MariaDB 10.11\\bin\\mysqldump.exe",
    "C:\\Program Files\\MariaDB 10.11\\bin\\mariadb-dump.exe",
    "C:\\Program Files (x86)\\MariaDB 10.11\\bin\\mysqldump.exe",
    "C:\\Program Files\\MySQL\\MySQL Server 8.0\\bin\\mysqldump.exe",
    "C:\\Program Files\\MySQL\\MySQL Server 8.1\\bin\\mysqldump.exe",
    "C:\\Program Files\\MySQL\\MySQL Server 8.2\\bin\\mysqldump.exe",
    "C:\\Program Files\\MySQL\\MySQL Server 5.7\\bin\\mysqldump.exe",
    "C:\\Program Files (x86)\\MySQL\\MySQL Server 8.0\\bin\\mysqldump.exe",
    "C:\\Program Files (x86)\\MySQL\\MySQL Server 5.7\\bin\\mysqldump.exe",
    "C:\\xampp\\mysql\\bin\\mysqldump.exe",
    "C:\\wamp\\bin\\mysql\\mysql8.0.31\\bin\\mysqldump.exe",
    "C:\\wamp64\\bin\\mysql\\mysql8.0.31\\bin\\mysqldump.exe",
    "C:\\laragon\\bin\\mysql\\mysql-8.0.30-winx64\\bin\\mysqldump.exe",
    "C:\\laragon\\bin\\mariadb\\mariadb-10.11.2-winx64\\bin\\mysqldump.exe",
};

}  // namespace

TDumpToolLocations DumpToolLocations() { return {KBesideExecutable, KInstallLocations}; }

}  // namespace korvel
