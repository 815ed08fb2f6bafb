#include "gui/db_connection_panel.h"

#include "config/settings_fields.h"
#include "gui/palette.h"
#include "gui/widget_colours.h"

namespace korvel {

namespace {

constexpr int KIndicatorSize = 14;

QString Text(const std::string& AText) { return QString::fromStdString(AText); }
std::string Text(const QString& AText) { return AText.toStdString(); }

}  // namespace

TDbConnectionPanel::TDbConnectionPanel(QWidget* AParent) : QFrame(AParent) {}

void TDbConnectionPanel::Setup(TDbSide ASide, const QString& ATitle, const TDbPanelLayout& ALayout) {
  FSide = ASide;
  const QString Side = QLatin1String(DbSideName(ASide));
  const QString Reader = Side + QStringLiteral(" DB");
  const bool Named = ALayout.Naming == TDbPanelNaming::pnNamed;
  const auto Describe = [&](QWidget& AControl, const QString& ACaption) {
    if (Named) AControl.setAccessibleName(Reader + ' ' + ACaption);
    else AControl.setAccessibleDescription(Reader);
  };

  SetBackgroundColour(*this, ASide == TDbSide::dsLocal ? KPalette::LocalPanel : KPalette::MerkezPanel);
  FGrid.setObjectName(QStringLiteral("Layout%1DB").arg(Side));
  if (ALayout.HorizontalSpacing >= 0) FGrid.setHorizontalSpacing(ALayout.HorizontalSpacing);
  if (ALayout.VerticalSpacing >= 0) FGrid.setVerticalSpacing(ALayout.VerticalSpacing);
  setLayout(&FGrid);

  FTitle.setObjectName(QStringLiteral("Label%1Title").arg(Side));
  FTitle.setText(ATitle);
  FGrid.addWidget(&FTitle, 0, 0, 1, 4);

  struct TField {
    QLabel& Label;
    QLineEdit& Edit;
    const char* Key;      // in the object names
    const char* Caption;  // the label's, without its colon
    int Row, Column;
  };
  const TField Fields[] = {
      {FHostLabel, FHost, "Host", "Host", 1, 0},
      {FPortLabel, FPort, "Port", "Port", 1, 2},
      {FDatabaseLabel, FDatabase, "Database", "Database", 2, 0},
      {FUserLabel, FUser, "User", "User", 2, 2},
      {FPasswordLabel, FPassword, "Password", "Sifre", 3, 0},
  };
  for (const TField& Field : Fields) {
    const QString Caption = QLatin1String(Field.Caption);
    Field.Label.setObjectName(QStringLiteral("Label%1%2").arg(Side, QLatin1String(Field.Key)));
    Field.Label.setText(Caption + ':');
    Field.Label.setBuddy(&Field.Edit);
    Field.Edit.setObjectName(QStringLiteral("Edit%1%2").arg(Side, QLatin1String(Field.Key)));
    Describe(Field.Edit, Caption);
    FGrid.addWidget(&Field.Label, Field.Row, Field.Column);
    FGrid.addWidget(&Field.Edit, Field.Row, Field.Column + 1);
  }
  if (ALayout.PortWidth > 0) FPort.setMaximumWidth(ALayout.PortWidth);
  if (ALayout.UserWidth > 0) FUser.setMaximumWidth(ALayout.UserWidth);
  FPassword.setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*' for each letter
  FPassword.setEchoMode(QLineEdit::Password);

  FTest.setObjectName(QStringLiteral("Btn%1Test").arg(Side));
  FTest.setText(QStringLiteral("Test Et"));
  Describe(FTest, FTest.text());
  FIndicator.setObjectName(QStringLiteral("Shape%1Status").arg(Side));
  FIndicator.setFixedSize(KIndicatorSize, KIndicatorSize);
  if (Named) FIndicator.setAccessibleName(Reader + QStringLiteral(" durum gostergesi"));
  FStatus.setObjectName(QStringLiteral("Label%1Status").arg(Side));
  if (!Named) FStatus.setAccessibleDescription(Reader);
  SetTextColour(FStatus, KPalette::Gray);

  FStatusRow.setObjectName(QStringLiteral("Layout%1Status").arg(Side));
  if (ALayout.StatusSpacing >= 0) FStatusRow.setSpacing(ALayout.StatusSpacing);
  if (ALayout.TestBesidePassword) FGrid.addWidget(&FTest, 3, 2, 1, 2);
  else FStatusRow.addWidget(&FTest);
  FStatusRow.addWidget(&FIndicator);
  FStatusRow.addWidget(&FStatus);
  FStatusRow.addStretch();
  FGrid.addLayout(&FStatusRow, 4, 0, 1, 4);
  if (ALayout.StretchFields) FGrid.setColumnStretch(1, 1);
}

void TDbConnectionPanel::Show(const TDbConfig& AConfig) {
  FHost.setText(Text(AConfig.Host));
  FPort.setText(QString::number(AConfig.Port));
  FDatabase.setText(Text(AConfig.Database));
  FUser.setText(Text(AConfig.User));
  FPassword.setText(Text(AConfig.Password));
}

TDbConfig TDbConnectionPanel::Read() const {
  return {Text(FHost.text()), IntegerOrDefault(Text(FPort.text()), FallbackPort(FSide)), Text(FDatabase.text()),
          Text(FUser.text()), Text(FPassword.text())};
}

void TDbConnectionPanel::ShowStatus(const QString& AText, bool AOk) {
  korvel::ShowStatus(FIndicator, FStatus, AText, AOk);
}

}  // namespace korvel
