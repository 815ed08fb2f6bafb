#include "gui/dialogs.h"

#include <QDir>
#include <QFileDialog>

namespace korvel {

namespace {

// The hooks belong to the window thread, as the dialogs do.
std::optional<QMessageBox::StandardButton> GNextBoxAnswer;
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
                                              const QString& AText) {
  GLastBox = TShownBox{AKind, ATitle, AText};
  const bool IsQuestion = AKind == TBoxKind::bkQuestion;
  if (GNextBoxAnswer) {
    const QMessageBox::StandardButton Answer = *GNextBoxAnswer;
    GNextBoxAnswer.reset();
    return IsQuestion ? Answer : QMessageBox::Ok;
  }
  QMessageBox Box(IconOf(AKind), ATitle, AText,
                  IsQuestion ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Ok, AParent);
  if (IsQuestion) {
    Box.setDefaultButton(QMessageBox::Yes);
    Box.setEscapeButton(QMessageBox::Cancel);
  }
  const int Result = Box.exec();
  if (IsQuestion && Box.clickedButton() == nullptr) return QMessageBox::Cancel;
  return QMessageBox::StandardButton(Result);
}

void TMessageBox::Information(QWidget* AParent, const QString& ATitle, const QString& AText) {
  Show(AParent, TBoxKind::bkInformation, ATitle, AText);
}

void TMessageBox::Warning(QWidget* AParent, const QString& ATitle, const QString& AText) {
  Show(AParent, TBoxKind::bkWarning, ATitle, AText);
}

void TMessageBox::Error(QWidget* AParent, const QString& ATitle, const QString& AText) {
  Show(AParent, TBoxKind::bkError, ATitle, AText);
}

QMessageBox::StandardButton TMessageBox::Question(QWidget* AParent, const QString& ATitle, const QString& AText) {
  return Show(AParent, TBoxKind::bkQuestion, ATitle, AText);
}

void TMessageBox::SetNextAnswer(QMessageBox::StandardButton AAnswer) { GNextBoxAnswer = AAnswer; }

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
