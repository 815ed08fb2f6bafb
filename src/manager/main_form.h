#pragma once
// The main window of KorvelManager: edits the settings file the managed server reads, installs,
// removes, starts, stops and watches its service, tests both databases and the server's HTTP API,
// and follows the server's log. Requests to the server's API run on background threads; the
// window's other waits keep it painting.

#include "gui/service_state_reader.h"
#include "manager/checks_controller.h"
#include "manager/log_follower.h"
#include "manager/main_view.h"
#include "manager/service_controller.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCloseEvent;

namespace korvel {
class TConfigManager;
class TDbConnectionPanel;
class TServiceControl;
}  // namespace korvel

namespace korvel::manager {

namespace Ui {
class TMainForm;
}
class TfrmTcpMonitor;

// The window shows and wires; what its service buttons and checks do is their controllers'.
class TMainForm : public QWidget, private TMainView {
  Q_OBJECT

 public:
  // AServerFolder (ending with '/') holds the server's executable and log; AConfigManager's
  // settings files are the ones the server reads.
  TMainForm(TConfigManager& AConfigManager, TServiceControl& AServiceControl, std::string AServerFolder,
            QWidget* AParent = nullptr);
  ~TMainForm() override;

  // Lines of the server log already shown.
  std::int64_t LastLogLine() const { return FLogFollower.LastLogLine(); }
  // True while settings were changed through the folder button and not yet saved.
  bool ConfigChanged() const { return FConfigChanged; }
  // The monitor window once it was first asked for, else null.
  TfrmTcpMonitor* TcpMonitor() const { return FTcpMonitor.get(); }
  // True while an API test waits for the server.
  bool RequestsGoing() const { return FChecks.RequestsGoing(); }

  // Appends "hh:nn:ss | message" to the log view.
  void AddLog(const QString& AMessage) override;

 protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;

 private:
  void SetupControls();
  void ConnectHandlers();

  // Settings. False when the settings file is there and does not read.
  bool LoadSettings();
  // Throws when the settings file cannot be written.
  void SaveSettings();
  // SaveSettings with its error shown in the error box; false when it failed.
  bool TrySaveSettings();
  void SettingsToControls();
  void ControlsToSettings();
  void BtnSaveClick();
  void BtnBackupGozatClick();

  // Service. The state is read beside the window thread: at creation, on "Yenile" and after a
  // change the window waits a moment for it; a timer tick only asks, unless a change is under way.
  void UpdateServiceStatus() override;
  void ShowServiceState(int ACode);
  void BtnServiceInstallClick();
  void BtnServiceUninstallClick();
  void BtnServiceStartClick();
  void BtnServiceStopClick();
  void TimerStatusTimer();

  // Checks
  void BtnLocalTestClick();
  void BtnMerkezTestClick();
  void BtnServerTestClick();
  void BtnTcpMonitorClick();

  // Server log
  void LoadLogTail();
  void TimerLogTimer();
  void BtnLogClearClick();
  void BtnLogOpenClick();
  void AppendServerLines(const std::vector<std::string>& ALines);
  void ScrollLogToEnd();

  // What the controllers show.
  void ShowNotice(const QString& AText) override;
  void ShowWarning(const QString& AText) override;
  void ShowError(const QString& AText) override;
  bool Confirm(const QString& AQuestion) override;
  void ShowDatabaseStatus(TDbSide ASide, const QString& AText, bool AOk) override;
  void ShowApiStatus(const QString& AText, bool AOk) override;
  TDbConnectionPanel& DatabasePanel(TDbSide ASide) const;

  std::unique_ptr<Ui::TMainForm> FUi;
  TConfigManager& FConfigManager;
  std::string FServerFolder;
  TLogFollower FLogFollower;
  bool FConfigChanged = false;
  bool FCentred = false;
  QTimer FTimerStatus{this};
  QTimer FTimerLog{this};
  TServiceController FService;
  TServiceStateReader FServiceState;
  std::unique_ptr<TfrmTcpMonitor> FTcpMonitor;  // made on first use, kept until the window goes
  TChecksController FChecks;  // last: an API test still waiting ends before the rest goes
};

}  // namespace korvel::manager
