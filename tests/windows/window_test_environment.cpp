// Linked into every window test under wine, and run before its main: wine hands no QT_* variable of
// the Unix environment to a Windows program, so what CTest gives the Linux window tests is set
// here: the offscreen platform, and the folder of the fonts it draws with (on Windows it finds
// none of its own).
#include <cstdlib>

namespace {

const bool KEnvironmentSet = [] {
  _putenv_s("QT_QPA_PLATFORM", "offscreen");
  _putenv_s("QT_QPA_FONTDIR", KORVEL_TEST_FONT_DIR);
  return true;
}();

}  // namespace
