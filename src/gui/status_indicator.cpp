#include "gui/status_indicator.h"

#include "gui/widget_colours.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace korvel {

TStatusIndicator::TStatusIndicator(QWidget* AParent) : QWidget(AParent) {
  setFocusPolicy(Qt::NoFocus);
}

void TStatusIndicator::SetFill(const QColor& AFill) {
  if (AFill == FFill) return;
  FFill = AFill;
  update();
}

void TStatusIndicator::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.setRenderHint(QPainter::Antialiasing);
  const int Diameter = std::min(width(), height()) - 1;
  const QRectF Circle((width() - Diameter) / 2.0, (height() - Diameter) / 2.0, Diameter, Diameter);
  Painter.setPen(QPen(KPalette::Gray, 1));
  Painter.setBrush(FFill);
  Painter.drawEllipse(Circle.adjusted(0.5, 0.5, -0.5, -0.5));
}

void ShowStatus(TStatusIndicator& AIndicator, QLabel& ALabel, const QString& AText, bool AOk) {
  AIndicator.SetFill(AOk ? KPalette::Lime : KPalette::Red);
  ALabel.setText(AText);
  SetTextColour(ALabel, AOk ? KPalette::Green : KPalette::Red);
}

}  // namespace korvel
