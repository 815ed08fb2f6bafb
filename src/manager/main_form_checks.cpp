// The main window's checks: both database connections and the server's HTTP API; the manual
// buttons, which only tell the user that the service does that work; the monitor's button.
#include "db/server_probe.h"
#include "gui/db_connection_panel.h"
#include "gui/dialogs.h"
#include "gui/painting_wait.h"
#include "gui/status_indicator.h"
#include "gui/wait_cursor.h"
#include "manager/frm_tcp_monitor.h"
#include "manager/main_form.h"
#include "manager/plain_ascii.h"
#include "manager/server_api_client.h"
#include "manager/settings_binding.h"
#include "manager/window_texts.h"
#include "ui_main_form.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace korvel::manager {

namespace {

// The port of "http://127.0.0.1:<text>/test": digits only, 1 to 65535, so that nothing typed into
// the port field can change the host or the path of the request.
std::optional<int> UrlPort(const std::string& AText) {
  int Port = 0;
  const auto [End, Error] = std::from_chars(AText.data(), AText.data() + AText.size(), Port);
  if (AText.empty() || AText.front() == '-' || Error != std::errc() || End != AText.data() + AText.size() ||
      Port < 1 || Port > 65535)
    return std::nullopt;
  return Port;
}

// A log line shows at most this much of a reply body.
constexpr qsizetype KLogBodyChars = 2000;

// The body as a log line shows it: cut visibly when it is longer than KLogBodyChars, or was
// longer than what was read of it.
QString BodyForLog(const TApiReply& AReply) {
  QString Text = QString::fromUtf8(AReply.Body);
  if (Text.size() <= KLogBodyChars && !AReply.BodyCut) return Text;
  qsizetype Keep = std::min(Text.size(), KLogBodyChars);
  if (Keep > 0 && Text.at(Keep - 1).isHighSurrogate()) --Keep;  // never half a character
  Text.truncate(Keep);
  return Text + (AReply.BodyCut ? QStringLiteral(" ... [kesildi: yanit %1 bayttan uzun]").arg(AReply.Body.size())
                                : QStringLiteral(" ... [kesildi: yanit %1 bayt]").arg(AReply.Body.size()));
}

}  // namespace

bool TMainForm::TestDatabase(const TDbConfig& AConfig, std::string& AMessage) {
  AMessage.clear();
  try {
    AMessage = RunWhilePainting([&AConfig] { return ProbeServerVersion(AConfig); });
    return true;
  } catch (const std::exception& E) {
    AMessage = E.what();
    return false;
  }
}

void TMainForm::ShowDatabaseTest(bool ALocal) {
  TDbConnectionPanel& Panel = ALocal ? *FUi->PanelLocalDB : *FUi->PanelMerkezDB;
  const TDbConfig Config = Panel.Read();  // the fields as typed, so unsaved edits are tested
  const QString Name = ALocal ? QStringLiteral("Local") : QStringLiteral("Merkez");

  std::string Message;
  bool Ok = false;
  {
    const TWaitCursor Hourglass;
    Ok = TestDatabase(Config, Message);
  }
  const QString Text = QString::fromStdString(Message);
  if (Ok) {
    Panel.ShowStatus(PlainAscii(QStringLiteral("OK - ") + Text), true);
    AddLog(QStringLiteral("%1 DB baglantisi basarili: %2").arg(Name, Text));
  } else {
    Panel.ShowStatus(QStringLiteral("Hata"), false);
    AddLog(QStringLiteral("%1 DB hatasi: %2").arg(Name, Text));
    TMessageBox::Error(this, KBoxTitle, PlainAscii(QStringLiteral("Baglanti hatasi:\n") + Text));
  }
}

void TMainForm::BtnLocalTestClick() { ShowDatabaseTest(true); }

void TMainForm::BtnMerkezTestClick() {
  if (QString::fromStdString(FUi->PanelMerkezDB->Read().Host).trimmed().isEmpty()) {
    TMessageBox::Warning(this, KBoxTitle, QStringLiteral("Merkez host adresi girilmedi!"));
    return;
  }
  ShowDatabaseTest(false);
}

void TMainForm::TestApi() {
  if (FApiTestGoing) return;
  const std::string PortText = FUi->EditServerPort->text().toStdString();
  const std::optional<int> Port = UrlPort(PortText);
  if (!Port) {
    TApiReply Reply;
    Reply.Error = "Gecersiz adres: http://" + std::string(KApiHost) + ":" + PortText + KTestPath;
    ShowApiTest(Reply);
    return;
  }
  FApiTestGoing = true;
  const TServerApiClient Client(KApiHost, *Port, KTestTimeouts, FRequestStop);
  auto Reply = std::make_shared<TApiReply>();
  FRequests.Run([Client, Reply] { *Reply = Client.Get(KTestPath); },
                [this, Reply] {
                  FApiTestGoing = false;
                  ShowApiTest(*Reply);
                });
}

void TMainForm::ShowApiTest(const TApiReply& AReply) {
  if (AReply.Ok()) {
    SetStatus(*FUi->ShapeServerStatus, *FUi->LabelServerStatus, QStringLiteral("Calisiyor"), true);
    AddLog(QStringLiteral("API Test basarili: ") + BodyForLog(AReply));
  } else if (AReply.Answered) {
    SetStatus(*FUi->ShapeServerStatus, *FUi->LabelServerStatus, QStringLiteral("Hata: %1").arg(AReply.Status), false);
  } else {
    SetStatus(*FUi->ShapeServerStatus, *FUi->LabelServerStatus, QStringLiteral("Baglanti yok"), false);
    AddLog(QStringLiteral("API Test hatasi: ") + QString::fromStdString(AReply.Error));
  }
}

void TMainForm::ShowManualNotice(const QString& ANotice, const QString& ALogLine) {
  TMessageBox::Information(this, KBoxTitle, ANotice);
  AddLog(ALogLine);
}

void TMainForm::BtnTcpMonitorClick() {
  if (!FTcpMonitor) FTcpMonitor = std::make_unique<TfrmTcpMonitor>(this);
  // The port field as it stands, saved or not.
  const int Port = IntegerOrDefault(FUi->EditServerPort->text().toStdString(), KDefaultHttpPort);
  FTcpMonitor->SetServerInfo(KApiHost, Port, TcpPortOf(Port));
  if (FTcpMonitor->isVisible()) {  // already open, perhaps behind: to the front
    FTcpMonitor->raise();
    FTcpMonitor->activateWindow();
  }
  FTcpMonitor->show();
}

}  // namespace korvel::manager
