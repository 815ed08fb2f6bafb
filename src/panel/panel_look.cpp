#include "panel/panel_look.h"

#include "ui_main_form.h"

#include <QFont>
#include <QFontDatabase>

namespace korvel {

namespace {

QFont PanelFont(const QStringList& AFamilies, QFont::StyleHint AHint, int APixelSize, bool ABold) {
  QFont Font;
  Font.setFamilies(AFamilies);
  Font.setStyleHint(AHint);
  Font.setPixelSize(APixelSize);
  Font.setBold(ABold);
  return Font;
}

// Segoe UI where it exists; the system's sans font elsewhere, and else the font the system's own
// windows use (on Windows without Segoe UI, where a missing name gives the first family of all).
QFont UiFont(int APixelSize, bool ABold = false) {
  return PanelFont({QStringLiteral("Segoe UI"), QStringLiteral("Sans Serif"),
                    QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()},
                   QFont::SansSerif, APixelSize, ABold);
}

// Consolas where it exists, else the first fixed-width font the machine has.
QFont FixedFont(int APixelSize) { return FixedWidthFont({QStringLiteral("Consolas")}, APixelSize); }

}  // namespace

void ApplyPanelLook(QWidget& AWindow, Ui::TMainForm& AUi) {
  AWindow.setFont(UiFont(12));
  SetBackgroundColour(AWindow, KPalette::Window);

  SetBackgroundColour(*AUi.PanelHeader, KPalette::Header);
  AUi.LabelTitle->setFont(UiFont(24, true));
  SetTextColour(*AUi.LabelTitle, Qt::white);
  AUi.LabelVersion->setFont(UiFont(16));
  SetTextColour(*AUi.LabelVersion, KPalette::VersionText);
  SetBoldFont(*AUi.BtnSave);

  const QList<QWidget*> Groups{AUi.GroupService, AUi.GroupSync,   AUi.GroupBackup,
                               AUi.GroupDatabase, AUi.GroupManual, AUi.GroupLog};
  for (QWidget* Group : Groups) SetBackgroundColour(*Group, Qt::white);

  SetBoldFont(*AUi.CheckSyncAktif);
  SetBoldFont(*AUi.LabelSonYedekDeger);

  AUi.PanelLocalDB->Title().setFont(UiFont(15, true));
  SetTextColour(AUi.PanelLocalDB->Title(), KPalette::LocalTitle);
  AUi.PanelMerkezDB->Title().setFont(UiFont(15, true));
  SetTextColour(AUi.PanelMerkezDB->Title(), KPalette::MerkezTitle);

  AUi.MemoLog->setFont(FixedFont(15));
  SetFieldColour(*AUi.MemoLog, KPalette::LogField);
  SetTextColour(*AUi.MemoLog, KPalette::LogText);
}

}  // namespace korvel
