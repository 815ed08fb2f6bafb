#pragma once
// Written data that must survive a power cut: a file's content and a folder's entries are pushed
// through the system's caches to the disk before the program acts as if they were there. Tests
// watch the order of the flushes through the observer; no power cut is needed for that.

#include <functional>
#include <string>

namespace korvel {

class TPrivateFile;

// Writes AFile's data and size through to the disk. Throws std::system_error naming the file.
void FlushFile(TPrivateFile& AFile);
// Writes AFolder's entries (a name just renamed into it, for one) through to the disk, as far as
// the system lets a folder be flushed. Throws std::system_error naming the folder where the
// system offers the flush and it fails.
void FlushFolder(const std::string& AFolder);

// Called after each flush above has done what the system allows, with the file's or the folder's
// path; an empty function removes the observer. For tests.
using TFlushObserver = std::function<void(const std::string& APath)>;
void SetFlushObserver(TFlushObserver AObserver);
// Tells the observer, if any; the implementations call it.
void NotifyFlushed(const std::string& APath);

}  // namespace korvel
