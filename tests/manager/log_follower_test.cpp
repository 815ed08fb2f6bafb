// The server log's tail: what the main window shows at its start and on each tick.
#include "manager/log_follower.h"
#include "support/bytes_read.h"
#include "support/planted_pipe.h"
#include "support/standin_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

namespace korvel::manager {
namespace {

using test::TServerLogWriter;
using Lines = std::vector<std::string>;

class LogFollowerTest : public ::testing::Test {
 protected:
  test::TTempDir Folder{"korvel-logtail-"};
  TServerLogWriter Writer{Folder.Path()};
  TLogFollower Follower{Writer.Path()};
};

TEST_F(LogFollowerTest, StartShowsAtMostTheLastFiftyLines) {
  struct TCase {
    int Count;
    int FirstShown;
  };
  for (const TCase Case : {TCase{120, 71}, TCase{30, 1}, TCase{50, 1}, TCase{51, 2}, TCase{0, 1}}) {
    SCOPED_TRACE(Case.Count);
    test::TTempDir Own("korvel-logtail-");
    TServerLogWriter Log(Own.Path());
    Log.AppendRaw("");
    Log.AppendNumbered(1, Case.Count);
    TLogFollower Tail(Log.Path());
    EXPECT_EQ(Tail.LoadTail(50), TServerLogWriter::NumberedLines(Case.FirstShown, Case.Count));
    EXPECT_EQ(Tail.LastLogLine(), Case.Count);
    EXPECT_TRUE(Tail.Poll().empty());
  }
}

TEST_F(LogFollowerTest, LinesAreShownAsWrittenWithoutBreaksOrByteOrderMark) {
  Writer.AppendRaw("\xEF\xBB\xBF" "ilk satir\r\n\r\nçift yön ✓\n");
  EXPECT_EQ(Follower.LoadTail(50), (Lines{"ilk satir", "", "çift yön ✓"}));
  Writer.AppendRaw("dördüncü\r\n");
  EXPECT_EQ(Follower.Poll(), Lines{"dördüncü"});

  // Shown again from the start, the first line still loses its mark.
  Follower.Restart();
  EXPECT_EQ(Follower.Poll(), (Lines{"ilk satir", "", "çift yön ✓", "dördüncü"}));
}

TEST_F(LogFollowerTest, TicksAddAppendedLinesInFileOrder) {
  Writer.AppendNumbered(1, 10);
  Follower.LoadTail(50);
  EXPECT_TRUE(Follower.Poll().empty());
  Writer.AppendNumbered(11, 13);
  EXPECT_EQ(Follower.Poll(), TServerLogWriter::NumberedLines(11, 13));
  EXPECT_EQ(Follower.LastLogLine(), 13);
  EXPECT_TRUE(Follower.Poll().empty());
}

TEST_F(LogFollowerTest, ALineStillBeingWrittenWaitsForItsBreak) {
  Writer.AppendNumbered(1, 2);
  Writer.AppendRaw("yari yaz");
  EXPECT_EQ(Follower.LoadTail(50), TServerLogWriter::NumberedLines(1, 2));
  EXPECT_EQ(Follower.LastLogLine(), 2);
  EXPECT_TRUE(Follower.Poll().empty());
  Writer.AppendRaw("ilmis satir\r");
  EXPECT_TRUE(Follower.Poll().empty());
  Writer.AppendRaw("\nsonraki\n");
  EXPECT_EQ(Follower.Poll(), (Lines{"yari yazilmis satir", "sonraki"}));
}

TEST_F(LogFollowerTest, AShorterFileShowsOnlyLinesPastTheCountAlreadyShown) {
  Writer.AppendNumbered(1, 500);
  Follower.LoadTail(50);
  // Cut short in place, refilled to 10 lines, then grown past 500.
  Writer.Truncate();
  Writer.AppendNumbered(1, 10);
  EXPECT_TRUE(Follower.Poll().empty());
  EXPECT_EQ(Follower.LastLogLine(), 500);
  Writer.AppendNumbered(11, 500);
  EXPECT_TRUE(Follower.Poll().empty());
  Writer.AppendNumbered(501, 503);
  EXPECT_EQ(Follower.Poll(), TServerLogWriter::NumberedLines(501, 503));
  EXPECT_EQ(Follower.LastLogLine(), 503);
}

TEST_F(LogFollowerTest, AReplacedOrRewrittenFileIsCountedAfresh) {
  Writer.AppendNumbered(1, 20);
  Follower.LoadTail(50);
  // A rotated log: a new file with more lines than shown; only those past 20 appear.
  Writer.Replace(TServerLogWriter::NumberedLines(1001, 1025));
  EXPECT_EQ(Follower.Poll(), TServerLogWriter::NumberedLines(1021, 1025));

  // Rewritten in place with other text, longer than before, between two ticks.
  Writer.Truncate();
  Writer.Append(Lines(30, "baska bir metin, ayni dosya"));
  EXPECT_EQ(Follower.Poll(), Lines(5, "baska bir metin, ayni dosya"));
  EXPECT_EQ(Follower.LastLogLine(), 30);
}

TEST_F(LogFollowerTest, RestartShowsTheWholeFileOnTheNextTick) {
  Writer.AppendNumbered(1, 80);
  EXPECT_EQ(Follower.LoadTail(50).size(), 50u);
  Follower.Restart();
  EXPECT_EQ(Follower.LastLogLine(), 0);
  EXPECT_EQ(Follower.Poll(), TServerLogWriter::NumberedLines(1, 80));
}

TEST_F(LogFollowerTest, AMissingOrUnreadableLogShowsNothingUntilItCanBeRead) {
  EXPECT_TRUE(Follower.LoadTail(50).empty());
  EXPECT_TRUE(Follower.Poll().empty());
  EXPECT_EQ(Follower.LastLogLine(), 0);
  Writer.AppendNumbered(1, 3);
  EXPECT_EQ(Follower.Poll(), TServerLogWriter::NumberedLines(1, 3));

  // The log's place taken by a folder: nothing, the count kept; a file again: lines past it.
  std::filesystem::remove(Writer.Path());
  std::filesystem::create_directory(Writer.Path());
  EXPECT_TRUE(Follower.Poll().empty());
  EXPECT_EQ(Follower.LastLogLine(), 3);
  std::filesystem::remove(Writer.Path());
  Writer.AppendNumbered(1, 4);
  EXPECT_EQ(Follower.Poll(), TServerLogWriter::NumberedLines(4, 4));
}

TEST_F(LogFollowerTest, LinesAcrossReadChunksArriveWholeAndOverlongOnesCut) {
  const std::string Long(700 * 1024, 'x');
  const std::string Shown = std::string(TLogFollower::KMaxLineBytes, 'x') + " ... [kesildi: satir 716800 bayt]";
  // A line across the 256 KiB boundary of a read, then one past the longest shown.
  const std::string Filler(256 * 1024 - 10, 'f');
  Writer.Append({Filler, "sinirdaki satir", Long, "son"});
  EXPECT_EQ(Follower.LoadTail(3), (Lines{"sinirdaki satir", Shown, "son"}));
  // Cut where no character is split: the cut would fall inside the "ç".
  const std::string Dashes(TLogFollower::KMaxLineBytes - 1, '-');
  Writer.Append({Long, Dashes + "çok"});
  EXPECT_EQ(Follower.Poll(),
            (Lines{Shown, Dashes + " ... [kesildi: satir " + std::to_string(Dashes.size() + 4) + " bayt]"}));
}

// A last line of many megabytes still being written is read once, not on every tick; and a tick
// reads at most a step of what was appended, the rest following on later ticks.
TEST_F(LogFollowerTest, ATickReadsABoundedPartAndNeverTheLineInProgressAgain) {
  Writer.AppendNumbered(1, 3);
  Writer.AppendRaw(std::string(64 << 20, 'x'));
  EXPECT_EQ(Follower.LoadTail(50), TServerLogWriter::NumberedLines(1, 3));
  const std::uint64_t Before = test::ProcessBytesRead();
  for (int Tick = 0; Tick < 10; ++Tick) EXPECT_TRUE(Follower.Poll().empty());
  EXPECT_LT(test::ProcessBytesRead() - Before, 64u * 1024);
  Writer.AppendRaw("y\nsonraki\n");
  EXPECT_EQ(Follower.Poll(), (Lines{std::string(TLogFollower::KMaxLineBytes, 'x') + " ... [kesildi: satir 67108865 bayt]",
                                   "sonraki"}));

  // 10 MiB appended at once: shown over three ticks, in order, each reading at most a step.
  const Lines Appended(10 * 1024, std::string(1023, 'a'));
  Writer.Append(Appended);
  Lines Shown;
  int Ticks = 0;
  while (Shown.size() < Appended.size() && Ticks < 10) {
    const std::uint64_t TickStart = test::ProcessBytesRead();
    const Lines Got = Follower.Poll();
    EXPECT_LT(test::ProcessBytesRead() - TickStart, TLogFollower::KStepBytes + 64 * 1024);
    Shown.insert(Shown.end(), Got.begin(), Got.end());
    ++Ticks;
  }
  EXPECT_EQ(Ticks, 3);
  EXPECT_EQ(Shown, Appended);
  EXPECT_EQ(Follower.LastLogLine(), 5 + 10 * 1024);
}

// A pipe at the log's place (no writer) would hold the window in the opening: it is no log.
TEST_F(LogFollowerTest, APipeAtTheLogsPlaceIsNoLogAndNeverWaits) {
  ASSERT_TRUE(test::PlantPipe(Writer.Path()));
  auto Looked = std::async(std::launch::async, [this] { return Follower.LoadTail(50).size() + Follower.Poll().size(); });
  const bool InTime = Looked.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!InTime) test::FreeAStuckReader(Writer.Path());
  ASSERT_TRUE(InTime);
  EXPECT_EQ(Looked.get(), 0u);
  EXPECT_EQ(Follower.LastLogLine(), 0);
  // A file again: its lines follow.
  std::filesystem::remove(Writer.Path());
  Writer.AppendNumbered(1, 2);
  EXPECT_EQ(Follower.Poll(), TServerLogWriter::NumberedLines(1, 2));
}

}  // namespace
}  // namespace korvel::manager
