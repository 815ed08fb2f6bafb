#pragma once
// The colours both manager windows use for states and texts.

#include <QColor>

namespace korvel::manager {

inline const QColor KSilver{0xC0, 0xC0, 0xC0};
inline const QColor KGray{0x80, 0x80, 0x80};
inline const QColor KRed{0xFF, 0x00, 0x00};
inline const QColor KYellow{0xFF, 0xFF, 0x00};
inline const QColor KOlive{0x80, 0x80, 0x00};
inline const QColor KLime{0x00, 0xFF, 0x00};
inline const QColor KGreen{0x00, 0x80, 0x00};
inline const QColor KNavy{0x00, 0x00, 0x80};

}  // namespace korvel::manager
