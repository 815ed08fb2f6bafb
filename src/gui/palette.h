#pragma once
// The colours of both programs' windows, in one place: the states their indicators and texts
// show, and the parts of the windows.

#include <QColor>

namespace korvel::KPalette {

// States: indicators, the texts beside them and marked buttons.
inline const QColor Silver{0xC0, 0xC0, 0xC0};  // an indicator before anything is known
inline const QColor Gray{0x80, 0x80, 0x80};    // also the outline of every indicator
inline const QColor Red{0xFF, 0x00, 0x00};
inline const QColor Yellow{0xFF, 0xFF, 0x00};
inline const QColor Olive{0x80, 0x80, 0x00};
inline const QColor Lime{0x00, 0xFF, 0x00};
inline const QColor Green{0x00, 0x80, 0x00};
inline const QColor Navy{0x00, 0x00, 0x80};

// Parts of the main windows.
inline const QColor Window{0xF0, 0xF0, 0xF0};
inline const QColor Header{0x47, 0x9A, 0x80};
inline const QColor LocalPanel{0xF2, 0xF2, 0xF2};
inline const QColor MerkezPanel{0xF6, 0xF8, 0xEA};
inline const QColor LogText{0x44, 0x44, 0x44};
inline const QColor LogField{0xFA, 0xFA, 0xFA};

// The control panel's own: the version beside the title and the titles of the two databases.
inline const QColor VersionText{0xDA, 0xD7, 0xD8};
inline const QColor LocalTitle{0x40, 0x6B, 0x44};
inline const QColor MerkezTitle{0x00, 0x40, 0x80};

}  // namespace korvel::KPalette
