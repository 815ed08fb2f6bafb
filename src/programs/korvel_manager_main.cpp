// KorvelManager: the desktop window that manages the KorvelServer service beside it.
#include "config/config_manager.h"
#include "manager/main_form.h"
#include "manager/server_contract.h"
#include "platform/app_dir.h"

#include <QApplication>

int main(int argc, char** argv) {
  korvel::UseConfigVariant(korvel::KManagerVariant);
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KorvelServer Manager"));
  const std::string Folder = korvel::GetAppDir();
  const auto ServiceControl = korvel::CreateSystemServiceControl(korvel::manager::ManagedServiceIdentity(Folder));
  korvel::manager::TMainForm MainForm(korvel::ConfigManager(), *ServiceControl, Folder);
  MainForm.show();
  return QApplication::exec();
}
