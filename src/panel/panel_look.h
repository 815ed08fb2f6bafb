#pragma once
// Colours and fonts of the control panel window.

#include "gui/palette.h"
#include "gui/widget_colours.h"

class QWidget;
namespace Ui {
class TMainForm;
}

namespace korvel {

// Fonts, backgrounds and text colours of the window and its controls.
void ApplyPanelLook(QWidget& AWindow, Ui::TMainForm& AUi);

}  // namespace korvel
