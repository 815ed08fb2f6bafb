// Times one tick of the manager's server-log view: the follower, which reads only what was
// appended, against the tick that rereads and splits the whole file. Both see the same file with
// three lines appended before each tick, at each file size given (in MiB).
//
// Usage: korvel_logtail_bench <folder> [size-in-MiB ...]     (default sizes: 1 200)
#include "manager/log_follower.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// A line as a server would write it (about 100 bytes).
std::string LogLine(std::int64_t AIndex) {
  return fmt::format("2025-03-05 14:07:{:02} [INFO] istek {:>9} islendi: GET /clients 200 12 ms 127.0.0.1 mobil\n",
                     AIndex % 60, AIndex);
}

std::int64_t Fill(const std::string& APath, std::int64_t ABytes) {
  std::ofstream File(APath, std::ios::binary | std::ios::trunc);
  std::string Block;
  std::int64_t Lines = 0;
  for (std::int64_t Written = 0; Written < ABytes;) {
    Block.clear();
    while (Block.size() < 1 << 20) Block += LogLine(Lines++);
    File << Block;
    Written += std::int64_t(Block.size());
  }
  return Lines;
}

void AppendThree(const std::string& APath, std::int64_t& ALines) {
  std::ofstream File(APath, std::ios::binary | std::ios::app);
  for (int I = 0; I < 3; ++I) File << LogLine(ALines++);
}

// The tick that reads the whole file again, splits it into lines and takes those past the count.
std::vector<std::string> WholeFileTick(const std::string& APath, std::int64_t& ALastLogLine) {
  std::ifstream File(APath, std::ios::binary | std::ios::ate);
  std::string Text(std::size_t(File.tellg()), '\0');
  File.seekg(0);
  File.read(Text.data(), std::streamsize(Text.size()));
  std::vector<std::string> Lines;
  for (std::size_t Start = 0; Start < Text.size();) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    Lines.emplace_back(Text, Start, End - Start);
    Start = End + 1;
  }
  std::vector<std::string> New;
  if (std::int64_t(Lines.size()) > ALastLogLine) {
    New.assign(Lines.begin() + ALastLogLine, Lines.end());
    ALastLogLine = std::int64_t(Lines.size());
  }
  return New;
}

double Median(std::vector<double> ASamples) {
  std::sort(ASamples.begin(), ASamples.end());
  const std::size_t N = ASamples.size();
  return N % 2 ? ASamples[N / 2] : (ASamples[N / 2 - 1] + ASamples[N / 2]) / 2;
}

template <class TTick>
double MedianTickMicros(const std::string& APath, std::int64_t& ALines, int ATicks, TTick&& ATick) {
  std::vector<double> Samples;
  for (int I = 0; I < ATicks; ++I) {
    AppendThree(APath, ALines);
    const auto Start = TClock::now();
    const std::size_t Got = ATick();
    Samples.push_back(std::chrono::duration<double, std::micro>(TClock::now() - Start).count());
    if (Got != 3) {
      std::fprintf(stderr, "logtail: a tick gave %zu lines instead of 3\n", Got);
      std::exit(1);
    }
  }
  return Median(Samples);
}

struct TResult {
  int SizeMiB;
  double Follower;
  double WholeFile;
};

TResult Measure(const std::string& AFolder, int ASizeMiB) {
  const std::string Path = AFolder + fmt::format("korvel-{}.log", ASizeMiB);
  std::int64_t Lines = Fill(Path, std::int64_t(ASizeMiB) << 20);
  // Tick counts: the whole-file tick of a large log takes a good part of a second.
  const int WholeFileTicks = ASizeMiB >= 50 ? 7 : 101;
  const int FollowerTicks = 301;

  korvel::manager::TLogFollower Follower(Path);
  Follower.LoadTail(50);
  const double FollowerMicros =
      MedianTickMicros(Path, Lines, FollowerTicks, [&] { return Follower.Poll().size(); });

  std::int64_t LastLogLine = Lines;
  const double WholeFileMicros =
      MedianTickMicros(Path, Lines, WholeFileTicks, [&] { return WholeFileTick(Path, LastLogLine).size(); });
  std::remove(Path.c_str());
  return {ASizeMiB, FollowerMicros, WholeFileMicros};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: korvel_logtail_bench <folder> [size-in-MiB ...]\n");
    return 2;
  }
  std::string Folder = argv[1];
  if (Folder.back() != '/') Folder += '/';
  std::vector<int> Sizes;
  for (int I = 2; I < argc; ++I) Sizes.push_back(std::atoi(argv[I]));
  if (Sizes.empty()) Sizes = {1, 200};

  std::vector<TResult> Results;
  for (const int Size : Sizes) Results.push_back(Measure(Folder, Size));

  std::printf("%-8s %16s %16s %22s\n", "log", "follower tick", "whole-file tick", "whole-file / follower");
  for (const TResult& R : Results)
    std::printf("%5d MiB %13.1f us %13.1f us %22.0f\n", R.SizeMiB, R.Follower, R.WholeFile, R.WholeFile / R.Follower);
  if (Results.size() > 1)
    std::printf("follower tick at %d MiB / at %d MiB: %.2f (flat: about 1)\n", Results.back().SizeMiB,
                Results.front().SizeMiB, Results.back().Follower / Results.front().Follower);
  return 0;
}
