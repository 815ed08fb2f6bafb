// The main window's view of the server log: its last lines at creation, then each tick's new lines.
#include "manager/main_form.h"
#include "ui_main_form.h"
#include "platform/utf8_path.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>

namespace korvel::manager {

namespace {

constexpr std::size_t KTailLines = 50;

}  // namespace

void TMainForm::LoadLogTail() { AppendServerLines(FLogFollower.LoadTail(KTailLines)); }

void TMainForm::TimerLogTimer() { AppendServerLines(FLogFollower.Poll()); }

void TMainForm::AppendServerLines(const std::vector<std::string>& ALines) {
  if (ALines.empty()) return;
  std::string Text = ALines.front();
  for (std::size_t I = 1; I < ALines.size(); ++I) Text.append(1, '\n').append(ALines[I]);
  FUi->MemoLog->appendPlainText(QString::fromUtf8(Text));
  ScrollLogToEnd();
}

void TMainForm::BtnLogClearClick() {
  FUi->MemoLog->clear();
  FLogFollower.Restart();
}

void TMainForm::BtnLogOpenClick() {
  const QString Path = QString::fromStdString(FLogFollower.Path());
  std::error_code Error;
  if (!std::filesystem::is_regular_file(PathFromUtf8(FLogFollower.Path()), Error)) {
    ShowWarning(QStringLiteral("Log dosyasi bulunamadi:\r\n") + Path);
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Path)))
    ShowWarning(QStringLiteral("Log dosyasi acilamadi:\n") + Path);
}

}  // namespace korvel::manager
