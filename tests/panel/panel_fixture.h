#pragma once
// A control panel window in a program folder of its own, with a stand-in for the service manager.

#include "panel/main_form.h"
#include "support/standin_service_control.h"
#include "support/test_app_folder.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

namespace korvel::test {

class TPanelFixture {
 public:
  // Writes the settings file (the defaults changed by AChange) and opens the window on it.
  explicit TPanelFixture(const std::function<void(TAppConfig&)>& AChange = {},
                         TServiceRunState AServiceState = TServiceRunState::rsNotInstalled);
  ~TPanelFixture();

  TMainForm& Form() { return *FForm; }
  TTestAppFolder& Folder() { return FFolder; }
  TStandinServiceControl& Service() { return FService; }

  // The window's control with that object name; throws when there is none.
  template <class T = QWidget>
  T* Find(const char* AName) const {
    T* Widget = FForm->findChild<T*>(QString::fromLatin1(AName));
    if (Widget == nullptr) throw std::runtime_error(std::string("no control ") + AName);
    return Widget;
  }
  // What a control shows: an edit's or label's text, a list's chosen item, "[x]"/"[ ]" for a box.
  QString Shown(const char* AName) const;
  // Types into an edit (read-only ones too), picks a list's item by its text, ticks a box ("[x]").
  void Enter(const char* AName, const QString& AValue);
  void Click(const char* AName);

  QStringList LogLines() const;
  // True once the operation buttons are enabled again (a background run has ended).
  bool WaitUntilIdle(std::chrono::milliseconds ALimit = std::chrono::minutes(2));
  bool OperationButtonsEnabled() const;

  // The settings file as a fresh manager reads it.
  TAppConfig SavedConfig() const;

 private:
  TTestAppFolder FFolder;
  TStandinServiceControl FService;
  std::unique_ptr<TMainForm> FForm;
};

// The buttons that a background run disables as one.
extern const char* const KOperationButtons[7];

}  // namespace korvel::test
