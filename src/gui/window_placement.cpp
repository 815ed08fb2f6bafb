#include "gui/window_placement.h"

#include <QScreen>
#include <QWidget>

namespace korvel {

void CentreOnScreen(QWidget& AWindow) {
  const QScreen* Screen = AWindow.screen();
  if (Screen == nullptr) return;
  QRect Frame = AWindow.frameGeometry();
  Frame.moveCenter(Screen->availableGeometry().center());
  AWindow.move(Frame.topLeft());
}

}  // namespace korvel
