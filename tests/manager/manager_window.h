#pragma once
// The manager's main window for one test, in a folder of its own: its settings, the server's
// log, a stand-in service control and, when asked, a stand-in server.

#include "config/config_manager.h"
#include "gui/dialogs.h"
#include "manager/main_form.h"
#include "platform/utf8_path.h"
#include "support/accessibility.h"
#include "support/standin_server.h"
#include "support/standin_service_control.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace korvel::test {

// A folder name with a blank and a Turkish letter: the manager shows paths in it as they are.
inline constexpr std::string_view KBranchFolderPrefix = "Korvel Şube-";

class TManagerWindow {
 public:
  // In a folder of the test's own, whose name starts with AFolderPrefix.
  explicit TManagerWindow(std::string_view AFolderPrefix = "korvel-manager-")
      : Folder(AFolderPrefix), ConfigManager(KManagerVariant, Folder.Path()), Log(Folder.Path()) {
    TMessageBox::ClearNextAnswers();
    TMessageBox::ClearLastShown();
    // A box a test did not answer in advance would wait for a user: close it and say so, unless
    // the test said what to do while it is open.
    QObject::connect(&FBoxWatch, &QTimer::timeout, [this] {
      QWidget* Box = QApplication::activeModalWidget();
      if (Box == nullptr) return;
      if (WhileBoxOpen) {
        std::exchange(WhileBoxOpen, nullptr)();
      } else {
        const auto* Text = Box->findChild<QLabel*>("qt_msgbox_label");
        qWarning("unanswered box: %s", qPrintable(Text ? Text->text() : Box->windowTitle()));
        ++UnansweredBoxes();
      }
      Box->close();
    });
    FBoxWatch.start(50);
  }
  ~TManagerWindow() { TMessageBox::ClearNextAnswers(); }

  const std::string& Path() const { return Folder.Path(); }

  // Writes AText as the settings file (or the state file) before the window opens. The folder's
  // name may hold letters beyond ASCII: the path goes to the system as what it names.
  void WriteFile(const std::string& AName, const std::string& AText) const {
    std::ofstream File(PathFromUtf8(Folder.Path() + AName), std::ios::binary | std::ios::trunc);
    File << AText;
  }
  nlohmann::json SavedConfig() const {
    std::ifstream File(PathFromUtf8(Folder.Path() + "sync-config.json"), std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    return nlohmann::json::parse(Text.str());
  }

  // On the stand-in service control, or on AServiceControl (which must outlive the window).
  manager::TMainForm& Open(TServiceControl* AServiceControl = nullptr) {
    Form = std::make_unique<manager::TMainForm>(ConfigManager, AServiceControl ? *AServiceControl : ServiceControl,
                                                Folder.Path());
    Form->show();
    return *Form;
  }

  template <class TWidget>
  TWidget& Child(const char* AName) const {
    auto* Widget = Form->findChild<TWidget*>(QString::fromLatin1(AName));
    if (Widget == nullptr) throw std::runtime_error(std::string("no control ") + AName);
    return *Widget;
  }
  void Click(const char* AName) const { QTest::mouseClick(&Child<QAbstractButton>(AName), Qt::LeftButton); }
  // Keeps the window going until its requests to the server have been answered.
  bool WaitForRequests(int AMs = 15000) const {
    return QTest::qWaitFor([this] { return !Form->RequestsGoing(); }, AMs);
  }

  // The lines of the log view, and those the window wrote itself without their time.
  QStringList MemoLines() const {
    const QString Text = Child<QPlainTextEdit>("MemoLog").toPlainText();
    return Text.isEmpty() ? QStringList() : Text.split('\n');
  }
  QStringList OwnLines() const {
    static const QRegularExpression KStamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\| "));
    QStringList Lines;
    for (const QString& Line : MemoLines())
      if (KStamp.match(Line).hasMatch()) Lines << Line.mid(11);
    return Lines;
  }
  // The service changes asked for, in the order install, uninstall, start, stop.
  QStringList ChangesMade() const {
    using C = TStandinServiceControl::TChange;
    const std::pair<C, const char*> Kinds[] = {
        {C::chInstall, "install"}, {C::chUninstall, "uninstall"}, {C::chStart, "start"}, {C::chStop, "stop"}};
    QStringList Made;
    for (const auto& [Kind, Name] : Kinds)
      for (int I = 0; I < ServiceControl.Changes(Kind); ++I) Made << Name;
    return Made;
  }
  QString LastOwnLine() const {
    const QStringList Lines = OwnLines();
    return Lines.isEmpty() ? QString() : Lines.back();
  }

  // Runs once while the next real box is open, which is then closed.
  std::function<void()> WhileBoxOpen;
  // Boxes the watch had to close unasked; a test's cleanup expects none.
  static int& UnansweredBoxes() {
    static int Count = 0;
    return Count;
  }

  TTempDir Folder;
  TConfigManager ConfigManager;
  TStandinServiceControl ServiceControl;
  TServerLogWriter Log;
  std::unique_ptr<manager::TMainForm> Form;

 private:
  QTimer FBoxWatch;
};

}  // namespace korvel::test
