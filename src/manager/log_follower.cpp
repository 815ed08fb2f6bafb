#include "manager/log_follower.h"

#include "platform/read_only_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace korvel::manager {

namespace {

constexpr std::size_t KChunkBytes = 256 * 1024;
// Bytes before the read position compared on every tick: a file rewritten in place with other
// text (not only a shorter one) is counted again from its start.
constexpr std::size_t KCheckBytes = 64;
constexpr std::string_view KByteOrderMark = "\xEF\xBB\xBF";

// The start of a line kept while it is read: its shown part, and one byte more to know it was longer.
void KeepLineStart(std::string& APartial, const char* AFrom, const char* ATo) {
  const std::size_t Room = TLogFollower::KMaxLineBytes + 1 - std::min(APartial.size(), TLogFollower::KMaxLineBytes + 1);
  APartial.append(AFrom, std::min(Room, std::size_t(ATo - AFrom)));
}

// A line's text as shown, from its kept start (ALine) and its whole length without the break:
// without its line break (LF, or CR LF) and, for the file's first line, without a byte-order
// mark; a line longer than KMaxLineBytes keeps its start, cut where no character is split, and
// says how long it was.
std::string ShownLine(std::string ALine, std::uint64_t ALength, bool AFirstOfFile) {
  if (AFirstOfFile && ALine.starts_with(KByteOrderMark)) ALine.erase(0, KByteOrderMark.size());
  if (ALength <= TLogFollower::KMaxLineBytes) {
    if (!ALine.empty() && ALine.back() == '\r') ALine.pop_back();
    return ALine;
  }
  std::size_t Keep = std::min(ALine.size(), TLogFollower::KMaxLineBytes);
  while (Keep > 0 && (static_cast<unsigned char>(ALine[Keep]) & 0xC0) == 0x80) --Keep;  // a continuation byte
  ALine.resize(Keep);
  return ALine + fmt::format(" ... [kesildi: satir {} bayt]", ALength);
}

std::string ReadRange(const TReadOnlyFile& AFile, std::uint64_t AFrom, std::uint64_t ATo) {
  std::string Text(std::size_t(ATo - AFrom), '\0');
  Text.resize(AFile.ReadAt(AFrom, Text.data(), Text.size()));
  return Text;
}

// The last ACount complete lines of the text before AEnd (which is just past a line break). Only
// the line breaks are looked for going back; of each line at most its shown part is read.
std::vector<std::string> LastLines(const TReadOnlyFile& AFile, std::uint64_t AEnd, std::size_t ACount) {
  if (ACount == 0 || AEnd == 0) return {};
  // Where the lines start: after each of the last ACount + 1 line breaks (the last ends the last line).
  std::vector<std::uint64_t> Starts{AEnd};
  std::vector<char> Buffer(KChunkBytes);
  std::uint64_t Before = AEnd - 1;  // the last line's own break is not a start
  while (Before > 0 && Starts.size() <= ACount) {
    const std::uint64_t From = Before - std::min<std::uint64_t>(KChunkBytes, Before);
    const std::size_t Got = AFile.ReadAt(From, Buffer.data(), std::size_t(Before - From));
    for (std::size_t I = Got; I-- > 0 && Starts.size() <= ACount;)
      if (Buffer[I] == '\n') Starts.push_back(From + I + 1);
    Before = From;
  }
  if (Starts.size() <= ACount) Starts.push_back(0);  // the file's first line
  std::vector<std::string> Lines;
  for (std::size_t I = Starts.size() - 1; I > 0; --I) {
    const std::uint64_t Start = Starts[I];
    const std::uint64_t Length = Starts[I - 1] - 1 - Start;
    Lines.push_back(ShownLine(ReadRange(AFile, Start, Start + std::min<std::uint64_t>(Length, TLogFollower::KMaxLineBytes + 1)),
                              Length, Start == 0));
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
    CountOn(File, Scan, std::min<std::uint64_t>(Size, Scan.Position + KStepBytes), FLastLogLine, Lines);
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
  if (!FScan.Valid || AFile.Identity() != FScan.Identity || ASize < FScan.Position) return false;
  return ReadRange(AFile, FScan.Position - FScan.Check.size(), FScan.Position) == FScan.Check;
}

void TLogFollower::CountOn(const TReadOnlyFile& AFile, TScan& AScan, std::uint64_t AEnd,
                           std::int64_t ACollectFrom, std::vector<std::string>& AOut) {
  if (AEnd <= AScan.Position) return;
  std::vector<char> Buffer(std::size_t(std::min<std::uint64_t>(KChunkBytes, AEnd - AScan.Position)));
  while (AScan.Position < AEnd) {
    const std::size_t Got = AFile.ReadAt(
        AScan.Position, Buffer.data(), std::size_t(std::min<std::uint64_t>(Buffer.size(), AEnd - AScan.Position)));
    if (Got == 0) break;  // shrank while being read: the rest waits for the next look
    const char* const Begin = Buffer.data();
    const char* const End = Begin + Got;
    for (const char* Cursor = Begin; Cursor < End;) {
      const auto* Break = static_cast<const char*>(std::memchr(Cursor, '\n', std::size_t(End - Cursor)));
      KeepLineStart(AScan.Partial, Cursor, Break ? Break : End);
      if (Break == nullptr) break;
      const std::uint64_t BreakAt = AScan.Position + std::uint64_t(Break - Begin);
      if (AScan.Lines >= ACollectFrom)
        AOut.push_back(ShownLine(std::move(AScan.Partial), BreakAt - AScan.Offset, AScan.Offset == 0));
      AScan.Partial.clear();
      ++AScan.Lines;
      AScan.Offset = BreakAt + 1;
      Cursor = Break + 1;
    }
    AScan.Position += Got;
  }
  AScan.Check = ReadRange(AFile, AScan.Position - std::min<std::uint64_t>(KCheckBytes, AScan.Position), AScan.Position);
}

}  // namespace korvel::manager
