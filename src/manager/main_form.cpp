#include "manager/main_form.h"

#include "config/config_manager.h"
#include "gui/db_connection_panel.h"
#include "gui/dialogs.h"
#include "gui/palette.h"
#include "gui/service_group.h"
#include "gui/status_indicator.h"
#include "gui/tab_order.h"
#include "gui/widget_colours.h"
#include "gui/window_placement.h"
#include "korvel_version.h"
#include "manager/frm_tcp_monitor.h"
#include "manager/plain_ascii.h"
#include "manager/server_contract.h"
#include "manager/service_state_view.h"
#include "manager/settings_binding.h"
#include "manager/window_texts.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "ui_main_form.h"

#include <QCloseEvent>
#include <QDir>
#include <QScrollBar>

namespace korvel::manager {

namespace {

constexpr int KClientWidth = 940;
constexpr int KClientHeight = 720;
constexpr std::chrono::milliseconds KStatusInterval{3000};
constexpr std::chrono::milliseconds KLogInterval{1000};

// The fields take the width left over, up to the port's and the user's; the test button starts
// the row of its outcome; a screen reader names each control with its database.
constexpr TDbPanelLayout KDbPanelLayout{.StretchFields = true,
                                       .PortWidth = 70,
                                       .UserWidth = 110,
                                       .Naming = TDbPanelNaming::pnNamed};

QString Q(const std::string& AText) { return QString::fromStdString(AText); }
std::string S(const QString& AText) { return AText.toStdString(); }

}  // namespace

TMainForm::TMainForm(TConfigManager& AConfigManager, TServiceControl& AServiceControl, std::string AServerFolder,
                     QWidget* AParent)
    : QWidget(AParent),
      FUi(std::make_unique<Ui::TMainForm>()),
      FConfigManager(AConfigManager),
      FServerFolder(std::move(AServerFolder)),
      FLogFollower(ServerLogPath(FServerFolder)),
      FService(AServiceControl, FServerFolder, *this),
      FServiceState(*this, AServiceControl,
                    [this](TServiceRunState AState) { ShowServiceState(ServiceStateCode(AState)); }),
      FChecks(*this) {
  FUi->setupUi(this);
  SetupControls();
  ConnectHandlers();
  // Window creation, in this order.
  FConfigChanged = false;
  const bool SettingsRead = LoadSettings();
  SettingsToControls();
  UpdateServiceStatus();
  LoadLogTail();
  FTimerStatus.start();
  FTimerLog.start();
  AddLog(QStringLiteral("KorvelServer Manager baslatildi"));
  // Said before anything can write the file, as the last line in view: "Kaydet" would replace
  // the server's file with what the window shows.
  if (!SettingsRead)
    AddLog(QStringLiteral("Ayar dosyasi okunamadi, varsayilan ayarlar gosteriliyor (Kaydet dosyanin yerine yazar): ") +
           Q(FConfigManager.ConfigPath()));
}

TMainForm::~TMainForm() {
  FTimerStatus.stop();
  FTimerLog.stop();
  FChecks.EndRequests();
}

void TMainForm::SetupControls() {
  FUi->GroupService->Setup({});
  FUi->GroupService->Indicator().setAccessibleName(QStringLiteral("Servis durum gostergesi"));
  // The service buttons come right after "Kaydet".
  ChainTabOrder(QList<QWidget*>{FUi->BtnSave} + FUi->GroupService->TabOrder() +
                QList<QWidget*>{FUi->CheckServerAktif});
  FUi->PanelLocalDB->Setup(TDbSide::dsLocal, QStringLiteral("Local DB (Sube)"), KDbPanelLayout);
  FUi->PanelMerkezDB->Setup(TDbSide::dsMerkez, QStringLiteral("Merkez DB (Sync)"), KDbPanelLayout);
  // The databases come after the server group, before the sync group.
  ChainTabOrder(QList<QWidget*>{FUi->BtnServerTest} + FUi->PanelLocalDB->TabOrder() + FUi->PanelMerkezDB->TabOrder() +
                QList<QWidget*>{FUi->CheckSyncAktif});
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(KClientWidth, KClientHeight);

  SetBackgroundColour(*this, KPalette::Window);
  SetBackgroundColour(*FUi->PanelHeader, KPalette::Header);
  FUi->LabelVersion->setText(QStringLiteral("v") + QLatin1String(KKorvelVersion));
  for (QLabel* Label : {FUi->LabelTitle, FUi->LabelVersion, FUi->LabelStatus}) SetTextColour(*Label, Qt::white);
  SetBoldFont(*FUi->LabelTitle, 16);
  SetBoldFont(FUi->PanelLocalDB->Title());
  SetBoldFont(FUi->PanelMerkezDB->Title());
  for (QLabel* Label : {FUi->LabelServerStatus, FUi->LabelServerInfo, FUi->LabelLastBackup})
    SetTextColour(*Label, KPalette::Gray);
  QFont Small = FUi->LabelServerInfo->font();
  Small.setPointSizeF(Small.pointSizeF() * 0.85);
  FUi->LabelServerInfo->setFont(Small);
  SetBoldText(*FUi->BtnTcpMonitor, KPalette::Green);
  SetBoldText(*FUi->BtnTestAPI, KPalette::Navy);

  SetFixedPitchFont(*FUi->MemoLog, QStringLiteral("Consolas"));
  SetTextColour(*FUi->MemoLog, KPalette::LogText);
  SetFieldColour(*FUi->MemoLog, KPalette::LogField);

  FTimerStatus.setObjectName(QStringLiteral("TimerStatus"));
  FTimerStatus.setInterval(KStatusInterval);
  FTimerLog.setObjectName(QStringLiteral("TimerLog"));
  FTimerLog.setInterval(KLogInterval);
}

void TMainForm::ConnectHandlers() {
  connect(FUi->BtnSave, &QPushButton::clicked, this, &TMainForm::BtnSaveClick);
  connect(FUi->BtnBackupGozat, &QPushButton::clicked, this, &TMainForm::BtnBackupGozatClick);
  TServiceGroup& Service = *FUi->GroupService;
  connect(&Service.InstallButton(), &QPushButton::clicked, this, &TMainForm::BtnServiceInstallClick);
  connect(&Service.UninstallButton(), &QPushButton::clicked, this, &TMainForm::BtnServiceUninstallClick);
  connect(&Service.StartButton(), &QPushButton::clicked, this, &TMainForm::BtnServiceStartClick);
  connect(&Service.StopButton(), &QPushButton::clicked, this, &TMainForm::BtnServiceStopClick);
  connect(&Service.RefreshButton(), &QPushButton::clicked, this, &TMainForm::UpdateServiceStatus);
  connect(&FUi->PanelLocalDB->TestButton(), &QPushButton::clicked, this, &TMainForm::BtnLocalTestClick);
  connect(&FUi->PanelMerkezDB->TestButton(), &QPushButton::clicked, this, &TMainForm::BtnMerkezTestClick);
  connect(FUi->BtnServerTest, &QPushButton::clicked, this, &TMainForm::BtnServerTestClick);
  connect(FUi->BtnTestAPI, &QPushButton::clicked, this, &TMainForm::BtnServerTestClick);  // the same test
  for (const TManualAction& Action : KManualActions) {
    auto* Button = findChild<QPushButton*>(QLatin1String(Action.Button));
    connect(Button, &QPushButton::clicked, this, [this, &Action] { FChecks.ShowManualNotice(Action); });
  }
  connect(FUi->BtnTcpMonitor, &QPushButton::clicked, this, &TMainForm::BtnTcpMonitorClick);
  connect(FUi->BtnLogClear, &QPushButton::clicked, this, &TMainForm::BtnLogClearClick);
  connect(FUi->BtnLogOpen, &QPushButton::clicked, this, &TMainForm::BtnLogOpenClick);
  connect(&FTimerStatus, &QTimer::timeout, this, &TMainForm::TimerStatusTimer);
  connect(&FTimerLog, &QTimer::timeout, this, &TMainForm::TimerLogTimer);
}

void TMainForm::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  if (FCentred) return;
  FCentred = true;
  CentreOnScreen(*this);
}

