// The control panel against the harness's two MariaDB servers: connection tests, manual copies,
// the manual backup with the real dump tool, and closing while a run is going on.
#include "gui/palette.h"
#include "gui/status_indicator.h"
#include "panel/panel_fixture.h"
#include "support/sample_data.h"
#include "support/test_clock.h"
#include "support/test_servers.h"

#include <QLabel>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>

namespace korvel::test {

namespace {

void UseHarnessServers(TAppConfig& AConfig) {
  AConfig.Local = LocalServer().DbConfig();
  AConfig.Merkez = MerkezServer().DbConfig();
}

std::vector<std::string> ZipFiles(const std::string& AFolder) {
  std::vector<std::string> Names;
  std::error_code Ec;  // no folder: no archives
  for (const auto& Entry : std::filesystem::directory_iterator(AFolder, Ec))
    if (Entry.path().extension() == ".zip") Names.push_back(Entry.path().filename().string());
  return Names;
}

}  // namespace

class PanelOperationsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    LocalServer();  // both servers start here, on the main thread
  }

  void init() {
    LocalServer().ResetSchema();
    MerkezServer().ResetSchema();
  }

  void ConnectionTest_data() {
    QTest::addColumn<QString>("Side");
    QTest::addColumn<bool>("RightPassword");
    QTest::newRow("Local, working login") << "Local" << true;
    QTest::newRow("Merkez, working login") << "Merkez" << true;
    QTest::newRow("Local, refused login") << "Local" << false;
    QTest::newRow("Merkez, refused login") << "Merkez" << false;
  }

  void ConnectionTest() {
    QFETCH(QString, Side);
    QFETCH(bool, RightPassword);
    // The file holds a wrong password; the edits, unsaved, decide.
    TPanelFixture Panel([](TAppConfig& C) {
      UseHarnessServers(C);
      C.Local.Password = C.Merkez.Password = "yanlis";
    });
    TTestServer& Server = Side == "Local" ? LocalServer() : MerkezServer();
    const auto Name = [&](const char* APattern) { return QString(APattern).arg(Side).toLatin1(); };
    Panel.Enter(Name("Edit%1Password"), QString::fromStdString(RightPassword ? Server.Password() : "hala-yanlis"));

    Panel.Click(Name("Btn%1Test"));
    auto* Label = Panel.Find<QLabel>(Name("Label%1Status"));
    auto* Shape = Panel.Find<TStatusIndicator>(Name("Shape%1Status"));
    QCOMPARE(Label->text(), QString("Test ediliyor..."));
    QCOMPARE(Label->palette().color(QPalette::WindowText), KPalette::Red);
    QCOMPARE(Shape->Fill(), KPalette::Red);
    QVERIFY(!Panel.OperationButtonsEnabled());

    QVERIFY(Panel.WaitUntilIdle());
    if (RightPassword) {
      QCOMPARE(Label->text(), "Bağlı - " + QString::fromStdString(Server.Scalar("SELECT VERSION()")));
      QCOMPARE(Label->palette().color(QPalette::WindowText), KPalette::Green);
      QCOMPARE(Shape->Fill(), KPalette::Lime);
    } else {
      QCOMPARE(Label->text(), QString("Bağlantı hatası"));
      QCOMPARE(Label->palette().color(QPalette::WindowText), KPalette::Red);
      QCOMPARE(Shape->Fill(), KPalette::Red);
    }
    QCOMPARE(Panel.SavedConfig().Local.Password, std::string("yanlis"));  // nothing was saved
    // The other database's indicator is untouched.
    const QByteArray Other = Side == "Local" ? "ShapeMerkezStatus" : "ShapeLocalStatus";
    QCOMPARE(Panel.Find<TStatusIndicator>(Other)->Fill(), KPalette::Silver);
  }

  // The client library keeps 16 bits of a port: typed as the real one + 65536, the test would
  // reach the real server and report it connected.
  void APortOutsideTheTcpRangeTestsNoServer() {
    TPanelFixture Panel(UseHarnessServers);
    for (const int Port : {LocalServer().DbConfig().Port + 65536, 0}) {
      Panel.Enter("EditLocalPort", QString::number(Port));
      Panel.Click("BtnLocalTest");
      QVERIFY(Panel.WaitUntilIdle());
      QCOMPARE(Panel.Shown("LabelLocalStatus"), QString("Bağlantı hatası"));
    }
  }

  void ManualCopies_data() {
    QTest::addColumn<QString>("Button");
    QTest::addColumn<QString>("Line");
    QTest::addColumn<bool>("FromMerkez");
    QTest::addColumn<QString>("Table");
    QTest::addColumn<QString>("EngineLine");
    QTest::newRow("Urunler al") << "BtnUrunlerAl" << "[INF] Urunler merkezden alınıyor..." << true << "urunler"
                                << "[OK]  Manuel sync: 40 ürün merkezden alındı";
    // Merkez may hold some of the products alike already (the row above): those are not written again.
    QTest::newRow("Urunler gonder") << "BtnUrunlerGonder" << "[INF] Urunler merkeze gönderiliyor..." << false
                                    << "urunler" << "[OK]  Manuel sync: ";
    QTest::newRow("Satislar al") << "BtnSatislarAl" << "[INF] Satislar merkezden alınıyor..." << true << "satislar"
                                 << "[OK]  Manuel sync: ";
    QTest::newRow("Satislar gonder") << "BtnSatislarGonder" << "[INF] Satislar merkeze gönderiliyor..." << false
                                     << "satislar" << "[OK]  Manuel sync: 60 satış merkeze gönderildi";
  }

  void ManualCopies() {
    QFETCH(QString, Button);
    QFETCH(QString, Line);
    QFETCH(bool, FromMerkez);
    QFETCH(QString, Table);
    QFETCH(QString, EngineLine);
    TTestServer& Source = FromMerkez ? MerkezServer() : LocalServer();
    TTestServer& Target = FromMerkez ? LocalServer() : MerkezServer();
    FillSampleData(Source, 40, 60);
    // The edits are not what a copy uses: the engine's settings from the file are.
    TPanelFixture Panel(UseHarnessServers);
    Panel.Enter("EditMerkezPassword", "yanlis");

    Panel.Click(Button.toLatin1());
    QVERIFY(!Panel.OperationButtonsEnabled());
    QVERIFY(Panel.WaitUntilIdle());
    const QStringList Lines = Panel.LogLines();
    const qsizetype Started = Lines.indexOf(QRegularExpression(".* \\Q" + Line + "\\E$"));
    QVERIFY2(Started >= 0, qPrintable(Lines.join('\n')));
    QVERIFY2(Lines.last().contains(EngineLine), qPrintable(Lines.join('\n')));

    const std::string Name = Table.toStdString();
    if (Name == "satislar" && FromMerkez) {
      // Only the last seven days come from the centre.
      const std::string Recent = Source.Scalar(
          "SELECT COUNT(*) FROM satislar WHERE tarih >= DATE_SUB(NOW(), INTERVAL 7 DAY)");
      QCOMPARE(Target.Scalar("SELECT COUNT(*) FROM satislar"), Recent);
      QVERIFY(Recent != "0");
    } else if (Name == "satislar") {
      QCOMPARE(Target.Scalar("SELECT COUNT(*) FROM satislar"), std::string("60"));
      QCOMPARE(Source.Scalar("SELECT COUNT(*) FROM satislar WHERE sync_durumu = 1"), std::string("60"));
    } else {
      // A product that reaches Merkez carries its time of arrival there; the rest is alike.
      const std::string Rows =
          "SELECT SHA2(GROUP_CONCAT(CONCAT_WS(',', id, barkod, urun_adi, QUOTE(aciklama), QUOTE(kategori), fiyat, "
          "QUOTE(alis_fiyati), QUOTE(stok_miktari), aktif, QUOTE(resim)) ORDER BY id), 256) FROM urunler";
      QCOMPARE(Target.Scalar(Rows), Source.Scalar(Rows));
    }
  }

  void SavingMakesTheNextCopyReconnect() {
    FillSampleData(MerkezServer(), 10, 0);
    TPanelFixture Panel(UseHarnessServers);
    Panel.Click("BtnUrunlerAl");
    QVERIFY(Panel.WaitUntilIdle());
    QVERIFY(Panel.LogLines().last().endsWith("Manuel sync: 10 ürün merkezden alındı"));

    // Saved with a wrong Merkez password: the open connections go, the next copy fails to connect.
    Panel.Enter("EditMerkezPassword", "yanlis");
    Panel.Click("BtnSave");
    Panel.Click("BtnUrunlerAl");
    QVERIFY(Panel.WaitUntilIdle());
    QVERIFY2(Panel.LogLines().last().contains("[ERR] "), qPrintable(Panel.LogLines().last()));

    Panel.Enter("EditMerkezPassword", QString::fromStdString(MerkezServer().Password()));
    Panel.Click("BtnSave");
    Panel.Click("BtnUrunlerAl");
    QVERIFY(Panel.WaitUntilIdle());
    // Connected again; the products are alike already, so none is written.
    QVERIFY(Panel.LogLines().last().endsWith("Manuel sync: 0 ürün merkezden alındı"));
  }

  void ManualBackupRunsWithSchedulingOff() {
    FillSampleData(LocalServer(), 20, 20);
    TTempDir Target("korvel-manuel-yedek-");
    const std::string Folder = Target.Path() + "yedek";
    TPanelFixture Panel([](TAppConfig& C) {
      UseHarnessServers(C);
      C.Backup.Aktif = false;
    });
    // Unsaved values of the window: the folder and the retention.
    Panel.Enter("EditBackupKlasor", QString::fromStdString(Folder));
    Panel.Enter("ComboSakla", "30 gün");
    Panel.Click("BtnManuelYedek");
    QVERIFY(!Panel.Find("BtnManuelYedek")->isEnabled());  // no second backup while this one runs
    QVERIFY(!Panel.OperationButtonsEnabled());
    QVERIFY(Panel.LogLines().last().endsWith("[INF] Manuel yedek alınıyor..."));
    QVERIFY(QTest::qWaitFor([&] { return Panel.Find("BtnManuelYedek")->isEnabled(); }, 120000));

    QVERIFY2(Panel.LogLines().last().endsWith("[OK]  Manuel yedek başarılı"), qPrintable(Panel.LogLines().join('\n')));
    QVERIFY(Panel.OperationButtonsEnabled());
    QCOMPARE(ZipFiles(Folder).size(), std::size_t(1));
    QVERIFY(QString::fromStdString(ZipFiles(Folder)[0]).startsWith("korveldb_"));
    QVERIFY(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")
                .match(Panel.Shown("LabelSonYedekDeger"))
                .hasMatch());
    // The values went to the settings in memory, not to the file.
    QCOMPARE(Panel.Folder().ConfigManager().Config().Backup.Klasor, Folder);
    QCOMPARE(Panel.Folder().ConfigManager().Config().Backup.SaklaSure, 30);
    QCOMPARE(Panel.SavedConfig().Backup.Klasor, std::string());
  }

  void FailedManualBackupSaysSo() {
    TTempDir Target("korvel-manuel-yedek-");
    TPanelFixture Panel([&](TAppConfig& C) {
      UseHarnessServers(C);
      C.Backup.Klasor = Target.Path();
    });
    Panel.Enter("EditLocalPassword", "yanlis");  // the dump uses the window's Local values
    Panel.Click("BtnManuelYedek");
    QVERIFY(QTest::qWaitFor([&] { return Panel.Find("BtnManuelYedek")->isEnabled(); }, 120000));
    QVERIFY(Panel.LogLines().last().endsWith("[ERR] Manuel yedek başarısız!"));
    QCOMPARE(Panel.Shown("LabelSonYedekDeger"), QString("---"));
    QVERIFY(ZipFiles(Target.Path()).empty());
    QVERIFY(Panel.OperationButtonsEnabled());
  }

  void ButtonsComeBackOnlyWithTheLastRun() {
    FillSampleData(LocalServer(), 10, 30);
    TTempDir Target("korvel-manuel-yedek-");
    TPanelFixture Panel([&](TAppConfig& C) {
      UseHarnessServers(C);
      C.Backup.Klasor = Target.Path();
    });
    // The sales push waits on Merkez's table while a backup starts and ends beside it.
    MerkezServer().Exec("LOCK TABLES satislar WRITE");
    struct TUnlockAtEnd {  // also when a check fails: the window waits for the push when it goes
      ~TUnlockAtEnd() { MerkezServer().Exec("UNLOCK TABLES"); }
    } UnlockAtEnd;
    Panel.Click("BtnSatislarGonder");
    Panel.Click("BtnManuelYedek");
    QVERIFY(QTest::qWaitFor([&] { return Panel.Find("BtnManuelYedek")->isEnabled(); }, 120000));
    QVERIFY(Panel.LogLines().join('\n').contains("[OK]  Manuel yedek başarılı"));
    QVERIFY(!Panel.OperationButtonsEnabled());  // the push still runs: no second engine operation
    MerkezServer().Exec("UNLOCK TABLES");
    QVERIFY(Panel.WaitUntilIdle());
    QVERIFY(Panel.LogLines().last().endsWith("Manuel sync: 30 satış merkeze gönderildi"));
  }

  // Closing during a long copy asks the engine to stop after the statement in flight and closes
  // within seconds, instead of holding the window for the rest of the copy.
  void ClosingStopsARunningCopyAfterTheStatementInFlight() {
    FillSampleData(MerkezServer(), 200000, 0);
    TPanelFixture Panel(UseHarnessServers);
    Panel.Click("BtnUrunlerAl");
    QVERIFY(QTest::qWaitFor([] { return LocalServer().Scalar("SELECT COUNT(*) FROM urunler") != "0"; }, 60000));
    QElapsedTimer Clock;
    Clock.start();
    QVERIFY(Panel.Form().close());
    QVERIFY2(Clock.elapsed() < 10000, qPrintable(QString::number(Clock.elapsed())));
    // The run has ended and handed its end over; nothing more is written after the close.
    QVERIFY(Panel.OperationButtonsEnabled());
    const std::string Copied = LocalServer().Scalar("SELECT COUNT(*) FROM urunler");
    QVERIFY2(std::stoi(Copied) < 200000, Copied.c_str());
    QTest::qWait(500);
    QCOMPARE(LocalServer().Scalar("SELECT COUNT(*) FROM urunler"), Copied);
  }

  // A backup is not cut: closing waits until its archive is written.
  void ClosingWaitsForARunningBackup() {
    FillSampleData(LocalServer(), 2000, 2000);
    TTempDir Target("korvel-manuel-yedek-");
    TPanelFixture Panel([&](TAppConfig& C) {
      UseHarnessServers(C);
      C.Backup.Klasor = Target.Path();
    });
    Panel.Click("BtnManuelYedek");
    QVERIFY(Panel.Form().close());
    QVERIFY(Panel.LogLines().join('\n').contains("[OK]  Manuel yedek başarılı"));
    QCOMPARE(ZipFiles(Target.Path()).size(), std::size_t(1));
  }
};

}  // namespace korvel::test

QTEST_MAIN(korvel::test::PanelOperationsTest)
#include "panel_operations_test.moc"
