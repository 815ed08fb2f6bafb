#include "sync/check_hook.h"
#include "support/test_clock.h"
#include "sync/check_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvel {
namespace {

using M = TSyncMode;
using test::LocalServer;

class CheckHook : public test::CheckTest {};

// The service checks once a day, from the hour after the first backup slot (03:00 without
// backups) and not in its first minutes, and says what differs in one warning line.
TEST_F(CheckHook, ChecksOnceADayAtItsHourAndWarnsWithTheCounts) {
  FLocal.Execute("UPDATE urunler SET fiyat = 99 WHERE id = 3");
  const auto Clock = std::make_shared<test::TManualClock>(MakeDateTime(2026, 1, 10, 5, 30));
  const test::TClockOverride Guard(Clock);
  TAppConfig Config = Settings(M::smBoth, M::smToMerkez);
  Config.Backup.Aktif = true;
  Config.Backup.Saat1 = 4;
  TCheckHook Hook(FApp.Logger(), nullptr, [] { return false; });

  struct TStep {
    TDateTime Time;
    bool BackupOn;
    int Warnings;  // so far
  };
  const TStep Steps[] = {
      {MakeDateTime(2026, 1, 10, 5, 30), true, 0},  // the service has just started
      {MakeDateTime(2026, 1, 10, 5, 39), true, 0},  {MakeDateTime(2026, 1, 10, 5, 41), true, 1},
      {MakeDateTime(2026, 1, 10, 23, 0), true, 1},  // once a day
      {MakeDateTime(2026, 1, 11, 4, 59), true, 1},  {MakeDateTime(2026, 1, 11, 5, 0), true, 2},
      {MakeDateTime(2026, 1, 12, 2, 59), false, 2},  // without backups: from 03:00
      {MakeDateTime(2026, 1, 12, 3, 0), false, 3},
  };
  const std::string Warning = "Günlük tutarlılık denetimi: fark var: ";
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(FormatDateTime(Step.Time));
    Clock->Set(Step.Time);
    Config.Backup.Aktif = Step.BackupOn;
    Hook.Run(Config);
    EXPECT_EQ(FLog.Count(Warning), Step.Warnings);
  }
  const auto Lines = FLog.Lines();
  const auto Line = std::find_if(Lines.begin(), Lines.end(),
                                 [&](const test::TLogLine& ALine) { return ALine.Message.rfind(Warning, 0) == 0; });
  ASSERT_NE(Line, Lines.end());
  EXPECT_EQ(Line->Level, TLogLevel::llWarning);
  EXPECT_EQ(Line->Message, Warning +
                               "urunler: yalnız Local'de 0, yalnız Merkez'de 0, farklı 1; satislar: yalnız Local'de 0, "
                               "yalnız Merkez'de 0, farklı 0 (KorvelServis /verify ayrıntıyı verir)");
  EXPECT_EQ(LocalServer().Scalar("SELECT fiyat FROM urunler WHERE id = 3"), "99.00");  // reported, not repaired

  // Equal tables: an information line; sync off: no check at all.
  FLocal.Execute("UPDATE urunler SET fiyat = 3.75 WHERE id = 3");
  Clock->Set(MakeDateTime(2026, 1, 13, 3, 0));
  Hook.Run(Config);
  EXPECT_EQ(FLog.Count("Günlük tutarlılık denetimi: fark yok"), 1);
  Config.Sync.Aktif = false;
  Clock->Set(MakeDateTime(2026, 1, 14, 3, 0));
  Hook.Run(Config);
  EXPECT_EQ(FLog.Count("Günlük tutarlılık denetimi"), 4);  // three warnings and the one above
}

}  // namespace
}  // namespace korvel
