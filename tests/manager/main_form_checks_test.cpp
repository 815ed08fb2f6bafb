// The manager's main window: the database and API checks, the manual buttons and the view of the
// server's log.
#include "gui/palette.h"
#include "gui/status_indicator.h"
#include "gui/widget_colours.h"
#include "manager/manager_window.h"
#include "support/bytes_read.h"
#include "support/free_port.h"
#include "support/planted_pipe.h"
#include "support/test_servers.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

namespace korvel::test {

using namespace korvel::manager;

// Receives what the window asks the desktop to open.
class TOpenedUrls : public QObject {
  Q_OBJECT

 public:
  TOpenedUrls() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~TOpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }
  QList<QUrl> Urls;

 public slots:
  void Open(const QUrl& AUrl) { Urls << AUrl; }
};

// Status codes of the _data rows that stand for a server that misbehaves.
constexpr int KNoServer = 0;  // nothing listens
constexpr int KSilent = -1;   // takes the request and never answers
constexpr int KTrickle = -2;  // answers one byte every 0.4 s
constexpr int KHuge = -3;     // answers 200 MB

class MainFormChecksTest : public QObject {
  Q_OBJECT

  static void FillDatabase(TManagerWindow& W, const char* ASide, const TDbConfig& AConfig) {
    const QString Side = ASide;
    W.Child<QLineEdit>(qPrintable("Edit" + Side + "Host")).setText(QString::fromStdString(AConfig.Host));
    W.Child<QLineEdit>(qPrintable("Edit" + Side + "Port")).setText(QString::number(AConfig.Port));
    W.Child<QLineEdit>(qPrintable("Edit" + Side + "Database")).setText(QString::fromStdString(AConfig.Database));
    W.Child<QLineEdit>(qPrintable("Edit" + Side + "User")).setText(QString::fromStdString(AConfig.User));
    W.Child<QLineEdit>(qPrintable("Edit" + Side + "Password")).setText(QString::fromStdString(AConfig.Password));
  }

  static void ExpectStatus(TManagerWindow& W, const char* AIndicator, const char* ALabel, const QString& AText,
                           bool AOk) {
    QCOMPARE(W.Child<TStatusIndicator>(AIndicator).Fill(), AOk ? KPalette::Lime : KPalette::Red);
    QCOMPARE(W.Child<QLabel>(ALabel).text(), AText);
    QCOMPARE(TextColour(W.Child<QLabel>(ALabel)), AOk ? KPalette::Green : KPalette::Red);
  }

 private slots:
  void initTestCase() { LocalServer(); }  // both database servers start once, here
  void cleanup() { QCOMPARE(std::exchange(TManagerWindow::UnansweredBoxes(), 0), 0); }

  void DatabaseTestsUseTheFieldsAsTyped() {
    TManagerWindow W;
    W.Open();
    const std::string Version = LocalServer().Scalar("SELECT VERSION()");
    // Unsaved edits count: the settings file still holds the defaults.
    FillDatabase(W, "Local", LocalServer().DbConfig());
    W.Click("BtnLocalTest");
    ExpectStatus(W, "ShapeLocalStatus", "LabelLocalStatus", "OK - " + QString::fromStdString(Version), true);
    QCOMPARE(W.LastOwnLine(), "Local DB baglantisi basarili: " + QString::fromStdString(Version));
    QVERIFY(!TMessageBox::LastShown());
    QVERIFY(QApplication::overrideCursor() == nullptr);

    FillDatabase(W, "Merkez", MerkezServer().DbConfig());
    W.Click("BtnMerkezTest");
    ExpectStatus(W, "ShapeMerkezStatus", "LabelMerkezStatus", "OK - " + QString::fromStdString(Version), true);
    QCOMPARE(W.LastOwnLine(), "Merkez DB baglantisi basarili: " + QString::fromStdString(Version));
  }

  void AFailedDatabaseTestShowsItsErrorThreeWays_data() {
    QTest::addColumn<QString>("Side");
    QTest::addColumn<QString>("Fault");
    QTest::newRow("local closed port") << "Local" << "closed port";
    QTest::newRow("merkez wrong password") << "Merkez" << "wrong password";
    // The client library keeps 16 bits of a port: typed as the real one + 65536, it would test
    // the real server and report success.
    QTest::newRow("local port past 65535") << "Local" << "port + 65536";
    QTest::newRow("merkez port 0") << "Merkez" << "port 0";
  }

