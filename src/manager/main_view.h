#pragma once
// What the main window's controllers show through the window: lines in its log view, its boxes,
// the outcome of a check, the service's state read again. Texts are shown as they are given: the
// window's own texts are plain ASCII, error texts of the lower layers are made so by the caller
// (PlainAscii), and paths and what a server sent are shown unchanged.

#include "gui/db_side.h"

#include <QString>

namespace korvel::manager {

class TMainView {
 public:
  virtual ~TMainView() = default;

  // "hh:nn:ss | message" in the log view.
  virtual void AddLog(const QString& AMessage) = 0;
  // Boxes with one OK button, and a question answered Yes (true) or No.
  virtual void ShowNotice(const QString& AText) = 0;
  virtual void ShowWarning(const QString& AText) = 0;
  virtual void ShowError(const QString& AText) = 0;
  virtual bool Confirm(const QString& AQuestion) = 0;
  // The outcome of a check beside its button: lime and green text when AOk, red otherwise.
  virtual void ShowDatabaseStatus(TDbSide ASide, const QString& AText, bool AOk) = 0;
  virtual void ShowApiStatus(const QString& AText, bool AOk) = 0;
  // Reads the service's state again and shows it, waiting a moment for the answer.
  virtual void UpdateServiceStatus() = 0;
};

}  // namespace korvel::manager
