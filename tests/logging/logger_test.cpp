#include "logging/logger.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

class LoggerTest : public ::testing::Test {
 protected:
  const TDateTime KTime = MakeDateTime(2026, 2, 1, 8, 5, 9, 500);
  std::shared_ptr<test::TManualClock> FClock = std::make_shared<test::TManualClock>(KTime);
  test::TClockOverride FClockOverride{FClock};
  TTempDir FDir;
  std::string FPath = FDir.Path() + "logs/sync.log";
};

TEST_F(LoggerTest, FirstLineCreatesTheFolderWithTheExactLayout) {
  TLogger Log(FPath);
  ASSERT_TRUE(fs::is_directory(FDir.Path() + "logs"));
  EXPECT_FALSE(fs::exists(FPath));

  Log.Info("Sync tamamlandı");
  Log.Log("tuhaf", static_cast<TLogLevel>(9));
  const struct {
    void (TLogger::*Method)(const std::string&) noexcept;
    const char* Level;
  } Levels[] = {{&TLogger::Debug, "DEBUG"}, {&TLogger::Warning, "WARN"}, {&TLogger::Error, "ERROR"},
                {&TLogger::Success, "OK"}};
  std::string Expected = "[2026-02-01 08:05:09] [INFO] Sync tamamlandı\r\n[2026-02-01 08:05:09] [???] tuhaf\r\n";
  for (const auto& L : Levels) {
    (Log.*L.Method)("m");
    Expected += std::string("[2026-02-01 08:05:09] [") + L.Level + "] m\r\n";
  }
  EXPECT_EQ(ReadWholeFile(FPath), Expected);
  EXPECT_NE(Expected.find("tamamland\xC4\xB1"), std::string::npos);  // UTF-8, no byte-order mark
}

TEST_F(LoggerTest, RenewsOnlyAFileLargerThanTheLimit) {
  TLogger Log(FPath);
  Log.SetMaxFileSize(100);
  for (const std::size_t Size : {100u, 101u}) {
    std::ofstream(FPath, std::ios::binary | std::ios::trunc) << std::string(Size, 'x');
    Log.Info("sonra");
    const std::string Line = "[2026-02-01 08:05:09] [INFO] sonra\r\n";
    EXPECT_EQ(ReadWholeFile(FPath), Size == 100 ? std::string(100, 'x') + Line : Line) << Size;
  }
}

TEST_F(LoggerTest, ListenerGetsTheMessageAndATrowingListenerCostsNothing) {
  TLogger Log(FPath);
  std::vector<std::tuple<std::string, TLogLevel, TDateTime>> Seen;
  Log.SetOnLog([&](const std::string& AMessage, TLogLevel ALevel, TDateTime ATime) {
    Seen.emplace_back(AMessage, ALevel, ATime);
    throw std::runtime_error("listener failed");
  });
  EXPECT_NO_THROW(Log.Warning("Çıkış"));
  EXPECT_NO_THROW(Log.Error("ikinci"));
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0], std::make_tuple(std::string("Çıkış"), TLogLevel::llWarning, KTime));
  EXPECT_EQ(ReadWholeFile(FPath), "[2026-02-01 08:05:09] [WARN] Çıkış\r\n[2026-02-01 08:05:09] [ERROR] ikinci\r\n");
}

TEST_F(LoggerTest, UnwritableFileDropsLinesButStillCallsTheListener) {
  TLogger Log(FDir.Path() + "logs");  // a folder where the file should be
  int Calls = 0;
  Log.SetOnLog([&](const std::string&, TLogLevel, TDateTime) { ++Calls; });
  EXPECT_NO_THROW(Log.Info("kayıp"));
  EXPECT_EQ(Calls, 1);
}

TEST_F(LoggerTest, ConcurrentWritersNeverInterleaveWithinALine) {
  TLogger Log(FPath);
  constexpr int KThreads = 4, KLines = 500;
  std::vector<std::thread> Writers;
  for (int T = 0; T < KThreads; ++T)
    Writers.emplace_back([&, T] {
      for (int I = 0; I < KLines; ++I) Log.Info("yazar " + std::to_string(T) + " " + std::string(200, char('a' + T)));
    });
  for (auto& W : Writers) W.join();

  std::istringstream In(ReadWholeFile(FPath));
  std::string Line;
  int Count = 0;
  while (std::getline(In, Line)) {
    ++Count;
    ASSERT_FALSE(Line.empty());
    ASSERT_EQ(Line.back(), '\r');
    const auto Body = Line.find("] [INFO] yazar ");
    ASSERT_NE(Body, std::string::npos) << Line;
    const char Writer = Line[Body + 15];
    EXPECT_EQ(Line.substr(Line.size() - 201, 200), std::string(200, char('a' + (Writer - '0')))) << Line;
  }
  EXPECT_EQ(Count, KThreads * KLines);
}

}  // namespace
}  // namespace korvel
