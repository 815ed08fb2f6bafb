// The scheduled-backup hook of the engine's loop: one cycle at a time, with the real dump tool and the
// process's backup engine, at hours set by a manual clock.
#include "backup/backup_engine.h"
#include "platform/atomic_file.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "sync/backup_hook.h"
#include "sync/engine_fixture.h"

#include <filesystem>
#include <sstream>

namespace korvel {

namespace test {
namespace {

namespace fs = std::filesystem;

class BackupHookTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::error_code Ec;
    FLogStart = fs::exists(FBackupEngine.LogPath(), Ec) ? fs::file_size(FBackupEngine.LogPath()) : 0;
  }

  TAppConfig BackupConfig(std::int32_t ASaat1, std::int32_t ASaat2) const {
    TAppConfig Config = FConfigManager.Config();
    Config.Backup = {true, FFolder.Path() + "yedek", ASaat1, ASaat2, 7};
    return Config;
  }
  void At(int AHour, int AMinute, int ADay = 1) { FClock->Set(MakeDateTime(2026, 3, unsigned(ADay), unsigned(AHour), unsigned(AMinute))); }

  // What the hook told the backup log since the test began: the slot lines and the outcomes.
  std::vector<std::string> NewLogLines() const {
    std::vector<std::string> Lines;
    std::istringstream In(ReadWholeFile(FBackupEngine.LogPath()).substr(FLogStart));
    for (std::string Line; std::getline(In, Line);) {
      const std::string Message = Line.substr(Line.find(" | ") + 3);
      if (Message.find("Zamanlanmış yedek") != std::string::npos || Message.rfind("[OK]", 0) == 0 ||
          Message.find("başarısız") != std::string::npos)
        Lines.push_back(Message.substr(0, Message.find_last_not_of('\r') + 1));
    }
    return Lines;
  }

  TTempDir FFolder;
  std::shared_ptr<TManualClock> FClock = std::make_shared<TManualClock>();
  TClockOverride FClockOverride{FClock};
  std::uintmax_t FLogStart = 0;
};

const std::string KSlot2 = "[INF] Zamanlanmış yedek başlıyor (Saat 2:00)...";
const std::string KSlot14 = "[INF] Zamanlanmış yedek başlıyor (Saat 14:00)...";
const std::string KDone = "[OK] Yedek alındı: korveldb_2026-03-01_15-00.zip";
const std::string KFailed = "[ERR] Yedekleme başarısız!";

TEST_F(BackupHookTest, SlotsRunOnConsecutiveCyclesOnceADay) {
  SaveConfig(BackupConfig(2, 14));
  TBackupHook Hook(Services().BackupEngine);
  At(15, 0);
  for (int Cycle = 0; Cycle < 4; ++Cycle) Hook.Run(FConfigManager.Config());
  EXPECT_EQ(NewLogLines(), (std::vector<std::string>{KSlot2, KDone, KSlot14, KDone}));
  EXPECT_TRUE(fs::exists(FFolder.Path() + "yedek/korveldb_2026-03-01_15-00.zip"));

  At(15, 0, 2);  // the next day both slots are due again, one per cycle
  Hook.Run(FConfigManager.Config());
  EXPECT_EQ(NewLogLines().size(), 6u);
  EXPECT_EQ(NewLogLines()[4], KSlot2);
}

// A failed slot is not run again at every cycle: it waits a growing pause, says once when it will
// be tried again, and holds back the other slot meanwhile.
TEST_F(BackupHookTest, AFailedSlotIsRetriedAfterAPauseAndHoldsBackTheOther) {
  const TAppConfig Good = BackupConfig(2, 14);
  TAppConfig Wrong = Good;
  Wrong.Local.Password = "yanlis";
  SaveConfig(Wrong);
  TBackupHook Hook(Services().BackupEngine);
  const auto CycleAt = [&](int AHour, int AMinute) {
    At(AHour, AMinute);
    Hook.Run(FConfigManager.Config());
  };
  CycleAt(15, 0);
  CycleAt(15, 0);
  CycleAt(15, 4);
  CycleAt(15, 5);
  SaveConfig(Good);  // the next cycle reads it
  CycleAt(15, 19);
  CycleAt(15, 20);
  CycleAt(15, 20);
  CycleAt(15, 21);
  EXPECT_EQ(NewLogLines(),
            (std::vector<std::string>{KSlot2, KFailed,
                                      "[WRN] Zamanlanmış yedek (Saat 2:00) 5 dakika sonra yeniden denenecek.", KSlot2,
                                      KFailed, "[WRN] Zamanlanmış yedek (Saat 2:00) 15 dakika sonra yeniden denenecek.",
                                      KSlot2, "[OK] Yedek alındı: korveldb_2026-03-01_15-20.zip", KSlot14,
                                      "[OK] Yedek alındı: korveldb_2026-03-01_15-20.zip"}));
}

TEST_F(BackupHookTest, NothingIsDueBeforeTheHourOrWithoutAFolder) {
  const struct {
    int Hour, Minute;
    std::int32_t Saat1, Saat2;
    bool EmptyFolder;
  } Cases[] = {
      {10, 59, 11, 21, false},
      {23, 59, 24, 30, false},
      {23, 59, 2, 14, true},
  };
  for (const auto& C : Cases) {
    TAppConfig Config = BackupConfig(C.Saat1, C.Saat2);
    if (C.EmptyFolder) Config.Backup.Klasor.clear();
    SaveConfig(Config);
    FBackupEngine.SetSettings(TBackupSettings{});
    TBackupHook Hook(Services().BackupEngine);
    At(C.Hour, C.Minute);
    Hook.Run(FConfigManager.Config());
    EXPECT_TRUE(NewLogLines().empty()) << C.Hour << ':' << C.Minute;
    // Without a folder the backup engine is not even configured.
    EXPECT_EQ(FBackupEngine.Settings() == TBackupSettings{}, C.EmptyFolder);
  }
  At(11, 0);
  SaveConfig(BackupConfig(11, 21));
  TBackupHook Hook(Services().BackupEngine);
  Hook.Run(FConfigManager.Config());
  EXPECT_EQ(NewLogLines().front(), "[INF] Zamanlanmış yedek başlıyor (Saat 11:00)...");
}

}  // namespace
}  // namespace test
}  // namespace korvel
