#pragma once
// The main window of KorvelManager: edits the settings file the managed server reads, installs,
// removes, starts, stops and watches its service, tests both databases and the server's HTTP API,
// and follows the server's log. Requests to the server's API run on background threads; the
// window's other waits keep it painting.

#include "config/app_config.h"
#include "gui/background_runner.h"
#include "gui/service_state_reader.h"
#include "manager/log_follower.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCloseEvent;
class QLabel;

namespace korvel {
class TConfigManager;
class TServiceControl;
class TStatusIndicator;
}  // namespace korvel

namespace korvel::manager {

namespace Ui {
class TMainForm;
}
class TfrmTcpMonitor;
class TRequestStop;
struct TApiReply;

class TMainForm : public QWidget {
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
  bool RequestsGoing() const { return FRequests.Busy(); }

  // Appends "hh:nn:ss | message" to the log view.
  void AddLog(const QString& AMessage);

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
  // change the window waits a moment for it; a timer tick only asks.
  void UpdateServiceStatus();
  void ShowServiceState(int ACode);
  void RunServerExe(const std::string& ASwitch);
  void BtnServiceInstallClick();
  void BtnServiceUninstallClick();
  // Start (or stop) through the service manager, then a pause and a fresh display.
  void ChangeServiceState(bool AStart);
  void BtnServiceStartClick();
  void BtnServiceStopClick();
  void TimerStatusTimer();

  // Checks
  // True when a connection of its own opened and the version query ran; AMessage is then the
  // server's version, otherwise the error's text.
  bool TestDatabase(const TDbConfig& AConfig, std::string& AMessage);
  void ShowDatabaseTest(bool ALocal);
  void BtnLocalTestClick();
  void BtnMerkezTestClick();
  // GET /test on a background thread; a click while one waits is left out.
  void TestApi();
  void ShowApiTest(const TApiReply& AReply);
  void ShowManualNotice(const QString& ANotice, const QString& ALogLine);
  void BtnTcpMonitorClick();

  // Server log
  void LoadLogTail();
  void TimerLogTimer();
  void BtnLogClearClick();
  void BtnLogOpenClick();
  void AppendServerLines(const std::vector<std::string>& ALines);
  void ScrollLogToEnd();

  void SetStatus(TStatusIndicator& AIndicator, QLabel& ALabel, const QString& AText, bool AOk);

  std::unique_ptr<Ui::TMainForm> FUi;
  TConfigManager& FConfigManager;
  TServiceControl& FServiceControl;
  std::string FServerFolder;
  TLogFollower FLogFollower;
  bool FConfigChanged = false;
  bool FServiceBusy = false;  // a service change is under way: the timer leaves the display alone
  bool FCentred = false;
  QTimer FTimerStatus{this};
  QTimer FTimerLog{this};
  TServiceStateReader FServiceState;
  std::unique_ptr<TfrmTcpMonitor> FTcpMonitor;  // made on first use, kept until the window goes
  bool FApiTestGoing = false;
  const std::shared_ptr<TRequestStop> FRequestStop;
  TBackgroundRunner FRequests{*this};  // last: its runs end before the rest goes
};

}  // namespace korvel::manager
