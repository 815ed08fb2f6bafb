#include "gui/service_group.h"

#include "gui/palette.h"
#include "gui/widget_colours.h"

namespace korvel {

TServiceGroup::TServiceGroup(QWidget* AParent) : QGroupBox(AParent) {}

void TServiceGroup::Setup(const TServiceGroupLayout& ALayout) {
  setTitle(QStringLiteral(" Servis Yonetimi "));
  FGrid.setObjectName(QStringLiteral("LayoutService"));
  setLayout(&FGrid);

  FIndicator.setObjectName(QStringLiteral("ShapeServiceStatus"));
  FIndicator.setFixedSize(ALayout.IndicatorSize, ALayout.IndicatorSize);
  FState.setObjectName(QStringLiteral("LabelServiceStatus"));
  FState.setText(QStringLiteral("Kontrol ediliyor..."));
  SetTextColour(FState, KPalette::Gray);
  FStateRow.setObjectName(QStringLiteral("LayoutServiceStatus"));
  if (ALayout.StateSpacing >= 0) FStateRow.setSpacing(ALayout.StateSpacing);
  FStateRow.addWidget(&FIndicator);
  FStateRow.addWidget(&FState);
  FStateRow.addStretch();

  struct TButton {
    QPushButton& Button;
    const char* Key;  // in the object name
    const char* Caption;
  };
  const TButton Buttons[] = {{FInstall, "Install", "Kur"},
                             {FUninstall, "Uninstall", "Kaldir"},
                             {FStart, "Start", "Baslat"},
                             {FStop, "Stop", "Durdur"},
                             {FRefresh, "Refresh", "Yenile"}};
  int Column = 0;
  for (const TButton& Button : Buttons) {
    Button.Button.setObjectName(QStringLiteral("BtnService") + QLatin1String(Button.Key));
    Button.Button.setText(QLatin1String(Button.Caption));
    FGrid.addWidget(&Button.Button, 1, Column++);
  }
  for (QPushButton* Button : {&FUninstall, &FStart, &FStop}) Button->setEnabled(false);
  FGrid.addLayout(&FStateRow, 0, 0, 1, Column);
}

void TServiceGroup::Show(const TServiceGroupState& AState) {
  FIndicator.SetFill(AState.Indicator);
  FState.setText(AState.Text);
  if (AState.TextColour) SetTextColour(FState, *AState.TextColour);
  if (AState.Buttons) {
    FInstall.setEnabled(AState.Buttons->Install);
    FUninstall.setEnabled(AState.Buttons->Uninstall);
    FStart.setEnabled(AState.Buttons->Start);
    FStop.setEnabled(AState.Buttons->Stop);
  }
}

}  // namespace korvel
