#include "manager/checks_controller.h"

#include "db/server_probe.h"
#include "gui/painting_wait.h"
#include "gui/wait_cursor.h"
#include "manager/plain_ascii.h"
#include "manager/server_api_client.h"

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

TChecksController::TChecksController(TMainView& AView)
    : FView(AView), FRequestStop(std::make_shared<TRequestStop>()) {}

TChecksController::~TChecksController() { EndRequests(); }

void TChecksController::EndRequests() {
  FRequestStop->Raise();
  FRequests.WaitForAll();
}

bool TChecksController::TestDatabase(const TDbConfig& AConfig, std::string& AMessage) {
  AMessage.clear();
  try {
    AMessage = RunWhilePainting([&AConfig] { return ProbeServerVersion(AConfig, KManagerVersionQuery); });
    return true;
  } catch (const std::exception& E) {
    AMessage = E.what();
    return false;
  }
}

void TChecksController::CheckDatabase(TDbSide ASide, const TDbConfig& AConfig) {
  if (ASide == TDbSide::dsMerkez && QString::fromStdString(AConfig.Host).trimmed().isEmpty()) {
    FView.ShowWarning(QStringLiteral("Merkez host adresi girilmedi!"));
    return;
  }
  std::string Message;
  bool Ok = false;
  {
    const TWaitCursor Hourglass;
    Ok = TestDatabase(AConfig, Message);
  }
  const QString Name = QLatin1String(DbSideName(ASide));
  // The version as the server gave it; an error in the manager's plain ASCII.
  const QString Text = Ok ? QString::fromStdString(Message) : PlainAscii(QString::fromStdString(Message));
  if (Ok) {
    FView.ShowDatabaseStatus(ASide, QStringLiteral("OK - ") + Text, true);
    FView.AddLog(QStringLiteral("%1 DB baglantisi basarili: %2").arg(Name, Text));
  } else {
    FView.ShowDatabaseStatus(ASide, QStringLiteral("Hata"), false);
    FView.AddLog(QStringLiteral("%1 DB hatasi: %2").arg(Name, Text));
    FView.ShowError(QStringLiteral("Baglanti hatasi:\r\n") + Text);
  }
}

void TChecksController::TestApi(const std::string& APortText) {
  if (FApiTestGoing) return;
  const std::optional<int> Port = UrlPort(APortText);
  if (!Port) {
    TApiReply Reply;
    Reply.Error = "Gecersiz adres: http://" + std::string(KApiHost) + ":" + APortText + KTestPath;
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

void TChecksController::ShowApiTest(const TApiReply& AReply) {
  if (AReply.Ok()) {
    FView.ShowApiStatus(QStringLiteral("Calisiyor"), true);
    FView.AddLog(QStringLiteral("API Test basarili: ") + BodyForLog(AReply));
  } else if (AReply.Answered) {
    FView.ShowApiStatus(QStringLiteral("Hata: %1").arg(AReply.Status), false);
  } else {
    FView.ShowApiStatus(QStringLiteral("Baglanti yok"), false);
    FView.AddLog(QStringLiteral("API Test hatasi: ") + PlainAscii(QString::fromStdString(AReply.Error)));
  }
}

void TChecksController::ShowManualNotice(const TManualAction& AAction) {
  FView.ShowNotice(QLatin1String(AAction.Notice));
  FView.AddLog(QLatin1String(AAction.LogLine));
}

}  // namespace korvel::manager
