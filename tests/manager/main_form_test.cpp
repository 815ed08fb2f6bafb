// The manager's main window: its start, the settings binding, saving, the close prompt and the
// service control.
#include "gui/palette.h"
#include "gui/status_indicator.h"
#include "gui/widget_colours.h"
#include "manager/manager_window.h"
#include "manager/server_contract.h"
#include "support/program_file.h"
#ifdef __linux__  // the Linux service control with a pkexec stand-in (a case of its own below)
#include "platform/linux/systemd_service_control.h"
#endif

#include <QAccessible>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace korvel::test {

using namespace korvel::manager;

namespace {

// The folder chooser answers in Qt's form, "/" between folders; the window shows and saves the
// system's own, which the server reads.
const QString KChosenFolder = QString::fromUtf8("C:/Yedekler/Şube 1");
#ifdef _WIN32
const QString KShownFolder = QString::fromUtf8("C:\\Yedekler\\Şube 1");
#else
const QString KShownFolder = KChosenFolder;
#endif

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QCOMPARE(std::exchange(TManagerWindow::UnansweredBoxes(), 0), 0); }

  void StartsFromTheSettingsAndSaysSo() {
    TManagerWindow W;
    W.Log.AppendNumbered(1, 3);
    TMainForm& Form = W.Open();
    QCOMPARE(Form.windowTitle(), QString("KorvelServer Manager"));
    QCOMPARE(W.Child<QLabel>("LabelTitle").text(), QString("KorvelServer"));
    QCOMPARE(W.Child<QLabel>("LabelVersion").text(), QString("v1.0.0"));
    QCOMPARE(Form.size(), QSize(940, 720));
    QCOMPARE(Form.minimumSize(), Form.maximumSize());
    QVERIFY(!(Form.windowFlags() & Qt::WindowMaximizeButtonHint));
    // The server log first, then the window's own line with its time.
    const QStringList Lines = W.MemoLines();
    QCOMPARE(Lines.size(), 4);
    QCOMPARE(Lines[0], QString("korvel satir 1"));
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d \\| KorvelServer Manager baslatildi$").match(Lines[3]).hasMatch());
    QCOMPARE(W.Child<QTimer>("TimerStatus").interval(), 3000);
    QVERIFY(W.Child<QTimer>("TimerStatus").isActive());
    QCOMPARE(W.Child<QTimer>("TimerLog").interval(), 1000);
    QVERIFY(W.Child<QTimer>("TimerLog").isActive());
    // No settings file: the manager's defaults are written and shown.
    QVERIFY(std::filesystem::exists(W.Path() + "sync-config.json"));
    QCOMPARE(W.Child<QLineEdit>("EditMerkezHost").text(), QString());
    QCOMPARE(W.Child<QLineEdit>("EditServerPort").text(), QString("3001"));
    QCOMPARE(W.Child<QLabel>("LabelLastSync").text(), QString("Son Sync: ---"));
    QCOMPARE(W.Child<QLabel>("LabelServiceStatus").text(), QString("Kurulu degil"));
  }

  void EveryControlIsReachableByKeyboardAndNamedForScreenReaders() {
    TManagerWindow W;
    int Checked = 0;
    QCOMPARE(UnreachableOrUnnamed(W.Open(), Checked), QStringList());
    QVERIFY(Checked > 40);
    // Fields of the two database panels are told apart, not both "Host:".
    QCOMPARE(QAccessible::queryAccessibleInterface(&W.Child<QLineEdit>("EditMerkezHost"))->text(QAccessible::Name),
             QString("Merkez DB Host"));
  }

  void BindingShowsStoredValuesAndSavesThemWithFallbacks_data() {
    QTest::addColumn<QString>("File");      // sync-config.json before the window opens
    QTest::addColumn<QString>("Control");   // what it shows
    QTest::addColumn<QString>("Typed");     // typed into the control before saving, if anything
    QTest::addColumn<QString>("Shown");
    QTest::addColumn<QString>("Key");       // section/key in the saved file
    QTest::addColumn<QString>("Saved");     // the saved value as JSON text
    QTest::newRow("saat1 5") << R"({"backup":{"saat1":5}})" << "ComboSaat1" << "" << "11:00" << "backup/saat1" << "11";
    QTest::newRow("saat1 15") << R"({"backup":{"saat1":15}})" << "ComboSaat1" << "" << "11:00" << "backup/saat1" << "11";
    QTest::newRow("saat1 6") << R"({"backup":{"saat1":6}})" << "ComboSaat1" << "" << "06:00" << "backup/saat1" << "6";
    QTest::newRow("saat1 14") << R"({"backup":{"saat1":14}})" << "ComboSaat1" << "" << "14:00" << "backup/saat1" << "14";
    QTest::newRow("saat2 14") << R"({"backup":{"saat2":14}})" << "ComboSaat2" << "" << "21:00" << "backup/saat2" << "21";
    QTest::newRow("saat2 24") << R"({"backup":{"saat2":24}})" << "ComboSaat2" << "" << "21:00" << "backup/saat2" << "21";
    QTest::newRow("saat2 15") << R"({"backup":{"saat2":15}})" << "ComboSaat2" << "" << "15:00" << "backup/saat2" << "15";
    QTest::newRow("saat2 23") << R"({"backup":{"saat2":23}})" << "ComboSaat2" << "" << "23:00" << "backup/saat2" << "23";
    QTest::newRow("sakla 10") << R"({"backup":{"sakla_sure":10}})" << "ComboSakla" << "" << "7 gun" << "backup/sakla_sure" << "7";
    QTest::newRow("sakla 3") << R"({"backup":{"sakla_sure":3}})" << "ComboSakla" << "" << "3 gun" << "backup/sakla_sure" << "3";
    QTest::newRow("sakla 30") << R"({"backup":{"sakla_sure":30}})" << "ComboSakla" << "" << "30 gun" << "backup/sakla_sure" << "30";
    QTest::newRow("birim DAKIKA") << R"({"sync":{"birim":"DAKIKA"}})" << "ComboPeriyotBirim" << "" << "Dakika" << "sync/birim" << R"("dakika")";
    QTest::newRow("birim other") << R"({"sync":{"birim":"saat"}})" << "ComboPeriyotBirim" << "" << "Saniye" << "sync/birim" << R"("saniye")";
    QTest::newRow("urunler both") << R"({"sync":{"urunler":"iki_yon"}})" << "ComboUrunler" << "" << "Cift Yon" << "sync/urunler" << R"("cift_yon")";
    QTest::newRow("satislar from") << R"({"sync":{"satislar":" TEK_YON_AL "}})" << "ComboSatislar" << "" << "Merkezden Al" << "sync/satislar" << R"("merkezden_al")";
    QTest::newRow("satislar to") << R"({"sync":{"satislar":"merkeze_gonder"}})" << "ComboSatislar" << "" << "Merkeze Gonder" << "sync/satislar" << R"("merkeze_gonder")";
    QTest::newRow("urunler servis code") << R"({"sync":{"urunler":"gonder"}})" << "ComboUrunler" << "" << "Devre Disi" << "sync/urunler" << R"("devre_disi")";
    QTest::newRow("local port letters") << "{}" << "EditLocalPort" << "port" << "port" << "local/port" << "3307";
    QTest::newRow("merkez port letters") << "{}" << "EditMerkezPort" << "x1" << "x1" << "merkez/port" << "3306";
    QTest::newRow("server port letters") << "{}" << "EditServerPort" << "abc" << "abc" << "server/port" << "3001";
    QTest::newRow("periyot letters") << "{}" << "EditPeriyot" << "otuz" << "otuz" << "sync/periyot" << "30";
    QTest::newRow("port typed") << "{}" << "EditServerPort" << " 3010 " << " 3010 " << "server/port" << "3010";
    QTest::newRow("password as typed") << "{}" << "EditLocalPassword" << " gizli \"sifre\" " << " gizli \"sifre\" " << "local/password" << "\" gizli \\\"sifre\\\" \"";
    QTest::newRow("host as stored") << R"({"merkez":{"host":"10.0.0.5"}})" << "EditMerkezHost" << "" << "10.0.0.5" << "merkez/host" << R"("10.0.0.5")";
  }

  void BindingShowsStoredValuesAndSavesThemWithFallbacks() {
    QFETCH(QString, File);
    QFETCH(QString, Control);
    QFETCH(QString, Typed);
    QFETCH(QString, Shown);
    QFETCH(QString, Key);
    QFETCH(QString, Saved);
    TManagerWindow W;
    W.WriteFile("sync-config.json", File.toStdString());
    W.Open();
    QWidget& Widget = W.Child<QWidget>(Control.toLatin1().constData());
    if (auto* Edit = qobject_cast<QLineEdit*>(&Widget)) {
      if (!Typed.isEmpty()) Edit->setText(Typed);
      QCOMPARE(Edit->text(), Shown);
    } else {
      QCOMPARE(qobject_cast<QComboBox*>(&Widget)->currentText(), Shown);
    }
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnSave");
    const QStringList Path = Key.split('/');
    QCOMPARE(QString::fromStdString(W.SavedConfig()[Path[0].toStdString()][Path[1].toStdString()].dump()), Saved);
  }

  void CheckBoxesAndLastSyncFollowTheFiles() {
    TManagerWindow W;
    W.WriteFile("sync-config.json", R"({"sync":{"aktif":true},"backup":{"aktif":false},"server":{"aktif":false}})");
    W.WriteFile("sync-state.json", R"({"lastSyncTime":"2025-03-05T14:07:59","lastSyncStatus":"OK"})");
    W.Open();
    QVERIFY(W.Child<QCheckBox>("CheckSyncAktif").isChecked());
    QVERIFY(!W.Child<QCheckBox>("CheckBackupAktif").isChecked());
    QVERIFY(!W.Child<QCheckBox>("CheckServerAktif").isChecked());
    QCOMPARE(W.Child<QLabel>("LabelLastSync").text(), QString("Son Sync: 05.03 14:07"));
    W.Child<QCheckBox>("CheckSyncAktif").setChecked(false);
    W.Child<QCheckBox>("CheckServerAktif").setChecked(true);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnSave");
    const nlohmann::json Saved = W.SavedConfig();
    QCOMPARE(Saved["sync"]["aktif"].get<bool>(), false);
    QCOMPARE(Saved["backup"]["aktif"].get<bool>(), false);
    QCOMPARE(Saved["server"]["aktif"].get<bool>(), true);
  }

  void SaveKeepsTheSocketSettingsAndTellsToRestart() {
    TManagerWindow W;
    W.WriteFile("sync-config.json", R"({"server":{"aktif":true,"port":3001,"tcp_aktif":false,"tcp_port":4000}})");
    W.Open();
    W.Child<QLineEdit>("EditServerPort").setText("3005");
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnSave");
    const nlohmann::json Server = W.SavedConfig()["server"];
    QCOMPARE(Server["port"].get<int>(), 3005);
    QCOMPARE(Server["tcp_aktif"].get<bool>(), false);
    QCOMPARE(Server["tcp_port"].get<int>(), 4000);
    QCOMPARE(W.LastOwnLine(), QString("Ayarlar kaydedildi"));
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkInformation);
    QCOMPARE(TMessageBox::LastShown()->Text,
             QString("Ayarlar kaydedildi.\r\n\r\nDegisikliklerin etkin olmasi icin servisi yeniden baslatin."));
  }

  void OnlyTheFolderButtonMarksUnsavedChanges() {
    TManagerWindow W;
    TMainForm& Form = W.Open();
    // Typed edits, ticks and list choices: the window closes without asking.
    W.Child<QLineEdit>("EditLocalHost").setText("10.1.1.1");
    W.Child<QCheckBox>("CheckSyncAktif").setChecked(true);
    W.Child<QComboBox>("ComboSakla").setCurrentIndex(3);
    QVERIFY(!Form.ConfigChanged());
    QVERIFY(Form.close());
    QVERIFY(!TMessageBox::LastShown());

    // A cancelled folder choice changes nothing.
    Form.show();
    TFolderChooser::SetNextAnswer(QString());
    W.Click("BtnBackupGozat");
    QCOMPARE(TFolderChooser::LastShown()->first, QString("Yedekleme Klasoru Secin"));
    QVERIFY(!Form.ConfigChanged());

    // A chosen folder marks the settings; the chooser starts at the current folder if it exists.
    W.Child<QLineEdit>("EditBackupKlasor").setText(QString::fromStdString(W.Path()));
    TFolderChooser::SetNextAnswer(KChosenFolder);
    W.Click("BtnBackupGozat");
    QCOMPARE(TFolderChooser::LastShown()->second, QString::fromStdString(W.Path()));
    QCOMPARE(W.Child<QLineEdit>("EditBackupKlasor").text(), KShownFolder);
    QVERIFY(Form.ConfigChanged());
  }

  void ClosePromptCancelsOrClosesWithOrWithoutSaving_data() {
    QTest::addColumn<int>("Answer");
    QTest::addColumn<bool>("Closes");
    QTest::addColumn<bool>("Saves");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("no") << int(QMessageBox::No) << true << false;
    QTest::newRow("yes") << int(QMessageBox::Yes) << true << true;
  }

  void ClosePromptCancelsOrClosesWithOrWithoutSaving() {
    QFETCH(int, Answer);
    QFETCH(bool, Closes);
    QFETCH(bool, Saves);
    TManagerWindow W;
    TMainForm& Form = W.Open();
    TFolderChooser::SetNextAnswer(KChosenFolder);
    W.Click("BtnBackupGozat");
    TMessageBox::SetNextAnswer(QMessageBox::StandardButton(Answer));
    TMessageBox::SetNextAnswer(QMessageBox::Ok);  // the notice after a save
    QCOMPARE(Form.close(), Closes);
    QCOMPARE(Form.isVisible(), !Closes);
    QCOMPARE(W.SavedConfig()["backup"]["klasor"].get<std::string>() == KShownFolder.toStdString(), Saves);
    QCOMPARE(Form.ConfigChanged(), !Saves);
    TMessageBox::ClearNextAnswers();
  }

  void ASaveThatCannotWriteShowsTheErrorAndKeepsTheWindowOpen() {
    TManagerWindow W;
    TMainForm& Form = W.Open();
    TFolderChooser::SetNextAnswer(KChosenFolder);
    W.Click("BtnBackupGozat");
    // The settings file's place is taken by a folder with something in it: it cannot be replaced.
    std::filesystem::remove(W.Path() + "sync-config.json");
    std::filesystem::create_directories(W.Path() + "sync-config.json/icerik");
    const QStringList Before = W.OwnLines();

    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnSave");
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkError);
    QVERIFY2(TMessageBox::LastShown()->Text.contains("sync-config.json"), qPrintable(TMessageBox::LastShown()->Text));
    QCOMPARE(W.OwnLines(), Before);
    QVERIFY(Form.ConfigChanged());

    TMessageBox::ClearLastShown();
    TMessageBox::SetNextAnswer(QMessageBox::Yes);
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    QVERIFY(!Form.close());
    QVERIFY(Form.isVisible());
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkError);
    QVERIFY(Form.ConfigChanged());
  }

  void ServiceStatesShowTheirRow_data() {
    QTest::addColumn<int>("Before");  // the state shown first
    QTest::addColumn<int>("State");
    QTest::addColumn<QColor>("Indicator");
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QColor>("TextColour");
    QTest::addColumn<QString>("Buttons");  // Kur, Kaldir, Baslat, Durdur: 1 on, 0 off
    QTest::addColumn<QString>("Header");
    using S = TServiceRunState;
    QTest::newRow("none") << int(S::rsRunning) << int(S::rsNotInstalled) << KPalette::Silver << "Kurulu degil" << KPalette::Gray << "1000" << "Durum: ---";
    QTest::newRow("stopped") << int(S::rsNotInstalled) << int(S::rsStopped) << KPalette::Red << "Durduruldu" << KPalette::Red << "0110" << "Durum: Durduruldu";
    QTest::newRow("starting") << int(S::rsStopped) << int(S::rsStarting) << KPalette::Yellow << "Baslatiliyor..." << KPalette::Olive << "0000" << "Durum: ---";
    QTest::newRow("stopping") << int(S::rsRunning) << int(S::rsStopping) << KPalette::Yellow << "Durduruluyor..." << KPalette::Olive << "0000" << "Durum: ---";
    QTest::newRow("running") << int(S::rsStopped) << int(S::rsRunning) << KPalette::Lime << "Calisiyor" << KPalette::Green << "0001" << "Durum: Aktif";
    // Any other state leaves the buttons as they were.
    QTest::newRow("other after stopped") << int(S::rsStopped) << int(S::rsOther) << KPalette::Silver << "Bilinmiyor" << KPalette::Gray << "0110" << "Durum: ---";
    QTest::newRow("other after running") << int(S::rsRunning) << int(S::rsOther) << KPalette::Silver << "Bilinmiyor" << KPalette::Gray << "0001" << "Durum: ---";
  }

  void ServiceStatesShowTheirRow() {
    QFETCH(int, Before);
    QFETCH(int, State);
    QFETCH(QColor, Indicator);
    QFETCH(QString, Text);
    QFETCH(QColor, TextColour);
    QFETCH(QString, Buttons);
    QFETCH(QString, Header);
    TManagerWindow W;
    W.ServiceControl.SetState(TServiceRunState(Before));
    W.Open();
    W.ServiceControl.SetState(TServiceRunState(State));
    W.Click("BtnServiceRefresh");
    QCOMPARE(W.Child<TStatusIndicator>("ShapeServiceStatus").Fill(), Indicator);
    QCOMPARE(W.Child<QLabel>("LabelServiceStatus").text(), Text);
    QCOMPARE(korvel::TextColour(W.Child<QLabel>("LabelServiceStatus")), TextColour);
    QString Enabled;
    for (const char* Name : {"BtnServiceInstall", "BtnServiceUninstall", "BtnServiceStart", "BtnServiceStop"})
      Enabled += W.Child<QPushButton>(Name).isEnabled() ? '1' : '0';
    QCOMPARE(Enabled, Buttons);
    QVERIFY(W.Child<QPushButton>("BtnServiceRefresh").isEnabled());
    QCOMPARE(W.Child<QLabel>("LabelStatus").text(), Header);
  }

  void TheTimerFollowsTheServiceState() {
    TManagerWindow W;
    W.Open();
    QCOMPARE(W.Child<QLabel>("LabelServiceStatus").text(), QString("Kurulu degil"));
    W.ServiceControl.SetState(TServiceRunState::rsRunning);
    QTRY_COMPARE_WITH_TIMEOUT(W.Child<QLabel>("LabelServiceStatus").text(), QString("Calisiyor"), 4500);
  }

  void StartAndStopShowTheStatesInBetween_data() {
    QTest::addColumn<bool>("Start");
    QTest::addColumn<QString>("Between");
    QTest::addColumn<QString>("After");
    QTest::newRow("start") << true << "Baslatiliyor..." << "Calisiyor";
    QTest::newRow("stop") << false << "Durduruluyor..." << "Durduruldu";
  }

  // systemd takes the job and the button returns; the unit's own start or stop may take minutes
  // (a stop waits for a dump being written), and the timer shows it meanwhile.
  void StartAndStopShowTheStatesInBetween() {
    QFETCH(bool, Start);
    QFETCH(QString, Between);
    QFETCH(QString, After);
    TManagerWindow W;
    W.ServiceControl.SetState(Start ? TServiceRunState::rsStopped : TServiceRunState::rsRunning);
    W.Open();
    W.ServiceControl.SetStateAfterChange(Start ? TServiceRunState::rsStarting : TServiceRunState::rsStopping);
    W.Click(Start ? "BtnServiceStart" : "BtnServiceStop");
    QCOMPARE(W.Child<QLabel>("LabelServiceStatus").text(), Between);
    for (const char* Name : {"BtnServiceInstall", "BtnServiceUninstall", "BtnServiceStart", "BtnServiceStop"})
      QVERIFY2(!W.Child<QPushButton>(Name).isEnabled(), Name);
    W.ServiceControl.SetState(Start ? TServiceRunState::rsRunning : TServiceRunState::rsStopped);
    QTRY_COMPARE_WITH_TIMEOUT(W.Child<QLabel>("LabelServiceStatus").text(), After, 4500);
  }

  void AStalledServiceManagerNeverHoldsTheWindow() {
    TManagerWindow W;
    W.Log.AppendNumbered(1, 1);
    W.Open();
    W.Child<QTimer>("TimerStatus").setInterval(100);  // many ticks while the query stalls
    W.ServiceControl.SetStalled(true);
    W.ServiceControl.SetState(TServiceRunState::rsRunning);
    const int Queries = W.ServiceControl.Queries();
    // The ticks go by and the window goes on: it follows the server log and takes clicks; the
    // unanswered query is not asked again.
    W.Log.AppendNumbered(2, 2);
    QElapsedTimer Clock;
    Clock.start();
    QTest::qWait(1500);
    QVERIFY2(Clock.elapsed() < 2500, qPrintable(QString::number(Clock.elapsed())));
    QVERIFY(W.MemoLines().contains("korvel satir 2"));
    Clock.restart();
    W.Click("BtnServiceRefresh");  // waits a moment for the answer, then gives up
    QVERIFY2(Clock.elapsed() < 2500, qPrintable(QString::number(Clock.elapsed())));
    QCOMPARE(W.ServiceControl.Queries(), Queries + 1);
    QCOMPARE(W.Child<QLabel>("LabelServiceStatus").text(), QString("Kurulu degil"));
    // The answer, once it comes, is shown; the ticks ask again.
    W.ServiceControl.SetStalled(false);
    QTRY_COMPARE(W.Child<QLabel>("LabelServiceStatus").text(), QString("Calisiyor"));
    QTRY_VERIFY(W.ServiceControl.Queries() > Queries + 2);
  }

  void InstallWithoutTheServerExecutableNamesThePathAndStillLogs() {
    TManagerWindow W(KBranchFolderPrefix);
    W.Open();
    TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click("BtnServiceInstall");
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkError);
    const QString Server = QString::fromStdString(ProgramFile("KorvelServer"));
    QCOMPARE(TMessageBox::LastShown()->Text, Server + " bulunamadi!\r\n" + QString::fromStdString(W.Path()) + Server);
    QVERIFY(W.ChangesMade().isEmpty());
    QCOMPARE(W.LastOwnLine(), QString("Servis kurulumu baslatildi"));
  }

  void InstallAndRemovalRunTheServerExecutable_data() {
    QTest::addColumn<bool>("Install");
    QTest::addColumn<int>("Outcome");
    QTest::addColumn<QString>("Box");          // error box shown, if any
    QTest::addColumn<QStringList>("LogLines"); // the window's new lines
    QTest::addColumn<QString>("StateText");    // afterwards
    QTest::addColumn<QString>("Detail");       // what the service control says when not done
    using O = TServiceChangeOutcome;
    const QString Refused = "Islem basarisiz! Yonetici olarak calistirmayi deneyin.";
    const QString Stand = "stand-in refused";
    const QString Server = QString::fromStdString(ProgramFile("KorvelServer"));
    QTest::newRow("install done") << true << int(O::coDone) << "" << QStringList{"Servis kurulumu baslatildi"} << "Durduruldu" << Stand;
    QTest::newRow("install refused") << true << int(O::coElevationRefused) << Refused << QStringList{"Servis kurulumu baslatildi"} << "Kurulu degil" << Stand;
    QTest::newRow("install not launched") << true << int(O::coNotLaunched) << Refused << QStringList{"Servis kurulumu baslatildi"} << "Kurulu degil" << Stand;
    QTest::newRow("install failed") << true << int(O::coFailed) << ""
                                    << QStringList{Server + " /install hatasi: stand-in refused", "Servis kurulumu baslatildi"} << "Kurulu degil" << Stand;
    // Texts from the platform are shown in plain ASCII, as everything the manager shows.
    QTest::newRow("install failed, Turkish detail")
        << true << int(O::coFailed) << ""
        << QStringList{Server + " /install hatasi: KorvelServer zaman asimina ugradi; sonlandirilamadi, hala calisiyor",
                       "Servis kurulumu baslatildi"}
        << "Kurulu degil" << QString::fromUtf8("KorvelServer zaman aşımına uğradı; sonlandırılamadı, hâlâ çalışıyor");
    QTest::newRow("remove done") << false << int(O::coDone) << "" << QStringList{"Servis kaldirildi"} << "Kurulu degil" << Stand;
    QTest::newRow("remove refused") << false << int(O::coElevationRefused) << Refused << QStringList{"Servis kaldirildi"} << "Durduruldu" << Stand;
  }

  void InstallAndRemovalRunTheServerExecutable() {
    QFETCH(bool, Install);
    QFETCH(int, Outcome);
    QFETCH(QString, Box);
    QFETCH(QStringList, LogLines);
    QFETCH(QString, StateText);
    QFETCH(QString, Detail);
    TManagerWindow W;
    std::ofstream(W.Path() + ProgramFile("KorvelServer")) << "#!/bin/sh\n";
    W.ServiceControl.SetState(Install ? TServiceRunState::rsNotInstalled : TServiceRunState::rsStopped);
    W.Open();
    W.ServiceControl.SetOutcome(TServiceChangeOutcome(Outcome), Detail.toStdString());
    W.ServiceControl.SetStateAfterChange(Install ? TServiceRunState::rsStopped : TServiceRunState::rsNotInstalled);
    const qsizetype Before = W.OwnLines().size();
    if (!Install) TMessageBox::SetNextAnswer(QMessageBox::Yes);
    if (!Box.isEmpty()) TMessageBox::SetNextAnswer(QMessageBox::Ok);
    W.Click(Install ? "BtnServiceInstall" : "BtnServiceUninstall");
    QCOMPARE(W.ChangesMade(), QStringList{Install ? "install" : "uninstall"});
    QCOMPARE(W.OwnLines().mid(Before), LogLines);
    if (Box.isEmpty()) {
      QVERIFY(!TMessageBox::LastShown() || TMessageBox::LastShown()->Kind == TBoxKind::bkQuestion);
    } else {
      QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkError);
      QCOMPARE(TMessageBox::LastShown()->Text, Box);
    }
    QCOMPARE(W.Child<QLabel>("LabelServiceStatus").text(), StateText);
  }

