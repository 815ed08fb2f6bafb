#pragma once
// A round status light: a filled circle with a grey outline, as large as the widget's smaller side.
// It only mirrors what a label beside it says in words, so it takes no focus.

#include <QColor>
#include <QWidget>

namespace korvel {

class TStatusIndicator : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor fill READ Fill WRITE SetFill)

 public:
  static inline const QColor KSilver{0xC0, 0xC0, 0xC0};
  static inline const QColor KOutline{0x80, 0x80, 0x80};

  explicit TStatusIndicator(QWidget* AParent = nullptr);

  QColor Fill() const { return FFill; }
  void SetFill(const QColor& AFill);

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  QColor FFill = KSilver;
};

}  // namespace korvel
