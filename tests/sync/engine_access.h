#pragma once
// Lets tests drive single steps of an engine's loop without its thread.

#include "sync/sync_engine.h"

namespace korvel {

class TSyncEngineTestAccess {
 public:
  // The scheduled-backup hook of one cycle.
  static void Cycle(TSyncEngine& AEngine) { AEngine.CheckBackupSchedule(AEngine.ReloadConfig()); }
  // One sync pass, with the settings as the loop would read them.
  static void Pass(TSyncEngine& AEngine) { AEngine.DoSync(AEngine.ReloadConfig()); }
};

}  // namespace korvel
