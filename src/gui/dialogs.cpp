#include "gui/dialogs.h"

#include <QDir>
#include <QFileDialog>

#include <deque>

namespace korvel {

namespace {

// The hooks belong to the window thread, as the dialogs do.
std::deque<QMessageBox::StandardButton> GNextBoxAnswers;
std::optional<TShownBox> GLastBox;
std::optional<QString> GNextFolder;
std::optional<std::pair<QString, QString>> GLastChooser;

QMessageBox::Icon IconOf(TBoxKind AKind) {
  switch (AKind) {
    case TBoxKind::bkInformation: return QMessageBox::Information;
    case TBoxKind::bkWarning: return QMessageBox::Warning;
    case TBoxKind::bkError: return QMessageBox::Critical;
    case TBoxKind::bkQuestion: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QMessageBox::StandardButton TMessageBox::Show(QWidget* AParent, TBoxKind AKind, const QString& ATitle,
                                              const QString& AText, QMessageBox::StandardButtons AButtons) {
  GLastBox = TShownBox{AKind, ATitle, AText};
  const bool IsQuestion = AKind == TBoxKind::bkQuestion;
  if (!GNextBoxAnswers.empty()) {
    const QMessageBox::StandardButton Answer = GNextBoxAnswers.front();
    GNextBoxAnswers.pop_front();
    return IsQuestion ? Answer : QMessageBox::Ok;
  }
  QMessageBox Box(IconOf(AKind), ATitle, AText, IsQuestion ? AButtons : QMessageBox::Ok, AParent);
  const QMessageBox::StandardButton Escape =
      AButtons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
  if (IsQuestion) {
    Box.setDefaultButton(QMessageBox::Yes);
    Box.setEscapeButton(Escape);
  }
  const int Result = Box.exec();
  if (IsQuestion && Box.clickedButton() == nullptr) return Escape;
  return QMessageBox::StandardButton(Result);
}

void TMessageBox::Information(QWidget* AParent, const QString& ATitle, const QString& AText) {
  Show(AParent, TBoxKind::bkInformation, ATitle, AText, QMessageBox::Ok);
}

void TMessageBox::Warning(QWidget* AParent, const QString& ATitle, const QString& AText) {
  Show(AParent, TBoxKind::bkWarning, ATitle, AText, QMessageBox::Ok);
}

void TMessageBox::Error(QWidget* AParent, const QString& ATitle, const QString& AText) {
  Show(AParent, TBoxKind::bkError, ATitle, AText, QMessageBox::Ok);
}

QMessageBox::StandardButton TMessageBox::Question(QWidget* AParent, const QString& ATitle, const QString& AText,
                                                  QMessageBox::StandardButtons AButtons) {
  return Show(AParent, TBoxKind::bkQuestion, ATitle, AText, AButtons);
}

void TMessageBox::SetNextAnswer(QMessageBox::StandardButton AAnswer) { GNextBoxAnswers.push_back(AAnswer); }

void TMessageBox::ClearNextAnswers() { GNextBoxAnswers.clear(); }

std::optional<TShownBox> TMessageBox::LastShown() { return GLastBox; }

void TMessageBox::ClearLastShown() { GLastBox.reset(); }

QString TFolderChooser::Choose(QWidget* AParent, const QString& ATitle, const QString& AStart) {
  const QString Start = !AStart.trimmed().isEmpty() && QDir(AStart).exists() ? AStart : QString();
  GLastChooser = std::make_pair(ATitle, Start);
  if (GNextFolder) {
    const QString Answer = *GNextFolder;
    GNextFolder.reset();
    return Answer;
  }
  // Read-only: the browser picks an existing folder and offers no button for making one.
  return QFileDialog::getExistingDirectory(AParent, ATitle, Start, QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
}

void TFolderChooser::SetNextAnswer(const QString& AFolder) { GNextFolder = AFolder; }

std::optional<std::pair<QString, QString>> TFolderChooser::LastShown() { return GLastChooser; }

}  // namespace korvel
