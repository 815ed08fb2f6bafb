#include "platform/clock.h"
#include "platform/file_times.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FileTimes, CreationTimeIsLocalAndIgnoresLaterModification) {
  const fs::path Path = fs::temp_directory_path() / ("korvel-ftime-" + std::to_string(getpid()));
  const TDateTime Before = TSystemClock().Now();
  std::ofstream(Path) << "x";
  const TDateTime Created = FileCreationTime(Path.string());
  EXPECT_GE(Created, Before - 2s);
  EXPECT_LE(Created, TSystemClock().Now() + 2s);

  struct statx Info {};
  const bool HasBirthTime =
      ::statx(AT_FDCWD, Path.c_str(), 0, STATX_BTIME, &Info) == 0 && (Info.stx_mask & STATX_BTIME);
  fs::last_write_time(Path, fs::file_time_type::clock::now() - 24h * 400);
  const TDateTime After = FileCreationTime(Path.string());
  if (HasBirthTime)
    EXPECT_EQ(After, Created);
  else  // no birth time here: the modification time stands in for it
    EXPECT_LT(After, Before - 24h * 399);
  fs::remove(Path);

  EXPECT_THROW(FileCreationTime(Path.string()), std::system_error);
}

}  // namespace
}  // namespace korvel
