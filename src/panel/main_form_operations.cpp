// What the window's buttons and timer do: background runs, connection tests, the service status
// and buttons, manual copies and backup, the folder chooser and the log view.
#include "panel/main_form.h"

#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "gui/db_connection_panel.h"
#include "gui/dialogs.h"
#include "gui/painting_wait.h"
#include "gui/palette.h"
#include "gui/service_group.h"
#include "panel/log_view.h"
#include "platform/clock.h"
#include "platform/service_control.h"
#include "ui_main_form.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include <fmt/format.h>

#include <chrono>

namespace korvel {

namespace {

constexpr std::chrono::milliseconds KServiceSettleWait{2000};

// How the service group shows one state of the service; the text keeps its colour.
TServiceGroupState ServiceStatusRow(TServiceRunState AState) {
  switch (AState) {
    case TServiceRunState::rsNotInstalled:
      return {KPalette::Gray, QStringLiteral("Servis kurulu değil"), {}, TServiceButtons{true, false, false, false}};
    case TServiceRunState::rsRunning:
      return {KPalette::Lime, QStringLiteral("Çalışıyor"), {}, TServiceButtons{false, false, false, true}};
    default: return {KPalette::Red, QStringLiteral("Durdu"), {}, TServiceButtons{false, true, true, false}};
  }
}

// "dd.mm.yyyy hh:nn"
std::string FormatShortDateTime(TDateTime ATime) {
  const TDateTimeParts P = SplitDateTime(ATime);
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", P.Day, P.Month, P.Year, P.Hour, P.Minute);
}

}  // namespace

// Background runs

void TMainForm::RunInThread(std::function<void()> AProc, std::function<void()> AFinished) {
  SetButtonsEnabled(false);
  ++FRunsGoing;
  FRunner.Run(std::move(AProc), [this, Finished = std::move(AFinished)] {
    // A backup may run beside a copy: the buttons come back with the last run, so the engine
    // never gets a second operation while one is still going.
    if (--FRunsGoing == 0) SetButtonsEnabled(true);
    if (Finished) Finished();
  });
}

void TMainForm::SetButtonsEnabled(bool AEnabled) {
  const QList<QWidget*> Buttons{&FUi->PanelLocalDB->TestButton(), &FUi->PanelMerkezDB->TestButton(),
                                FUi->BtnUrunlerAl, FUi->BtnUrunlerGonder, FUi->BtnSatislarAl, FUi->BtnSatislarGonder,
                                FUi->BtnSave};
  for (QWidget* Button : Buttons) Button->setEnabled(AEnabled);
}

// Connection tests

void TMainForm::TestConnection(TDbConnectionPanel& APanel) {
  const TDbConfig Config = APanel.Read();  // the edits as they are now, saved or not
  APanel.ShowStatus(QStringLiteral("Test ediliyor..."), false);
  RunInThread([this, Config, &APanel] {
    std::string Version;
    bool Ok = false;
    try {
      Ok = TSyncEngine::TestConnection(Config, Version);
    } catch (...) {
      Ok = false;
    }
    const QString Result = Ok ? QString::fromStdString("Bağlı - " + Version) : QStringLiteral("Bağlantı hatası");
    // Queued before the buttons come back, so the window shows the result first.
    QMetaObject::invokeMethod(
        this, [&APanel, Result, Ok] { APanel.ShowStatus(Result, Ok); }, Qt::QueuedConnection);
  });
}

void TMainForm::BtnLocalTestClick() { TestConnection(*FUi->PanelLocalDB); }

void TMainForm::BtnMerkezTestClick() { TestConnection(*FUi->PanelMerkezDB); }

// Service status and buttons

void TMainForm::RefreshServiceStatus() { FServiceState.AskAndWait(); }

void TMainForm::ShowServiceStatus(TServiceRunState AState) {
  // A service manager that cannot be asked counts as no service.
  FUi->GroupService->Show(ServiceStatusRow(AState));
}

void TMainForm::ChangeService(const TServiceAction& AAction) {
  // The change may wait for the rights prompt: the window keeps painting meanwhile.
  TServiceChangeResult Result;
  try {
    Result = RunWhilePainting([&] { return (FServiceControl.*AAction.Change)(); });
  } catch (const std::exception& E) {
    Result = {TServiceChangeOutcome::coNotLaunched, E.what()};
  } catch (...) {
    Result = {TServiceChangeOutcome::coNotLaunched, {}};
  }
  if (!Result.Done()) {
    const bool WithReason = AAction.ReasonLine != nullptr &&
                            Result.Outcome != TServiceChangeOutcome::coElevationRefused && !Result.Message.empty();
    AddLog(WithReason ? AAction.ReasonLine + Result.Message : std::string(AAction.FailureLine), TLogLevel::llError);
    return;
  }
  // Done only means the request went through; the status shows what came of it.
  if (AAction.LogBeforeWait) AddLog(AAction.DoneLine, TLogLevel::llInfo);
  PaintingPause(KServiceSettleWait);
  RefreshServiceStatus();
  if (!AAction.LogBeforeWait) AddLog(AAction.DoneLine, TLogLevel::llInfo);
}

void TMainForm::BtnServiceInstallClick() {
  // A refused prompt has the line that names it; any other failure says what went wrong, under
  // the same first words, so that a search for them finds both.
  ChangeService({&TServiceControl::Install, "Servis kurulumu başlatıldı",
                 "Servis kurulamadi - yonetici izni gerekli", false, "Servis kurulamadi: "});
}

void TMainForm::BtnServiceUninstallClick() {
  ChangeService({&TServiceControl::Uninstall, "Servis kaldırıldı", "Servis kaldirilamadi", false});
}

void TMainForm::BtnServiceStartClick() {
  ChangeService({&TServiceControl::Start, "Servis başlatılıyor...", "Servis başlatılamadı", true});
}

void TMainForm::BtnServiceStopClick() {
  ChangeService({&TServiceControl::Stop, "Servis durduruluyor...", "Servis durdurulamadı", true});
}

void TMainForm::BtnServiceRefreshClick() { RefreshServiceStatus(); }

void TMainForm::TimerStatusTimer() { FServiceState.Ask(); }

// Manual copies: the engine's own log lines tell how they went.

void TMainForm::RunManualCopy(const char* ALine, bool (TSyncEngine::*ACopy)()) {
  AddLog(ALine, TLogLevel::llInfo);
  TSyncEngine& Engine = *FSyncEngine;
  RunInThread([&Engine, ACopy] { (Engine.*ACopy)(); });
}

void TMainForm::BtnUrunlerAlClick() {
  RunManualCopy("Urunler merkezden alınıyor...", &TSyncEngine::ManualSyncUrunlerFromMerkez);
}

void TMainForm::BtnUrunlerGonderClick() {
  RunManualCopy("Urunler merkeze gönderiliyor...", &TSyncEngine::ManualSyncUrunlerToMerkez);
}

void TMainForm::BtnSatislarAlClick() {
  RunManualCopy("Satislar merkezden alınıyor...", &TSyncEngine::ManualSyncSatislarFromMerkez);
}

void TMainForm::BtnSatislarGonderClick() {
  RunManualCopy("Satislar merkeze gönderiliyor...", &TSyncEngine::ManualSyncSatislarToMerkez);
}

// Manual backup

void TMainForm::BtnManuelYedekClick() {
  if (FUi->EditBackupKlasor->text().trimmed().isEmpty()) {
    TMessageBox::Warning(this, QStringLiteral("KorvelServis"), QStringLiteral("Lütfen önce yedekleme klasörü seçin!"));
    return;
  }
  SaveFormToConfig();  // the window's values, unsaved ones included, in memory only
  const TAppConfig Config = FServices.ConfigManager.Config();
  SetButtonsEnabled(false);
  FUi->BtnManuelYedek->setEnabled(false);  // one backup at a time on the backup engine
  AddLog("Manuel yedek alınıyor...", TLogLevel::llInfo);
  RunInThread(
      [this, Config] {
        bool Success = false;
        try {
          TBackupEngine& Backup = FServices.BackupEngine();
          Backup.Configure(Config.Local);
          Backup.SetSettings(Config.Backup);
          Success = Backup.DoBackup("Manuel");
        } catch (...) {
          Success = false;  // the backup log has the cause
        }
        QMetaObject::invokeMethod(this, [this, Success] { ManualBackupEnded(Success); }, Qt::BlockingQueuedConnection);
      },
      [this] { FUi->BtnManuelYedek->setEnabled(true); });
}

void TMainForm::ManualBackupEnded(bool ASuccess) {
  if (ASuccess) {
    AddLog("Manuel yedek başarılı", TLogLevel::llSuccess);
    FUi->LabelSonYedekDeger->setText(QString::fromStdString(FormatShortDateTime(Now())));
  } else {
    AddLog("Manuel yedek başarısız!", TLogLevel::llError);
  }
  if (FRunsGoing == 1) SetButtonsEnabled(true);  // unless a copy or test still runs beside it
}

void TMainForm::BtnBackupGozatClick() {
  const QString Chosen = TFolderChooser::Choose(this, QStringLiteral("Yedekleme Klasörü Seçin"),
                                                FUi->EditBackupKlasor->text());
  if (!Chosen.isEmpty()) FUi->EditBackupKlasor->setText(QDir::toNativeSeparators(Chosen));
}

// Log view

void TMainForm::AddLog(const std::string& AMessage, TLogLevel ALevel) { FLogView->Add(AMessage, ALevel); }

void TMainForm::HandleLog(const std::string& AMessage, TLogLevel ALevel, TDateTime) {
  // The logging thread, inside the logger's lock: hand the line over without waiting.
  FLogView->Hand(AMessage, ALevel);
}

void TMainForm::BtnLogClearClick() { FLogView->Clear(); }

void TMainForm::BtnLogOpenClick() {
  // The desktop's viewer for the file type; whether one opens is not looked at.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FServices.Logger.LogPath())));
}

}  // namespace korvel
