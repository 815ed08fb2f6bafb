#include "manager/frm_tcp_monitor.h"

#include "gui/dialogs.h"
#include "gui/palette.h"
#include "gui/status_indicator.h"
#include "gui/widget_colours.h"
#include "gui/window_placement.h"
#include "manager/monitor_replies.h"
#include "manager/plain_ascii.h"
#include "manager/server_api_client.h"
#include "manager/window_texts.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "ui_frm_tcp_monitor.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QShowEvent>

#include <array>

namespace korvel::manager {

namespace {

constexpr int KClientWidth = 850;
constexpr int KClientHeight = 500;
constexpr int KRowHeight = 22;
constexpr std::chrono::milliseconds KRefreshInterval{2000};
const std::array<const char*, KClientColumns> KHeadings{"Client ID", "IP",       "Cihaz Adi", "Tip",
                                                        "Platform",  "Baglanti", "Son Ping"};
constexpr std::array<int, KClientColumns> KWidths{100, 100, 120, 80, 80, 130, 130};

}  // namespace

TfrmTcpMonitor::TfrmTcpMonitor(QWidget* AParent)
    : QWidget(AParent),
      FUi(std::make_unique<Ui::TfrmTcpMonitor>()),
      FRequestStop(std::make_shared<TRequestStop>()) {
  FUi->setupUi(this);
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_QuitOnClose, false);  // the program ends with its main window
  resize(KClientWidth, KClientHeight);
  SetBackgroundColour(*this, Qt::white);
  SetBoldText(*FUi->LabelTitle, KPalette::Navy, 12);
  FUi->ShapeStatus->SetFill(KPalette::Red);
  SetBoldText(*FUi->LabelStatus, KPalette::Red);
  SetBoldText(*FUi->LabelClientCount, KPalette::Navy);
  SetFixedPitchFont(*FUi->MemoLog, QStringLiteral("Consolas"));

  FServerIP = KApiHost;
  FHttpPort = KDefaultHttpPort;
  FTcpPort = TcpPortOf(KDefaultHttpPort);
  SetupGrid();

  FTimerRefresh.setObjectName(QStringLiteral("TimerRefresh"));
  FTimerRefresh.setInterval(KRefreshInterval);
  connect(&FTimerRefresh, &QTimer::timeout, this, &TfrmTcpMonitor::TimerRefreshTimer);
  connect(FUi->BtnRefresh, &QPushButton::clicked, this, &TfrmTcpMonitor::BtnRefreshClick);
  connect(FUi->BtnBroadcast, &QPushButton::clicked, this, &TfrmTcpMonitor::BtnBroadcastClick);
  connect(FUi->BtnClearLog, &QPushButton::clicked, this, &TfrmTcpMonitor::BtnClearLogClick);
}

TfrmTcpMonitor::~TfrmTcpMonitor() {
  FTimerRefresh.stop();
  FRequestStop->Raise();  // requests still waiting end now
  FRequests.WaitForAll();
}

void TfrmTcpMonitor::SetupGrid() {
  QTableWidget& Grid = *FUi->GridClients;
  Grid.setColumnCount(int(KClientColumns));
  Grid.setRowCount(1);  // under the heading row, one empty row
  QStringList Headings;
  for (const char* Heading : KHeadings) Headings << QString::fromLatin1(Heading);
  Grid.setHorizontalHeaderLabels(Headings);
  for (std::size_t Column = 0; Column < KClientColumns; ++Column) Grid.setColumnWidth(int(Column), KWidths[Column]);
  Grid.verticalHeader()->hide();  // no fixed column
  Grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Grid.verticalHeader()->setDefaultSectionSize(KRowHeight);
  Grid.horizontalHeader()->setFixedHeight(KRowHeight);
  Grid.horizontalHeader()->setHighlightSections(false);
}

void TfrmTcpMonitor::SetServerInfo(const std::string& AIP, int AHttpPort, int ATcpPort) {
  FServerIP = AIP;
  FHttpPort = AHttpPort;
  FTcpPort = ATcpPort;
  setWindowTitle(QStringLiteral("TCP Socket Monitor - %1:%2").arg(QString::fromStdString(AIP)).arg(ATcpPort));
}

void TfrmTcpMonitor::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  if (AEvent->spontaneous()) return;  // restored from the task bar: not newly shown
  if (!FCentred) {
    FCentred = true;
    CentreOnScreen(*this);
  }
  RefreshBoth(TRefreshCause::rcShown);
  FTimerRefresh.start();
}

void TfrmTcpMonitor::TimerRefreshTimer() { RefreshBoth(TRefreshCause::rcTick); }

void TfrmTcpMonitor::BtnRefreshClick() { RefreshBoth(TRefreshCause::rcButton); }