  void AFailedDatabaseTestShowsItsErrorThreeWays() {
    QFETCH(QString, Side);
    QFETCH(QString, Fault);
    TManagerWindow W;
    W.Open();
    TDbConfig Config = (Side == "Local" ? LocalServer() : MerkezServer()).DbConfig();
    const bool WrongPassword = Fault == "wrong password";
    if (WrongPassword) Config.Password += "yanlis";
    else if (Fault == "closed port") Config.Port = FreeClosedPort();
    else Config.Port = Fault == "port 0" ? 0 : Config.Port + 65536;
    FillDatabase(W, qPrintable(Side), Config);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click(qPrintable("Btn" + Side + "Test"));
    ExpectStatus(W, qPrintable("Shape" + Side + "Status"), qPrintable("Label" + Side + "Status"), "Hata", false);
    const QString Prefix = Side + " DB hatasi: ";
    QVERIFY2(W.LastOwnLine().startsWith(Prefix), qPrintable(W.LastOwnLine()));
    const QString Error = W.LastOwnLine().mid(Prefix.size());
    QVERIFY(!Error.isEmpty());
    if (WrongPassword) QVERIFY2(Error.contains("Access denied"), qPrintable(Error));
    if (Fault.startsWith("port"))  // the database layer's text, in plain ASCII
      QCOMPARE(Error, QString("Gecersiz port: %1 (1 ile 65535 arasinda olmali)").arg(Config.Port));
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkError);
    QCOMPARE(TMessageBox::LastShown()->Text, "Baglanti hatasi:\r\n" + Error);
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  void ABlankMerkezHostIsRefusedBeforeAnyConnection() {
    TManagerWindow W;
    W.Open();
    FillDatabase(W, "Merkez", MerkezServer().DbConfig());
    W.Child<QLineEdit>("EditMerkezHost").setText("   ");
    const QStringList Before = W.OwnLines();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnMerkezTest");
    QCOMPARE(TMessageBox::LastShown()->Text, QString("Merkez host adresi girilmedi!"));
    QCOMPARE(W.OwnLines(), Before);
    QCOMPARE(W.Child<QLabel>("LabelMerkezStatus").text(), QString());
    QCOMPARE(W.Child<TStatusIndicator>("ShapeMerkezStatus").Fill(), KPalette::Silver);
  }

  void ApiTestReportsByStatus_data() {
    QTest::addColumn<QString>("Button");
    QTest::addColumn<int>("Status");  // or how the server misbehaves
    QTest::addColumn<QString>("Label");
    QTest::addColumn<QString>("LogLine");  // the new line's start; empty: no new line
    QTest::addColumn<int>("LogChars");     // at most this long; 0: no limit to check
    for (const char* Button : {"BtnServerTest", "BtnTestAPI"}) {
      // What the server said is shown as it came, Turkish letters and all.
      QTest::addRow("%s 200", Button) << Button << 200 << "Calisiyor"
                                      << QString::fromUtf8("API Test basarili: KorvelServer çalışıyor (Şube 1)") << 0;
      QTest::addRow("%s 404", Button) << Button << 404 << "Hata: 404" << "" << 0;
      QTest::addRow("%s no server", Button) << Button << KNoServer << "Baglanti yok" << "API Test hatasi: Baglanti kurulamadi" << 0;
    }
    // The response limit ends a reply that never comes; the request's whole limit (2000 ms to
    // connect plus 2000 ms for the response) ends one that trickles.
    QTest::newRow("silent") << "BtnTestAPI" << KSilent << "Baglanti yok" << "API Test hatasi: Yanit alinamadi (" << 0;
    QTest::newRow("trickle") << "BtnTestAPI" << KTrickle << "Baglanti yok"
                             << "API Test hatasi: Yanit alinamadi: istek 4000 ms icinde tamamlanmadi" << 0;
    // 200 MB: read up to 1 MiB, of which the log line shows the start and says it was cut.
    QTest::newRow("200 MB") << "BtnServerTest" << KHuge << "Calisiyor" << "API Test basarili: xxxxxxxxxx" << 2100;
  }

