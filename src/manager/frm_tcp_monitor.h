#pragma once
// The TCP socket monitor of KorvelManager: whether the server's socket server runs and which
// mobile clients are connected, asked of the server's HTTP API every 2000 ms, and broadcast
// messages to those clients. One per program, created on first use and hidden when closed; its
// timer keeps asking after it is hidden.

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

namespace korvel::manager {

namespace Ui {
class TfrmTcpMonitor;
}

class TfrmTcpMonitor : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmTcpMonitor(QWidget* AParent = nullptr);
  ~TfrmTcpMonitor() override;

  // The API's host and port from now on; the socket port is shown in the caption.
  void SetServerInfo(const std::string& AIP, int AHttpPort, int ATcpPort);
  int HttpPort() const { return FHttpPort; }

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  void SetupGrid();
  void AddLog(const QString& AMessage);
  void RefreshStatus();
  void RefreshClients();
  // Both refreshes, unless a refresh is still waiting for its replies.
  void RefreshBoth();
  void BtnRefreshClick();
  void BtnBroadcastClick();
  void BtnClearLogClick();
  void TimerRefreshTimer();

  std::unique_ptr<Ui::TfrmTcpMonitor> FUi;
  std::string FServerIP = "127.0.0.1";
  int FHttpPort = 3001;
  int FTcpPort = 3002;
  bool FRefreshing = false;
  bool FCentred = false;
  QTimer FTimerRefresh{this};
};

}  // namespace korvel::manager
