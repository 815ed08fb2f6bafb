#pragma once
// A round status light: a filled circle with a grey outline, as large as the widget's smaller side.
// It only mirrors what a label beside it says in words, so it takes no focus.

#include "gui/palette.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace korvel {

class TStatusIndicator : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor fill READ Fill WRITE SetFill)

 public:
  explicit TStatusIndicator(QWidget* AParent = nullptr);

  QColor Fill() const { return FFill; }
  void SetFill(const QColor& AFill);

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  QColor FFill = KPalette::Silver;
};

// The outcome of a check on an indicator and the label beside it: lime with green text when AOk,
// red with red text otherwise.
void ShowStatus(TStatusIndicator& AIndicator, QLabel& ALabel, const QString& AText, bool AOk);

}  // namespace korvel
