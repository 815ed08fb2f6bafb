#pragma once
// Colours of single controls through their palette, so a control's colour can be set at run time
// and read back (tests do) without style sheets.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

namespace korvel {

// The colour of the control's own text: labels, check boxes, buttons, edits.
void SetTextColour(QWidget& AWidget, const QColor& AColour);
QColor TextColour(const QWidget& AWidget);

// The control's background, filled by the control itself (windows, panels, bands). Children
// keep their own field colour.
void SetBackgroundColour(QWidget& AWidget, const QColor& AColour);
QColor BackgroundColour(const QWidget& AWidget);
// The colour behind the text of an entry field, memo or grid.
void SetFieldColour(QWidget& AWidget, const QColor& AColour);
QColor FieldColour(const QWidget& AWidget);

// The font of the control made bold and, when APointSize > 0, of that size.
void SetBoldFont(QWidget& AWidget, int APointSize = 0);
// Both: bold text of that colour.
void SetBoldText(QWidget& AWidget, const QColor& AColour, int APointSize = 0);
// True when every character of AFont is as wide as any other, measured ("i" as wide as "W"): some
// fixed-width fonts do not say so of themselves.
bool IsFixedWidth(const QFont& AFont);
// The first of AFamilies that the machine has and that is fixed-width with the Turkish letters,
// else the first other such font it has, else its own fixed-width font; APixelSize > 0 sets its
// size.
QFont FixedWidthFont(const QStringList& AFamilies, int APixelSize = 0);
// The control's font becomes FixedWidthFont({AFamily}) (memos of log lines).
void SetFixedPitchFont(QWidget& AWidget, const QString& AFamily);

}  // namespace korvel
