// The engine's own twice-daily slot check.

#include "backup_fixture.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

class Schedule : public TBackupFixture {
 protected:
  void SetUp() override { InstallStandIn(); }
};

struct TStep {
  TDateTime Time;
  bool ToolFails;
  bool Result;
  std::string Reason;  // of the backup started; empty: none started
};

struct TScenario {
  std::string Name;
  bool Aktif;
  int Saat1, Saat2;
  std::vector<TStep> Steps;
};

// Builds a time on day ADay of one fixed month, so the scenarios vary only the day and the clock.
TDateTime At(unsigned ADay, unsigned AHour, unsigned AMinute, unsigned ASecond = 0) {
  return MakeDateTime(2026, 2, ADay, AHour, AMinute, ASecond);
}

TEST_F(Schedule, SlotsRunOncePerDayInOrderAndFailedSlotsAreRetried) {
  const TScenario Scenarios[] = {
      {"started late: both slots, one per check, then nothing that day",
       true, 2, 14,
       {{At(1, 15, 0), false, true, "Zamanlanmış - 2:00"},
        {At(1, 15, 0, 30), false, true, "Zamanlanmış - 14:00"},
        {At(1, 15, 1), false, false, ""},
        {At(1, 23, 59, 59), false, false, ""},
        {At(2, 1, 59, 59), false, false, ""},
        {At(2, 2, 0), false, true, "Zamanlanmış - 2:00"},
        {At(2, 13, 0), false, false, ""},
        {At(2, 14, 0), false, true, "Zamanlanmış - 14:00"}}},
      {"a failed slot is tried again after a pause and holds back the second",
       true, 2, 14,
       {{At(1, 15, 0), true, true, "Zamanlanmış - 2:00"},
        {At(1, 15, 1), false, false, ""},
        {At(1, 15, 5), true, true, "Zamanlanmış - 2:00"},
        {At(1, 15, 19, 59), false, false, ""},
        {At(1, 15, 20), false, true, "Zamanlanmış - 2:00"},
        {At(1, 15, 21), false, true, "Zamanlanmış - 14:00"},
        {At(1, 15, 22), false, false, ""}}},
      {"whole hours", true, 11, 21,
       {{At(1, 10, 59, 59), false, false, ""},
        {At(1, 11, 0), false, true, "Zamanlanmış - 11:00"},
        {At(1, 20, 59), false, false, ""},
        {At(1, 22, 10), false, true, "Zamanlanmış - 21:00"}}},
      {"hour 24 never comes", true, 24, 24, {{At(1, 23, 59, 59), false, false, ""}}},
      {"inactive", false, 2, 14, {{At(1, 15, 0), false, false, ""}}},
  };
  // Each scenario gets a new engine, so its slot dates and retry pauses start from none; the steps
  // within a scenario share that engine, so what one check records carries into the next.
  for (const TScenario& Scenario : Scenarios) {
    SCOPED_TRACE(Scenario.Name);
    auto Engine = MakeEngine();
    TBackupSettings Settings = this->Settings(Scenario.Aktif);
    Settings.Saat1 = Scenario.Saat1;
    Settings.Saat2 = Scenario.Saat2;
    Engine->SetSettings(Settings);
    for (const TStep& Step : Scenario.Steps) {
      SCOPED_TRACE(FormatDateTime(Step.Time));
      FClock->Set(Step.Time);
      // The exit-code file is removed before every step, so a failure set for one step never
      // carries into the next; SetStandIn then sets it back only where the step asks for a failing
      // tool.
      fs::remove(ToolDir() / "exit-code");
      if (Step.ToolFails) SetStandIn("exit-code", "1");
      ClearLog();
      // CheckSchedule is true whenever a slot's backup was started, even when that backup failed:
      // a step with ToolFails still expects true.
      EXPECT_EQ(Engine->CheckSchedule(), Step.Result);
      const auto Messages = LogMessages();
      if (Step.Reason.empty()) {
        EXPECT_TRUE(Messages.empty());
      } else {
        ASSERT_FALSE(Messages.empty());
        EXPECT_EQ(Messages.front(), "[INF] Yedekleme başlıyor... (" + Step.Reason + ")");
        // A failure is followed by one line that tells when the slot is tried again.
        const std::string Done = Step.ToolFails ? "[ERR] Yedekleme başarısız!"
                                                : "[OK] Yedek alındı: korveldb_" + FormatFileStamp(Step.Time) + ".zip";
        // After a failure the retry warning is the last line, so the failure line is second from
        // the end; after a success the archive line is last, named from the step's own time.
        EXPECT_EQ(Messages[Messages.size() - (Step.ToolFails ? 2 : 1)], Done);
        if (Step.ToolFails) {
          // Only the 2:00 slot ever fails in these scenarios, so the warning always names that
          // slot.
          EXPECT_EQ(Messages.back().rfind("[WRN] Zamanlanmış yedek (Saat 2:00) ", 0), 0u) << Messages.back();
        }
      }
    }
  }
}

