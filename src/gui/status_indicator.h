#pragma once
// A small round status light: a filled circle with a thin outline, as the windows show beside a
// status text. The text beside it carries the meaning for screen readers; the light only colours.

#include <QColor>
#include <QWidget>

namespace korvel {

class TStatusIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit TStatusIndicator(QWidget* AParent = nullptr);

  void SetFill(const QColor& AColour);
  QColor Fill() const { return FFill; }
  void SetOutline(const QColor& AColour);
  QColor Outline() const { return FOutline; }
  // Width and height of the circle in pixels.
  void SetDiameter(int APixels);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  QColor FFill{0xC0, 0xC0, 0xC0};     // silver until a state is known
  QColor FOutline{0x80, 0x80, 0x80};  // gray
  int FDiameter = 14;
};

}  // namespace korvel