void TMainForm::AddLog(const QString& AMessage) {
  FUi->MemoLog->appendPlainText(Q(FormatTime(Now())) + QStringLiteral(" | ") + AMessage);
  ScrollLogToEnd();
}

void TMainForm::ScrollLogToEnd() {
  QScrollBar* Bar = FUi->MemoLog->verticalScrollBar();
  Bar->setValue(Bar->maximum());
}

bool TMainForm::LoadSettings() {
  const bool Read = FConfigManager.LoadConfig();
  FConfigManager.LoadState();
  return Read;
}

void TMainForm::SettingsToControls() {
  const TAppConfig Config = FConfigManager.Config();
  const TSyncState State = FConfigManager.State();
  Ui::TMainForm& U = *FUi;
  U.PanelLocalDB->Show(Config.Local);
  U.PanelMerkezDB->Show(Config.Merkez);
  U.CheckSyncAktif->setChecked(Config.Sync.Aktif);
  U.EditPeriyot->setText(QString::number(Config.Sync.Periyot));
  U.ComboPeriyotBirim->setCurrentIndex(BirimToIndex(Config.Sync.Birim));
  U.ComboUrunler->setCurrentIndex(SyncModeToIndex(Config.Sync.Urunler));
  U.ComboSatislar->setCurrentIndex(SyncModeToIndex(Config.Sync.Satislar));
  U.CheckBackupAktif->setChecked(Config.Backup.Aktif);
  U.EditBackupKlasor->setText(Q(Config.Backup.Klasor));
  U.ComboSaat1->setCurrentIndex(Saat1ToIndex(Config.Backup.Saat1));
  U.ComboSaat2->setCurrentIndex(Saat2ToIndex(Config.Backup.Saat2));
  U.ComboSakla->setCurrentIndex(SaklaSureToIndex(Config.Backup.SaklaSure));
  U.CheckServerAktif->setChecked(Config.Server.Aktif);
  U.EditServerPort->setText(QString::number(Config.Server.Port));
  U.LabelLastSync->setText(Q(LastSyncText(State.LastSyncTime)));
}

