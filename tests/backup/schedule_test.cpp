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
      {"a failed slot is tried again and holds back the second",
       true, 2, 14,
       {{At(1, 15, 0), true, true, "Zamanlanmış - 2:00"},
        {At(1, 15, 1), true, true, "Zamanlanmış - 2:00"},
        {At(1, 15, 2), false, true, "Zamanlanmış - 2:00"},
        {At(1, 15, 3), false, true, "Zamanlanmış - 14:00"},
        {At(1, 15, 4), false, false, ""}}},
      {"whole hours", true, 11, 21,
       {{At(1, 10, 59, 59), false, false, ""},
        {At(1, 11, 0), false, true, "Zamanlanmış - 11:00"},
        {At(1, 20, 59), false, false, ""},
        {At(1, 22, 10), false, true, "Zamanlanmış - 21:00"}}},
      {"hour 24 never comes", true, 24, 24, {{At(1, 23, 59, 59), false, false, ""}}},
      {"inactive", false, 2, 14, {{At(1, 15, 0), false, false, ""}}},
  };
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
      fs::remove(ToolDir() / "exit-code");
      if (Step.ToolFails) SetStandIn("exit-code", "1");
      ClearLog();
      EXPECT_EQ(Engine->CheckSchedule(), Step.Result);
      const auto Messages = LogMessages();
      if (Step.Reason.empty()) {
        EXPECT_TRUE(Messages.empty());
      } else {
        ASSERT_FALSE(Messages.empty());
        EXPECT_EQ(Messages.front(), "[INF] Yedekleme başlıyor... (" + Step.Reason + ")");
        EXPECT_EQ(Messages.back(), Step.ToolFails ? "[ERR] Yedekleme başarısız!"
                                                  : "[OK] Yedek alındı: korveldb_" + FormatFileStamp(Step.Time) + ".zip");
      }
    }
  }
}

TEST_F(Schedule, SlotDatesStartAtNeverAndKeepOnlyTheDay) {
  auto Engine = MakeEngine();
  EXPECT_EQ(Engine->LastBackup1(), KZeroDate);
  EXPECT_EQ(Engine->LastBackup2(), KZeroDate);
  TBackupSettings Settings = this->Settings();
  Settings.Saat1 = 2;
  Settings.Saat2 = 14;
  Engine->SetSettings(Settings);
  FClock->Set(At(3, 15, 42, 17));
  ASSERT_TRUE(Engine->CheckSchedule());
  EXPECT_EQ(Engine->LastBackup1(), DateOf(At(3, 0, 0)));
  EXPECT_EQ(Engine->LastBackup2(), KZeroDate);
}

}  // namespace
}  // namespace korvel::test