#ifdef __linux__  // systemd's service control and pkexec: not in the Windows build
  // The real service control and process runner, with pkexec standing in: the person takes 1.5 s
  // over the rights prompt, then the server's executable outlives the manager's wait (1 s here).
  // The manager stops waiting and goes on; the installer is left to finish, never ended half-way.
  void InstallWaitsForTheServerNotThePromptAndLeavesItRunning() {
    TManagerWindow W;
    const std::string Server = W.Path() + "KorvelServer";
    const std::string Finished = W.Path() + "kurulum-bitti";
    std::ofstream(Server) << "#!/bin/sh\nsleep 6\necho \"$1\" > '" << Finished << "'\n";
    std::filesystem::permissions(Server, std::filesystem::perms::owner_all);
    const TTempDir Bin("korvel-pkexec-");
    std::ofstream(Bin.Path() + "pkexec") << "#!/bin/sh\nsleep 1.5\nexec \"$@\"\n";
    std::filesystem::permissions(Bin.Path() + "pkexec", std::filesystem::perms::owner_all);
    const QByteArray Path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(Bin.Path()) + ":" + Path);
    struct TRestorePath {
      QByteArray Path;
      ~TRestorePath() { qputenv("PATH", Path); }
    } RestorePath{Path};

    TServiceControlOptions Options;
    Options.Identity = ManagedServiceIdentity(W.Path());
    Options.Identity.CommandTimeLimit = std::chrono::seconds(1);
    Options.UnitFolder = W.Path();
    Options.Elevated = false;
    TSystemdServiceControl Control(Options, CreateSystemCommandRunner());
    W.Open(&Control);
    const qsizetype Before = W.OwnLines().size();
    QElapsedTimer Clock;
    Clock.start();
    W.Click("BtnServiceInstall");
    // The prompt's 1.5 s and the limit's 1 s, and not the installer's 6 s: it has not finished yet.
    QVERIFY2(Clock.elapsed() >= 2500, qPrintable(QString::number(Clock.elapsed())));
    QCOMPARE(W.OwnLines().mid(Before), (QStringList{"KorvelServer /install hala calisiyor; beklemeden devam ediliyor",
                                                    "Servis kurulumu baslatildi"}));
    QVERIFY(!std::filesystem::exists(Finished));
    // Left running, it finishes its work.
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(Finished), 15000);
    std::ifstream Written(Finished);
    std::string Switch;
    Written >> Switch;
    QCOMPARE(QString::fromStdString(Switch), QString("/install"));
  }
