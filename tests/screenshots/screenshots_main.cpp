// Renders every registered window on the X display and reads the screen back as a person would see
// it: the root window through xwd, xwdtopnm and pnmtopng, cut to the window, saved as
// <folder>/<name>.png. A window that shows a single colour has not painted, and fails the run.
// scripts/screenshots runs it on Xvfb.
//
//   korvel_screenshots [FOLDER] [--screen-read-by-script EXCHANGE]
//
// With --screen-read-by-script the program does not run the X tools itself but asks the script
// that started it, which can where the program cannot (a Windows program under wine starts a Linux
// program but never learns how it ended): for each shot it writes EXCHANGE/request and waits for
// EXCHANGE/screen.png, the whole screen, which it takes away once read.
#include "screenshots/screenshot_registry.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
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

// The whole screen as the script read it on request (see the top of this file); a null image when
// it does not answer within a minute.
QImage ReadScreenThroughScript(const QString& AExchange) {
  const QString Screen = AExchange + QStringLiteral("/screen.png");
  QFile::remove(Screen);
  QFile Request(AExchange + QStringLiteral("/request"));
  if (!Request.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "screenshots: cannot ask for the screen: %s\n", qPrintable(Request.errorString()));
    return {};
  }
  Request.close();
  // Waited for with the event loop running, so the windows go on painting meanwhile.
  const QDeadlineTimer Deadline(60000);
  while (!QFile::exists(Screen)) {
    if (Deadline.hasExpired()) {
      std::fputs("screenshots: the script did not read the screen\n", stderr);
      return {};
    }
    QTest::qWait(50);
  }
  QImage Image(Screen);
  QFile::remove(Screen);
  return Image;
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
  QStringList Arguments = QCoreApplication::arguments().mid(1);
  QString Exchange;
  if (const qsizetype At = Arguments.indexOf(QStringLiteral("--screen-read-by-script")); At >= 0) {
    if (At + 1 >= Arguments.size()) {
      std::fputs("screenshots: --screen-read-by-script needs the exchange folder\n", stderr);
      return 2;
    }
    Exchange = Arguments.takeAt(At + 1);
    Arguments.removeAt(At);
  }
  // Read by the program itself, the screen is X's; read by the script, any screen a person sees.
  const QString Platform = QGuiApplication::platformName();
  if (Exchange.isEmpty() ? Platform != QLatin1String("xcb")
                         : Platform == QLatin1String("offscreen") || Platform == QLatin1String("minimal")) {
    std::fputs("screenshots: needs a real display (scripts/screenshots starts Xvfb)\n", stderr);
    return 2;
  }
  const QString Folder = Arguments.isEmpty() ? QStringLiteral("screenshots") : Arguments.first();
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
    const QImage Screen = !Exposed           ? QImage()
                          : Exchange.isEmpty() ? korvel::test::ReadScreen()
                                               : korvel::test::ReadScreenThroughScript(Exchange);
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
