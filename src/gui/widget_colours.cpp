#include "gui/widget_colours.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QWidget>

#include <optional>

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

namespace {

// True when the font itself, not one Qt would borrow a missing letter from, has every letter of
// Turkish beyond ASCII.
bool HasTurkishLetters(const QFont& AFont) {
  const QRawFont Raw = QRawFont::fromFont(AFont);
  if (!Raw.isValid()) return false;
  for (const QChar Letter : QStringLiteral("çğıöşüÇĞİÖŞÜ"))
    if (!Raw.supportsCharacter(Letter)) return false;
  return true;
}

}  // namespace

QFont FixedWidthFont(const QStringList& AFamilies, int APixelSize) {
  // A name the machine does not have gives some other font (on Windows the first family of all,
  // whatever it is), which counts only when it is fixed-width too; and it must have the Turkish
  // letters, or Qt borrows them from a font of another width.
  const auto Suitable = [APixelSize](const QString& AFamily) -> std::optional<QFont> {
    QFont Font(AFamily);
    if (APixelSize > 0) Font.setPixelSize(APixelSize);
    Font.setStyleHint(QFont::TypeWriter);
    if (IsFixedWidth(Font) && HasTurkishLetters(Font)) return Font;
    return std::nullopt;
  };
  // Each family asked for by name, then what the machine calls "monospace" and its own fixed-width
  // font, then any family it says is fixed-pitch (under wine Windows has neither Consolas nor its
  // own fixed-width font, Courier New).
  QStringList Candidates = AFamilies;
  Candidates << QStringLiteral("monospace") << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  for (const QString& Family : Candidates)
    if (std::optional<QFont> Font = Suitable(Family)) return *Font;
  for (const QString& Family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(Family))
      if (std::optional<QFont> Font = Suitable(Family)) return *Font;
  QFont Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (APixelSize > 0) Font.setPixelSize(APixelSize);
  return Font;
}

void SetFixedPitchFont(QWidget& AWidget, const QString& AFamily) {
  AWidget.setFont(FixedWidthFont({AFamily}, 0));
}

}  // namespace korvel