// A slot that fails waits 5, 15, then 60 minutes before each new try, and after that is given up
// for its day; the next slot still waits the last pause. The pause holds whichever slot is due.
TEST(RetryPauses, GrowThenGiveTheSlotUp) {
  // RanHour is the hour the callback was given, or -1 if it was not called; RetryMinutes is the
  // pause RunDueSlot returns, where 0 after a failure means the slot is dropped for the day.
  struct TRetryStep {
    unsigned Day, Hour, Minute;
    bool Fails;
    int RanHour;       // -1: nothing ran
    int RetryMinutes;  // after a failure: 0 = given up for the day
  };
  struct TRetryCase {
    std::string Name;
    int Saat1, Saat2;
    std::vector<TRetryStep> Steps;
  };
  // First case traced: 11:00 fails and gives 5 minutes, so 11:04 runs nothing; 11:05 fails and
  // gives 15, so 11:19 runs nothing; 11:20 fails and gives 60, so 12:19 runs nothing; 12:20 fails
  // and gives 0, and the slot is given up; the next slot then comes at 21:00.
  const TRetryCase Cases[] = {
      {"5, 15, 60 minutes, then the slot is given up and the next one comes at its hour",
       11,
       21,
       {{1, 11, 0, true, 11, 5},
        {1, 11, 4, true, -1, 0},
        {1, 11, 5, true, 11, 15},
        {1, 11, 19, true, -1, 0},
        {1, 11, 20, true, 11, 60},
        {1, 12, 19, true, -1, 0},
        {1, 12, 20, true, 11, 0},
        {1, 20, 59, false, -1, 0},
        {1, 21, 0, false, 21, 0},
        {2, 11, 0, false, 11, 0}}},
      {"a next slot already due still waits the last pause",
       2,
       14,
       {{1, 15, 0, true, 2, 5},
        {1, 15, 5, true, 2, 15},
        {1, 15, 20, true, 2, 60},
        {1, 16, 20, true, 2, 0},
        {1, 17, 19, false, -1, 0},
        {1, 17, 20, true, 14, 5},
        {1, 17, 25, false, 14, 0},
        {1, 23, 0, false, -1, 0}}},
      {"a success ends the pauses",
       11,
       12,
       {{1, 11, 0, true, 11, 5}, {1, 11, 5, false, 11, 0}, {1, 12, 0, true, 12, 5}, {1, 12, 5, true, 12, 15}}},
      {"a clock set back ends the pause instead of stretching it",
       11,
       21,
       {{1, 11, 30, true, 11, 5}, {1, 11, 10, true, 11, 15}}},
      {"a new day counts afresh", 22, 30, {{1, 22, 0, true, 22, 5}, {1, 22, 5, true, 22, 15}, {2, 22, 0, true, 22, 5}}},
  };
  for (const TRetryCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The schedule is driven on its own, without an engine: RunDueSlot calls the callback with the
    // due slot's hour and reports whether it ran and what pause follows.
    TBackupSchedule Schedule;
    TBackupSettings Settings{true, "yedek", Case.Saat1, Case.Saat2, 7};
    for (const TRetryStep& Step : Case.Steps) {
      SCOPED_TRACE(std::to_string(Step.Day) + " " + std::to_string(Step.Hour) + ":" + std::to_string(Step.Minute));
      int Ran = -1;
      // The callback's return value is the backup's success; here it is the opposite of the step's
      // Fails flag.
      const TSlotRun Run = Schedule.RunDueSlot(Settings, At(Step.Day, Step.Hour, Step.Minute), [&](std::int32_t AHour) {
        Ran = AHour;
        return !Step.Fails;
      });
      EXPECT_EQ(Ran, Step.RanHour);
      EXPECT_EQ(Run.Ran, Step.RanHour >= 0);
      EXPECT_EQ(Run.RetryIn, std::chrono::minutes(Step.RetryMinutes));
    }
  }
}

TEST_F(Schedule, SlotDatesStartAtNeverAndKeepOnlyTheDay) {
  auto Engine = MakeEngine();
  // Before any check both slot dates are KZeroDate, the value for never.
  EXPECT_EQ(Engine->LastBackup1(), KZeroDate);
  EXPECT_EQ(Engine->LastBackup2(), KZeroDate);
  TBackupSettings Settings = this->Settings();
  Settings.Saat1 = 2;
  Settings.Saat2 = 14;
  Engine->SetSettings(Settings);
  FClock->Set(At(3, 15, 42, 17));
  ASSERT_TRUE(Engine->CheckSchedule());
  // A run at 15:42:17 on day 3 is stored as the start of day 3, with the time of day dropped; the
  // second slot's date stays untouched, because one check runs one slot.
  EXPECT_EQ(Engine->LastBackup1(), DateOf(At(3, 0, 0)));
  EXPECT_EQ(Engine->LastBackup2(), KZeroDate);
}

}  // namespace
}  // namespace korvel::test
