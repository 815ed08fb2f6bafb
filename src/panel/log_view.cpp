#include "panel/log_view.h"

#include "platform/clock.h"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QThread>

namespace korvel {

const char* LogViewTag(TLogLevel ALevel) {
  switch (ALevel) {
    case TLogLevel::llDebug: return "[DBG] ";
    case TLogLevel::llInfo: return "[INF] ";
    case TLogLevel::llWarning: return "[WRN] ";
    case TLogLevel::llError: return "[ERR] ";
    case TLogLevel::llSuccess: return "[OK]  ";
  }
  return "";
}

QString LogViewLine(TDateTime ATime, const std::string& AMessage, TLogLevel ALevel) {
  return QString::fromStdString(FormatTime(ATime) + " " + LogViewTag(ALevel) + AMessage);
}

TLogView::TLogView(QPlainTextEdit& AMemo) : FMemo(AMemo) {}

void TLogView::Add(const std::string& AMessage, TLogLevel ALevel) {
  AppendHanded();
  Append(AMessage, ALevel);
  ScrollToNewest();
}

void TLogView::Hand(const std::string& AMessage, TLogLevel ALevel) {
  bool FirstWaiting = false;
  {
    std::lock_guard Guard(FLock);
    FirstWaiting = FHanded.empty();
    FHanded.emplace_back(AMessage, ALevel);
  }
  if (QThread::currentThread() == thread()) {
    AppendHanded();  // earlier lines of other threads first, so the order holds
    ScrollToNewest();
  } else if (FirstWaiting) {
    // One queued call takes every line handed until it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
          AppendHanded();
          ScrollToNewest();
        },
        Qt::QueuedConnection);
  }
}

void TLogView::Clear() {
  AppendHanded();  // lines logged before the click go with the rest
  FMemo.clear();
}

void TLogView::AppendHanded() {
  std::vector<std::pair<std::string, TLogLevel>> Lines;
  {
    std::lock_guard Guard(FLock);
    Lines.swap(FHanded);
  }
  for (const auto& [Message, Level] : Lines) Append(Message, Level);
}

void TLogView::Append(const std::string& AMessage, TLogLevel ALevel) {
  FMemo.appendPlainText(LogViewLine(Now(), AMessage, ALevel));
}

void TLogView::ScrollToNewest() {
  QScrollBar* Bar = FMemo.verticalScrollBar();
  Bar->setValue(Bar->maximum());
}

}  // namespace korvel
