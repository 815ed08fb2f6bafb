#include "panel/panel_role.h"

#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "gui/qt_main_thread_dispatcher.h"
#include "logging/logger.h"
#include "panel/main_form.h"
#include "platform/display.h"
#include "platform/service_control.h"
#include "service/servis_identity.h"
#include "sync/sync_engine.h"

#include <QApplication>

#include <cstdio>

namespace korvel {

int RunControlPanel(int argc, char** argv) {
  // Qt would abort on a desktop platform without a display; say so plainly instead.
  if (!DisplayAvailable()) {
    std::fputs("KorvelServis: Yönetim paneli için bir ekran bulunamadı (DISPLAY ayarlı değil). "
               "Servis komutları için /install, /uninstall, /start, /stop kullanın.\n",
               stderr);
    return 1;
  }
  // The window is laid out in pixels, not scaled with the screen's density.
  if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KorvelServis"));
  TQtMainThreadDispatcherScope Dispatcher;

  const auto ServiceControl = CreateSystemServiceControl(KorvelServisIdentity());
  TMainForm Window(ProcessServices(), *ServiceControl);
  Window.show();
  return QApplication::exec();
}

}  // namespace korvel
