#pragma once
// The hourglass for as long as a window thread operation lasts, back to normal on every path.

#include <QApplication>
#include <QCursor>

namespace korvel {

class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace korvel
