#include "manager/plain_ascii.h"

namespace korvel::manager {

namespace {

constexpr char16_t KDotlessI = 0x0131;  // ı has no decomposition of its own

}  // namespace

QString PlainAscii(const QString& AText) {
  QString Result;
  Result.reserve(AText.size());
  for (qsizetype I = 0; I < AText.size(); ++I) {
    const QChar Char = AText.at(I);
    if (Char.unicode() < 0x80) {
      Result += Char;
      continue;
    }
    if (Char.unicode() == KDotlessI) {
      Result += QLatin1Char('i');
      continue;
    }
    QString Plain;
    if (Char.isHighSurrogate() && I + 1 < AText.size() && AText.at(I + 1).isLowSurrogate()) {
      ++I;  // outside the basic plane: no ASCII form
    } else {
      // The compatibility decomposition without its marks: ş s, İ I, é e, "…" "...".
      for (const QChar Part : QString(Char).normalized(QString::NormalizationForm_KD))
        if (Part.unicode() < 0x80) Plain += Part;
    }
    Result += Plain.isEmpty() ? QStringLiteral("?") : Plain;
  }
  return Result;
}

}  // namespace korvel::manager
