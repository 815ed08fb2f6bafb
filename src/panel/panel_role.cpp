#include "panel/panel_role.h"

#include "backup/backup_engine.h"
#include "config/config_manager.h"
#include "gui/qt_main_thread_dispatcher.h"
#include "logging/logger.h"
#include "panel/main_form.h"
#include "platform/service_control.h"
#include "service/servis_identity.h"
#include "sync/sync_engine.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace korvel {

namespace {

bool Set(const char* AName) {
  const char* Value = std::getenv(AName);
  return Value != nullptr && *Value != '\0';
}

// Qt would abort on a desktop platform without a display; say so plainly instead.
bool DisplayAvailable() {
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  if (Platform != nullptr && *Platform != '\0') {
    const std::string_view Name(Platform);
    if (!Name.starts_with("xcb") && !Name.starts_with("wayland")) return true;  // offscreen, vnc, ...
  }
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

}  // namespace

int RunControlPanel(int argc, char** argv) {
  if (!DisplayAvailable()) {
    std::fputs("KorvelServis: Yönetim paneli için bir ekran bulunamadı (DISPLAY ayarlı değil). "
               "Servis komutları için /install, /uninstall, /start, /stop kullanın.\n",
               stderr);
    return 1;
  }
  // The window is laid out in pixels, not scaled with the screen's density.
  if (!Set("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KorvelServis"));
  TQtMainThreadDispatcherScope Dispatcher;

  const auto ServiceControl = CreateSystemServiceControl(KorvelServisIdentity());
  TMainForm Window(ProcessServices(), *ServiceControl);
  Window.show();
  return QApplication::exec();
}

}  // namespace korvel
