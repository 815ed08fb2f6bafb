// Renders every registered window on the X display and reads the screen back as a person would see
// it: the root window through xwd, xwdtopnm and pnmtopng, cut to the window, saved as
// <folder>/<name>.png. A window that shows a single colour has not painted, and fails the run.
// scripts/screenshots runs it on Xvfb.
#include "screenshots/screenshot_registry.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace korvel::test {

std::vector<TScreenshot>& Screenshots() {
  static std::vector<TScreenshot> Shots;
  return Shots;
}

namespace {

// The whole screen as X has it now; a null image when a tool fails.
QImage ReadScreen() {
  QProcess Dump, ToPnm, ToPng;
  Dump.setStandardOutputProcess(&ToPnm);
  ToPnm.setStandardOutputProcess(&ToPng);
  Dump.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
  ToPnm.start(QStringLiteral("xwdtopnm"), {});
  ToPng.start(QStringLiteral("pnmtopng"), {});
  for (QProcess* Tool : {&Dump, &ToPnm, &ToPng})
    if (!Tool->waitForFinished(30000) || Tool->exitStatus() != QProcess::NormalExit || Tool->exitCode() != 0) {
      std::fprintf(stderr, "screenshots: %s failed: %s\n", qPrintable(Tool->program()),
                   Tool->readAllStandardError().constData());
      return {};
    }
  return QImage::fromData(ToPng.readAllStandardOutput(), "PNG");
}

// xwd reads the screen window by window when the windows have colormaps of their own, as Qt's
// have, and then shows a window that lies over another of them as black, though the screen shows
// it painted. So the other windows of the program step aside before the shot is read.
void ClearTheScreenFor(const QWidget& AWindow) {
  const QRect Screen = AWindow.screen()->geometry();
  for (QWidget* Other : QApplication::topLevelWidgets())
    if (Other != &AWindow && Other->isVisible()) Other->move(Screen.right() + 1, Screen.bottom() + 1);
  QTest::qWait(300);
}

bool ShowsMoreThanOneColour(const QImage& AImage) {
  const QRgb First = AImage.pixel(0, 0);
  for (int Y = 0; Y < AImage.height(); ++Y)
    for (int X = 0; X < AImage.width(); ++X)
      if (AImage.pixel(X, Y) != First) return true;
  return false;
}

}  // namespace

}  // namespace korvel::test

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fputs("screenshots: needs an X display (scripts/screenshots starts Xvfb)\n", stderr);
    return 2;
  }
  const QString Folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
  QDir().mkpath(Folder);
  int Failed = 0;
  for (const auto& Shot : korvel::test::Screenshots()) {
    korvel::test::TTempDir AppFolder("korvel-shot-");
    std::unique_ptr<QWidget> Made = Shot.Make(AppFolder.Path());
    QWidget* Window = Shot.Target ? Shot.Target(*Made) : Made.get();
    const QString Path = Folder + "/" + QString::fromStdString(Shot.Name) + ".png";
    // Shown, then given time for its first replies, timers and paints.
    const bool Exposed = Window != nullptr && QTest::qWaitForWindowExposed(Window);
    QTest::qWait(1500);
    if (Exposed) korvel::test::ClearTheScreenFor(*Window);
    const QImage Screen = Exposed ? korvel::test::ReadScreen() : QImage();
    const QImage Image = Screen.isNull() ? QImage() : Screen.copy(Window->geometry());
    if (Image.isNull() || !korvel::test::ShowsMoreThanOneColour(Image) || !Image.save(Path)) {
      std::fprintf(stderr, "screenshots: %s did not paint on the screen\n", Shot.Name.c_str());
      if (!Screen.isNull()) Screen.save(Folder + "/" + QString::fromStdString(Shot.Name) + "-screen.png");  // to see why
      ++Failed;
    } else {
      std::printf("%s\n", qPrintable(Path));
    }
    Made.reset();
    QTest::qWait(200);  // gone from the screen before the next window
  }
  return Failed == 0 ? 0 : 1;
}