  void ApiTestReportsByStatus() {
    QFETCH(QString, Button);
    QFETCH(int, Status);
    QFETCH(QString, Label);
    QFETCH(QString, LogLine);
    QFETCH(int, LogChars);
    TStandInServer Server;
    if (Status == KSilent) Server.SetReply("/test", TStandInReply::Silent());
    else if (Status == KTrickle) Server.SetReply("/test", TStandInReply::Trickling("KorvelServer calisiyor"));
    else if (Status == KHuge) Server.SetReply("/test", TStandInReply::Huge(200u << 20));
    else Server.SetReply("/test", {Status, "KorvelServer çalışıyor (Şube 1)", "text/plain; charset=utf-8"});
    TManagerWindow W;
    W.Open();
    W.Child<QLineEdit>("EditServerPort").setText(QString::number(Status == KNoServer ? FreeClosedPort() : Server.Port()));
    const QStringList Before = W.OwnLines();
    QElapsedTimer Clock;
    Clock.start();
    W.Click(qPrintable(Button));
    QVERIFY(W.WaitForRequests());
    QVERIFY2(Clock.elapsed() < 5000, qPrintable(QString::number(Clock.elapsed())));
    ExpectStatus(W, "ShapeServerStatus", "LabelServerStatus", Label, Label == "Calisiyor");
    if (LogLine.isEmpty()) {
      QCOMPARE(W.OwnLines(), Before);
    } else {
      QCOMPARE(W.OwnLines().size(), Before.size() + 1);
      QVERIFY2(W.LastOwnLine().startsWith(LogLine), qPrintable(W.LastOwnLine().left(200)));
    }
    if (LogChars > 0) {
      QVERIFY2(W.LastOwnLine().size() <= LogChars, qPrintable(QString::number(W.LastOwnLine().size())));
      QVERIFY2(W.LastOwnLine().endsWith(" ... [kesildi: yanit 1048576 bayttan uzun]"), qPrintable(W.LastOwnLine().right(80)));
    }
    if (Status != KNoServer) {
      QCOMPARE(Server.CountOf("/test"), std::size_t(1));
      QCOMPARE(QString::fromStdString(Server.Requests().front().Method), QString("GET"));
    }
  }

  void ApiTestWithAPortTextThatIsNoPortHasNoConnection() {
    TManagerWindow W;
    W.Open();
    for (const char* Text : {"abc", "", "70000", "-1"}) {
      W.Child<QLineEdit>("EditServerPort").setText(Text);
      W.Click("BtnServerTest");
      QCOMPARE(W.Child<QLabel>("LabelServerStatus").text(), QString("Baglanti yok"));
      QCOMPARE(W.LastOwnLine(), QString("API Test hatasi: Gecersiz adres: http://127.0.0.1:%1/test").arg(Text));
    }
  }

  void WhileTheApiTestWaitsTheWindowGoesOnAndClosingEndsIt() {
    TStandInServer Server;
    Server.SetReply("/test", TStandInReply::Trickling(std::string(100, 'x')));
    TManagerWindow W;
    TMainForm& Form = W.Open();
    W.Child<QLineEdit>("EditServerPort").setText(QString::number(Server.Port()));
    QElapsedTimer Clock;
    Clock.start();
    W.Click("BtnTestAPI");
    QVERIFY2(Clock.elapsed() < 500, qPrintable(QString::number(Clock.elapsed())));  // the click returns at once
    QVERIFY(Form.RequestsGoing());
    // A second click while the first waits asks nothing more.
    W.Click("BtnServerTest");
    QTRY_COMPARE(Server.CountOf("/test"), std::size_t(1));
    // The window takes clicks and follows the server log meanwhile.
    W.Log.AppendNumbered(1, 1);
    QTRY_VERIFY_WITH_TIMEOUT(W.MemoLines().contains("korvel satir 1"), 2500);
    QVERIFY(Form.RequestsGoing());
    W.Click("BtnLogClear");
    QVERIFY(W.OwnLines().isEmpty());

    // Closed while the reply still trickles: the window closes and goes at once.
    Clock.restart();
    QVERIFY(Form.close());
    W.Form.reset();
    QVERIFY2(Clock.elapsed() < 1500, qPrintable(QString::number(Clock.elapsed())));
    QCOMPARE(Server.CountOf("/test"), std::size_t(1));
  }

