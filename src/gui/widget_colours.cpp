#include "gui/widget_colours.h"

#include <QFontDatabase>
#include <QFontMetrics>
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

bool IsFixedWidth(const QFont& AFont) {
  const QFontMetrics Metrics(AFont);
  const int Width = Metrics.horizontalAdvance(QLatin1Char('W'));
  return Width > 0 && Metrics.horizontalAdvance(QLatin1Char('i')) == Width &&
         Metrics.horizontalAdvance(QLatin1Char('.')) == Width;
}

QFont FixedWidthFont(const QStringList& AFamilies, int APixelSize) {
  const auto Sized = [APixelSize](QFont AFont) {
    if (APixelSize > 0) AFont.setPixelSize(APixelSize);
    return AFont;
  };
  // Each family asked for by name, then what the machine calls "monospace"; a name the machine
  // does not have gives some other font, which counts only when it is fixed-width too.
  QStringList Candidates = AFamilies;
  Candidates << QStringLiteral("monospace");
  for (const QString& Family : Candidates) {
    QFont Font = Sized(QFont(Family));
    Font.setStyleHint(QFont::TypeWriter);
    if (IsFixedWidth(Font)) return Font;
  }
  // Then the system's fixed font, which is not always one (Qt's offscreen platform on Windows names
  // a proportional font), and else the first family of the machine that measures fixed-width.
  const QFont System = Sized(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  if (IsFixedWidth(System)) return System;
  for (const QString& Family : QFontDatabase::families()) {
    const QFont Font = Sized(QFont(Family));
    if (IsFixedWidth(Font)) return Font;
  }
  return System;
}

void SetFixedPitchFont(QWidget& AWidget, const QString& AFamily) {
  AWidget.setFont(FixedWidthFont({AFamily}, 0));
}

}  // namespace korvel
