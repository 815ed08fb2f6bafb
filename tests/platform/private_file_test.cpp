// Files the engine makes in a folder other accounts may write to: never through a link, never
// blocked by a pipe, owner-only.

#include "platform/private_file.h"
#include "platform/process_runner.h"
#include "support/finishes_within.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& APath) {
  std::ifstream In(APath, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

struct stat LinkStat(const fs::path& APath) {
  struct stat Info {};
  EXPECT_EQ(::lstat(APath.c_str(), &Info), 0) << APath;
  return Info;
}

class PrivateFile : public ::testing::Test {
 protected:
  test::TTempDir FShared{"korvel-shared-"};
  test::TTempDir FElsewhere{"korvel-elsewhere-"};
  const fs::path FName = fs::path(FShared.Path()) / "korveldb_2026-02-01_08-00.sql";
  const fs::path FOutside = fs::path(FElsewhere.Path()) / "root-only.conf";
};

TEST_F(PrivateFile, WhateverStandsAtTheNameIsReplacedNeverWrittenThrough) {
  std::ofstream(FOutside) << "secret=1\n";
  fs::permissions(FOutside, fs::perms::owner_read | fs::perms::owner_write);
  struct TCase {
    std::string Name;
    std::function<void()> Plant;
  };
  const TCase Cases[] = {
      {"nothing there", [] {}},
      {"a dump left behind", [&] { std::ofstream(FName) << "old dump"; }},
      {"a link to a file outside the folder", [&] { fs::create_symlink(FOutside, FName); }},
      {"a link to a file not there yet", [&] { fs::create_symlink(FElsewhere.Path() + "new.conf", FName); }},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(FName.c_str(), 0666), 0); }},
  };
  for (const mode_t Umask : {mode_t(0), mode_t(0077)}) {
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(Case.Name + ", umask " + std::to_string(Umask));
      fs::remove(FName);
      Case.Plant();
      const mode_t OldMask = ::umask(Umask);
      auto Made = std::make_shared<std::optional<TPrivateFile>>();
      const std::string Name = FName.string();
      EXPECT_TRUE(test::FinishesWithin(5s, [Made, Name] { Made->emplace(TPrivateFile::ReplacingName(Name)); }));
      ::umask(OldMask);
      ASSERT_TRUE(Made->has_value());
      TPrivateFile& File = **Made;
      File.WriteAt(0, "-- dump\n", 8);
      File.WriteAt(3, "DUMP", 4);
      EXPECT_EQ(File.Size(), 8u);
      char Back[16] = {};
      EXPECT_EQ(File.ReadAt(0, Back, sizeof Back), 8u);
      EXPECT_EQ(std::string(Back), "-- DUMP\n");
      File.Close();

      const struct stat Info = LinkStat(FName);
      EXPECT_TRUE(S_ISREG(Info.st_mode));
      EXPECT_EQ(Info.st_mode & 07777, 0600u);
      EXPECT_EQ(ReadText(FName), "-- DUMP\n");
      EXPECT_EQ(ReadText(FOutside), "secret=1\n");
      EXPECT_FALSE(fs::exists(FElsewhere.Path() + "new.conf"));
    }
  }
}

TEST_F(PrivateFile, AFolderAtTheNameIsAnErrorAndStays) {
  fs::create_directory(FName);
  std::ofstream(FName / "inside") << "x";
  EXPECT_THROW(TPrivateFile::ReplacingName(FName.string()), std::system_error);
  EXPECT_EQ(ReadText(FName / "inside"), "x");
}

TEST_F(PrivateFile, UniqueNamesAreNewAndOwnerOnly) {
  const std::string Prefix = (fs::path(FShared.Path()) / "korveldb.zip.").string();
  const mode_t OldMask = ::umask(0);
  TPrivateFile First = TPrivateFile::WithUniqueName(Prefix);
  TPrivateFile Second = TPrivateFile::WithUniqueName(Prefix);
  ::umask(OldMask);
  EXPECT_NE(First.Path(), Second.Path());
  for (const TPrivateFile* File : {&First, &Second}) {
    EXPECT_EQ(File->Path().rfind(Prefix, 0), 0u) << File->Path();
    EXPECT_EQ(LinkStat(File->Path()).st_mode & 07777, 0600u);
    EXPECT_EQ(File->Size(), 0u);
  }
}

// The child writes into the file the caller made and holds; it is never told a path.
TEST_F(PrivateFile, IsAChildsStandardOutput) {
  TPrivateFile File = TPrivateFile::ReplacingName(FName.string());
  TProcessOptions Options;
  Options.Args = {"/bin/sh", "-c", "echo one; echo two; echo err >&2; readlink /proc/$$/fd/1"};
  Options.StdOutFile = &File;
  Options.CaptureStdOut = true;  // the file wins
  Options.CaptureStdErr = true;
  const TProcessResult Result = RunProcess(Options);
  ASSERT_TRUE(Result.Succeeded()) << Result.ErrorText;
  EXPECT_EQ(Result.StdOut, "");
  EXPECT_EQ(Result.StdErr, "err\n");
  const std::string Expected = "one\ntwo\n" + FName.string() + "\n";
  ASSERT_EQ(File.Size(), Expected.size());
  std::string Back(Expected.size(), '\0');
  File.ReadAt(0, Back.data(), Back.size());
  EXPECT_EQ(Back, Expected);
}

}  // namespace
}  // namespace korvel
