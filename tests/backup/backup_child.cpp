// One manual backup in a process of its own, for tests that kill it half-way:
//   korvel_backup_child <executable folder> <backup log> <backup folder>
// The dump tool is looked for as a program in the executable folder would; the database is korveldb.

#include "backup/backup_engine.h"
#include "backup/dump_tool_candidates.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  korvel::TBackupEngine Engine(korvel::DefaultDumpToolCandidates(argv[1]), argv[2]);
  Engine.Configure("127.0.0.1", 3307, "korvel", "", "korveldb");
  Engine.SetSettings(korvel::TBackupSettings{true, argv[3], 11, 21, 7});
  return Engine.DoBackup("Manuel") ? 0 : 1;
}
