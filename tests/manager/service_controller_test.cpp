// The manager's service buttons without their window: what each outcome of a change shows, and in
// which order, against the stand-in service control.
#include "manager/service_controller.h"
#include "support/program_file.h"
#include "support/standin_service_control.h"
#include "support/temp_dir.h"

#include <QTest>

#include <fstream>

namespace korvel::test {

using namespace korvel::manager;

namespace {

// Writes down what the controller shows, one entry per call.
class TRecordingView final : public TMainView {
 public:
  QStringList Shown;
  bool Answer = true;  // to every question

  void AddLog(const QString& AMessage) override { Shown << "log: " + AMessage; }
  void ShowNotice(const QString& AText) override { Shown << "notice: " + AText; }
  void ShowWarning(const QString& AText) override { Shown << "warning: " + AText; }
  void ShowError(const QString& AText) override { Shown << "error: " + AText; }
  bool Confirm(const QString& AQuestion) override {
    Shown << "question: " + AQuestion;
    return Answer;
  }
  void ShowDatabaseStatus(TDbSide, const QString& AText, bool) override { Shown << "database: " + AText; }
  void ShowApiStatus(const QString& AText, bool) override { Shown << "api: " + AText; }
  void UpdateServiceStatus() override { Shown << "state read"; }
};

}  // namespace

class ServiceControllerTest : public QObject {
  Q_OBJECT

 private slots:
  void EachOutcomeShowsItsLinesInOrder_data() {
    QTest::addColumn<QString>("Button");
    QTest::addColumn<int>("Outcome");
    QTest::addColumn<bool>("Executable");  // the server's executable is there
    QTest::addColumn<bool>("Answer");      // to the question before a removal
    QTest::addColumn<QStringList>("Shown");
    using O = TServiceChangeOutcome;
    const QString Refused = "error: Islem basarisiz! Yonetici olarak calistirmayi deneyin.";
    const QString Question = "question: Servisi kaldirmak istediginizden emin misiniz?";
    const QString Server = QString::fromStdString(ProgramFile("KorvelServer"));
    QTest::newRow("install done") << "install" << int(O::coDone) << true << true
                                  << QStringList{"state read", "log: Servis kurulumu baslatildi"};
    QTest::newRow("install refused") << "install" << int(O::coElevationRefused) << true << true
                                     << QStringList{Refused, "log: Servis kurulumu baslatildi"};
    QTest::newRow("install failed") << "install" << int(O::coFailed) << true << true
                                    << QStringList{"log: " + Server + " /install hatasi: stand-in refused", "state read",
                                                   "log: Servis kurulumu baslatildi"};
    // Outlived the contract's wait: left to finish, and the window goes on.
    QTest::newRow("install still running")
        << "install" << int(O::coStillRunning) << true << true
        << QStringList{"log: " + Server + " /install hala calisiyor; beklemeden devam ediliyor", "state read",
                       "log: Servis kurulumu baslatildi"};
    QTest::newRow("remove still running")
        << "uninstall" << int(O::coStillRunning) << true << true
        << QStringList{Question, "log: " + Server + " /uninstall hala calisiyor; beklemeden devam ediliyor",
                       "state read", "log: Servis kaldirildi"};
    QTest::newRow("install without executable") << "install" << int(O::coDone) << false << true
                                                << QStringList{"error: " + Server + " bulunamadi!\r\n<folder>" + Server,
                                                               "log: Servis kurulumu baslatildi"};
    QTest::newRow("remove done") << "uninstall" << int(O::coDone) << true << true
                                 << QStringList{Question, "state read", "log: Servis kaldirildi"};
    QTest::newRow("remove not launched") << "uninstall" << int(O::coNotLaunched) << true << true
                                         << QStringList{Question, Refused, "log: Servis kaldirildi"};
    QTest::newRow("remove answered no") << "uninstall" << int(O::coDone) << true << false << QStringList{Question};
    QTest::newRow("start done") << "start" << int(O::coDone) << true << true
                                << QStringList{"log: Servis baslatildi", "state read"};
    QTest::newRow("stop done") << "stop" << int(O::coDone) << true << true
                               << QStringList{"log: Servis durduruldu", "state read"};
    QTest::newRow("start refused") << "start" << int(O::coElevationRefused) << true << true
                                   << QStringList{"state read"};
    QTest::newRow("stop failed") << "stop" << int(O::coFailed) << true << true << QStringList{"state read"};
    // No way to the service manager at all: nothing more happens.
    QTest::newRow("start not launched") << "start" << int(O::coNotLaunched) << true << true << QStringList{};
  }

  void EachOutcomeShowsItsLinesInOrder() {
    QFETCH(QString, Button);
    QFETCH(int, Outcome);
    QFETCH(bool, Executable);
    QFETCH(bool, Answer);
    QFETCH(QStringList, Shown);
    const TTempDir Folder("korvel-service-controller-");
    if (Executable) std::ofstream(Folder.Path() + ProgramFile("KorvelServer")) << "#!/bin/sh\n";
    TStandinServiceControl Control;
    Control.SetOutcome(TServiceChangeOutcome(Outcome));
    TRecordingView View;
    View.Answer = Answer;
    TServiceController Controller(Control, Folder.Path(), View);

    if (Button == "install") Controller.Install();
    else if (Button == "uninstall") Controller.Uninstall();
    else if (Button == "start") Controller.Start();
    else Controller.Stop();
    QCOMPARE(View.Shown.replaceInStrings(QString::fromStdString(Folder.Path()), "<folder>"), Shown);
    QVERIFY(!Controller.Busy());
    const bool Asked = Executable && Answer;
    QCOMPARE(Control.Changes(TStandinServiceControl::TChange::chInstall) +
                 Control.Changes(TStandinServiceControl::TChange::chUninstall) +
                 Control.Changes(TStandinServiceControl::TChange::chStart) +
                 Control.Changes(TStandinServiceControl::TChange::chStop),
             Asked ? 1 : 0);
  }
};

}  // namespace korvel::test

QTEST_MAIN(korvel::test::ServiceControllerTest)
#include "service_controller_test.moc"
