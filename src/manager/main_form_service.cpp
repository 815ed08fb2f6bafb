// The main window's service part: the state display and the install, removal, start and stop of
// the managed service.
#include "config/config_manager.h"
#include "gui/dialogs.h"
#include "gui/painting_wait.h"
#include "gui/status_indicator.h"
#include "gui/widget_colours.h"
#include "manager/main_form.h"
#include "manager/plain_ascii.h"
#include "manager/server_contract.h"
#include "manager/service_state_view.h"
#include "manager/window_texts.h"
#include "platform/service_control.h"
#include "ui_main_form.h"

#include <QScopedValueRollback>

#include <filesystem>

namespace korvel::manager {

namespace {

constexpr std::chrono::milliseconds KAfterServerExePause{500};
constexpr std::chrono::milliseconds KAfterStartStopPause{1000};

}  // namespace

void TMainForm::UpdateServiceStatus() { FServiceState.AskAndWait(); }

void TMainForm::ShowServiceState(int ACode) {
  const TServiceStateRow Row = ServiceStateRow(ACode);
  FUi->GroupService->Show(Row.Group);
  FUi->LabelStatus->setText(Row.Header);
}

void TMainForm::TimerStatusTimer() {
  if (!FServiceBusy) FServiceState.Ask();
}

void TMainForm::RunServerExe(const std::string& ASwitch) {
  const std::string Path = ServerExecutablePath(FServerFolder);
  std::error_code Error;
  if (!std::filesystem::is_regular_file(Path, Error)) {
    TMessageBox::Error(this, KBoxTitle,
                       PlainAscii(QStringLiteral("%1 bulunamadi!\n%2")
                                      .arg(QLatin1String(KServerExecutableName), QString::fromStdString(Path))));
    return;
  }
  const QScopedValueRollback Busy(FServiceBusy, true);
  // Runs elevated and waits at most the contract's time limit; the window keeps painting.
  const TServiceChangeResult Result = RunWhilePainting([this, &ASwitch] {
    return ASwitch == KUninstallSwitch ? FServiceControl.Uninstall() : FServiceControl.Install();
  });
  switch (Result.Outcome) {
    case TServiceChangeOutcome::coElevationRefused:
    case TServiceChangeOutcome::coNotLaunched:
      TMessageBox::Error(this, KBoxTitle, QStringLiteral("Islem basarisiz! Yonetici olarak calistirmayi deneyin."));
      return;
    case TServiceChangeOutcome::coFailed:
      // The executable ran but failed or outlived the limit: the flow goes on (the state shows
      // what it did), and the log says what it reported.
      AddLog(QStringLiteral("%1 %2 hatasi: %3")
                 .arg(QLatin1String(KServerExecutableName), QString::fromStdString(ASwitch),
                      QString::fromStdString(Result.Message)));
      break;
    case TServiceChangeOutcome::coDone: break;
  }
  PaintingPause(KAfterServerExePause);
  UpdateServiceStatus();
}

void TMainForm::BtnServiceInstallClick() {
  RunServerExe(KInstallSwitch);
  AddLog(QStringLiteral("Servis kurulumu baslatildi"));
}

void TMainForm::BtnServiceUninstallClick() {
  if (TMessageBox::Question(this, KBoxTitle, QStringLiteral("Servisi kaldirmak istediginizden emin misiniz?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  RunServerExe(KUninstallSwitch);
  AddLog(QStringLiteral("Servis kaldirildi"));
}

void TMainForm::ChangeServiceState(bool AStart) {
  TServiceChangeResult Result;
  {
    const QScopedValueRollback Busy(FServiceBusy, true);
    Result = RunWhilePainting([this, AStart] { return AStart ? FServiceControl.Start() : FServiceControl.Stop(); });
    // Neither systemctl nor the rights prompt could be started: the service manager is out of
    // reach, and nothing more happens.
    if (Result.Outcome == TServiceChangeOutcome::coNotLaunched) return;
    // The request was made; its outcome is not looked at here, the state display shows it.
    if (Result.Done()) AddLog(AStart ? QStringLiteral("Servis baslatildi") : QStringLiteral("Servis durduruldu"));
    PaintingPause(KAfterStartStopPause);
  }
  UpdateServiceStatus();
}

void TMainForm::BtnServiceStartClick() { ChangeServiceState(true); }

void TMainForm::BtnServiceStopClick() { ChangeServiceState(false); }

}  // namespace korvel::manager
