#pragma once
// Message boxes and the folder chooser of both windows. Tests answer them in advance through the
// "next answer" hooks, so a test never blocks on a dialog, and read what was shown.

#include <QMessageBox>
#include <QString>

#include <optional>

class QWidget;

namespace korvel {

enum class TBoxKind : std::uint8_t { bkInformation, bkWarning, bkError, bkQuestion };

struct TShownBox {
  TBoxKind Kind;
  QString Title;
  QString Text;
};

class TMessageBox {
 public:
  // One OK button.
  static void Information(QWidget* AParent, const QString& ATitle, const QString& AText);
  static void Warning(QWidget* AParent, const QString& ATitle, const QString& AText);
  static void Error(QWidget* AParent, const QString& ATitle, const QString& AText);
  // Yes, No and Cancel (or the buttons given); Escape or closing the box answers Cancel, or No
  // when there is no Cancel.
  static QMessageBox::StandardButton Question(
      QWidget* AParent, const QString& ATitle, const QString& AText,
      QMessageBox::StandardButtons AButtons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

  // The next box is not shown and returns AAnswer (OK boxes ignore it). Each call answers one
  // more box, in order: a question and the notice after it take two calls.
  static void SetNextAnswer(QMessageBox::StandardButton AAnswer);
  // Drops the answers not used yet.
  static void ClearNextAnswers();
  // The last box asked for, shown or answered in advance; cleared with ClearLastShown.
  static std::optional<TShownBox> LastShown();
  static void ClearLastShown();

 private:
  static QMessageBox::StandardButton Show(QWidget* AParent, TBoxKind AKind, const QString& ATitle,
                                          const QString& AText, QMessageBox::StandardButtons AButtons);
};

class TFolderChooser {
 public:
  // The folder browser with ATitle, starting at AStart when that folder exists; empty on cancel.
  // It chooses among existing folders and has no button for making a new one.
  static QString Choose(QWidget* AParent, const QString& ATitle, const QString& AStart);

  // The next Choose is not shown and returns AFolder (empty: cancel).
  static void SetNextAnswer(const QString& AFolder);
  // Title and start folder of the last Choose, shown or answered in advance.
  static std::optional<std::pair<QString, QString>> LastShown();
};

}  // namespace korvel
