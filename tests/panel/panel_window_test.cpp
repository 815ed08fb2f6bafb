// The control panel without databases: its controls and their order, keyboard and screen reader
// access, the settings binding, the service group, the log view and the dialogs.
#include "gui/dialogs.h"
#include "backup/backup_engine.h"
#include "gui/palette.h"
#include "gui/status_indicator.h"
#include "panel/panel_fixture.h"
#include "panel/panel_role.h"
#include "support/accessibility.h"
#include "support/test_clock.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#ifdef __linux__  // root, owners and modes of files (a case of its own below)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace korvel::test {

namespace {

// One expected control. Name is the objectName looked up with Panel.Find. Kind is checked with
// QObject::inherits, so a subclass also passes, and names in a namespace must be written in full,
// as in "korvel::TStatusIndicator". Group may be any ancestor's objectName, not only the direct
// parent. Caption is compared with CaptionOf's result, so a combo box lists all of its items
// joined by '|'.
struct TControl {
  const char* Name;
  const char* Kind;  // Qt class
  const char* Group;
  const char* Caption;  // caption or default text; nullptr: none to check
};

// Every control in the listed groups and order, with its caption or default text as the window
// shows it before the settings fill it (the .ui file's texts).
const TControl KControls[] = {
    {"LabelTitle", "QLabel", "PanelHeader", "KorvelServis"},
    {"LabelVersion", "QLabel", "PanelHeader", "v1.0.0"},
    {"BtnSave", "QPushButton", "PanelHeader", "Kaydet"},
    {"ShapeServiceStatus", "korvel::TStatusIndicator", "GroupService", nullptr},
    {"LabelServiceStatus", "QLabel", "GroupService", nullptr},
    {"BtnServiceInstall", "QPushButton", "GroupService", "Kur"},
    {"BtnServiceUninstall", "QPushButton", "GroupService", "Kaldir"},
    {"BtnServiceStart", "QPushButton", "GroupService", "Baslat"},
    {"BtnServiceStop", "QPushButton", "GroupService", "Durdur"},
    {"BtnServiceRefresh", "QPushButton", "GroupService", "Yenile"},
    {"CheckSyncAktif", "QCheckBox", "GroupSync", "Aktif"},
    {"LabelPeriyot", "QLabel", "GroupSync", "Periyot:"},
    {"EditPeriyot", "QLineEdit", "GroupSync", nullptr},
    {"ComboPeriyotBirim", "QComboBox", "GroupSync", "Saniye|Dakika"},
    {"LabelUrunler", "QLabel", "GroupSync", "Ürünler:"},
    {"ComboUrunler", "QComboBox", "GroupSync", "Devre Dışı|Merkezden Al|Merkeze Gönder|Çift Yön"},
    {"LabelSatislar", "QLabel", "GroupSync", "Satışlar:"},
    {"ComboSatislar", "QComboBox", "GroupSync", "Devre Dışı|Merkezden Al|Merkeze Gönder|Çift Yön"},
    {"CheckBackupAktif", "QCheckBox", "GroupBackup", "Yedekleme Aktif"},
    {"LabelBackupKlasor", "QLabel", "GroupBackup", "Klasör:"},
    {"EditBackupKlasor", "QLineEdit", "GroupBackup", nullptr},
    {"BtnBackupGozat", "QPushButton", "GroupBackup", "Gözat..."},
    {"LabelSaat1", "QLabel", "GroupBackup", "Yedek 1:"},
    {"ComboSaat1", "QComboBox", "GroupBackup",
     "06:00|07:00|08:00|09:00|10:00|11:00|12:00|13:00|14:00|15:00|16:00|17:00|18:00|19:00|20:00|21:00|22:00|23:00"},
    {"LabelSaat2", "QLabel", "GroupBackup", "Yedek 2:"},
    {"ComboSaat2", "QComboBox", "GroupBackup",
     "06:00|07:00|08:00|09:00|10:00|11:00|12:00|13:00|14:00|15:00|16:00|17:00|18:00|19:00|20:00|21:00|22:00|23:00"},
    {"LabelSakla", "QLabel", "GroupBackup", "Sakla:"},
    {"ComboSakla", "QComboBox", "GroupBackup", "7 gün|14 gün|30 gün"},
    {"LabelSonYedek", "QLabel", "GroupBackup", "Son Yedek:"},
    {"LabelSonYedekDeger", "QLabel", "GroupBackup", "---"},
    {"BtnManuelYedek", "QPushButton", "GroupBackup", "Manuel Yedek Al"},
    {"LabelLocalTitle", "QLabel", "PanelLocalDB", "Local DB"},
    {"LabelLocalHost", "QLabel", "PanelLocalDB", "Host:"},
    {"EditLocalHost", "QLineEdit", "PanelLocalDB", nullptr},
    {"LabelLocalPort", "QLabel", "PanelLocalDB", "Port:"},
    {"EditLocalPort", "QLineEdit", "PanelLocalDB", nullptr},
    {"LabelLocalDatabase", "QLabel", "PanelLocalDB", "Database:"},
    {"EditLocalDatabase", "QLineEdit", "PanelLocalDB", nullptr},
    {"LabelLocalUser", "QLabel", "PanelLocalDB", "User:"},
    {"EditLocalUser", "QLineEdit", "PanelLocalDB", nullptr},
    {"LabelLocalPassword", "QLabel", "PanelLocalDB", "Sifre:"},
    {"EditLocalPassword", "QLineEdit", "PanelLocalDB", nullptr},
    {"BtnLocalTest", "QPushButton", "PanelLocalDB", "Test Et"},
    {"ShapeLocalStatus", "korvel::TStatusIndicator", "PanelLocalDB", nullptr},
    {"LabelLocalStatus", "QLabel", "PanelLocalDB", ""},
    {"LabelMerkezTitle", "QLabel", "PanelMerkezDB", "Merkez DB"},
    {"LabelMerkezHost", "QLabel", "PanelMerkezDB", "Host:"},
    {"EditMerkezHost", "QLineEdit", "PanelMerkezDB", nullptr},
    {"LabelMerkezPort", "QLabel", "PanelMerkezDB", "Port:"},
    {"EditMerkezPort", "QLineEdit", "PanelMerkezDB", nullptr},
    {"LabelMerkezDatabase", "QLabel", "PanelMerkezDB", "Database:"},
    {"EditMerkezDatabase", "QLineEdit", "PanelMerkezDB", nullptr},
    {"LabelMerkezUser", "QLabel", "PanelMerkezDB", "User:"},
    {"EditMerkezUser", "QLineEdit", "PanelMerkezDB", nullptr},
    {"LabelMerkezPassword", "QLabel", "PanelMerkezDB", "Sifre:"},
    {"EditMerkezPassword", "QLineEdit", "PanelMerkezDB", nullptr},
    {"BtnMerkezTest", "QPushButton", "PanelMerkezDB", "Test Et"},
    {"ShapeMerkezStatus", "korvel::TStatusIndicator", "PanelMerkezDB", nullptr},
    {"LabelMerkezStatus", "QLabel", "PanelMerkezDB", ""},
    {"BtnUrunlerAl", "QPushButton", "GroupManual", "Urunler: Merkezden Al"},
    {"BtnUrunlerGonder", "QPushButton", "GroupManual", "Urunler: Merkeze Gonder"},
    {"BtnSatislarAl", "QPushButton", "GroupManual", "Satislar: Merkezden Al"},
    {"BtnSatislarGonder", "QPushButton", "GroupManual", "Satislar: Merkeze Gonder"},
    {"MemoLog", "QPlainTextEdit", "GroupLog", nullptr},
    {"BtnLogClear", "QPushButton", "GroupLog", "Temizle"},
    {"BtnLogOpen", "QPushButton", "GroupLog", "Log Dosyasini Ac"},
};

// Returns the text a user reads on the widget. QAbstractButton covers both push buttons and check
// boxes. A combo box gives every item in index order joined by '|', for example "Saniye|Dakika"
// for a two-item list. Any other widget gives an empty string, which is why edits, indicators and
// the memo carry nullptr in KControls and skip the caption check.
QString CaptionOf(QWidget* AWidget) {
  if (auto* Button = qobject_cast<QAbstractButton*>(AWidget)) return Button->text();
  if (auto* Label = qobject_cast<QLabel*>(AWidget)) return Label->text();
  if (auto* Combo = qobject_cast<QComboBox*>(AWidget)) {
    QStringList Items;
    for (int I = 0; I < Combo->count(); ++I) Items << Combo->itemText(I);
    return Items.join('|');
  }
  return {};
}

// Starts at the parent, so a widget never counts as inside itself. The walk goes to the top of the
// tree and is true at the first ancestor whose objectName matches, at any depth, so it does not
// require the container to be the direct parent.
bool InsideOf(QWidget* AWidget, const char* AContainer) {
  for (QWidget* Up = AWidget->parentWidget(); Up != nullptr; Up = Up->parentWidget())
    if (Up->objectName() == AContainer) return true;
  return false;
}

// Maps the widget's top-left corner into the window's coordinates and keeps the widget's own size,
// so rectangles of controls in different containers can be compared. QWidget::mapTo requires
// AWindow to be an ancestor of AWidget.
QRect RectIn(QWidget* AWidget, QWidget* AWindow) {
  return QRect(AWidget->mapTo(AWindow, QPoint(0, 0)), AWidget->size());
}

// The order a keyboard user meets the controls in, left to right and top to bottom.
const char* const KTabOrder[] = {
    "BtnSave",           "BtnServiceInstall",  "BtnServiceUninstall", "BtnServiceStart",   "BtnServiceStop",
    "BtnServiceRefresh", "CheckSyncAktif",     "EditPeriyot",         "ComboPeriyotBirim", "ComboUrunler",
    "ComboSatislar",     "CheckBackupAktif",   "EditBackupKlasor",    "BtnBackupGozat",    "ComboSaat1",
    "ComboSaat2",        "ComboSakla",         "BtnManuelYedek",      "EditLocalHost",     "EditLocalPort",
    "EditLocalDatabase", "EditLocalUser",      "EditLocalPassword",   "BtnLocalTest",      "EditMerkezHost",
    "EditMerkezPort",    "EditMerkezDatabase", "EditMerkezUser",      "EditMerkezPassword", "BtnMerkezTest",
    "BtnUrunlerAl",      "BtnUrunlerGonder",   "BtnSatislarAl",       "BtnSatislarGonder", "MemoLog",
    "BtnLogClear",       "BtnLogOpen",
};

// One edge of the binding: the settings file, what the window shows, what is typed, what is saved.
struct TBindingCase {
  // Row name for the QTest data table; it appears in a failure report.
  const char* Name;
  // Edits the default settings before the window opens. An empty function leaves the defaults as
  // they are.
  std::function<void(TAppConfig&)> InFile;
  // Each control's text right after opening. Check boxes are written "[ ]" or "[x]", and combo
  // boxes by the current item's text.
  std::vector<std::pair<const char*, QString>> Shown;
  // Entered after the Shown check and before "Kaydet" is clicked, in the listed order.
  std::vector<std::pair<const char*, QString>> Typed;
  // When empty, what is saved must equal the file's settings field for field, so saving may change
  // nothing.
  std::function<void(TAppConfig&)> Saved;  // applied to the file's settings: what "Kaydet" writes
};

// A function-local static, so the list is built once on first call and the _data function and the
// test read the same vector by index. The "hours outside the list" case shows the fallback: Saat1
// = 3 and Saat2 = 24 are not in the 06:00 to 23:00 list, so the combos show 11:00 and 21:00. With
// nothing typed, saving writes 11 and 21 back, which is exactly what its Saved edit expects.
const std::vector<TBindingCase>& BindingCases() {
  static const std::vector<TBindingCase> Cases = {
      {"defaults", {}, {{"EditLocalHost", "127.0.0.1"}, {"EditLocalPort", "3307"}, {"EditLocalDatabase", "korveldb"},
         {"EditLocalUser", "root"}, {"EditLocalPassword", ""}, {"EditMerkezPort", "3306"}, {"CheckSyncAktif", "[ ]"},
         {"EditPeriyot", "30"}, {"ComboPeriyotBirim", "Saniye"}, {"ComboUrunler", "Devre Dışı"},
         {"CheckBackupAktif", "[ ]"}, {"EditBackupKlasor", ""}, {"ComboSaat1", "11:00"}, {"ComboSaat2", "21:00"},
         {"ComboSakla", "7 gün"}, {"LabelSonYedekDeger", "---"}},
       {}, {}},
      {"hours outside the list fall back to 11:00 and 21:00",
       [](TAppConfig& C) { C.Backup.Saat1 = 3, C.Backup.Saat2 = 24; },
       {{"ComboSaat1", "11:00"}, {"ComboSaat2", "21:00"}}, {},
       [](TAppConfig& C) { C.Backup.Saat1 = 11, C.Backup.Saat2 = 21; }},
      {"first and last hour", [](TAppConfig& C) { C.Backup.Saat1 = 6, C.Backup.Saat2 = 23; },
       {{"ComboSaat1", "06:00"}, {"ComboSaat2", "23:00"}}, {}, {}},
      {"a picked hour", {}, {}, {{"ComboSaat1", "07:00"}, {"ComboSaat2", "22:00"}},
       [](TAppConfig& C) { C.Backup.Saat1 = 7, C.Backup.Saat2 = 22; }},
      {"retention 10 shows and saves as 7 days", [](TAppConfig& C) { C.Backup.SaklaSure = 10; },
       {{"ComboSakla", "7 gün"}}, {}, [](TAppConfig& C) { C.Backup.SaklaSure = 7; }},
      {"retention 14 and 30", [](TAppConfig& C) { C.Backup.SaklaSure = 14; }, {{"ComboSakla", "14 gün"}},
       {{"ComboSakla", "30 gün"}}, [](TAppConfig& C) { C.Backup.SaklaSure = 30; }},
      {"DAKIKA in capitals picks Dakika and saves dakika", [](TAppConfig& C) { C.Sync.Birim = "DAKIKA"; },
       {{"ComboPeriyotBirim", "Dakika"}}, {}, [](TAppConfig& C) { C.Sync.Birim = "dakika"; }},
      {"any other unit saves as saniye", [](TAppConfig& C) { C.Sync.Birim = "minutes"; },
       {{"ComboPeriyotBirim", "Saniye"}}, {}, [](TAppConfig& C) { C.Sync.Birim = "saniye"; }},
      {"ports with letters save as 3307 and 3306",
       [](TAppConfig& C) { C.Local.Port = 4000, C.Merkez.Port = 4001; },
       {{"EditLocalPort", "4000"}, {"EditMerkezPort", "4001"}}, {{"EditLocalPort", "33o7"}, {"EditMerkezPort", "port"}},
       [](TAppConfig& C) { C.Local.Port = 3307, C.Merkez.Port = 3306; }},
      {"ports with blanks around them", {}, {}, {{"EditLocalPort", " 3310 "}, {"EditMerkezPort", "+3311"}},
       [](TAppConfig& C) { C.Local.Port = 3310, C.Merkez.Port = 3311; }},
      {"a period with letters saves as 30, a negative one as typed", [](TAppConfig& C) { C.Sync.Periyot = 45; },
       {{"EditPeriyot", "45"}}, {{"EditPeriyot", "-5"}}, [](TAppConfig& C) { C.Sync.Periyot = -5; }},
      {"a period with letters", {}, {}, {{"EditPeriyot", "5 dk"}}, [](TAppConfig& C) { C.Sync.Periyot = 30; }},
      {"host and user keep their blanks", {}, {},
       {{"EditLocalHost", "  db.sube.local "}, {"EditMerkezUser", " yonetici "}, {"EditMerkezPassword", " şifre\\\" "}},
       [](TAppConfig& C) {
         // The lambdas chain assignments with the comma operator, which still runs them left to
         // right. The expected values keep their leading and trailing blanks, and the password
         // holds a backslash and a double quote, so saving must neither trim nor drop characters.
         C.Local.Host = "  db.sube.local ", C.Merkez.User = " yonetici ", C.Merkez.Password = " şifre\\\" ";
       }},
      {"directions by position", [](TAppConfig& C) { C.Sync.Urunler = TSyncMode::smToMerkez; },
       {{"ComboUrunler", "Merkeze Gönder"}, {"ComboSatislar", "Devre Dışı"}},
       {{"ComboSatislar", "Çift Yön"}}, [](TAppConfig& C) { C.Sync.Satislar = TSyncMode::smBoth; }},
      {"ticks, folder and texts of both databases",
       [](TAppConfig& C) {
         // The folder holds a blank and a non-ASCII letter, so it must survive the round trip
         // through the file and the edit unchanged.
         C.Sync.Aktif = true, C.Backup.Aktif = true, C.Backup.Klasor = "/srv/yedek/şube 1";
         // Aggregate assignment in field order. The Shown list below pairs these values with host,
         // port, database, user and password in that order.
         C.Merkez = {"merkez.example", 3316, "merkez_db", "sube", "p@ss"};
       },
       {{"CheckSyncAktif", "[x]"}, {"CheckBackupAktif", "[x]"}, {"EditBackupKlasor", "/srv/yedek/şube 1"},
        {"EditMerkezHost", "merkez.example"}, {"EditMerkezPort", "3316"}, {"EditMerkezDatabase", "merkez_db"},
        {"EditMerkezUser", "sube"}, {"EditMerkezPassword", "p@ss"}},
       {{"CheckSyncAktif", "[ ]"}, {"EditLocalDatabase", "sube_db"}},
       [](TAppConfig& C) { C.Sync.Aktif = false, C.Local.Database = "sube_db"; }},
  };
  return Cases;
}

// Answers the desktop's "open this file" requests instead of a file viewer.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Every URL the desktop handed over, in arrival order. The test expects exactly one.
  QList<QUrl> Opened;
 public slots:
  // Registered by name through QDesktopServices::setUrlHandler, so it must stay a slot with this
  // name and a single QUrl parameter. It is called in place of launching a viewer.
  void Open(const QUrl& AUrl) { Opened << AUrl; }
};

}  // namespace

