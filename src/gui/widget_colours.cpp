#include "gui/widget_colours.h"

#include <QWidget>

namespace korvel {

void SetTextColour(QWidget& AWidget, const QColor& AColour) {
  QPalette Palette = AWidget.palette();
  Palette.setColor(QPalette::WindowText, AColour);
  Palette.setColor(QPalette::Text, AColour);
  Palette.setColor(QPalette::ButtonText, AColour);
  AWidget.setPalette(Palette);
}

QColor TextColour(const QWidget& AWidget) { return AWidget.palette().color(QPalette::WindowText); }

void SetBackgroundColour(QWidget& AWidget, const QColor& AColour) {
  QPalette Palette = AWidget.palette();
  Palette.setColor(QPalette::Window, AColour);
  AWidget.setPalette(Palette);
  AWidget.setAutoFillBackground(true);
}

QColor BackgroundColour(const QWidget& AWidget) { return AWidget.palette().color(QPalette::Window); }

void SetFieldColour(QWidget& AWidget, const QColor& AColour) {
  QPalette Palette = AWidget.palette();
  Palette.setColor(QPalette::Base, AColour);
  AWidget.setPalette(Palette);
}

QColor FieldColour(const QWidget& AWidget) { return AWidget.palette().color(QPalette::Base); }

void SetBoldFont(QWidget& AWidget, int APointSize) {
  QFont Font = AWidget.font();
  Font.setBold(true);
  if (APointSize > 0) Font.setPointSize(APointSize);
  AWidget.setFont(Font);
}

void SetBoldText(QWidget& AWidget, const QColor& AColour, int APointSize) {
  SetTextColour(AWidget, AColour);
  SetBoldFont(AWidget, APointSize);
}

void SetFixedPitchFont(QWidget& AWidget, const QString& AFamily) {
  QFont Font(AFamily);
  Font.setStyleHint(QFont::TypeWriter);
  AWidget.setFont(Font);
}

}  // namespace korvel
