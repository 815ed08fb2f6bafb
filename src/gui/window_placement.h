#pragma once
// Where a window appears.

class QWidget;

namespace korvel {

// Centres AWindow on the screen it is on (its frame included).
void CentreOnScreen(QWidget& AWindow);

}  // namespace korvel
