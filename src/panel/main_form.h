#pragma once
// The control panel of KorvelServis: edits the settings, tests both connections, installs and
// controls the service, runs the manual copies and a manual backup, and shows the log live.

#include "gui/background_runner.h"
#include "gui/service_state_reader.h"
#include "logging/logger.h"
#include "sync/sync_engine.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TMainForm;
}

namespace korvel {

class TDbConnectionPanel;
class TLogView;
class TServiceControl;
struct TServiceChangeResult;

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // Works on AServices' settings, log and backup engine and on AServiceControl's service, all of
  // which must outlive the window.
  TMainForm(TSyncEngineServices AServices, TServiceControl& AServiceControl, QWidget* AParent = nullptr);
  ~TMainForm() override;

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  // What one service button asks for and reports.
  struct TServiceAction {
    TServiceChangeResult (TServiceControl::*Change)();
    const char* DoneLine;
    const char* FailureLine;
    bool LogBeforeWait;
    // When set, a failure other than a refused rights prompt logs this followed by the reason the
    // change reported, instead of FailureLine (which names the prompt as the cause).
    const char* ReasonLine = nullptr;
  };

  void FormCreate();
  void ConnectHandlers();
  void LoadConfigToForm();
  void SaveFormToConfig();

  void BtnSaveClick();
  void BtnServiceInstallClick();
  void BtnServiceUninstallClick();
  void BtnServiceStartClick();
  void BtnServiceStopClick();
  void BtnServiceRefreshClick();
  void TimerStatusTimer();
  void BtnLocalTestClick();
  void BtnMerkezTestClick();
  void BtnUrunlerAlClick();
  void BtnUrunlerGonderClick();
  void BtnSatislarAlClick();
  void BtnSatislarGonderClick();
  void BtnBackupGozatClick();
  void BtnManuelYedekClick();
  void BtnLogClearClick();
  void BtnLogOpenClick();

  // Runs AProc on a background thread with the operation buttons disabled; they come back, and
  // then AFinished runs, on the window thread once AProc has ended.
  void RunInThread(std::function<void()> AProc, std::function<void()> AFinished = {});
  void SetButtonsEnabled(bool AEnabled);
  // The service state is read beside the window thread: at creation, on "Yenile" and after a
  // button the window waits a moment for it; a timer tick only asks.
  void RefreshServiceStatus();
  void ShowServiceStatus(TServiceRunState AState);
  void ChangeService(const TServiceAction& AAction);
  void TestConnection(TDbConnectionPanel& APanel);
  void RunManualCopy(const char* ALine, bool (TSyncEngine::*ACopy)());
  void ManualBackupEnded(bool ASuccess);
  void AddLog(const std::string& AMessage, TLogLevel ALevel);
  void HandleLog(const std::string& AMessage, TLogLevel ALevel, TDateTime ATime);

  std::unique_ptr<Ui::TMainForm> FUi;
  TSyncEngineServices FServices;
  TServiceControl& FServiceControl;
  std::unique_ptr<TLogView> FLogView;
  QTimer FTimerStatus{this};
  TServiceStateReader FServiceState;
  std::unique_ptr<TSyncEngine> FSyncEngine;
  int FRunsGoing = 0;  // background runs whose end the window thread has not yet seen
  TBackgroundRunner FRunner{*this};  // after the engine: its runs end before the engine goes
};

}  // namespace korvel
