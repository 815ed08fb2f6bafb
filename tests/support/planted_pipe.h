#pragma once
// A pipe planted at a file's name, as another account that can write the folder might leave one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace korvel::test {

// True when the pipe was made.
inline bool PlantPipe(const std::string& APath) { return ::mkfifo(APath.c_str(), 0666) == 0; }

// Opens the pipe at APath for writing and closes it again, without waiting: a reader stuck in
// opening it goes on, so that a test can fail instead of hanging.
inline void FreeAStuckReader(const std::string& APath) { ::close(::open(APath.c_str(), O_WRONLY | O_NONBLOCK)); }

}  // namespace korvel::test
