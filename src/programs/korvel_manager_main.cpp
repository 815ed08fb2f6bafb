// KorvelManager: the desktop window that manages the KorvelServer service beside it.
#include "config/config_manager.h"
#include "manager/main_form.h"
#include "manager/server_contract.h"

#include <QApplication>

const korvel::TConfigVariant korvel::KProgramConfigVariant = korvel::TConfigVariant::cvManager;

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KorvelServer Manager"));
  const std::string Folder = korvel::GetAppDir();
  const auto ServiceControl = korvel::CreateSystemServiceControl(korvel::manager::ManagedServiceIdentity(Folder));
  korvel::manager::TMainForm MainForm(korvel::ConfigManager(), *ServiceControl, Folder);
  MainForm.show();
  return QApplication::exec();
}
