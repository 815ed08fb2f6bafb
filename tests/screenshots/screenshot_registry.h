#pragma once
// The windows that scripts/screenshots renders. Each window's file registers one or more shots:
// a name (the PNG's file name) and a function that builds the window with sample content in a
// folder of its own and returns it shown.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel::test {

struct TScreenshot {
  std::string Name;  // "panel" → panel.png
  // Builds the window in AFolder (a temporary folder, ends with '/') and shows it.
  std::function<std::unique_ptr<QWidget>(const std::string& AFolder)> Make;
  // The window to shoot, when it is not the one made but one opened from it.
  std::function<QWidget*(QWidget& AMade)> Target = nullptr;
};

std::vector<TScreenshot>& Screenshots();

// At namespace scope in a window's file: static TScreenshotRegistration X{{"name", maker}};
struct TScreenshotRegistration {
  explicit TScreenshotRegistration(TScreenshot AShot) { Screenshots().push_back(std::move(AShot)); }
};

}  // namespace korvel::test
