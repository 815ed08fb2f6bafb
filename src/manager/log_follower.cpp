#include "manager/log_follower.h"

#include "platform/read_only_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace korvel::manager {

namespace {

constexpr std::size_t KChunkBytes = 256 * 1024;
// Bytes before the counted offset compared on every tick: a file rewritten in place with other
// text (not only a shorter one) is counted again from its start.
constexpr std::size_t KCheckBytes = 64;
constexpr std::string_view KByteOrderMark = "\xEF\xBB\xBF";

// A line's text as shown: without its line break (LF, or CR LF) and, for the file's first line,
// without a byte-order mark.
void FinishLine(std::string& ALine, bool AFirstOfFile) {
  if (!ALine.empty() && ALine.back() == '\r') ALine.pop_back();
  if (AFirstOfFile && ALine.starts_with(KByteOrderMark)) ALine.erase(0, KByteOrderMark.size());
}

// Counts the complete lines in [AFrom, AEnd) of AFile on from ALines; the text of every line whose
// index is ACollectFrom or more goes to AOut. Returns the offset just past the last line break.
std::uint64_t CountLines(const TReadOnlyFile& AFile, std::uint64_t AFrom, std::uint64_t AEnd,
                         std::int64_t& ALines, std::int64_t ACollectFrom, std::vector<std::string>& AOut) {
  std::vector<char> Buffer(KChunkBytes);
  std::string Line;  // the collected start of the line in progress
  std::uint64_t Position = AFrom;
  std::uint64_t LineStart = AFrom;
  while (Position < AEnd) {
    const std::size_t Got =
        AFile.ReadAt(Position, Buffer.data(), std::size_t(std::min<std::uint64_t>(KChunkBytes, AEnd - Position)));
    if (Got == 0) break;  // shrank while being read: the rest waits for the next look
    const char* const Begin = Buffer.data();
    const char* const End = Begin + Got;
    const char* Cursor = Begin;
    while (Cursor < End) {
      const bool Wanted = ALines >= ACollectFrom;
      const auto* Break = static_cast<const char*>(std::memchr(Cursor, '\n', std::size_t(End - Cursor)));
      if (Break == nullptr) {
        if (Wanted) Line.append(Cursor, End);
        break;
      }
      if (Wanted) {
        Line.append(Cursor, Break);
        FinishLine(Line, LineStart == 0);
        AOut.push_back(std::move(Line));
        Line.clear();
      }
      ++ALines;
      Cursor = Break + 1;
      LineStart = Position + std::uint64_t(Cursor - Begin);
    }
    Position += Got;
  }
  return LineStart;
}

std::string ReadRange(const TReadOnlyFile& AFile, std::uint64_t AFrom, std::uint64_t ATo) {
  std::string Text(std::size_t(ATo - AFrom), '\0');
  Text.resize(AFile.ReadAt(AFrom, Text.data(), Text.size()));
  return Text;
}

// The last ACount complete lines of the text before AEnd (which is just past a line break).
std::vector<std::string> LastLines(const TReadOnlyFile& AFile, std::uint64_t AEnd, std::size_t ACount) {
  if (ACount == 0 || AEnd == 0) return {};
  // Read backwards until ACount + 1 line breaks are in hand (the last one ends the last line).
  std::vector<std::string> Blocks;  // last block first
  std::uint64_t Start = AEnd;
  std::size_t Breaks = 0;
  while (Start > 0 && Breaks <= ACount) {
    const std::uint64_t From = Start - std::min<std::uint64_t>(KChunkBytes, Start);
    Blocks.push_back(ReadRange(AFile, From, Start));
    Breaks += std::size_t(std::count(Blocks.back().begin(), Blocks.back().end(), '\n'));
    Start = From;
  }
  std::string Text;
  for (auto Block = Blocks.rbegin(); Block != Blocks.rend(); ++Block) Text += *Block;
  // Where the wanted lines begin: after the (ACount + 1)-th line break from the end, if any.
  std::size_t Begin = 0;
  std::size_t Seen = 0;
  for (std::size_t I = Text.size(); I-- > 0;) {
    if (Text[I] == '\n' && ++Seen == ACount + 1) {
      Begin = I + 1;
      break;
    }
  }
  std::vector<std::string> Lines;
  for (std::size_t LineStart = Begin; LineStart < Text.size();) {
    const std::size_t Break = Text.find('\n', LineStart);
    std::string Line = Text.substr(LineStart, Break - LineStart);
    FinishLine(Line, Start + LineStart == 0);
    Lines.push_back(std::move(Line));
    LineStart = Break + 1;
  }
  return Lines;
}

}  // namespace

TLogFollower::TLogFollower(std::string APath) : FPath(std::move(APath)) {}

std::vector<std::string> TLogFollower::LoadTail(std::size_t AMaxLines) {
  try {
    const TReadOnlyFile File(FPath);
    TScan Scan = Rescan(File);
    std::vector<std::string> Nothing;
    CountOn(File, Scan, File.Size(), std::numeric_limits<std::int64_t>::max(), Nothing);
    std::vector<std::string> Tail = LastLines(File, Scan.Offset, AMaxLines);
    FScan = std::move(Scan);
    FLastLogLine = FScan.Lines;
    return Tail;
  } catch (const std::exception&) {
    return {};  // a log that cannot be read now is shown by a later tick
  }
}

std::vector<std::string> TLogFollower::Poll() {
  try {
    const TReadOnlyFile File(FPath);
    const std::uint64_t Size = File.Size();
    TScan Scan = StillCounted(File, Size) ? FScan : Rescan(File);
    std::vector<std::string> Lines;
    CountOn(File, Scan, Size, FLastLogLine, Lines);
    FScan = std::move(Scan);
    if (FScan.Lines <= FLastLogLine) return {};
    FLastLogLine = FScan.Lines;
    return Lines;
  } catch (const std::exception&) {
    return {};
  }
}

void TLogFollower::Restart() {
  FLastLogLine = 0;
  FScan = TScan{};
}

TLogFollower::TScan TLogFollower::Rescan(const TReadOnlyFile& AFile) {
  TScan Scan;
  Scan.Valid = true;
  Scan.Identity = AFile.Identity();
  return Scan;
}

bool TLogFollower::StillCounted(const TReadOnlyFile& AFile, std::uint64_t ASize) const {
  if (!FScan.Valid || AFile.Identity() != FScan.Identity || ASize < FScan.Offset) return false;
  return ReadRange(AFile, FScan.Offset - FScan.Check.size(), FScan.Offset) == FScan.Check;
}

void TLogFollower::CountOn(const TReadOnlyFile& AFile, TScan& AScan, std::uint64_t AEnd,
                           std::int64_t ACollectFrom, std::vector<std::string>& AOut) {
  if (AEnd <= AScan.Offset) return;
  const std::uint64_t Offset = CountLines(AFile, AScan.Offset, AEnd, AScan.Lines, ACollectFrom, AOut);
  if (Offset == AScan.Offset) return;
  AScan.Offset = Offset;
  AScan.Check = ReadRange(AFile, Offset - std::min<std::uint64_t>(KCheckBytes, Offset), Offset);
}

}  // namespace korvel::manager
