// The window itself: its creation and closing, and the binding between its controls and the
// settings.
#include "panel/main_form.h"

#include "config/config_manager.h"
#include "config/settings_fields.h"
#include "gui/db_connection_panel.h"
#include "gui/service_group.h"
#include "gui/tab_order.h"
#include "korvel_version.h"
#include "panel/log_view.h"
#include "panel/panel_look.h"
#include "panel/settings_binding.h"
#include "platform/service_control.h"
#include "service/service_files.h"
#include "service/servis_identity.h"
#include "ui_main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

#include <fmt/format.h>

namespace korvel {

namespace {

constexpr int KClientWidth = 920;
constexpr int KClientHeight = 711;
constexpr int KStatusIntervalMs = 5000;

// The service's state on a large indicator.
constexpr TServiceGroupLayout KServiceGroupLayout{.IndicatorSize = 18, .StateSpacing = 8};

// Close rows, the test button beside the password; a screen reader hears a field by
// its label and its database as the description.
constexpr TDbPanelLayout KDbPanelLayout{.HorizontalSpacing = 6,
                                        .VerticalSpacing = 4,
                                        .StatusSpacing = 6,
                                        .TestBesidePassword = true,
                                        .Naming = TDbPanelNaming::pnDescribed};

QString Text(const std::string& AText) { return QString::fromStdString(AText); }
std::string Text(const QString& AText) { return AText.toStdString(); }

}  // namespace

TMainForm::TMainForm(TSyncEngineServices AServices, TServiceControl& AServiceControl, QWidget* AParent)
    : QWidget(AParent),
      FUi(std::make_unique<Ui::TMainForm>()),
      FServices(std::move(AServices)),
      FServiceControl(AServiceControl),
      FServiceState(*this, AServiceControl, [this](TServiceRunState AState) { ShowServiceStatus(AState); }) {
  FUi->setupUi(this);
  FUi->GroupService->Setup(KServiceGroupLayout);
  // The service buttons come right after "Kaydet".
  ChainTabOrder(QList<QWidget*>{FUi->BtnSave} + FUi->GroupService->TabOrder() + QList<QWidget*>{FUi->CheckSyncAktif});
  FUi->PanelLocalDB->Setup(TDbSide::dsLocal, QStringLiteral("Local DB"), KDbPanelLayout);
  FUi->PanelMerkezDB->Setup(TDbSide::dsMerkez, QStringLiteral("Merkez DB"), KDbPanelLayout);
  // The databases come after the backup group, before the manual copies.
  ChainTabOrder(QList<QWidget*>{FUi->BtnManuelYedek} + FUi->PanelLocalDB->TabOrder() + FUi->PanelMerkezDB->TabOrder() +
                QList<QWidget*>{FUi->BtnUrunlerAl});
  for (int Hour = KFirstBackupHour; Hour < KFirstBackupHour + KBackupHourItems; ++Hour) {
    const QString Item = Text(fmt::format("{:02}:00", Hour));
    FUi->ComboSaat1->addItem(Item);
    FUi->ComboSaat2->addItem(Item);
  }
  ApplyPanelLook(*this, *FUi);

  // Only the system menu and the close button; a fixed client area, centred on the screen.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(KClientWidth, KClientHeight);
  if (const QScreen* Screen = QGuiApplication::primaryScreen())
    move(Screen->availableGeometry().center() - rect().center());

  FLogView = std::make_unique<TLogView>(*FUi->MemoLog);
  FTimerStatus.setObjectName(QStringLiteral("TimerStatus"));
  FTimerStatus.setInterval(KStatusIntervalMs);
  ConnectHandlers();
  FormCreate();
}

void TMainForm::FormCreate() {
  setWindowTitle(QStringLiteral("KorvelServis - Veritabanı Senkronizasyon Yönetimi"));
  FUi->LabelVersion->setText(QStringLiteral("v") + QLatin1String(KKorvelVersion));
  FServices.Logger.SetOnLog(
      [this](const std::string& AMessage, TLogLevel ALevel, TDateTime ATime) { HandleLog(AMessage, ALevel, ATime); });
  if (!FServices.ConfigManager.LoadConfig()) {
    // Said once, in the log as well: "Kaydet" would replace the file with what the window shows.
    FServices.Logger.Warning("Ayar dosyası okunamadı, varsayılan ayarlar gösteriliyor: " +
                             FServices.ConfigManager.ConfigPath());
  }
  FServices.ConfigManager.LoadState();
  LoadConfigToForm();
  FSyncEngine = std::make_unique<TSyncEngine>(FServices);  // never started: a toolbox for the buttons
  RefreshServiceStatus();
  FTimerStatus.start();
  AddLog("KorvelServis Yönetim Paneli başlatıldı", TLogLevel::llInfo);
}

void TMainForm::ConnectHandlers() {
  const std::pair<QPushButton*, void (TMainForm::*)()> Buttons[] = {
      {FUi->BtnSave, &TMainForm::BtnSaveClick},
      {&FUi->GroupService->InstallButton(), &TMainForm::BtnServiceInstallClick},
      {&FUi->GroupService->UninstallButton(), &TMainForm::BtnServiceUninstallClick},
      {&FUi->GroupService->StartButton(), &TMainForm::BtnServiceStartClick},
      {&FUi->GroupService->StopButton(), &TMainForm::BtnServiceStopClick},
      {&FUi->GroupService->RefreshButton(), &TMainForm::BtnServiceRefreshClick},
      {&FUi->PanelLocalDB->TestButton(), &TMainForm::BtnLocalTestClick},
      {&FUi->PanelMerkezDB->TestButton(), &TMainForm::BtnMerkezTestClick},
      {FUi->BtnUrunlerAl, &TMainForm::BtnUrunlerAlClick},
      {FUi->BtnUrunlerGonder, &TMainForm::BtnUrunlerGonderClick},
      {FUi->BtnSatislarAl, &TMainForm::BtnSatislarAlClick},
      {FUi->BtnSatislarGonder, &TMainForm::BtnSatislarGonderClick},
      {FUi->BtnBackupGozat, &TMainForm::BtnBackupGozatClick},
      {FUi->BtnManuelYedek, &TMainForm::BtnManuelYedekClick},
      {FUi->BtnLogClear, &TMainForm::BtnLogClearClick},
      {FUi->BtnLogOpen, &TMainForm::BtnLogOpenClick},
  };
  for (const auto& [Button, Handler] : Buttons) connect(Button, &QPushButton::clicked, this, Handler);
  connect(&FTimerStatus, &QTimer::timeout, this, &TMainForm::TimerStatusTimer);
}

void TMainForm::LoadConfigToForm() {
  const TAppConfig Config = FServices.ConfigManager.Config();
  FUi->PanelLocalDB->Show(Config.Local);
  FUi->PanelMerkezDB->Show(Config.Merkez);
  FUi->CheckSyncAktif->setChecked(Config.Sync.Aktif);
  FUi->EditPeriyot->setText(QString::number(Config.Sync.Periyot));
  FUi->ComboPeriyotBirim->setCurrentIndex(BirimToIndex(Config.Sync.Birim));
  FUi->ComboUrunler->setCurrentIndex(SyncModeToIndex(Config.Sync.Urunler));
  FUi->ComboSatislar->setCurrentIndex(SyncModeToIndex(Config.Sync.Satislar));
  FUi->CheckBackupAktif->setChecked(Config.Backup.Aktif);
  FUi->EditBackupKlasor->setText(Text(Config.Backup.Klasor));
  FUi->ComboSaat1->setCurrentIndex(HourItem(Config.Backup.Saat1, KSaat1FallbackItem));
  FUi->ComboSaat2->setCurrentIndex(HourItem(Config.Backup.Saat2, KSaat2FallbackItem));
  FUi->ComboSakla->setCurrentIndex(RetentionItem(Config.Backup.SaklaSure));
}

void TMainForm::SaveFormToConfig() {
  TAppConfig Config;
  Config.Local = FUi->PanelLocalDB->Read();
  Config.Merkez = FUi->PanelMerkezDB->Read();
  Config.Sync.Aktif = FUi->CheckSyncAktif->isChecked();
  Config.Sync.Periyot = IntegerOrDefault(Text(FUi->EditPeriyot->text()), KFallbackPeriyot);
  Config.Sync.Birim = IndexToBirim(FUi->ComboPeriyotBirim->currentIndex());
  Config.Sync.Urunler = IndexToSyncMode(FUi->ComboUrunler->currentIndex());
  Config.Sync.Satislar = IndexToSyncMode(FUi->ComboSatislar->currentIndex());
  Config.Backup.Aktif = FUi->CheckBackupAktif->isChecked();
  Config.Backup.Klasor = Text(FUi->EditBackupKlasor->text());
  Config.Backup.Saat1 = HourOfItem(FUi->ComboSaat1->currentIndex());
  Config.Backup.Saat2 = HourOfItem(FUi->ComboSaat2->currentIndex());
  Config.Backup.SaklaSure = RetentionOfItem(FUi->ComboSakla->currentIndex());
  FServices.ConfigManager.SetConfig(Config);  // memory only; "Kaydet" writes the file
}

void TMainForm::BtnSaveClick() {
  SaveFormToConfig();
  if (!FServices.ConfigManager.SaveConfig()) {
    AddLog("Ayarlar kaydedilemedi!", TLogLevel::llError);
    return;
  }
  AddLog("Ayarlar kaydedildi", TLogLevel::llSuccess);
  // The service's own account reads the settings and writes the backup folder they name.
  const TServiceFiles Files{
      FServices.ConfigManager.ConfigPath(), {}, {}, FServices.ConfigManager.Config().Backup.Klasor};
  for (const std::string& Problem : GrantServiceFiles(KorvelServisIdentity().Name, Files))
    AddLog("Servis hesabına izin verilemedi: " + Problem, TLogLevel::llWarning);
  // The engine drops its connections, so the next test or copy connects with the new values.
  if (FSyncEngine) FSyncEngine->UpdateConfig(FServices.ConfigManager.Config());
}

void TMainForm::closeEvent(QCloseEvent* AEvent) {
  // Closing is always allowed, and never waits long: a copy still going stops after the statement
  // in flight, as at a service stop. A backup still going is waited for, so its archive is whole.
  if (FRunner.Busy()) {
    if (FSyncEngine) FSyncEngine->StopSync();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FRunner.WaitForAll();
    QApplication::restoreOverrideCursor();
  }
  AEvent->accept();
  QCoreApplication::quit();
}

TMainForm::~TMainForm() {
  FTimerStatus.stop();
  if (FSyncEngine) FSyncEngine->StopSync();
  FRunner.WaitForAll();  // a window freed without being closed
  FSyncEngine.reset();
  FServices.Logger.SetOnLog({});  // later lines no longer reach this window
}

}  // namespace korvel
