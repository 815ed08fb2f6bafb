#include "gui/status_indicator.h"

#include <QPainter>

namespace korvel {

TStatusIndicator::TStatusIndicator(QWidget* AParent) : QWidget(AParent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
}

void TStatusIndicator::SetFill(const QColor& AColour) {
  if (AColour == FFill) return;
  FFill = AColour;
  update();
}

void TStatusIndicator::SetOutline(const QColor& AColour) {
  if (AColour == FOutline) return;
  FOutline = AColour;
  update();
}

void TStatusIndicator::SetDiameter(int APixels) {
  FDiameter = APixels;
  updateGeometry();
  update();
}

QSize TStatusIndicator::sizeHint() const { return {FDiameter, FDiameter}; }

void TStatusIndicator::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.setPen(QPen(FOutline, 1));
  Painter.setBrush(FFill);
  const int Side = std::min(width(), height()) - 1;
  Painter.drawEllipse(QRectF((width() - Side) / 2.0, (height() - Side) / 2.0, Side, Side));
}

}  // namespace korvel
