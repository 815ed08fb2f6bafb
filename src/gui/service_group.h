#pragma once
// The service group of both main windows: the state of the service on an indicator and in words,
// and the buttons that install, remove, start and stop it and read its state again. A window
// places the group in its form and lays it out; what a state shows is the window's.

#include "gui/status_indicator.h"

#include <QColor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>

#include <optional>

namespace korvel {

// Which of "Kur", "Kaldir", "Baslat" and "Durdur" a state enables.
struct TServiceButtons {
  bool Install = false;
  bool Uninstall = false;
  bool Start = false;
  bool Stop = false;
};

// One state of the service as the group shows it.
struct TServiceGroupState {
  QColor Indicator;
  QString Text;
  std::optional<QColor> TextColour;        // none: the text keeps its colour
  std::optional<TServiceButtons> Buttons;  // none: the four buttons stay as they are
};

// How large a window shows the state: the buttons stand in one row under it.
struct TServiceGroupLayout {
  int IndicatorSize = 14;
  int StateSpacing = -1;  // between the indicator and the text; -1: the style's
};

class TServiceGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit TServiceGroup(QWidget* AParent = nullptr);

  // Captions and lays out the controls; once, before the window is shown. Until the first state
  // is shown the text reads "Kontrol ediliyor..." in gray, and only "Kur" and "Yenile" are enabled.
  void Setup(const TServiceGroupLayout& ALayout);

  void Show(const TServiceGroupState& AState);

  TStatusIndicator& Indicator() { return FIndicator; }
  QPushButton& InstallButton() { return FInstall; }
  QPushButton& UninstallButton() { return FUninstall; }
  QPushButton& StartButton() { return FStart; }
  QPushButton& StopButton() { return FStop; }
  QPushButton& RefreshButton() { return FRefresh; }
  // The controls a keyboard user meets, in their order.
  QList<QWidget*> TabOrder() { return {&FInstall, &FUninstall, &FStart, &FStop, &FRefresh}; }

 private:
  TStatusIndicator FIndicator{this};
  QLabel FState{this};
  QPushButton FInstall{this};
  QPushButton FUninstall{this};
  QPushButton FStart{this};
  QPushButton FStop{this};
  QPushButton FRefresh{this};
  QGridLayout FGrid;
  QHBoxLayout FStateRow;  // after the grid: it leaves the grid before the grid goes
};

}  // namespace korvel
