#include "manager/service_controller.h"

#include "gui/painting_wait.h"
#include "manager/plain_ascii.h"
#include "manager/server_contract.h"
#include "platform/utf8_path.h"

#include <QScopedValueRollback>

#include <filesystem>

namespace korvel::manager {

namespace {

constexpr std::chrono::milliseconds KAfterServerExePause{500};
constexpr std::chrono::milliseconds KAfterStartStopPause{1000};

}  // namespace

TServiceController::TServiceController(TServiceControl& AControl, std::string AServerFolder, TMainView& AView)
    : FControl(AControl), FServerFolder(std::move(AServerFolder)), FView(AView) {}

void TServiceController::RunServerExe(const char* ASwitch) {
  const std::string Path = ServerExecutablePath(FServerFolder);
  std::error_code Error;
  if (!std::filesystem::is_regular_file(PathFromUtf8(Path), Error)) {
    FView.ShowError(QStringLiteral("%1 bulunamadi!\r\n%2")
                        .arg(QString::fromStdString(ServerExecutableFileName()), QString::fromStdString(Path)));
    return;
  }
  const QScopedValueRollback Busy(FBusy, true);
  // Runs elevated and waits at most the contract's time limit; the window keeps painting.
  const bool Uninstall = std::string_view(ASwitch) == KUninstallSwitch;
  const TServiceChangeResult Result =
      RunWhilePainting([this, Uninstall] { return Uninstall ? FControl.Uninstall() : FControl.Install(); });
  switch (Result.Outcome) {
    case TServiceChangeOutcome::coElevationRefused:
    case TServiceChangeOutcome::coNotLaunched:
      FView.ShowError(QStringLiteral("Islem basarisiz! Yonetici olarak calistirmayi deneyin."));
      return;
    case TServiceChangeOutcome::coFailed:
      // The executable ran but failed: the flow goes on (the state shows what it did), and the
      // log says what it reported.
      FView.AddLog(QStringLiteral("%1 %2 hatasi: %3")
                       .arg(QString::fromStdString(ServerExecutableFileName()), QLatin1String(ASwitch),
                            PlainAscii(QString::fromStdString(Result.Message))));
      break;
    case TServiceChangeOutcome::coStillRunning:
      // Waited the contract's time: the window goes on, the program is left to finish.
      FView.AddLog(QStringLiteral("%1 %2 hala calisiyor; beklemeden devam ediliyor")
                       .arg(QString::fromStdString(ServerExecutableFileName()), QLatin1String(ASwitch)));
      break;
    case TServiceChangeOutcome::coDone: break;
  }
  PaintingPause(KAfterServerExePause);
  FView.UpdateServiceStatus();
}

void TServiceController::Install() {
  RunServerExe(KInstallSwitch);
  FView.AddLog(QStringLiteral("Servis kurulumu baslatildi"));
}

void TServiceController::Uninstall() {
  if (!FView.Confirm(QStringLiteral("Servisi kaldirmak istediginizden emin misiniz?"))) return;
  RunServerExe(KUninstallSwitch);
  FView.AddLog(QStringLiteral("Servis kaldirildi"));
}

void TServiceController::ChangeState(bool AStart) {
  {
    const QScopedValueRollback Busy(FBusy, true);
    const TServiceChangeResult Result =
        RunWhilePainting([this, AStart] { return AStart ? FControl.Start() : FControl.Stop(); });
    // Neither systemctl nor the rights prompt could be started: the service manager is out of
    // reach, and nothing more happens.
    if (Result.Outcome == TServiceChangeOutcome::coNotLaunched) return;
    // The request was made; its outcome is not looked at here, the state display shows it.
    if (Result.Done()) FView.AddLog(AStart ? QStringLiteral("Servis baslatildi") : QStringLiteral("Servis durduruldu"));
    PaintingPause(KAfterStartStopPause);
  }
  FView.UpdateServiceStatus();
}

void TServiceController::Start() { ChangeState(true); }

void TServiceController::Stop() { ChangeState(false); }

}  // namespace korvel::manager