void TMainForm::ControlsToSettings() {
  TAppConfig Config = FConfigManager.Config();  // fields without a control keep their values
  const Ui::TMainForm& U = *FUi;
  Config.Local = U.PanelLocalDB->Read();
  Config.Merkez = U.PanelMerkezDB->Read();
  Config.Sync.Aktif = U.CheckSyncAktif->isChecked();
  Config.Sync.Periyot = IntegerOrDefault(S(U.EditPeriyot->text()), KDefaultPeriyot);
  Config.Sync.Birim = IndexToBirim(U.ComboPeriyotBirim->currentIndex());
  Config.Sync.Urunler = IndexToSyncMode(U.ComboUrunler->currentIndex());
  Config.Sync.Satislar = IndexToSyncMode(U.ComboSatislar->currentIndex());
  Config.Backup.Aktif = U.CheckBackupAktif->isChecked();
  Config.Backup.Klasor = S(U.EditBackupKlasor->text());
  Config.Backup.Saat1 = IndexToSaat1(U.ComboSaat1->currentIndex());
  Config.Backup.Saat2 = IndexToSaat2(U.ComboSaat2->currentIndex());
  Config.Backup.SaklaSure = IndexToSaklaSure(U.ComboSakla->currentIndex());
  Config.Server.Aktif = U.CheckServerAktif->isChecked();
  Config.Server.Port = IntegerOrDefault(S(U.EditServerPort->text()), KDefaultHttpPort);
  FConfigManager.SetConfig(Config);
}

void TMainForm::SaveSettings() {
  ControlsToSettings();
  FConfigManager.SaveConfig();
  FConfigChanged = false;
  AddLog(QStringLiteral("Ayarlar kaydedildi"));
  ShowNotice(QStringLiteral("Ayarlar kaydedildi.\r\n\r\nDegisikliklerin etkin olmasi icin servisi yeniden baslatin."));
}

bool TMainForm::TrySaveSettings() {
  try {
    SaveSettings();
    return true;
  } catch (const std::exception& E) {
    ShowError(PlainAscii(QString::fromUtf8(E.what())));
    return false;
  }
}

