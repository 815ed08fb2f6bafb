#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace korvel {

namespace {

TDateTime LocalFromEpoch(std::int64_t ASeconds, std::uint32_t ANanoseconds) {
  const time_t Seconds = time_t(ASeconds);
  tm Local{};
  if (!localtime_r(&Seconds, &Local)) throw std::system_error(errno, std::system_category(), "localtime_r");
  return MakeDateTime(Local.tm_year + 1900, unsigned(Local.tm_mon + 1), unsigned(Local.tm_mday),
                      unsigned(Local.tm_hour), unsigned(Local.tm_min),
                      unsigned(Local.tm_sec > 59 ? 59 : Local.tm_sec), ANanoseconds / 1000000);
}

}  // namespace

TDateTime FileCreationTime(const std::string& APath) {
  struct statx Info {};
  if (::statx(AT_FDCWD, APath.c_str(), 0, STATX_BTIME | STATX_MTIME, &Info) != 0)
    throw std::system_error(errno, std::system_category(), APath);
  if (Info.stx_mask & STATX_BTIME) return LocalFromEpoch(Info.stx_btime.tv_sec, Info.stx_btime.tv_nsec);
  return LocalFromEpoch(Info.stx_mtime.tv_sec, Info.stx_mtime.tv_nsec);
}

}  // namespace korvel
