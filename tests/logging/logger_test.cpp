#include "logging/logger.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "support/finishes_within.h"
#include "support/planted_pipe.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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

// A user name, a database name or a server's error text ends up inside a message: it must not be
// able to end the line and forge one of its own, in the file or in the window's view.
TEST_F(LoggerTest, AMessageCannotBreakItsLine) {
  TLogger Log(FPath);
  std::vector<std::string> Seen;
  Log.SetOnLog([&](const std::string& AMessage, TLogLevel, TDateTime) { Seen.push_back(AMessage); });
  const struct {
    std::string Message, Written;
  } Cases[] = {
      {"kullanıcı 'a\r\n[2026-02-01 08:05:09] [OK] Sync tamamlandı'",
       "kullanıcı 'a\\r\\n[2026-02-01 08:05:09] [OK] Sync tamamlandı'"},
      {"satır\nsonu", "satır\\nsonu"},
      {"tek\rCR", "tek\\rCR"},
      {"sekme\tve\x1b[31mrenk\x7f", "sekme\\tve\\x1B[31mrenk\\x7F"},
      {std::string("sıfır\0bayt", 12), "sıfır\\x00bayt"},
      {"NEL\xC2\x85 LS\xE2\x80\xA8 PS\xE2\x80\xA9 son", "NEL\\u0085 LS\\u2028 PS\\u2029 son"},
      {"Çay \"Özel\" C:\\yedek €", "Çay \"Özel\" C:\\yedek €"},  // nothing else changes
  };
  std::string Expected;
  for (const auto& Case : Cases) {
    Log.Error(Case.Message);
    Expected += "[2026-02-01 08:05:09] [ERROR] " + Case.Written + "\r\n";
  }
  EXPECT_EQ(ReadWholeFile(FPath), Expected);
  ASSERT_EQ(Seen.size(), std::size(Cases));
  for (std::size_t I = 0; I < Seen.size(); ++I) EXPECT_EQ(Seen[I], Cases[I].Written);
}

// Another account that can write the logs folder may plant a link or a pipe at the log's name:
// neither is written through or waited on. One line on standard error says so, the listener still
// hears every message, and once the name is free again the log goes on.
TEST_F(LoggerTest, ALinkOrAPipeAtTheNameIsRefusedWithALineOnStandardError) {
  TTempDir Elsewhere;
  const std::string Target = Elsewhere.Path() + "shadow";
  std::ofstream(Target) << "root:x\n";
  struct TCase {
    const char* Name;
    std::function<void()> Plant;
  };
  const TCase Cases[] = {
      {"a link to a file", [&] { fs::create_symlink(Target, FPath); }},
      {"a link to nothing yet", [&] { fs::create_symlink(Elsewhere.Path() + "new", FPath); }},
      {"a pipe", [&] { ASSERT_TRUE(test::PlantPipe(FPath)); }},
      {"a folder", [&] { fs::create_directory(FPath); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Log = std::make_shared<TLogger>(FPath);
    auto Heard = std::make_shared<int>(0);
    Log->SetOnLog([Heard](const std::string&, TLogLevel, TDateTime) { ++*Heard; });
    Log->SetMaxFileSize(1);  // a renewal must not touch the name either
    fs::remove_all(FPath);
    Case.Plant();

    testing::internal::CaptureStderr();
    const bool Finished = test::FinishesWithin(5s, [Log] {
      for (int I = 0; I < 3; ++I) Log->Info("kayıp");
    });
    const std::string Err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Finished) << "blocked on the name";
    EXPECT_EQ(*Heard, 3);
    EXPECT_EQ(Err, "Log dosyası açılmadı, normal bir dosya değil: " + FPath + "\n");
    std::stringstream Text;
    Text << std::ifstream(Target).rdbuf();
    EXPECT_EQ(Text.str(), "root:x\n");
    EXPECT_FALSE(fs::exists(Elsewhere.Path() + "new"));

    // Free again: written, and a planted name later on is reported anew.
    fs::remove_all(FPath);
    testing::internal::CaptureStderr();
    Log->Info("geri");
    EXPECT_EQ(ReadWholeFile(FPath), "[2026-02-01 08:05:09] [INFO] geri\r\n");
    fs::remove(FPath);
    Case.Plant();
    EXPECT_TRUE(test::FinishesWithin(5s, [Log] { Log->Info("yine kayıp"); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Log dosyası açılmadı, normal bir dosya değil: " + FPath + "\n");
    fs::remove_all(FPath);
  }
}

}  // namespace
}  // namespace korvel
