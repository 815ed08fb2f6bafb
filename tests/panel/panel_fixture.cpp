#include "panel/panel_fixture.h"

#include "support/dump_tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace korvel::test {

const char* const KOperationButtons[7] = {"BtnLocalTest",  "BtnMerkezTest",     "BtnUrunlerAl", "BtnUrunlerGonder",
                                          "BtnSatislarAl", "BtnSatislarGonder", "BtnSave"};

TPanelFixture::TPanelFixture(const std::function<void(TAppConfig&)>& AChange, TServiceRunState AServiceState)
    : FService(AServiceState) {
  ProvideDumpTool(FFolder.Path());
  TAppConfig Config = FFolder.ConfigManager().GetDefaultConfig();
  if (AChange) AChange(Config);
  TConfigManager Writer(KServisVariant, FFolder.Path());
  Writer.SetConfig(Config);
  if (!Writer.SaveConfig()) throw std::runtime_error("cannot write the settings file");
  FForm = std::make_unique<TMainForm>(FFolder.Services(), FService);
  FForm->show();
}

TPanelFixture::~TPanelFixture() = default;

QString TPanelFixture::Shown(const char* AName) const {
  QWidget* Widget = Find(AName);
  if (auto* Edit = qobject_cast<QLineEdit*>(Widget)) return Edit->text();
  if (auto* Label = qobject_cast<QLabel*>(Widget)) return Label->text();
  if (auto* Combo = qobject_cast<QComboBox*>(Widget)) return Combo->currentText();
  if (auto* Box = qobject_cast<QCheckBox*>(Widget)) return Box->isChecked() ? "[x]" : "[ ]";
  throw std::runtime_error(std::string("nothing shown by ") + AName);
}

void TPanelFixture::Enter(const char* AName, const QString& AValue) {
  QWidget* Widget = Find(AName);
  if (auto* Edit = qobject_cast<QLineEdit*>(Widget)) {
    Edit->setText(AValue);
  } else if (auto* Combo = qobject_cast<QComboBox*>(Widget)) {
    const int Item = Combo->findText(AValue);
    if (Item < 0) throw std::runtime_error("no item " + AValue.toStdString() + " in " + AName);
    Combo->setCurrentIndex(Item);
  } else if (auto* Box = qobject_cast<QCheckBox*>(Widget)) {
    Box->setChecked(AValue == "[x]");
  } else {
    throw std::runtime_error(std::string("cannot enter into ") + AName);
  }
}

void TPanelFixture::Click(const char* AName) { QTest::mouseClick(Find<QPushButton>(AName), Qt::LeftButton); }

QStringList TPanelFixture::LogLines() const {
  const QString Text = Find<QPlainTextEdit>("MemoLog")->toPlainText();
  return Text.isEmpty() ? QStringList() : Text.split('\n');
}

bool TPanelFixture::OperationButtonsEnabled() const {
  for (const char* Name : KOperationButtons)
    if (!Find(Name)->isEnabled()) return false;
  return true;
}

bool TPanelFixture::WaitUntilIdle(std::chrono::milliseconds ALimit) {
  return QTest::qWaitFor([this] { return OperationButtonsEnabled(); }, int(ALimit.count()));
}

TAppConfig TPanelFixture::SavedConfig() const {
  TConfigManager Reader(KServisVariant, FFolder.Path());
  if (!Reader.LoadConfig()) throw std::runtime_error("the settings file does not read");
  return Reader.Config();
}

}  // namespace korvel::test