void TMainForm::BtnSaveClick() { TrySaveSettings(); }

void TMainForm::BtnBackupGozatClick() {
  const QString Folder =
      TFolderChooser::Choose(this, QStringLiteral("Yedekleme Klasoru Secin"), FUi->EditBackupKlasor->text());
  if (Folder.isEmpty()) return;
  // In the system's own form ("D:\Yedekler" on Windows), as the server reads the file.
  FUi->EditBackupKlasor->setText(QDir::toNativeSeparators(Folder));
  FConfigChanged = true;
}

void TMainForm::closeEvent(QCloseEvent* AEvent) {
  if (!FConfigChanged) {
    AEvent->accept();
    return;
  }
  switch (TMessageBox::Question(this, KBoxTitle,
                                QStringLiteral("Kaydedilmemis degisiklikler var. Kaydetmek ister misiniz?"))) {
    case QMessageBox::Yes:
      if (TrySaveSettings()) AEvent->accept();
      else AEvent->ignore();  // the error was shown; the window stays open
      return;
    case QMessageBox::No: AEvent->accept(); return;
    default: AEvent->ignore(); return;
  }
}

// Service

void TMainForm::UpdateServiceStatus() { FServiceState.AskAndWait(); }

void TMainForm::ShowServiceState(int ACode) {
  const TServiceStateRow Row = ServiceStateRow(ACode);
  FUi->GroupService->Show(Row.Group);
  FUi->LabelStatus->setText(Row.Header);
}

void TMainForm::TimerStatusTimer() {
  if (!FService.Busy()) FServiceState.Ask();
}

void TMainForm::BtnServiceInstallClick() { FService.Install(); }

void TMainForm::BtnServiceUninstallClick() { FService.Uninstall(); }

void TMainForm::BtnServiceStartClick() { FService.Start(); }

void TMainForm::BtnServiceStopClick() { FService.Stop(); }

// Checks: the fields as typed, so unsaved edits are tested.

void TMainForm::BtnLocalTestClick() { FChecks.CheckDatabase(TDbSide::dsLocal, FUi->PanelLocalDB->Read()); }

void TMainForm::BtnMerkezTestClick() { FChecks.CheckDatabase(TDbSide::dsMerkez, FUi->PanelMerkezDB->Read()); }

void TMainForm::BtnServerTestClick() { FChecks.TestApi(S(FUi->EditServerPort->text())); }

void TMainForm::BtnTcpMonitorClick() {
  if (!FTcpMonitor) FTcpMonitor = std::make_unique<TfrmTcpMonitor>(this);
  // The port field as it stands, saved or not.
  const int Port = IntegerOrDefault(S(FUi->EditServerPort->text()), KDefaultHttpPort);
  FTcpMonitor->SetServerInfo(KApiHost, Port, TcpPortOf(Port));
  if (FTcpMonitor->isVisible()) {  // already open, perhaps behind: to the front
    FTcpMonitor->raise();
    FTcpMonitor->activateWindow();
  }
  FTcpMonitor->show();
}

// What the controllers show

void TMainForm::ShowNotice(const QString& AText) { TMessageBox::Information(this, KBoxTitle, AText); }

void TMainForm::ShowWarning(const QString& AText) { TMessageBox::Warning(this, KBoxTitle, AText); }

void TMainForm::ShowError(const QString& AText) { TMessageBox::Error(this, KBoxTitle, AText); }

bool TMainForm::Confirm(const QString& AQuestion) {
  return TMessageBox::Question(this, KBoxTitle, AQuestion, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

TDbConnectionPanel& TMainForm::DatabasePanel(TDbSide ASide) const {
  return ASide == TDbSide::dsLocal ? *FUi->PanelLocalDB : *FUi->PanelMerkezDB;
}

void TMainForm::ShowDatabaseStatus(TDbSide ASide, const QString& AText, bool AOk) {
  DatabasePanel(ASide).ShowStatus(AText, AOk);
}

void TMainForm::ShowApiStatus(const QString& AText, bool AOk) {
  ShowStatus(*FUi->ShapeServerStatus, *FUi->LabelServerStatus, AText, AOk);
}

}  // namespace korvel::manager