  void ManualButtonsNotifyThenLog_data() {
    QTest::addColumn<QString>("Button");
    QTest::addColumn<QString>("Notice");
    QTest::addColumn<QString>("LogLine");
    QTest::newRow("urunler al") << "BtnUrunlerAl"
                                << "Urunler merkezden alinacak.\r\nBu islem servis tarafindan yapilir.\r\nServisin calisiyor oldugundan emin olun."
                                << "Manuel sync: Urunler merkezden al";
    QTest::newRow("urunler gonder") << "BtnUrunlerGonder" << "Urunler merkeze gonderilecek.\r\nBu islem servis tarafindan yapilir."
                                    << "Manuel sync: Urunler merkeze gonder";
    QTest::newRow("satislar al") << "BtnSatislarAl" << "Satislar merkezden alinacak.\r\nBu islem servis tarafindan yapilir."
                                 << "Manuel sync: Satislar merkezden al";
    QTest::newRow("satislar gonder") << "BtnSatislarGonder" << "Satislar merkeze gonderilecek.\r\nBu islem servis tarafindan yapilir."
                                     << "Manuel sync: Satislar merkeze gonder";
    QTest::newRow("yedek") << "BtnBackupNow" << "Manuel yedekleme icin servisi calistirin ve log dosyasini kontrol edin."
                           << "Manuel yedekleme istendi";
  }

