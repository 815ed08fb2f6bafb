#pragma once
// Colours and fonts of the control panel window.

#include "gui/widget_colours.h"

#include <QColor>

class QWidget;
namespace Ui {
class TMainForm;
}

namespace korvel {

// The colours of the status indicators and labels.
namespace KPanelColour {
inline const QColor Lime{0x00, 0xFF, 0x00};
inline const QColor Red{0xFF, 0x00, 0x00};
inline const QColor Green{0x00, 0x80, 0x00};
inline const QColor Grey{0x80, 0x80, 0x80};
}  // namespace KPanelColour

// Fonts, backgrounds and text colours of the window and its controls.
void ApplyPanelLook(QWidget& AWindow, Ui::TMainForm& AUi);

}  // namespace korvel
