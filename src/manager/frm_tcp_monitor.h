#pragma once
// The TCP socket monitor of KorvelManager: whether the server's socket server runs and which
// mobile clients are connected, asked of the server's HTTP API every 2000 ms, and broadcast
// messages to those clients. One per program, created on first use and hidden when closed; its
// timer keeps asking after it is hidden.
//
// The requests run on background threads and their answers come back to the window thread, so
// both windows paint and take input while the server is slow; a window that goes ends its
// requests at once.

#include "gui/background_runner.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

namespace korvel::manager {

namespace Ui {
class TfrmTcpMonitor;
}
class TRequestStop;
struct TClientsReading;
enum class TStatusChange : std::uint8_t;

class TfrmTcpMonitor : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmTcpMonitor(QWidget* AParent = nullptr);
  ~TfrmTcpMonitor() override;

  // The API's host and port from now on; the socket port is shown in the caption.
  void SetServerInfo(const std::string& AIP, int AHttpPort, int ATcpPort);
  int HttpPort() const { return FHttpPort; }
  // True while a refresh or a broadcast waits for the server.
  bool RequestsGoing() const { return FRequests.Busy(); }

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  // Why a refresh is asked for.
  enum class TRefreshCause : std::uint8_t { rcTick, rcShown, rcButton };

  void SetupGrid();
  void AddLog(const QString& AMessage);
  void ShowStatus(TStatusChange AChange);
  void ShowClients(const TClientsReading& AReading);
  // "/status", then "/clients", one after the other on a background thread. A tick that comes
  // while a refresh still waits is left out; when the window is shown or "Yenile" is clicked
  // meanwhile, one more refresh follows.
  void RefreshBoth(TRefreshCause ACause);
  void BtnRefreshClick();
  void BtnBroadcastClick();
  void BtnClearLogClick();
  void TimerRefreshTimer();

  std::unique_ptr<Ui::TfrmTcpMonitor> FUi;
  std::string FServerIP = "127.0.0.1";
  int FHttpPort = 3001;
  int FTcpPort = 3002;
  bool FRefreshing = false;
  bool FRefreshAgain = false;  // asked for while a refresh was under way
  bool FLogAgain = false;      // ... by "Yenile"
  bool FBroadcasting = false;
  bool FCentred = false;
  QTimer FTimerRefresh{this};
  const std::shared_ptr<TRequestStop> FRequestStop;
  TBackgroundRunner FRequests{*this};  // last: its runs end before the rest goes
};

}  // namespace korvel::manager
