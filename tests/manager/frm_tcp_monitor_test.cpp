// The TCP socket monitor, opened from the main window, against the stand-in server.
#include "gui/palette.h"
#include "gui/status_indicator.h"
#include "gui/widget_colours.h"
#include "manager/frm_tcp_monitor.h"
#include "manager/manager_window.h"
#include "manager/monitor_replies.h"
#include "support/free_port.h"

#include <QHeaderView>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace korvel::test {

using namespace korvel::manager;

namespace {

const std::string KTwoClients =
    R"({"clients":[{"id":"c1","ip":"10.0.0.7","deviceName":"Kasa 1","clientType":"pos","platform":"android",)"
    R"("connectedAt":"2025-03-05 14:07:00","lastPing":"2025-03-05 14:09:58"},)"
    R"({"id":"c2","ip":"10.0.0.8","deviceName":"El Terminali","clientType":"stok","platform":"ios",)"
    R"("connectedAt":"2025-03-05 14:08:12","lastPing":"2025-03-05 14:09:59"}]})";

// The main window with its port field on the stand-in server, and the monitor opened from it.
struct TMonitorFixture {
  TStandInServer Server;
  TManagerWindow W;
  TfrmTcpMonitor* Monitor = nullptr;

  explicit TMonitorFixture(const QString& APortText = {}) {
    W.Open();
    W.Child<QLineEdit>("EditServerPort").setText(APortText.isEmpty() ? QString::number(Server.Port()) : APortText);
    W.Click("BtnTcpMonitor");
    Monitor = W.Form->TcpMonitor();
    WaitForRequests();
  }

  // Keeps both windows going until the monitor's requests have been answered.
  void WaitForRequests() const {
    if (!QTest::qWaitFor([this] { return !Monitor->RequestsGoing(); }, 15000))
      throw std::runtime_error("the monitor's requests did not end");
  }

  template <class TWidget>
  TWidget& Child(const char* AName) const {
    auto* Widget = Monitor->findChild<TWidget*>(QString::fromLatin1(AName));
    if (Widget == nullptr) throw std::runtime_error(std::string("no control ") + AName);
    return *Widget;
  }
  QTableWidget& Grid() const { return Child<QTableWidget>("GridClients"); }
  QString Cell(int ARow, int AColumn) const { return Grid().model()->index(ARow, AColumn).data().toString(); }
  QStringList Row(int ARow) const {
    QStringList Cells;
    for (int Column = 0; Column < Grid().columnCount(); ++Column) Cells << Cell(ARow, Column);
    return Cells;
  }
  QString StatusText() const { return Child<QLabel>("LabelStatus").text(); }
  QString CountText() const { return Child<QLabel>("LabelClientCount").text(); }
  QStringList LogLines() const {
    const QString Text = Child<QPlainTextEdit>("MemoLog").toPlainText();
    return Text.isEmpty() ? QStringList() : Text.split('\n');
  }
  QString LastLog() const {
    static const QRegularExpression KStamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
    const QStringList Lines = LogLines();
    if (Lines.isEmpty() || !KStamp.match(Lines.back()).hasMatch()) return QString();
    return Lines.back().mid(11);
  }
  void Refresh() const {
    QTest::mouseClick(&Child<QPushButton>("BtnRefresh"), Qt::LeftButton);
    WaitForRequests();
  }
  void Broadcast(const QString& AMessage) const {
    Child<QLineEdit>("EditBroadcastMsg").setText(AMessage);
    QTest::mouseClick(&Child<QPushButton>("BtnBroadcast"), Qt::LeftButton);
    WaitForRequests();
  }
};

const QStringList KEmptyRow{"", "", "", "", "", "", ""};

// Status codes of the _data rows that stand for a server that misbehaves.
constexpr int KNoServer = 0;  // gone: connections are refused
constexpr int KSilent = -1;   // takes the request and never answers
constexpr int KTrickle = -2;  // answers one byte every 0.4 s
constexpr int KHuge = -3;     // answers 200 MB

// Makes APath answer as a _data row says.
void Answer(TStandInServer& AServer, const std::string& APath, int AStatus, const QString& ABody) {
  switch (AStatus) {
    case KNoServer: AServer.Stop(); return;
    case KSilent: AServer.SetReply(APath, TStandInReply::Silent()); return;
    case KTrickle: AServer.SetReply(APath, TStandInReply::Trickling(ABody.toStdString())); return;
    case KHuge: AServer.SetReply(APath, TStandInReply::Huge(200u << 20)); return;
    default: AServer.SetReply(APath, {AStatus, ABody.toStdString()});
  }
}

// {"clients":[...]} with ACount clients c0, c1, ...; AOut receives the grid rows they give.
QString ManyClients(int ACount, QList<QStringList>& AOut) {
  QStringList Clients;
  for (int I = 0; I < ACount; ++I) {
    Clients << QString(R"({"id":"c%1"})").arg(I);
    if (I < int(KMaxClientRows)) AOut << QStringList{QString("c%1").arg(I), "-", "-", "-", "-", "-", "-"};
  }
  return R"({"clients":[)" + Clients.join(',') + "]}";
}

}  // namespace

class FrmTcpMonitorTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QCOMPARE(std::exchange(TManagerWindow::UnansweredBoxes(), 0), 0); }

  void OpensOnceFromTheMainWindowWithItsPortText() {
    TMonitorFixture F;
    QVERIFY(F.Monitor != nullptr);
    QVERIFY(F.Monitor->isVisible());
    QCOMPARE(F.Monitor->windowTitle(), QString("TCP Socket Monitor - 127.0.0.1:%1").arg(F.Server.Port() + 1));
    // Shown: both asked at once, and the answers shown.
    QCOMPARE(F.Server.CountOf("/status"), std::size_t(1));
    QCOMPARE(F.Server.CountOf("/clients"), std::size_t(1));
    QCOMPARE(F.StatusText(), QString("TCP Server: AKTIF"));
    QCOMPARE(F.Child<TStatusIndicator>("ShapeStatus").Fill(), KPalette::Lime);
    QCOMPARE(TextColour(F.Child<QLabel>("LabelStatus")), KPalette::Green);
    QCOMPARE(F.CountText(), QString("Bagli Client: 0"));
    QCOMPARE(F.Grid().rowCount(), 1);
    QVERIFY(F.Monitor->size().width() >= 850 && F.Monitor->size().height() >= 500);
    QVERIFY(F.Monitor->maximumSize().width() > 850);  // resizable

    // The same window again, with the port field as it stands now.
    F.Monitor->close();
    F.W.Child<QLineEdit>("EditServerPort").setText("3010");
    F.W.Click("BtnTcpMonitor");
    QCOMPARE(F.W.Form->TcpMonitor(), F.Monitor);
    QCOMPARE(F.Monitor->windowTitle(), QString("TCP Socket Monitor - 127.0.0.1:3011"));
    QCOMPARE(F.Monitor->HttpPort(), 3010);
  }

  void APortTextThatIsNoNumberMeans3001() {
    TMonitorFixture F("port");
    QCOMPARE(F.Monitor->windowTitle(), QString("TCP Socket Monitor - 127.0.0.1:3002"));
    QCOMPARE(F.Monitor->HttpPort(), 3001);
  }

  // A port past 65535 is no port: it never reaches the server at the port's lower 16 bits.
  void APortPast65535ReachesNoServer() {
    TStandInServer Other;
    TMonitorFixture F(QString::number(Other.Port() + 65536));
    QCOMPARE(F.StatusText(), QString("Baglanti Hatasi"));
    QCOMPARE(F.CountText(), QString("Hata: Gecersiz port: %1").arg(Other.Port() + 65536));
    QCOMPARE(Other.CountOf("/status") + Other.CountOf("/clients"), std::size_t(0));
  }

  void GridHasTheClientColumns() {
    TMonitorFixture F;
    QTableWidget& Grid = F.Grid();
    QStringList Headings;
    QList<int> Widths;
    for (int Column = 0; Column < Grid.columnCount(); ++Column) {
      Headings << Grid.horizontalHeaderItem(Column)->text();
      Widths << Grid.columnWidth(Column);
    }
    QCOMPARE(Headings, (QStringList{"Client ID", "IP", "Cihaz Adi", "Tip", "Platform", "Baglanti", "Son Ping"}));
    QCOMPARE(Widths, (QList<int>{100, 100, 120, 80, 80, 130, 130}));
    QCOMPARE(Grid.verticalHeader()->defaultSectionSize(), 22);
    QVERIFY(!Grid.verticalHeader()->isVisible());
    QCOMPARE(Grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(Grid.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(F.Child<QLineEdit>("EditBroadcastMsg").placeholderText(), QString("Broadcast mesaji..."));
  }

  void EveryControlIsReachableByKeyboardAndNamedForScreenReaders() {
    TMonitorFixture F;
    int Checked = 0;
    QCOMPARE(UnreachableOrUnnamed(*F.Monitor, Checked), QStringList());
    QCOMPARE(Checked, 6);
  }

  void StatusRepliesSetOrKeepTheState_data() {
    QTest::addColumn<int>("Status");  // or how the server misbehaves
    QTest::addColumn<QString>("Body");
    QTest::addColumn<QString>("Shown");
    QTest::newRow("not running") << 200 << R"({"tcpsocket":{"running":false}})" << "TCP Server: KAPALI";
    QTest::newRow("without running") << 200 << R"({"tcpsocket":{}})" << "TCP Server: KAPALI";
    QTest::newRow("without tcpsocket") << 200 << R"({"uptime":12})" << "TCP Server: AKTIF";
    QTest::newRow("status 500") << 500 << R"({"tcpsocket":{"running":false}})" << "TCP Server: AKTIF";
    QTest::newRow("invalid JSON") << 200 << "tcpsocket: kapali" << "TCP Server: AKTIF";
    QTest::newRow("JSON not an object") << 200 << "[true]" << "Baglanti Hatasi";
    QTest::newRow("no server") << KNoServer << "" << "Baglanti Hatasi";
    QTest::newRow("silent") << KSilent << "" << "Baglanti Hatasi";
    QTest::newRow("trickle") << KTrickle << R"(       {"tcpsocket":{"running":false}})" << "Baglanti Hatasi";
    QTest::newRow("200 MB") << KHuge << "" << "Baglanti Hatasi";
  }

  void StatusRepliesSetOrKeepTheState() {
    QFETCH(int, Status);
    QFETCH(QString, Body);
    QFETCH(QString, Shown);
    TMonitorFixture F;
    QCOMPARE(F.StatusText(), QString("TCP Server: AKTIF"));
    Answer(F.Server, "/status", Status, Body);
    QElapsedTimer Clock;
    Clock.start();
    F.Refresh();
    // Each of the two requests within its 1000 ms connect and 1000 ms response limits.
    QVERIFY2(Clock.elapsed() < 5000, qPrintable(QString::number(Clock.elapsed())));
    QCOMPARE(F.StatusText(), Shown);
    const bool Active = Shown == "TCP Server: AKTIF";
    QCOMPARE(F.Child<TStatusIndicator>("ShapeStatus").Fill(), Active ? KPalette::Lime : KPalette::Red);
    QCOMPARE(TextColour(F.Child<QLabel>("LabelStatus")), Active ? KPalette::Green : KPalette::Red);
    QCOMPARE(F.LastLog(), QString("Yenilendi"));  // failures are shown, never logged
  }

  void ClientRepliesFillOrKeepTheGrid_data() {
    QTest::addColumn<int>("Status");  // or how the server misbehaves
    QTest::addColumn<QString>("Body");
    QTest::addColumn<QString>("Count");
    QTest::addColumn<QList<QStringList>>("Rows");
    const QStringList Kasa{"c1", "10.0.0.7", "Kasa 1", "pos", "android", "2025-03-05 14:07:00", "2025-03-05 14:09:58"};
    const QStringList Terminal{"c2", "10.0.0.8", "El Terminali", "stok", "ios", "2025-03-05 14:08:12", "2025-03-05 14:09:59"};
    const QList<QStringList> Kept{Kasa, Terminal};
    QTest::newRow("empty array") << 200 << R"({"clients":[]})" << "Bagli Client: 0" << QList<QStringList>{KEmptyRow};
    QTest::newRow("without deviceName") << 200 << R"({"clients":[{"id":"c9","ip":"10.0.0.9","platform":null}]})"
                                        << "Bagli Client: 1" << QList<QStringList>{{"c9", "10.0.0.9", "-", "-", "-", "-", "-"}};
    QTest::newRow("numbers and booleans") << 200 << R"({"clients":[{"id":42,"clientType":false,"lastPing":1.5}]})"
                                          << "Bagli Client: 1" << QList<QStringList>{{"42", "-", "-", "false", "-", "-", "1.5"}};
    QTest::newRow("without clients") << 200 << R"({"toplam":2})" << "Bagli Client: 0" << Kept;
    QTest::newRow("clients not an array") << 200 << R"({"clients":"yok"})" << "Bagli Client: 0" << Kept;
    QTest::newRow("status 500") << 500 << R"({"clients":[]})" << "Bagli Client: 2" << Kept;
    QTest::newRow("invalid JSON") << 200 << "clients=0" << "Bagli Client: 2" << Kept;
    QTest::newRow("JSON not an object") << 200 << R"("clients")" << "Hata: yanit bir JSON nesnesi degil" << Kept;
    QTest::newRow("a bad client") << 200 << R"({"clients":[{"id":"c5"},7,{"id":"c6"}]})"
                                   << "Hata: clients[1] bir JSON nesnesi degil"
                                   << QList<QStringList>{{"c5", "-", "-", "-", "-", "-", "-"}, KEmptyRow, KEmptyRow};
    QTest::newRow("no server") << KNoServer << "" << "Hata: Baglanti kurulamadi" << Kept;
    QTest::newRow("silent") << KSilent << "" << "Hata: Yanit alinamadi" << Kept;
    QTest::newRow("trickle") << KTrickle << R"(      {"clients":[]})"
                             << "Hata: Yanit alinamadi: istek 2000 ms icinde tamamlanmadi" << Kept;
    QTest::newRow("200 MB") << KHuge << "" << "Hata: yanit 1048576 bayt sinirini asiyor" << Kept;
    QList<QStringList> Listed;
    const QString Many = ManyClients(3000, Listed);
    QTest::newRow("more than the grid lists") << 200 << Many << "Bagli Client: 3000 (ilk 1000 gosteriliyor)" << Listed;
  }

  void ClientRepliesFillOrKeepTheGrid() {
    QFETCH(int, Status);
    QFETCH(QString, Body);
    QFETCH(QString, Count);
    QFETCH(QList<QStringList>, Rows);
    TMonitorFixture F;
    F.Server.SetReply("/clients", {200, KTwoClients});
    F.Refresh();
    QCOMPARE(F.CountText(), QString("Bagli Client: 2"));
    QCOMPARE(F.Grid().rowCount(), 2);

    Answer(F.Server, "/clients", Status, Body);
    F.Refresh();
    QVERIFY2(F.CountText().startsWith(Count), qPrintable(F.CountText()));
    QCOMPARE(F.Grid().rowCount(), Rows.size());
    for (int Row = 0; Row < Rows.size(); ++Row) QCOMPARE(F.Row(Row), Rows[Row]);
  }

  void RefreshLogsAndClearEmptiesTheLog() {
    TMonitorFixture F;
    F.Server.ClearRequests();
    F.Refresh();
    QCOMPARE(F.Server.CountOf("/status"), std::size_t(1));
    QCOMPARE(F.Server.CountOf("/clients"), std::size_t(1));
    QCOMPARE(F.LogLines().size(), 1);
    QCOMPARE(F.LastLog(), QString("Yenilendi"));
    QTest::mouseClick(&F.Child<QPushButton>("BtnClearLog"), Qt::LeftButton);
    QVERIFY(F.LogLines().isEmpty());
  }

  void BroadcastSendsWhatWasTypedAsJson_data() {
    QTest::addColumn<QString>("Message");
    QTest::newRow("plain") << "Kasalar 5 dakika sonra kapanacak";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("quote backslash newline turkish") << "Fiyat \"yeni\" C:\\fiyat\nÇağrı Şükrü İğdır öğün ü";
  }

  void BroadcastSendsWhatWasTypedAsJson() {
    QFETCH(QString, Message);
    TMonitorFixture F;
    F.Server.ClearRequests();
    F.Broadcast(Message);
    const std::vector<TStandInRequest> Requests = F.Server.Requests();
    QCOMPARE(Requests.size(), std::size_t(1));
    const TStandInRequest& Request = Requests.front();
    QCOMPARE(QString::fromStdString(Request.Method), QString("POST"));
    QCOMPARE(QString::fromStdString(Request.Path), QString("/broadcast"));
    QVERIFY2(Request.ContentType.starts_with("application/json"), Request.ContentType.c_str());
    QCOMPARE(Request.Body.front(), '{');  // UTF-8 without a byte-order mark
    QVERIFY(nlohmann::json::accept(Request.Body));
    const nlohmann::json Body = nlohmann::json::parse(Request.Body);
    QCOMPARE(QString::fromStdString(Body.at("type").get<std::string>()), QString("message"));
    QCOMPARE(QString::fromStdString(Body.at("data").at("text").get<std::string>()), Message);
    QCOMPARE(Body.at("data").size(), std::size_t(1));
    // The log echoes the message as it was typed and sent, Turkish letters and all.
    QVERIFY2(F.LogLines().join('\n').endsWith("Broadcast gonderildi: " + Message),
             qPrintable(F.LogLines().join('\n')));
    QVERIFY(F.Child<QLineEdit>("EditBroadcastMsg").text().isEmpty());
  }

  void AFailedBroadcastKeepsTheMessage_data() {
    QTest::addColumn<int>("Status");  // 0: the server is gone
    QTest::addColumn<QString>("LogLine");
    QTest::newRow("status 500") << 500 << "Broadcast hatasi: Internal Server Error";
    QTest::newRow("status 400") << 400 << "Broadcast hatasi: Bad Request";
    QTest::newRow("no server") << 0 << "Hata: Baglanti kurulamadi";
  }

  void AFailedBroadcastKeepsTheMessage() {
    QFETCH(int, Status);
    QFETCH(QString, LogLine);
    TMonitorFixture F;
    if (Status == 0) F.Server.Stop();
    else F.Server.SetReply("/broadcast", {Status, R"({"error":"istemci yok"})"});
    F.Broadcast("Stok sayimi basliyor");
    QVERIFY2(F.LastLog().startsWith(LogLine), qPrintable(F.LastLog()));
    QCOMPARE(F.Child<QLineEdit>("EditBroadcastMsg").text(), QString("Stok sayimi basliyor"));
  }

  void AnEmptyMessageIsNotSent() {
    TMonitorFixture F;
    F.Server.ClearRequests();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    F.Broadcast("");
    QCOMPARE(TMessageBox::LastShown()->Text, QString("Mesaj girin!"));
    QCOMPARE(F.Server.CountOf("/broadcast"), std::size_t(0));
    QVERIFY(F.LogLines().isEmpty());
  }

  void TheTimerKeepsAskingAfterTheWindowIsClosed() {
    TMonitorFixture F;
    F.Monitor->close();
    QVERIFY(!F.Monitor->isVisible());
    F.Server.ClearRequests();
    QTRY_VERIFY_WITH_TIMEOUT(F.Server.CountOf("/status") >= 1 && F.Server.CountOf("/clients") >= 1, 3500);
    // Shown again: asked at once (well before the next tick).
    F.Server.ClearRequests();
    F.W.Click("BtnTcpMonitor");
    QTRY_VERIFY_WITH_TIMEOUT(F.Server.CountOf("/status") >= 1, 500);
  }

  void AServerThatHangsEndsInTheOneSecondLimits() {
    TMonitorFixture F;
    F.Server.SetReply("/status", {200, R"({"tcpsocket":{"running":true}})", "application/json", std::chrono::seconds(5)});
    F.Server.SetReply("/clients", {200, R"({"clients":[]})", "application/json", std::chrono::seconds(5)});
    QElapsedTimer Clock;
    Clock.start();
    F.Refresh();
    QVERIFY2(Clock.elapsed() < 5000, qPrintable(QString::number(Clock.elapsed())));  // not the 5 s of the replies
    QCOMPARE(F.StatusText(), QString("Baglanti Hatasi"));
    QVERIFY2(F.CountText().startsWith("Hata: Yanit alinamadi"), qPrintable(F.CountText()));
  }

  void WhileABroadcastWaitsBothWindowsGoOnAndClosingEndsIt() {
    TMonitorFixture F;
    F.Server.SetReply("/broadcast", TStandInReply::Silent());
    F.Child<QLineEdit>("EditBroadcastMsg").setText("Kasalar kapaniyor");
    QElapsedTimer Clock;
    Clock.start();
    QTest::mouseClick(&F.Child<QPushButton>("BtnBroadcast"), Qt::LeftButton);
    QVERIFY2(Clock.elapsed() < 500, qPrintable(QString::number(Clock.elapsed())));  // the click returns at once
    QVERIFY(!F.Child<QPushButton>("BtnBroadcast").isEnabled());                     // one broadcast at a time
    QTRY_COMPARE(F.Server.CountOf("/broadcast"), std::size_t(1));

    // Meanwhile the monitor refreshes and the main window tests the API.
    F.Server.SetReply("/status", {200, R"({"tcpsocket":{"running":false}})"});
    QTest::mouseClick(&F.Child<QPushButton>("BtnRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(F.StatusText(), QString("TCP Server: KAPALI"), 3000);
    F.W.Click("BtnTestAPI");
    QTRY_COMPARE_WITH_TIMEOUT(F.W.Child<QLabel>("LabelServerStatus").text(), QString("Calisiyor"), 3000);
    QVERIFY(F.Monitor->RequestsGoing());

    // The program ends while the broadcast waits (its limits are a minute each): both windows go at once.
    Clock.restart();
    F.W.Form.reset();
    QVERIFY2(Clock.elapsed() < 1500, qPrintable(QString::number(Clock.elapsed())));
    QCOMPARE(F.Server.CountOf("/broadcast"), std::size_t(1));
  }
};

}  // namespace korvel::test

QTEST_MAIN(korvel::test::FrmTcpMonitorTest)
#include "frm_tcp_monitor_test.moc"