// QTest runs each private slot as a test function in declaration order. A slot whose name ends in
// _data supplies the rows for the slot of the same name without the suffix. Most tests build their
// own TPanelFixture, so every test opens a fresh window.
class PanelWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsAreTheListedOnesInTheirGroups() {
    TPanelFixture Panel;
    QWidget& Window = Panel.Form();
    QCOMPARE(Window.windowTitle(), QString("KorvelServis - Veritabanı Senkronizasyon Yönetimi"));
    QCOMPARE(Window.size(), QSize(920, 711));
    // Equal minimum and maximum sizes mean the window cannot be resized. Together with the missing
    // minimize and maximize hints, it stays at 920x711.
    QCOMPARE(Window.minimumSize(), Window.maximumSize());
    QVERIFY(Window.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(Window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    for (const TControl& Control : KControls) {
      QWidget* Widget = Panel.Find(Control.Name);
      const QString Where = QString("%1: ").arg(Control.Name);
      // On failure, the message names the control and the class it actually has.
      QVERIFY2(Widget->inherits(Control.Kind), qPrintable(Where + Widget->metaObject()->className()));
      QVERIFY2(InsideOf(Widget, Control.Group), qPrintable(Where + "not in " + Control.Group));
      // Captions are UTF-8 literals with Turkish letters such as "Ürünler:", so they are converted
      // explicitly before the exact comparison.
      if (Control.Caption != nullptr) QCOMPARE(CaptionOf(Widget), QString::fromUtf8(Control.Caption));
    }
    // The window's first own line, after the settings were read.
    QVERIFY2(!Panel.LogLines().isEmpty() &&
                 Panel.LogLines().last().endsWith(" [INF] KorvelServis Yönetim Paneli başlatıldı"),
             qPrintable(Panel.LogLines().join('\n')));
    // Each group title carries one blank on each side, and the comparison is exact, so a trimmed
    // title fails.
    const std::pair<const char*, const char*> Groups[] = {
        {"GroupService", " Servis Yonetimi "}, {"GroupSync", " Otomatik Senkronizasyon "},
        {"GroupBackup", " Yedekleme "}, {"GroupDatabase", " Veritabani Baglantilari "},
        {"GroupManual", " Manuel Senkronizasyon "}, {"GroupLog", " Log "}};
    for (const auto& [Name, Title] : Groups) QCOMPARE(Panel.Find<QGroupBox>(Name)->title(), QString(Title));
    QCOMPARE(Panel.Find<QLineEdit>("EditLocalPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(Panel.Find<QLineEdit>("EditMerkezPassword")->echoMode(), QLineEdit::Password);
    // The folder edit is read-only; its text comes only from the folder chooser, which
    // FolderChooserStartsAtTheFolderAndCancelKeepsIt covers.
    QVERIFY(Panel.Find<QLineEdit>("EditBackupKlasor")->isReadOnly());
    QVERIFY(Panel.Find<QPlainTextEdit>("MemoLog")->isReadOnly());
    for (const char* Combo : {"ComboPeriyotBirim", "ComboUrunler", "ComboSatislar", "ComboSaat1", "ComboSakla"})
      QVERIFY2(!Panel.Find<QComboBox>(Combo)->isEditable(), Combo);
    // Looked up by the objectName "TimerStatus", and it must already be running every 5000 ms. The
    // timer and stall tests below reach the same timer by the same name.
    auto* Timer = Window.findChild<QTimer*>("TimerStatus");
    QVERIFY(Timer != nullptr && Timer->isActive());
    QCOMPARE(Timer->interval(), 5000);

    // Looks: the header bar, the fonts in pixels and the log's colours.
    QCOMPARE(Panel.Find("PanelHeader")->height(), 54);
    QCOMPARE(Panel.Find("PanelHeader")->palette().color(QPalette::Window), QColor(0x47, 0x9A, 0x80));
    // QFont::pixelSize returns -1 when a font was sized in points, so these checks need the sizes
    // to be set in pixels.
    QCOMPARE(Window.font().pixelSize(), 12);
    const QFont Title = Panel.Find("LabelTitle")->font();
    QVERIFY(Title.bold() && Title.pixelSize() == 24);
    QCOMPARE(Panel.Find("LabelLocalTitle")->palette().color(QPalette::WindowText), QColor(0x40, 0x6B, 0x44));
    QCOMPARE(Panel.Find("LabelMerkezTitle")->palette().color(QPalette::WindowText), QColor(0x00, 0x40, 0x80));
    QVERIFY(Panel.Find("BtnSave")->font().bold() && Panel.Find("LabelSonYedekDeger")->font().bold());
    auto* Memo = Panel.Find<QPlainTextEdit>("MemoLog");
    // Fixed-width, measured: Qt does not call every fixed-width font so (Noto Sans Mono, say).
    const QFontMetrics Metrics(Memo->font());
    // Measures each letter's advance against that of "m". A proportional font fails at "i" or "W".
    // The Turkish letters must also have the same width, so the chosen font has to cover them as a
    // fixed-width font.
    for (const QString Letter : {"i", "W", ".", "ş", "İ", "Ğ"})
      QVERIFY2(Metrics.horizontalAdvance(Letter) == Metrics.horizontalAdvance("m"), qPrintable(Letter));
    QCOMPARE(Memo->font().pixelSize(), 15);
    // A memo with only a vertical scroll bar: long lines wrap.
    QCOMPARE(Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(Memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(Memo->palette().color(QPalette::Text), QColor(0x44, 0x44, 0x44));
    QCOMPARE(Memo->palette().color(QPalette::Base), QColor(0xFA, 0xFA, 0xFA));
    // Fill() is the indicator's colour. The local database indicator is silver when the window
    // opens.
    QCOMPARE(Panel.Find<TStatusIndicator>("ShapeLocalStatus")->Fill(), KPalette::Silver);
    // The service indicator is 18 pixels wide and the database ones are 14, so the two kinds
    // differ in size.
    QCOMPARE(Panel.Find("ShapeServiceStatus")->width(), 18);
    QCOMPARE(Panel.Find("ShapeLocalStatus")->width(), 14);
  }

  // All rectangles are in window coordinates. The header starts at the top and spans the full 920
  // pixels, and the service and sync groups stand side by side with the same top. Each later row
  // must start below the previous one.
  void GroupsStandInOrderAndNothingIsClipped() {
    TPanelFixture Panel;
    QWidget* Window = &Panel.Form();
    auto At = [&](const char* AName) { return RectIn(Panel.Find(AName), Window); };
    QCOMPARE(At("PanelHeader").top(), 0);
    QCOMPARE(At("PanelHeader").width(), 920);
    QVERIFY(At("GroupService").right() < At("GroupSync").left());
    QCOMPARE(At("GroupService").top(), At("GroupSync").top());
    const char* const Rows[] = {"PanelHeader", "GroupSync", "GroupBackup", "GroupDatabase", "GroupManual", "GroupLog"};
    // QRect::bottom() is top + height - 1, so rows that touch still pass. For example, a 54-pixel
    // header at 0 has bottom 53, and the next row may start at 54. An overlap of one pixel fails.
    for (std::size_t I = 1; I < std::size(Rows); ++I)
      QVERIFY2(At(Rows[I - 1]).bottom() < At(Rows[I]).top(), Rows[I]);
    QVERIFY(At("PanelLocalDB").right() < At("PanelMerkezDB").left());
    // The log group is the last row; it must end inside the window, so nothing runs off the
    // bottom.
    QVERIFY(Window->rect().contains(At("GroupLog")));

    // Every control is inside the window and as large as its text needs.
    for (const TControl& Control : KControls) {
      QWidget* Widget = Panel.Find(Control.Name);
      QVERIFY2(Window->rect().contains(RectIn(Widget, Window)), Control.Name);
      // Only buttons, labels and combo boxes are compared with their minimumSizeHint width, so
      // their text is not cut off. Edits, the memo and the indicators are checked only for lying
      // inside the window.
      if (qobject_cast<QAbstractButton*>(Widget) || qobject_cast<QLabel*>(Widget) || qobject_cast<QComboBox*>(Widget))
        QVERIFY2(Widget->width() >= Widget->minimumSizeHint().width(), Control.Name);
    }
  }

  // The fixture opens with the service stopped, which disables two buttons. Qt's tab chain skips
  // disabled widgets, so they are dropped from the expected order.
  void KeyboardReachesEveryControlInLayoutOrder() {
    TPanelFixture Panel({}, TServiceRunState::rsStopped);
    QWidget& Window = Panel.Form();
    // Key clicks only move focus in the active window, so the test waits for activation before
    // pressing Tab.
    QApplication::setActiveWindow(&Window);
    QVERIFY(QTest::qWaitForWindowActive(&Window));
    // With the service stopped, "Kur" and "Durdur" are disabled and left out.
    QStringList Expected;
    for (const char* Name : KTabOrder)
      if (QString(Name) != "BtnServiceInstall" && QString(Name) != "BtnServiceStop") Expected << Name;

    Panel.Find(KTabOrder[0])->setFocus(Qt::TabFocusReason);
    QStringList Reached{QApplication::focusWidget()->objectName()};
    // Presses Tab Expected.size() - 1 times from BtnSave and records each widget that gets focus.
    // Because the whole list must match exactly, any other focusable widget in the chain would
    // show up as a mismatch.
    for (int I = 1; I < Expected.size(); ++I) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      Reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(Reached, Expected);
    // One more Tab after BtnLogOpen must come back to BtnSave, so the chain is closed at both
    // ends.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("BtnSave"));  // round again
  }

  void ScreenReadersNameEveryControl() {
    TPanelFixture Panel;
    for (const TControl& Control : KControls) {
      QWidget* Widget = Panel.Find(Control.Name);
      // Any control that can take focus must be announced with some text. A button's announcement
      // must also include its own caption.
      if (Widget->focusPolicy() != Qt::NoFocus) QVERIFY2(!HeardAs(*Widget).isEmpty(), Control.Name);
      if (auto* Button = qobject_cast<QAbstractButton*>(Widget)) QVERIFY(HeardAs(*Button).contains(Button->text()));
    }
    // Edits and lists by the label beside them.
    int Labelled = 0;
    // A label with a buddy names its edit or combo box. The buddy's announcement must contain the
    // label's exact text, colon included, such as "Host:".
    for (QLabel* Label : Panel.Form().findChildren<QLabel*>()) {
      if (Label->buddy() == nullptr) continue;
      ++Labelled;
      const QStringList Said = HeardAs(*Label->buddy());
      QVERIFY2(Said.contains(Label->text()), qPrintable(Label->objectName() + ": " + Said.join(", ")));
    }
    // Exactly 17 labels have a buddy, so adding or losing a buddy changes the count and fails the
    // test.
    QCOMPARE(Labelled, 17);
    // The two database panels say which database an edit or button belongs to.
    for (const char* Side : {"Local", "Merkez"})
      for (const char* Field : {"Edit%1Host", "Edit%1Port", "Edit%1Database", "Edit%1User", "Edit%1Password",
                                "Btn%1Test"}) {
        // "%1" is replaced by the side, so "Edit%1Host" becomes "EditLocalHost". It is converted
        // to Latin-1 because Find takes a const char*.
        QWidget* Widget = Panel.Find(QString(Field).arg(Side).toLatin1().constData());
        QCOMPARE(QAccessible::queryAccessibleInterface(Widget)->text(QAccessible::Description),
                 QString("%1 DB").arg(Side));
      }
    // The test button's accessible Name stays its caption, "Test Et". Only the Description tells
    // the two database panels' buttons apart.
    QCOMPARE(QAccessible::queryAccessibleInterface(Panel.Find("BtnLocalTest"))->text(QAccessible::Name),
             QString("Test Et"));
  }

  void BindingShowsAndSavesEachCase_data() {
    QTest::addColumn<int>("Case");
    // One row per case, named after the case and carrying its index into BindingCases.
    for (std::size_t I = 0; I < BindingCases().size(); ++I) QTest::newRow(BindingCases()[I].Name) << int(I);
  }

  // Opens a window on settings changed by the case's InFile edit, checks what is shown, types, and
  // clicks "Kaydet". It then compares the saved file part by part, so a failure points at one
  // part. For two of the parts, the failure message prints Local.Host and Sync.Birim.
  void BindingShowsAndSavesEachCase() {
    QFETCH(int, Case);
    const TBindingCase& C = BindingCases()[std::size_t(Case)];
    // The defaults with the case's edit applied. Expected starts from this, so a case with no
    // Saved edit requires the file to come back unchanged.
    TAppConfig InFile = TConfigManager(KServisVariant, "/").GetDefaultConfig();
    if (C.InFile) C.InFile(InFile);
    TPanelFixture Panel(C.InFile);
    for (const auto& [Control, Text] : C.Shown) QCOMPARE(Panel.Shown(Control), Text);
    for (const auto& [Control, Text] : C.Typed) Panel.Enter(Control, Text);
    Panel.Click("BtnSave");

    TAppConfig Expected = InFile;
    if (C.Saved) C.Saved(Expected);
    const TAppConfig Saved = Panel.SavedConfig();
    QVERIFY2(Saved.Local == Expected.Local, Saved.Local.Host.c_str());
    QVERIFY(Saved.Merkez == Expected.Merkez);
    QVERIFY2(Saved.Sync == Expected.Sync, Saved.Sync.Birim.c_str());
    QVERIFY(Saved.Backup == Expected.Backup);
    // After saving, the settings manager's in-memory settings must equal what was written to the
    // file.
    QVERIFY(Panel.Folder().ConfigManager().Config() == Saved);
    // The tag field is six characters long: "[OK]" is padded with two blanks, where "[INF]" takes
    // one.
    QVERIFY(Panel.LogLines().last().endsWith("[OK]  Ayarlar kaydedildi"));

    // Reopened on the saved file, the window shows what was saved.
    if (!C.Typed.empty()) {
      // The reopened window reads a file built from exactly what was saved.
      TPanelFixture Reopened([&](TAppConfig& AConfig) { AConfig = Saved; });
      for (const auto& [Control, Text] : C.Typed) {
        // Ports and the period are saved as numbers, so the reopened edit shows the number, not
        // the typed text. For example, "33o7" comes back as 3307 and "5 dk" as 30. Every other
        // typed control must show exactly what was typed, blanks included.
        const bool Fallback = QString(Control).contains("Port") || QString(Control) == "EditPeriyot";
        if (!Fallback) QCOMPARE(Reopened.Shown(Control), Text);
      }
    }
  }

  void FailedSaveKeepsTheValuesInMemory() {
    TPanelFixture Panel;
    // A folder where the file should be: the file cannot be replaced.
    const std::string ConfigPath = Panel.Folder().ConfigManager().ConfigPath();
    // std::filesystem::create_directory cannot replace an existing file, so the file is removed
    // first. A directory at the file's path makes the save fail.
    std::filesystem::remove(ConfigPath);
    std::filesystem::create_directory(ConfigPath);
    Panel.Enter("EditPeriyot", "90");
    Panel.Click("BtnSave");
    QVERIFY(Panel.LogLines().last().endsWith("[ERR] Ayarlar kaydedilemedi!"));
    // Even though writing failed, the manager's in-memory settings hold the typed 90.
    QCOMPARE(Panel.Folder().ConfigManager().Config().Sync.Periyot, 90);
  }

  void DamagedSettingsFileShowsTheDefaultsAndSaysSo() {
    // The window is built directly on the folder rather than through TPanelFixture, so it reads
    // the damaged file written just below.
    TTestAppFolder Folder;
    { std::ofstream(Folder.ConfigManager().ConfigPath()) << "{\"local\": {\"host\": \"sube\", "; }
    TStandinServiceControl Service;
    TMainForm Form(Folder.Services(), Service);
    const QString Memo = Form.findChild<QPlainTextEdit*>("MemoLog")->toPlainText();
    // The memo warns with the full path of the unreadable settings file.
    QVERIFY2(Memo.contains("[WRN] Ayar dosyası okunamadı, varsayılan ayarlar gösteriliyor: " +
                           QString::fromStdString(Folder.ConfigManager().ConfigPath())),
             qPrintable(Memo));
    QCOMPARE(Form.findChild<QLineEdit*>("EditLocalHost")->text(), QString("127.0.0.1"));
    std::ifstream File(Folder.Logger().LogPath());
    const std::string Log((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    // The log file spells the tag "[WARN]", while the memo shows "[WRN]", so the two outputs use
    // different tag forms.
    QVERIFY(Log.find("[WARN] Ayar dosyası okunamadı") != std::string::npos);
  }

  void ServiceGroupFollowsTheServiceState_data() {
    QTest::addColumn<int>("State");
    QTest::addColumn<QColor>("Indicator");
    QTest::addColumn<QString>("Text");
    // Four characters, '1' for enabled and '0' for disabled, in the order Kur, Kaldir, Baslat,
    // Durdur. For example, "0110" enables only Kaldir and Baslat.
    QTest::addColumn<QString>("Enabled");  // Kur, Kaldir, Baslat, Durdur
    QTest::newRow("not installed") << int(TServiceRunState::rsNotInstalled) << KPalette::Gray
                                   << "Servis kurulu değil" << "1000";
    QTest::newRow("running") << int(TServiceRunState::rsRunning) << KPalette::Lime << "Çalışıyor" << "0001";
    QTest::newRow("stopped") << int(TServiceRunState::rsStopped) << KPalette::Red << "Durdu" << "0110";
    // Starting, stopping and any other state look exactly like stopped: red indicator, "Durdu",
    // and the same buttons enabled.
    QTest::newRow("starting") << int(TServiceRunState::rsStarting) << KPalette::Red << "Durdu" << "0110";
    QTest::newRow("stopping") << int(TServiceRunState::rsStopping) << KPalette::Red << "Durdu" << "0110";
    QTest::newRow("other") << int(TServiceRunState::rsOther) << KPalette::Red << "Durdu" << "0110";
  }

  void ServiceGroupFollowsTheServiceState() {
    QFETCH(int, State);
    QFETCH(QColor, Indicator);
    QFETCH(QString, Text);
    QFETCH(QString, Enabled);
    // At creation, and on "Yenile" after a change.
    for (const bool AtCreation : {true, false}) {
      TPanelFixture Panel({}, AtCreation ? TServiceRunState(State) : TServiceRunState::rsRunning);
      if (!AtCreation) {
        Panel.Service().SetState(TServiceRunState(State));
        Panel.Click("BtnServiceRefresh");
      }
      QCOMPARE(Panel.Find<TStatusIndicator>("ShapeServiceStatus")->Fill(), Indicator);
      QCOMPARE(Panel.Shown("LabelServiceStatus"), Text);
      // The status text stays gray in every state; only the indicator's colour changes.
      QCOMPARE(Panel.Find("LabelServiceStatus")->palette().color(QPalette::WindowText), KPalette::Gray);
      QString Now;
      // Built in the same button order as the Enabled column, so the two strings compare directly.
      for (const char* Button : {"BtnServiceInstall", "BtnServiceUninstall", "BtnServiceStart", "BtnServiceStop"})
        Now += Panel.Find(Button)->isEnabled() ? '1' : '0';
      QCOMPARE(Now, Enabled);
    }
  }

  // The state changes without the window being told. The 7000 ms wait is longer than one 5000 ms
  // tick, so the label can only change through the timer. Exactly one extra query, Before + 1,
  // means nothing else asked in the meantime.
  void StatusTimerRefreshesEveryFiveSeconds() {
    TPanelFixture Panel;
    const int Before = Panel.Service().Queries();
    Panel.Service().SetState(TServiceRunState::rsRunning);
    QTRY_COMPARE_WITH_TIMEOUT(Panel.Shown("LabelServiceStatus"), QString("Çalışıyor"), 7000);
    QCOMPARE(Panel.Service().Queries(), Before + 1);
  }

  void AStalledServiceManagerNeverHoldsTheWindow() {
    TPanelFixture Panel;
    // At 100 ms, about fifteen ticks fall within the 1500 ms wait below.
    Panel.Find<QTimer>("TimerStatus")->setInterval(100);  // many ticks while the query stalls
    Panel.Service().SetStalled(true);
    Panel.Service().SetState(TServiceRunState::rsRunning);
    // Read after the stall is set. The first tick then starts the one query counted at 494.
    const int Queries = Panel.Service().Queries();
    // The ticks go by and the window goes on, lines logged on other threads included; the
    // unanswered query is not asked again.
    std::thread([&] { Panel.Folder().Logger().Info("arka plandan"); }).join();
    QElapsedTimer Clock;
    Clock.start();
    QTest::qWait(1500);
    // qWait returning in under 2500 ms shows that the stalled query did not block the window's
    // event loop during the ticks.
    QVERIFY2(Clock.elapsed() < 2500, qPrintable(QString::number(Clock.elapsed())));
    QVERIFY(Panel.LogLines().last().endsWith("[INF] arka plandan"));
    Clock.restart();
    Panel.Click("BtnServiceRefresh");  // waits a moment for the answer, then gives up
    QVERIFY2(Clock.elapsed() < 2500, qPrintable(QString::number(Clock.elapsed())));
    // Only one query was started in all. Neither the later ticks nor the click start another while
    // the first is unanswered.
    QCOMPARE(Panel.Service().Queries(), Queries + 1);
    // With no answer, the label shows the same text as the not-installed state.
    QCOMPARE(Panel.Shown("LabelServiceStatus"), QString("Servis kurulu değil"));
    // The answer, once it comes, is shown; the ticks ask again.
    Panel.Service().SetStalled(false);
    QTRY_COMPARE(Panel.Shown("LabelServiceStatus"), QString("Çalışıyor"));
    // More than two extra queries show that the ticks ask again once the answer has come.
    QTRY_VERIFY(Panel.Service().Queries() > Queries + 2);
  }

  void ServiceButtons_data() {
    QTest::addColumn<QString>("Button");
    QTest::addColumn<int>("Before");
    QTest::addColumn<int>("After");
    QTest::addColumn<QString>("DoneLine");
    QTest::addColumn<QString>("FailureLine");  // a refused rights prompt
    QTest::addColumn<QString>("OtherFailureLine");  // not launched, or failed: the install says why
    // Whether DoneLine must already be the memo's last line one second into the click. That is
    // true for start and stop, which log before their wait, and false for install and uninstall,
    // which log after it.
    QTest::addColumn<bool>("LogBeforeWait");
    using S = TServiceRunState;
    QTest::newRow("Kur") << "BtnServiceInstall" << int(S::rsNotInstalled) << int(S::rsStopped)
                         << "[INF] Servis kurulumu başlatıldı" << "[ERR] Servis kurulamadi - yonetici izni gerekli"
                         << "[ERR] Servis kurulamadi: stand-in refused" << false;
    QTest::newRow("Kaldir") << "BtnServiceUninstall" << int(S::rsStopped) << int(S::rsNotInstalled)
                            << "[INF] Servis kaldırıldı" << "[ERR] Servis kaldirilamadi" << "[ERR] Servis kaldirilamadi"
                            << false;
    QTest::newRow("Baslat") << "BtnServiceStart" << int(S::rsStopped) << int(S::rsRunning)
                            << "[INF] Servis başlatılıyor..." << "[ERR] Servis başlatılamadı"
                            << "[ERR] Servis başlatılamadı" << true;
    QTest::newRow("Durdur") << "BtnServiceStop" << int(S::rsRunning) << int(S::rsStopped)
                            << "[INF] Servis durduruluyor..." << "[ERR] Servis durdurulamadı"
                            << "[ERR] Servis durdurulamadı" << true;
  }

  void ServiceButtons() {
    QFETCH(QString, Button);
    QFETCH(int, Before);
    QFETCH(int, After);
    QFETCH(QString, DoneLine);
    QFETCH(QString, FailureLine);
    QFETCH(QString, OtherFailureLine);
    QFETCH(bool, LogBeforeWait);
    // Click takes a const char*, and the buttons' object names are plain ASCII.
    const QByteArray Name = Button.toLatin1();

    // Refused (or not launched, or failed): the failure line at once, no wait and no refresh.
    for (const auto Outcome : {TServiceChangeOutcome::coElevationRefused, TServiceChangeOutcome::coNotLaunched,
                               TServiceChangeOutcome::coFailed}) {
      // A fresh window for each failing outcome, so one outcome's lines and queries cannot affect
      // the next.
      TPanelFixture Panel({}, TServiceRunState(Before));
      Panel.Service().SetOutcome(Outcome);
      const int Queries = Panel.Service().Queries();
      QElapsedTimer Clock;
      Clock.start();
      Panel.Click(Name.constData());
      // A failed change must return in under 1500 ms. The post-change wait only happens on
      // success.
      QVERIFY2(Clock.elapsed() < 1500, qPrintable(QString::number(Clock.elapsed())));
      const QString Expected = Outcome == TServiceChangeOutcome::coElevationRefused ? FailureLine : OtherFailureLine;
      QVERIFY2(Panel.LogLines().last().endsWith(Expected), qPrintable(Panel.LogLines().last()));
      // An unchanged query count means no refresh follows a failure.
      QCOMPARE(Panel.Service().Queries(), Queries);
    }

    // Done: the line, the wait and the refresh in the button's order.
    TPanelFixture Panel({}, TServiceRunState(Before));
    Panel.Service().SetStateAfterChange(TServiceRunState(After));
    bool LineDuringWait = false;
    // The single-shot timer can only fire while the click's wait is still processing events. It
    // records whether DoneLine was already logged one second in.
    QTimer::singleShot(1000, [&] { LineDuringWait = Panel.LogLines().last().endsWith(DoneLine); });
    QElapsedTimer Clock;
    Clock.start();
    Panel.Click(Name.constData());
    // A successful change waits about two seconds before refreshing, so the click lasts at least
    // 1900 ms.
    QVERIFY2(Clock.elapsed() >= 1900, qPrintable(QString::number(Clock.elapsed())));
    QCOMPARE(LineDuringWait, LogBeforeWait);
    QVERIFY(Panel.LogLines().last().endsWith(DoneLine));
    // The same texts as in the service-state table: not installed, running, or "Durdu" for
    // anything else.
    const char* AfterText = After == int(TServiceRunState::rsNotInstalled) ? "Servis kurulu değil"
                            : After == int(TServiceRunState::rsRunning)    ? "Çalışıyor"
                                                                          : "Durdu";
    QCOMPARE(Panel.Shown("LabelServiceStatus"), QString(AfterText));
  }

  void LogLinesCarryTheTimeAndASixCharacterTag() {
    // A fixed clock, so every memo line begins with the same "14:05:09".
    TClockOverride Clock(std::make_shared<TManualClock>(MakeDateTime(2024, 3, 1, 14, 5, 9)));
    TPanelFixture Panel;
    // Clearing first and then saving makes the save line the memo's first line.
    Panel.Click("BtnLogClear");
    Panel.Click("BtnSave");
    TLogger& Logger = Panel.Folder().Logger();
    Logger.Debug("ayrıntı");
    Logger.Info("bilgi");
    Logger.Warning("uyarı");
    Logger.Error("hata");
    Logger.Success("tamam");
    // A level with no tag of its own. Its line has only the time before the text, with no tag
    // field.
    Logger.Log("etiketsiz", TLogLevel(9));
    QCOMPARE(Panel.LogLines(), QStringList({"14:05:09 [OK]  Ayarlar kaydedildi", "14:05:09 [DBG] ayrıntı",
                                            "14:05:09 [INF] bilgi", "14:05:09 [WRN] uyarı", "14:05:09 [ERR] hata",
                                            "14:05:09 [OK]  tamam", "14:05:09 etiketsiz"}));
    // The memo's own lines never reach the file; the logger's do, with their own stamp.
    std::ifstream File(Logger.LogPath(), std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    QVERIFY(Text.find("[2024-03-01 14:05:09] [INFO] bilgi\r\n") != std::string::npos);
    QVERIFY(Text.find("Ayarlar kaydedildi") == std::string::npos);

    // A line longer than the memo is wide wraps: the whole of it is seen without scrolling sideways.
    Logger.Info("Manuel sync hatası: " + std::string(400, 'x'));
    // A horizontal maximum of 0 means nothing can be scrolled sideways, yet the line still ends
    // with all 400 x's.
    QCOMPARE(Panel.Find<QPlainTextEdit>("MemoLog")->horizontalScrollBar()->maximum(), 0);
    QVERIFY(Panel.LogLines().last().endsWith(QString(400, 'x')));

    // Many lines: the newest is in view. "Temizle" empties the view, not the file.
    for (int I = 0; I < 200; ++I) Logger.Info("satır " + std::to_string(I));
    QScrollBar* Bar = Panel.Find<QPlainTextEdit>("MemoLog")->verticalScrollBar();
    // The 200 lines overflow the memo, and the bar rests at its maximum, so the newest line is in
    // view.
    QVERIFY(Bar->maximum() > 0);
    QCOMPARE(Bar->value(), Bar->maximum());
    Panel.Click("BtnLogClear");
    QVERIFY(Panel.LogLines().isEmpty());
    // Text was read before the last 201 lines were logged. A larger file now shows that "Temizle"
    // cleared only the memo, and the file kept growing.
    QVERIFY(std::filesystem::file_size(Logger.LogPath()) > Text.size());
  }

  void LinesLoggedOnOtherThreadsArriveInOrder() {
    TPanelFixture Panel;
    Panel.Click("BtnLogClear");
    TLogger& Logger = Panel.Folder().Logger();
    // Two threads log while the window thread does not look; then the window thread logs one
    // line itself, which must come after theirs.
    std::thread A([&] {
      for (int I = 0; I < 300; ++I) Logger.Info("A " + std::to_string(I));
    });
    std::thread B([&] {
      for (int I = 0; I < 300; ++I) Logger.Info("B " + std::to_string(I));
    });
    A.join();
    B.join();
    Logger.Info("pencere");
    QStringList Lines = Panel.LogLines();
    QCOMPARE(Lines.size(), 601);
    QVERIFY(Lines.last().endsWith("pencere"));

    // Each thread's lines in its own order, and all of them in the order of the log file.
    std::ifstream File(Logger.LogPath());
    QStringList FileOrder;
    for (std::string Line; std::getline(File, Line);) {
      // trimmed() drops the CR of each CR LF ending. The text after "[INFO] ", seven characters,
      // is kept.
      const QString Text = QString::fromStdString(Line).trimmed();
      FileOrder << Text.mid(Text.indexOf("[INFO] ") + 7);
    }
    QStringList MemoOrder;
    // The memo's tag "[INF] " is six characters, so "14:05:09 [INF] A 12" becomes "A 12", which is
    // comparable with the file's text.
    for (const QString& Line : Lines) MemoOrder << Line.mid(Line.indexOf("[INF] ") + 6);
    // The file may hold lines from before the memo was cleared, so only its last 601 lines are
    // compared with the memo.
    QCOMPARE(MemoOrder, FileOrder.mid(FileOrder.size() - 601));
  }

  void BlankBackupFolderWarnsAndStartsNothing() {
    // An empty folder and one made only of blanks are both treated as no folder.
    for (const QString Folder : {"", "   "}) {
      TPanelFixture Panel([&](TAppConfig& C) { C.Backup.Klasor = Folder.toStdString(); });
      const QStringList Before = Panel.LogLines();
      // Clearing first means a box shown by an earlier run cannot satisfy the has_value check
      // below. The answer is set in advance, so the box returns without waiting for input.
      TMessageBox::ClearLastShown();
      TMessageBox::SetNextAnswer(QMessageBox::Ok);
      Panel.Click("BtnManuelYedek");
      QVERIFY(TMessageBox::LastShown().has_value());
      QCOMPARE(TMessageBox::LastShown()->Kind, TBoxKind::bkWarning);
      QCOMPARE(TMessageBox::LastShown()->Text, QString("Lütfen önce yedekleme klasörü seçin!"));
      // Nothing is logged and every button stays enabled, so no backup was started.
      QCOMPARE(Panel.LogLines(), Before);
      QVERIFY(Panel.OperationButtonsEnabled());
      QVERIFY(Panel.Find("BtnManuelYedek")->isEnabled());
    }
  }

  void FolderChooserStartsAtTheFolderAndCancelKeepsIt() {
    TTempDir Existing("korvel-yedek-");
    TPanelFixture Panel([&](TAppConfig& C) { C.Backup.Klasor = Existing.Path(); });
    // An empty answer stands for cancel.
    TFolderChooser::SetNextAnswer(QString());  // cancel
    Panel.Click("BtnBackupGozat");
    QCOMPARE(TFolderChooser::LastShown()->first, QString("Yedekleme Klasörü Seçin"));
    // The chooser opens at the folder the settings already hold, and cancelling leaves the edit as
    // it was.
    QCOMPARE(TFolderChooser::LastShown()->second, QString::fromStdString(Existing.Path()));
    QCOMPARE(Panel.Shown("EditBackupKlasor"), QString::fromStdString(Existing.Path()));

    TFolderChooser::SetNextAnswer("/srv/yedek");
    Panel.Click("BtnBackupGozat");
    // The chosen folder is shown with the platform's native separators.
    QCOMPARE(Panel.Shown("EditBackupKlasor"), QDir::toNativeSeparators("/srv/yedek"));
    TFolderChooser::SetNextAnswer("/srv/yedek2");
    // The chooser now starts from the folder in the edit. That folder does not exist on disk, so
    // it gets no start folder.
    Panel.Click("BtnBackupGozat");  // /srv/yedek does not exist: no start folder
    QCOMPARE(TFolderChooser::LastShown()->second, QString());
    // Choosing a folder changes only the edit; the file keeps the old folder until "Kaydet" is
    // clicked.
    QCOMPARE(Panel.SavedConfig().Backup.Klasor, Existing.Path());  // not saved until "Kaydet"
  }

  void LogOpenHandsTheLogFileToTheDesktop() {
    TPanelFixture Panel;
    TUrlCatcher Catcher;
    // For the "file" scheme, QDesktopServices now calls Catcher's Open slot instead of a viewer.
    // The handler is removed right after the click, so it does not outlive this test.
    QDesktopServices::setUrlHandler("file", &Catcher, "Open");
    Panel.Click("BtnLogOpen");
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(Catcher.Opened.size(), 1);
    // Both paths use native separators, so the comparison does not depend on slash direction.
    QCOMPARE(QDir::toNativeSeparators(Catcher.Opened[0].toLocalFile()),
             QDir::toNativeSeparators(QString::fromStdString(Panel.Folder().Logger().LogPath())));
  }

  void ClosedWindowLetsGoOfTheLogger() {
    TTestAppFolder Folder;
    TStandinServiceControl Service;
    {
      TMainForm Form(Folder.Services(), Service);
      // While the window exists, the logger holds a callback that feeds the memo.
      QVERIFY(Folder.Logger().OnLog() != nullptr);
      Form.close();
    }
    // By the time the form is destroyed, the callback has been cleared.
    QVERIFY(Folder.Logger().OnLog() == nullptr);
    // Logging after that must not call into the destroyed window.
    Folder.Logger().Info("pencere kapandı");  // reaches no freed window
  }

#ifdef __linux__  // Linux's owners and modes through and through: not in the Windows build
  void RunAsRootInAUsersFolderItLeavesFilesTheServiceCanUse() {
    // Changing owners and switching user in the child below both need root, so without root the
    // test is skipped.
    if (geteuid() != 0) QSKIP("needs root");
    // The program's folder belongs to a user, as a service's would; the panel runs as root.
    constexpr uid_t KOwner = 65534;
    constexpr gid_t KGroup = 65534;
    TTempDir AppDir("korvel-sube-");
    // The folder belongs to a fixed non-root user and group with mode 0755, while this process
    // runs as root.
    QCOMPARE(chown(AppDir.Path().c_str(), KOwner, KGroup), 0);
    QCOMPARE(chmod(AppDir.Path().c_str(), 0755), 0);
    {
      TConfigManager Settings(KServisVariant, AppDir.Path());
      // AppDir.Path() is joined without a separator, so it ends in one.
      TLogger Logger(AppDir.Path() + "logs/sync.log");
      std::optional<TBackupEngine> Backup;
      // Settings, logger and a factory for the backup engine. The optional is filled only on the
      // first call, so the backup log appears only when BackupEngine() is first called.
      TSyncEngineServices Services{Settings, Logger, [&]() -> TBackupEngine& {
                                     if (!Backup) Backup.emplace(AppDir.Path());
                                     return *Backup;
                                   }};
      TStandinServiceControl Service;
      TMainForm Form(Services, Service);  // writes the missing settings file
      // With a limit of one byte, the second line goes past the limit, so the log file is started
      // anew.
      Logger.SetMaxFileSize(1);
      Logger.Info("ilk");
      Logger.Info("yeniden");  // the file starts anew past its limit
      Services.BackupEngine();  // the backup log
      // Saving rewrites the settings file. Every file written inside the scope, including the
      // rewritten ones, is checked for its owner below.
      QTest::mouseClick(Form.findChild<QPushButton*>("BtnSave"), Qt::LeftButton);
    }
    const std::string Files[] = {"sync-config.json", "logs", "logs/sync.log", "logs/yedekleme.log"};
    for (const std::string& File : Files) {
      struct stat Info {};
      // Each file and the logs folder must belong to the folder's owner, not to root.
      QCOMPARE(stat((AppDir.Path() + File).c_str(), &Info), 0);
      QVERIFY2(Info.st_uid == KOwner && Info.st_gid == KGroup, File.c_str());
    }
    // The folder's owner reads the settings, appends to both logs and may start them anew.
    const pid_t Child = fork();
    if (Child == 0) {
      const std::string& Dir = AppDir.Path();
      // setgid must come before setuid, because once the user is no longer root the group can no
      // longer be changed. The logs folder needs write and search rights so its files can be
      // started anew.
      const bool Usable = setgid(KGroup) == 0 && setuid(KOwner) == 0 &&
                          access((Dir + "sync-config.json").c_str(), R_OK | W_OK) == 0 &&
                          access((Dir + "logs/sync.log").c_str(), W_OK) == 0 &&
                          access((Dir + "logs/yedekleme.log").c_str(), W_OK) == 0 &&
                          access((Dir + "logs").c_str(), W_OK | X_OK) == 0;
      // _exit ends the child without running the parent's exit handlers or destructors.
      _exit(Usable ? 0 : 1);
    }
    int Status = -1;
    QCOMPARE(waitpid(Child, &Status, 0), Child);
    // The child must have ended normally with code 0, meaning every access check passed.
    QVERIFY(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    // The settings keep their owner-only mode: they hold the passwords.
    QCOMPARE(std::filesystem::status(AppDir.Path() + "sync-config.json").permissions(),
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
#endif

  void WithoutADisplayTheProgramSaysSoAndEnds() {
    QProcess Program;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // Removing these three variables leaves Qt with no display to connect to.
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) Environment.remove(Name);
    Program.setProcessEnvironment(Environment);
    Program.start(KORVEL_SERVIS_EXE, {});
    QVERIFY(Program.waitForFinished(30000));
    QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
    // The program must end normally but with a nonzero code, and say on standard error that
    // DISPLAY is missing.
    QVERIFY(Program.exitCode() != 0);
    QVERIFY(QString::fromUtf8(Program.readAllStandardError()).contains("DISPLAY"));
    // A switch needs no display.
    Program.start(KORVEL_SERVIS_EXE, {"/help"});
    QVERIFY(Program.waitForFinished(30000));
    QCOMPARE(Program.exitCode(), 0);
  }
};

}  // namespace korvel::test

// QTEST_MAIN creates the QApplication and runs every test slot. The .moc include is needed because
// classes with Q_OBJECT are declared in this .cpp file.
QTEST_MAIN(korvel::test::PanelWindowTest)
#include "panel_window_test.moc"
