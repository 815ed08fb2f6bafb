// Renders every registered window to <folder>/<name>.png without a display (run it with
// QT_QPA_PLATFORM=offscreen, as scripts/screenshots does).
#include "screenshots/screenshot_registry.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

#include <cstdio>

namespace korvel::test {

std::vector<TScreenshot>& Screenshots() {
  static std::vector<TScreenshot> Shots;
  return Shots;
}

}  // namespace korvel::test

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  const QString Folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
  QDir().mkpath(Folder);
  int Failed = 0;
  for (const auto& Shot : korvel::test::Screenshots()) {
    korvel::test::TTempDir AppFolder("korvel-shot-");
    const std::unique_ptr<QWidget> Window = Shot.Make(AppFolder.Path());
    QTest::qWait(300);  // let layouts, timers and queued calls settle
    const QString Path = Folder + "/" + QString::fromStdString(Shot.Name) + ".png";
    if (Window && Window->grab().save(Path)) {
      std::printf("%s\n", qPrintable(Path));
    } else {
      std::fprintf(stderr, "screenshots: %s could not be rendered\n", Shot.Name.c_str());
      ++Failed;
    }
  }
  return Failed == 0 ? 0 : 1;
}
