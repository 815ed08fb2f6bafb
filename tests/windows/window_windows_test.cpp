// The windows on Windows where they differ from Linux: program folders with backslashes, blanks and
// Turkish letters, the server's executable with ".exe", its log below "logs\", the rights prompt
// ("runas") through the Windows service control, and a desktop that is always there.
#include "gui/dialogs.h"
#include "manager/manager_window.h"
#include "manager/server_contract.h"
#include "panel/main_form.h"
#include "platform/display.h"
#include "platform/utf8_path.h"
#include "platform/windows/elevated_command_runner.h"
#include "platform/windows/sc_service_control.h"
#include "service/recording_command_runner.h"
#include "service/servis_identity.h"
#include "support/standin_service_control.h"
#include "support/test_app_folder.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel::test {

namespace {

// What a folder of a branch office might be called, and how the manager shows it: in plain letters,
// as everything it shows.
constexpr char KBranchFolder[] = "Korvel Şube ";
// A path as the manager shows it: as it is, Turkish letters and all, or it would name another folder.
QString ShownByTheManager(const std::string& APath) { return QString::fromStdString(APath); }

// Answers the desktop's "open this file" requests instead of a file viewer.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  TUrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
  QList<QUrl> Opened;
 public slots:
  void Open(const QUrl& AUrl) { Opened << AUrl; }
};

std::string ReadFile(const std::string& APath) {
  std::ifstream File(PathFromUtf8(APath), std::ios::binary);
  std::stringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

void Click(QWidget& AWindow, const char* AName) {
  QTest::mouseClick(AWindow.findChild<QPushButton*>(AName), Qt::LeftButton);
}

}  // namespace

class WindowWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QCOMPARE(std::exchange(TManagerWindow::UnansweredBoxes(), 0), 0); }

  // KorvelServis.exe without a switch opens its panel: no display variable is asked for.
  void ThePanelNeedsNoDisplayVariable() {
    const QByteArray Display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("QT_QPA_PLATFORM");
    const bool Available = DisplayAvailable();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!Display.isEmpty()) qputenv("DISPLAY", Display);
    QVERIFY(Available);
  }

  void ThePanelKeepsItsSettingsAndLogInItsFolder() {
    TTestAppFolder Folder(KServisVariant, KBranchFolder);
    const QString Dir = QString::fromStdString(Folder.Path());
    QVERIFY2(Dir.contains("\\Korvel Şube ") && Dir.endsWith('\\'), qPrintable(Dir));
    std::ofstream(PathFromUtf8(Folder.Path() + "sync-config.json")) << R"({"local": {"host": )";
    TStandinServiceControl Service;
    {
      TMainForm Form(Folder.Services(), Service);
      Form.show();
      const auto Memo = [&] { return Form.findChild<QPlainTextEdit*>("MemoLog")->toPlainText(); };
      QVERIFY2(Memo().contains("[WRN] Ayar dosyası okunamadı, varsayılan ayarlar gösteriliyor: " + Dir +
                               "sync-config.json"),
               qPrintable(Memo()));

      // The system's folder chooser answers with a Windows path; it is shown and saved as it is.
      TFolderChooser::SetNextAnswer("D:\\Yedekler\\Şube 1");
      Click(Form, "BtnBackupGozat");
      QCOMPARE(Form.findChild<QLineEdit*>("EditBackupKlasor")->text(), QString("D:\\Yedekler\\Şube 1"));
      Click(Form, "BtnSave");
      QVERIFY2(Memo().endsWith("[OK]  Ayarlar kaydedildi"), qPrintable(Memo()));

      // "Log Dosyasini Ac" hands the shell the log file of that folder.
      TUrlCatcher Catcher;
      Click(Form, "BtnLogOpen");
      QCOMPARE(Catcher.Opened.size(), 1);
      const QString Opened = QDir::toNativeSeparators(Catcher.Opened[0].toLocalFile());
      QVERIFY2(Opened.startsWith(Dir + "logs\\") && Opened.endsWith("sync.log"), qPrintable(Opened));
      QVERIFY(std::filesystem::is_regular_file(PathFromUtf8(Opened.toStdString())));
    }
    TConfigManager Reader(KServisVariant, Folder.Path());
    QVERIFY(Reader.LoadConfig());
    QCOMPARE(Reader.Config().Backup.Klasor, std::string("D:\\Yedekler\\Şube 1"));
  }

  void TheManagerLooksForKorvelServerExeAndItsLogBesideItself() {
    TManagerWindow W(KBranchFolder);
    const QString Dir = QString::fromStdString(W.Path());
    QVERIFY2(Dir.contains("\\Korvel Şube ") && Dir.endsWith('\\'), qPrintable(Dir));
    W.Open();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnServiceInstall");
    QCOMPARE(TMessageBox::LastShown()->Text,
             "KorvelServer.exe bulunamadi!\r\n" + ShownByTheManager(W.Path()) + "KorvelServer.exe");
    QVERIFY(W.ChangesMade().isEmpty());

    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnLogOpen");
    QCOMPARE(TMessageBox::LastShown()->Text, "Log dosyasi bulunamadi:\r\n" + ShownByTheManager(W.Path()) + "logs\\korvel.log");
    // The server's lines there are followed, and the file is handed to the shell.
    W.Log.AppendNumbered(1, 2);
    QTRY_VERIFY_WITH_TIMEOUT(W.MemoLines().contains("korvel satir 2"), 2500);
    TUrlCatcher Catcher;
    TMessageBox::ClearLastShown();
    W.Click("BtnLogOpen");
    QCOMPARE(Catcher.Opened, QList<QUrl>{QUrl::fromLocalFile(Dir + "logs\\korvel.log")});
    QVERIFY(!TMessageBox::LastShown());
  }

  // The Windows service control with the rights prompt standing in: a refused prompt is reported as
  // on Linux, and it was asked to run the server's executable by its full path.
  void TheManagerReportsARefusedRightsPromptAsOnLinux() {
    TManagerWindow W(KBranchFolder);
    const std::string Server = W.Path() + "KorvelServer.exe";
    std::ofstream(PathFromUtf8(Server)) << "MZ";
    const auto Plain = std::make_shared<TRecordingCommandRunner>();
    const auto Prompt = std::make_shared<TRecordingCommandRunner>();
    TCommandResult Refused;
    Refused.ElevationRefused = true;
    Refused.StartError = "The operation was canceled by the user.";
    Prompt->SetAnswer({Server, "/install"}, Refused);
    TScServiceControlOptions Options;
    Options.Identity = manager::ManagedServiceIdentity(W.Path());
    Options.Elevated = false;
    TScServiceControl Control(Options, Plain, Prompt);
    W.Open(&Control);
    // Wine's own service manager has no KorvelService.
    QCOMPARE(W.Child<QLabel>("LabelServiceStatus").text(), QString("Kurulu degil"));

    const qsizetype Before = W.OwnLines().size();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnServiceInstall");
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkError);
    QCOMPARE(TMessageBox::LastShown()->Text, QString("Islem basarisiz! Yonetici olarak calistirmayi deneyin."));
    QCOMPARE(W.OwnLines().mid(Before), QStringList{"Servis kurulumu baslatildi"});
    QCOMPARE(Prompt->Commands(), (std::vector<std::vector<std::string>>{{Server, "/install"}}));
    QVERIFY(Plain->Commands().empty());
  }

  // The panel's "Kur" runs KorvelServis.exe itself with "/install" through the prompt.
  void ThePanelReportsARefusedRightsPromptAsOnLinux() {
    const auto Plain = std::make_shared<TRecordingCommandRunner>();
    const auto Prompt = std::make_shared<TRecordingCommandRunner>();
    TCommandResult Refused;
    Refused.ElevationRefused = true;
    Refused.StartError = "The operation was canceled by the user.";
    TScServiceControlOptions Options;
    Options.Identity = KorvelServisIdentity();
    Options.Elevated = false;
    Prompt->SetAnswer(Options.Identity.InstallCommand, Refused);
    TScServiceControl Control(Options, Plain, Prompt);
    TTestAppFolder Folder(KServisVariant, KBranchFolder);
    TMainForm Form(Folder.Services(), Control);
    Form.show();
    QElapsedTimer Clock;
    Clock.start();
    Click(Form, "BtnServiceInstall");
    QVERIFY2(Clock.elapsed() < 1500, qPrintable(QString::number(Clock.elapsed())));
    const QString Memo = Form.findChild<QPlainTextEdit*>("MemoLog")->toPlainText();
    QVERIFY2(Memo.endsWith("[ERR] Servis kurulamadi - yonetici izni gerekli"), qPrintable(Memo));
    QCOMPARE(Prompt->Commands(), (std::vector<std::vector<std::string>>{Options.Identity.InstallCommand}));
    QVERIFY(Plain->Commands().empty());
  }

  // The real "runas" of the shell (wine shows no prompt): the server's executable in the branch
  // folder runs with its switch; one that outlives the wait is left to finish, and the log says so.
  void InstallRunsKorvelServerExeThroughRunasWithinItsLimit() {
    TManagerWindow W(KBranchFolder);
    const std::string Server = W.Path() + "KorvelServer.exe";
    std::filesystem::copy_file(PathFromUtf8(KORVEL_STANDIN_SERVER), PathFromUtf8(Server));
    TScServiceControlOptions Options;
    Options.Identity = manager::ManagedServiceIdentity(W.Path());
    Options.Identity.CommandTimeLimit = std::chrono::seconds(1);
    Options.Elevated = false;
    TScServiceControl Control(Options, CreateSystemCommandRunner(), CreateElevatedCommandRunner());
    W.Open(&Control);

    qsizetype Before = W.OwnLines().size();
    W.Click("BtnServiceInstall");
    QCOMPARE(ReadFile(W.Path() + "args.txt"), std::string("/install\n"));
    QCOMPARE(W.OwnLines().mid(Before), QStringList{"Servis kurulumu baslatildi"});
    QVERIFY(!TMessageBox::LastShown());

    std::filesystem::remove(PathFromUtf8(W.Path() + "done.txt"));
    std::ofstream(PathFromUtf8(W.Path() + "sleep-ms.txt")) << 6000;
    Before = W.OwnLines().size();
    QElapsedTimer Clock;
    Clock.start();
    W.Click("BtnServiceInstall");
    QVERIFY2(Clock.elapsed() >= 1000, qPrintable(QString::number(Clock.elapsed())));
    QCOMPARE(W.OwnLines().mid(Before), (QStringList{"KorvelServer.exe /install hala calisiyor; beklemeden devam ediliyor",
                                                    "Servis kurulumu baslatildi"}));
    QVERIFY(!std::filesystem::exists(PathFromUtf8(W.Path() + "done.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(PathFromUtf8(W.Path() + "done.txt")), 15000);
  }
};

}  // namespace korvel::test

QTEST_MAIN(korvel::test::WindowWindowsTest)
#include "window_windows_test.moc"