void TfrmTcpMonitor::RefreshBoth(TRefreshCause ACause) {
  if (FRefreshing) {
    if (ACause != TRefreshCause::rcTick) {
      FRefreshAgain = true;
      FLogAgain = FLogAgain || ACause == TRefreshCause::rcButton;
    }
    return;
  }
  FRefreshing = true;
  const TServerApiClient Client(FServerIP, FHttpPort, KMonitorTimeouts, FRequestStop);
  auto Clients = std::make_shared<TClientsReading>();
  FRequests.Run(
      [this, Client, Clients] {
        const TStatusChange Status = ReadStatusReply(Client.Get(KStatusPath));
        // Shown at once, while "/clients" is still asked.
        QMetaObject::invokeMethod(this, [this, Status] { ShowStatus(Status); }, Qt::QueuedConnection);
        *Clients = ReadClientsReply(Client.Get(KClientsPath));
      },
      [this, Clients, Log = ACause == TRefreshCause::rcButton] {
        ShowClients(*Clients);
        if (Log) AddLog(QStringLiteral("Yenilendi"));
        FRefreshing = false;
        if (std::exchange(FRefreshAgain, false))
          RefreshBoth(std::exchange(FLogAgain, false) ? TRefreshCause::rcButton : TRefreshCause::rcShown);
      });
}

void TfrmTcpMonitor::AddLog(const QString& AMessage) {
  FUi->MemoLog->appendPlainText(
      QStringLiteral("[%1] %2").arg(QString::fromStdString(FormatTime(Now())), AMessage));
  QScrollBar* Bar = FUi->MemoLog->verticalScrollBar();
  Bar->setValue(Bar->maximum());
}

void TfrmTcpMonitor::ShowStatus(TStatusChange AChange) {
  switch (AChange) {
    case TStatusChange::scNone: return;
    case TStatusChange::scRunning:
      korvel::ShowStatus(*FUi->ShapeStatus, *FUi->LabelStatus, QStringLiteral("TCP Server: AKTIF"), true);
      return;
    case TStatusChange::scStopped:
      korvel::ShowStatus(*FUi->ShapeStatus, *FUi->LabelStatus, QStringLiteral("TCP Server: KAPALI"), false);
      return;
    case TStatusChange::scError:
      korvel::ShowStatus(*FUi->ShapeStatus, *FUi->LabelStatus, QStringLiteral("Baglanti Hatasi"), false);
      return;
  }
}

void TfrmTcpMonitor::ShowClients(const TClientsReading& AReading) {
  QTableWidget& Grid = *FUi->GridClients;
  switch (AReading.Change) {
    case TClientsChange::ccNone: return;
    case TClientsChange::ccCountOnly: FUi->LabelClientCount->setText(QStringLiteral("Bagli Client: 0")); return;
    case TClientsChange::ccError: break;
    case TClientsChange::ccList: {
      QString Count = QStringLiteral("Bagli Client: %1").arg(AReading.Count);
      if (AReading.RowsCut) Count += QStringLiteral(" (ilk %1 gosteriliyor)").arg(KMaxClientRows);
      FUi->LabelClientCount->setText(Count);
      Grid.setRowCount(std::max(1, int(std::min(AReading.Count, KMaxClientRows))));
      Grid.clearContents();
      for (std::size_t Row = 0; Row < AReading.Rows.size(); ++Row)
        for (std::size_t Column = 0; Column < KClientColumns; ++Column)
          Grid.model()->setData(Grid.model()->index(int(Row), int(Column)),
                                QString::fromStdString(AReading.Rows[Row][Column]));
      break;
    }
  }
  if (!AReading.Error.empty())
    FUi->LabelClientCount->setText(PlainAscii(QStringLiteral("Hata: ") + QString::fromStdString(AReading.Error)));
}

void TfrmTcpMonitor::BtnBroadcastClick() {
  if (FBroadcasting) return;  // one at a time
  const QString Message = FUi->EditBroadcastMsg->text();
  if (Message.isEmpty()) {
    TMessageBox::Warning(this, KBoxTitle, QStringLiteral("Mesaj girin!"));
    return;
  }
  FBroadcasting = true;
  FUi->BtnBroadcast->setEnabled(false);
  const TServerApiClient Client(FServerIP, FHttpPort, KBroadcastTimeouts, FRequestStop);
  auto Reply = std::make_shared<TApiReply>();
  FRequests.Run([Client, Reply, Body = BroadcastBody(Message.toStdString())] {
    *Reply = Client.PostJson(KBroadcastPath, Body);
  }, [this, Reply, Message] {
    FBroadcasting = false;
    FUi->BtnBroadcast->setEnabled(true);
    if (Reply->Ok()) {
      AddLog(QStringLiteral("Broadcast gonderildi: ") + Message);
      FUi->EditBroadcastMsg->clear();
    } else if (Reply->Answered) {
      AddLog(QStringLiteral("Broadcast hatasi: ") + QString::fromStdString(Reply->StatusText));
    } else {
      AddLog(QStringLiteral("Hata: ") + PlainAscii(QString::fromStdString(Reply->Error)));
    }
  });
}

void TfrmTcpMonitor::BtnClearLogClick() { FUi->MemoLog->clear(); }

}  // namespace korvel::manager