  void ManualButtonsNotifyThenLog() {
    QFETCH(QString, Button);
    QFETCH(QString, Notice);
    QFETCH(QString, LogLine);
    TManagerWindow W;
    W.Open();
    // A real box: while it is open, the line is not there yet.
    QString WhileOpen = "-";
    W.WhileBoxOpen = [&] { WhileOpen = W.LastOwnLine(); };
    W.Click(qPrintable(Button));
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkInformation);
    QCOMPARE(TMessageBox::LastShown()->Text, Notice);
    QCOMPARE(WhileOpen, QString("KorvelServer Manager baslatildi"));
    QCOMPARE(W.LastOwnLine(), LogLine);
  }

  void StartShowsTheLastFiftyServerLines_data() {
    QTest::addColumn<int>("Count");
    QTest::addColumn<int>("FirstShown");
    QTest::newRow("120") << 120 << 71;
    QTest::newRow("30") << 30 << 1;
  }

  void StartShowsTheLastFiftyServerLines() {
    QFETCH(int, Count);
    QFETCH(int, FirstShown);
    TManagerWindow W;
    W.Log.AppendNumbered(1, Count);
    TMainForm& Form = W.Open();
    QStringList Expected;
    for (const std::string& Line : TServerLogWriter::NumberedLines(FirstShown, Count)) Expected << QString::fromStdString(Line);
    QCOMPARE(W.MemoLines().mid(0, Expected.size()), Expected);
    QCOMPARE(W.MemoLines().size(), Expected.size() + 1);
    QCOMPARE(Form.LastLogLine(), Count);
  }

  void NewServerLinesFollowWithinASecond() {
    TManagerWindow W;
    W.Log.AppendNumbered(1, 5);
    W.Open();
    W.Click("BtnServerTest");  // a line of the window's own, after which the new ones come
    QVERIFY(W.WaitForRequests());
    const QStringList Before = W.MemoLines();
    W.Log.AppendNumbered(6, 8);
    QTRY_COMPARE_WITH_TIMEOUT(W.MemoLines().size(), Before.size() + 3, 2500);
    QCOMPARE(W.MemoLines().mid(0, Before.size()), Before);
    QCOMPARE(W.MemoLines().mid(Before.size()), (QStringList{"korvel satir 6", "korvel satir 7", "korvel satir 8"}));
  }

  void ClearShowsTheWholeLogAgain() {
    TManagerWindow W;
    W.Log.AppendNumbered(1, 70);
    TMainForm& Form = W.Open();
    W.Click("BtnLogClear");
    QCOMPARE(Form.LastLogLine(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(W.MemoLines().size(), 70, 2500);
    QCOMPARE(W.MemoLines().front(), QString("korvel satir 1"));
    QCOMPARE(W.MemoLines().back(), QString("korvel satir 70"));
    QCOMPARE(Form.LastLogLine(), 70);
  }

  void AShrunkLogShowsOnlyLinesPastTheCountShown() {
    TManagerWindow W;
    W.Log.AppendNumbered(1, 500);
    TMainForm& Form = W.Open();
    const qsizetype Shown = W.MemoLines().size();
    W.Log.Truncate();
    W.Log.AppendNumbered(1, 10);
    QTest::qWait(1300);
    QCOMPARE(W.MemoLines().size(), Shown);
    QCOMPARE(Form.LastLogLine(), 500);
    W.Log.AppendNumbered(11, 502);
    QTRY_COMPARE_WITH_TIMEOUT(W.MemoLines().size(), Shown + 2, 2500);
    QCOMPARE(W.MemoLines().mid(Shown), (QStringList{"korvel satir 501", "korvel satir 502"}));
  }

  void AHalfWrittenLineWaitsForItsBreak() {
    TManagerWindow W;
    W.Log.AppendNumbered(1, 2);
    W.Log.AppendRaw("yazilmakta olan");
    TMainForm& Form = W.Open();
    QCOMPARE(Form.LastLogLine(), 2);
    const qsizetype Shown = W.MemoLines().size();
    QTest::qWait(1300);
    QCOMPARE(W.MemoLines().size(), Shown);
    W.Log.AppendRaw(" satir\n");
    QTRY_COMPARE_WITH_TIMEOUT(W.MemoLines().size(), Shown + 1, 2500);
    QCOMPARE(W.MemoLines().back(), QString("yazilmakta olan satir"));
  }

  // A pipe at the server log's place: opening it would wait for a writer.
  void APipeAsTheServerLogNeverHoldsTheWindow() {
    TManagerWindow W;
    QVERIFY(PlantPipe(W.Log.Path()));
    std::promise<void> Opened;
    std::atomic<bool> Stuck{false};
    std::thread Rescue([&, Done = Opened.get_future()] {
      if (Done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
      Stuck = true;  // free the window thread stuck in the opening, so the test can fail
      FreeAStuckReader(W.Log.Path());
    });
    W.Open();
    Opened.set_value();
    Rescue.join();
    QVERIFY(!Stuck);
    QTest::qWait(1300);  // a tick of the log timer
    QCOMPARE(W.MemoLines().size(), 1);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnLogOpen");  // no log file there
    QCOMPARE(TMessageBox::LastShown()->Text, "Log dosyasi bulunamadi:\r\n" + QString::fromStdString(W.Log.Path()));
    // A file again: its lines follow.
    std::filesystem::remove(W.Log.Path());
    W.Log.AppendNumbered(1, 2);
    QTRY_VERIFY_WITH_TIMEOUT(W.MemoLines().contains("korvel satir 2"), 2500);
  }

  // A last line of many megabytes still being written: read once, not on every tick, and shown
  // cut once it ends.
  void AHugeLineInProgressIsNotReadEveryTick() {
    TManagerWindow W;
    W.Log.AppendNumbered(1, 2);
    W.Log.AppendRaw(std::string(64 << 20, 'x'));
    W.Open();
    QCOMPARE(W.MemoLines().mid(0, 2), (QStringList{"korvel satir 1", "korvel satir 2"}));
    const std::uint64_t Before = ProcessBytesRead();
    QTest::qWait(2500);  // two ticks
    QVERIFY2(ProcessBytesRead() - Before < (4u << 20), qPrintable(QString::number(ProcessBytesRead() - Before)));
    W.Log.AppendRaw("\nsonraki\n");
    QTRY_VERIFY_WITH_TIMEOUT(W.MemoLines().contains("sonraki"), 2500);
    QVERIFY(W.MemoLines().contains(QString(16 * 1024, 'x') + " ... [kesildi: satir 67108864 bayt]"));
  }

  void LogOpensWithTheDesktopOrNamesTheMissingFile() {
    TOpenedUrls Opened;
    TManagerWindow W(KBranchFolderPrefix);
    W.Open();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnLogOpen");
    QCOMPARE(TMessageBox::LastShown()->Text, "Log dosyasi bulunamadi:\r\n" + QString::fromStdString(W.Log.Path()));
    QVERIFY(Opened.Urls.isEmpty());

    TMessageBox::ClearLastShown();
    W.Log.AppendNumbered(1, 1);
    W.Click("BtnLogOpen");
    QCOMPARE(Opened.Urls, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(W.Log.Path()))});
    QVERIFY(!TMessageBox::LastShown());
  }
};

}  // namespace korvel::test

QTEST_MAIN(korvel::test::MainFormChecksTest)
#include "main_form_checks_test.moc"