#endif

  void ADamagedSettingsFileIsReportedBeforeAnythingCanOverwriteIt() {
    TManagerWindow W(KBranchFolderPrefix);
    const std::string Damaged = R"({"local": {"host": "sube", )";
    W.WriteFile("sync-config.json", Damaged);
    W.Open();
    QCOMPARE(W.OwnLines(), (QStringList{"KorvelServer Manager baslatildi",
                                        "Ayar dosyasi okunamadi, varsayilan ayarlar gosteriliyor (Kaydet dosyanin "
                                        "yerine yazar): " + QString::fromStdString(W.ConfigManager.ConfigPath())}));
    std::ifstream File(PathFromUtf8(W.Path() + "sync-config.json"), std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(File), {}), Damaged);
  }

  void RemovalAsksFirst() {
    TManagerWindow W;
    std::ofstream(W.Path() + ProgramFile("KorvelServer")) << "#!/bin/sh\n";
    W.ServiceControl.SetState(TServiceRunState::rsStopped);
    W.Open();
    const qsizetype Before = W.OwnLines().size();
    TMessageBox::SetNextAnswer(QMessageBox::No);
    W.Click("BtnServiceUninstall");
    QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkQuestion);
    QCOMPARE(TMessageBox::LastShown()->Text, QString("Servisi kaldirmak istediginizden emin misiniz?"));
    QVERIFY(W.ChangesMade().isEmpty());
    QCOMPARE(W.OwnLines().size(), Before);
  }

  void StartAndStopAskTheServiceManager_data() {
    QTest::addColumn<bool>("Start");
    QTest::addColumn<int>("Outcome");
    QTest::addColumn<QString>("LogLine");  // the new line, if any
    QTest::addColumn<bool>("Refreshes");
    QTest::addColumn<QString>("StateText");
    using O = TServiceChangeOutcome;
    QTest::newRow("start done") << true << int(O::coDone) << "Servis baslatildi" << true << "Calisiyor";
    QTest::newRow("stop done") << false << int(O::coDone) << "Servis durduruldu" << true << "Durduruldu";
    QTest::newRow("start refused") << true << int(O::coElevationRefused) << "" << true << "Durduruldu";
    QTest::newRow("start failed") << true << int(O::coFailed) << "" << true << "Durduruldu";
    // No way to the service manager at all: nothing more happens.
    QTest::newRow("start not launched") << true << int(O::coNotLaunched) << "" << false << "Durduruldu";
  }

  void StartAndStopAskTheServiceManager() {
    QFETCH(bool, Start);
    QFETCH(int, Outcome);
    QFETCH(QString, LogLine);
    QFETCH(bool, Refreshes);
    QFETCH(QString, StateText);
    TManagerWindow W;
    W.ServiceControl.SetState(Start ? TServiceRunState::rsStopped : TServiceRunState::rsRunning);
    W.Open();
    W.ServiceControl.SetOutcome(TServiceChangeOutcome(Outcome));
    W.ServiceControl.SetStateAfterChange(Start ? TServiceRunState::rsRunning : TServiceRunState::rsStopped);
    const qsizetype Before = W.OwnLines().size();
    const int Queries = W.ServiceControl.Queries();
    W.Click(Start ? "BtnServiceStart" : "BtnServiceStop");
    QCOMPARE(W.ChangesMade(), QStringList{Start ? "start" : "stop"});
    QCOMPARE(W.OwnLines().mid(Before), LogLine.isEmpty() ? QStringList() : QStringList{LogLine});
    QCOMPARE(W.ServiceControl.Queries() > Queries, Refreshes);
    QCOMPARE(W.Child<QLabel>("LabelServiceStatus").text(), StateText);
    QVERIFY(!TMessageBox::LastShown());
  }
};

}  // namespace korvel::test

QTEST_MAIN(korvel::test::MainFormTest)
#include "main_form_test.moc"
