#include "panel/panel_look.h"

#include "ui_main_form.h"

#include <QFont>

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

// Segoe UI where it exists; the system's sans font elsewhere.
QFont UiFont(int APixelSize, bool ABold = false) {
  return PanelFont({QStringLiteral("Segoe UI"), QStringLiteral("Sans Serif")}, QFont::SansSerif, APixelSize, ABold);
}

// Consolas where it exists, else the first fixed-width font the machine has.
QFont FixedFont(int APixelSize) { return FixedWidthFont({QStringLiteral("Consolas")}, APixelSize); }

}  // namespace

void ApplyPanelLook(QWidget& AWindow, Ui::TMainForm& AUi) {
  AWindow.setFont(UiFont(12));
  SetBackgroundColour(AWindow, QColor(0xF0, 0xF0, 0xF0));

  SetBackgroundColour(*AUi.PanelHeader, QColor(0x47, 0x9A, 0x80));
  AUi.LabelTitle->setFont(UiFont(24, true));
  SetTextColour(*AUi.LabelTitle, Qt::white);
  AUi.LabelVersion->setFont(UiFont(16));
  SetTextColour(*AUi.LabelVersion, QColor(0xDA, 0xD7, 0xD8));
  SetBoldFont(*AUi.BtnSave);

  for (QWidget* Group : {AUi.GroupService, AUi.GroupSync, AUi.GroupBackup, AUi.GroupDatabase, AUi.GroupManual,
                         AUi.GroupLog})
    SetBackgroundColour(*Group, Qt::white);

  SetTextColour(*AUi.LabelServiceStatus, KPanelColour::Grey);
  SetBoldFont(*AUi.CheckSyncAktif);
  SetBoldFont(*AUi.LabelSonYedekDeger);

  SetBackgroundColour(*AUi.PanelLocalDB, QColor(0xF2, 0xF2, 0xF2));
  SetBackgroundColour(*AUi.PanelMerkezDB, QColor(0xF6, 0xF8, 0xEA));
  AUi.LabelLocalTitle->setFont(UiFont(15, true));
  SetTextColour(*AUi.LabelLocalTitle, QColor(0x40, 0x6B, 0x44));
  AUi.LabelMerkezTitle->setFont(UiFont(15, true));
  SetTextColour(*AUi.LabelMerkezTitle, QColor(0x00, 0x40, 0x80));
  SetTextColour(*AUi.LabelLocalStatus, KPanelColour::Grey);
  SetTextColour(*AUi.LabelMerkezStatus, KPanelColour::Grey);

  AUi.MemoLog->setFont(FixedFont(15));
  SetFieldColour(*AUi.MemoLog, QColor(0xFA, 0xFA, 0xFA));
  SetTextColour(*AUi.MemoLog, QColor(0x44, 0x44, 0x44));
}

}  // namespace korvel
