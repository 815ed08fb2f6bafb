#pragma once
// The connection settings of one database as both windows show them: host, port, database, user
// and password, each beside its label, the test button, and the outcome of the last test on an
// indicator with a label. A window places the panel in its form and gives it its title and its
// layout; the controls' object names follow the side ("EditLocalHost", "BtnMerkezTest").

#include "config/app_config.h"
#include "gui/db_side.h"
#include "gui/status_indicator.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

#include <cstdint>

namespace korvel {

// How a screen reader tells the controls of the two panels apart.
enum class TDbPanelNaming : std::uint8_t {
  pnDescribed,  // a control keeps its label's name and is described by the panel's ("Local DB")
  pnNamed,      // a control is named with the panel's name first ("Local DB Host"); the indicator too
};

// How a window lays the panel out and how its controls are named for a screen reader.
struct TDbPanelLayout {
  int HorizontalSpacing = -1;  // between the columns; -1: the style's
  int VerticalSpacing = -1;    // between the rows
  int StatusSpacing = -1;      // in the row of the indicator
  bool StretchFields = false;  // the host, database and password column takes the width left over
  int PortWidth = 0;           // the widest the port field grows; 0: no limit
  int UserWidth = 0;
  bool TestBesidePassword = false;  // the test button in the password's row; else first in the indicator's
  TDbPanelNaming Naming = TDbPanelNaming::pnDescribed;
};

class TDbConnectionPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TDbConnectionPanel(QWidget* AParent = nullptr);

  // Names, captions and lays out the controls; once, before the window is shown. The panel's
  // background is the side's colour, the outcome label gray until the first test.
  void Setup(TDbSide ASide, const QString& ATitle, const TDbPanelLayout& ALayout);

  void Show(const TDbConfig& AConfig);
  // The fields as typed, blanks included; a port without a whole number is the side's fallback.
  TDbConfig Read() const;
  // The outcome of a test: lime with green text when AOk, red with red text otherwise.
  void ShowStatus(const QString& AText, bool AOk);

  QLabel& Title() { return FTitle; }
  QPushButton& TestButton() { return FTest; }
  // The controls a keyboard user meets, in their order.
  QList<QWidget*> TabOrder() { return {&FHost, &FPort, &FDatabase, &FUser, &FPassword, &FTest}; }

 private:
  TDbSide FSide = TDbSide::dsLocal;
  // In the order of the Tab key.
  QLabel FTitle{this};
  QLabel FHostLabel{this};
  QLineEdit FHost{this};
  QLabel FPortLabel{this};
  QLineEdit FPort{this};
  QLabel FDatabaseLabel{this};
  QLineEdit FDatabase{this};
  QLabel FUserLabel{this};
  QLineEdit FUser{this};
  QLabel FPasswordLabel{this};
  QLineEdit FPassword{this};
  QPushButton FTest{this};
  TStatusIndicator FIndicator{this};
  QLabel FStatus{this};
  QGridLayout FGrid;
  QHBoxLayout FStatusRow;  // after the grid: it leaves the grid before the grid goes
};

}  // namespace korvel
