#pragma once
// The control panel's log view: one line per message, "hh:nn:ss", a blank, a six-character tag and
// the message, the newest line kept in view. Lines logged on any thread are handed over to the
// window thread without waiting for it, in the order they were logged.

#include "logging/logger.h"

#include <QObject>
#include <QString>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QPlainTextEdit;

namespace korvel {

// "[OK]  " and the other tags, all six characters wide; an unknown level has none.
const char* LogViewTag(TLogLevel ALevel);
// The line shown for AMessage at ATime.
QString LogViewLine(TDateTime ATime, const std::string& AMessage, TLogLevel ALevel);

class TLogView : public QObject {
 public:
  // Lives on the window thread, as AMemo does.
  explicit TLogView(QPlainTextEdit& AMemo);

  // Window thread: appends the line now (after any lines still being handed over).
  void Add(const std::string& AMessage, TLogLevel ALevel);
  // Any thread, also inside the logger's lock: never waits for the window thread.
  void Hand(const std::string& AMessage, TLogLevel ALevel);
  // Window thread: empties the view.
  void Clear();

 private:
  // Window thread: appends every handed line, oldest first.
  void AppendHanded();
  void Append(const std::string& AMessage, TLogLevel ALevel);
  void ScrollToNewest();

  QPlainTextEdit& FMemo;
  std::mutex FLock;  // guards FHanded
  std::vector<std::pair<std::string, TLogLevel>> FHanded;
};

}  // namespace korvel
