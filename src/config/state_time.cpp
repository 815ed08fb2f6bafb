#include "config/state_time.h"

#include <cctype>
#include <stdexcept>

namespace korvel {

namespace {

// A small cursor over the text; every reader returns false without consuming on a mismatch.
class TScanner {
 public:
  explicit TScanner(const std::string& AText) : FText(AText) {}
  bool AtEnd() const { return FPos == FText.size(); }
  bool Take(char AChar) {
    if (AtEnd() || FText[FPos] != AChar) return false;
    ++FPos;
    return true;
  }
  char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }
  // Exactly ACount digits.
  bool Digits(std::size_t ACount, unsigned& AValue) {
    if (FPos + ACount > FText.size()) return false;
    unsigned Value = 0;
    for (std::size_t I = 0; I < ACount; ++I) {
      const char C = FText[FPos + I];
      if (!std::isdigit(static_cast<unsigned char>(C))) return false;
      Value = Value * 10 + unsigned(C - '0');
    }
    FPos += ACount;
    AValue = Value;
    return true;
  }
  // One to AMax digits.
  bool Number(std::size_t AMax, unsigned& AValue) {
    std::size_t Count = 0;
    unsigned Value = 0;
    while (Count < AMax && FPos + Count < FText.size() &&
           std::isdigit(static_cast<unsigned char>(FText[FPos + Count]))) {
      Value = Value * 10 + unsigned(FText[FPos + Count] - '0');
      ++Count;
    }
    if (Count == 0) return false;
    FPos += Count;
    AValue = Value;
    return true;
  }
  // A fraction of a second after the separator: any number of digits, milliseconds kept.
  bool Fraction(unsigned& AMillis) {
    const std::size_t Start = FPos;
    unsigned Millis = 0;
    std::size_t Count = 0;
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
      if (Count < 3) Millis = Millis * 10 + unsigned(Peek() - '0');
      ++Count;
      ++FPos;
    }
    if (Count == 0) {
      FPos = Start;
      return false;
    }
    for (; Count < 3; ++Count) Millis *= 10;
    AMillis = Millis;
    return true;
  }

 private:
  const std::string& FText;
  std::size_t FPos = 0;
};

std::optional<TDateTime> Build(unsigned AYear, unsigned AMonth, unsigned ADay, unsigned AHour,
                               unsigned AMinute, unsigned ASecond, unsigned AMillis) {
  try {
    return MakeDateTime(int(AYear), AMonth, ADay, AHour, AMinute, ASecond, AMillis);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<TDateTime> ParseStateTime(std::string AText) {
  if (const auto T = AText.find('T'); T != std::string::npos) AText[T] = ' ';
  TScanner S(AText);
  unsigned Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, Sec = 0, Ms = 0;
  if (!S.Number(4, Y) || !S.Take('-') || !S.Number(2, Mo) || !S.Take('-') || !S.Number(2, D))
    return std::nullopt;
  if (S.Take(' ')) {
    if (!S.Number(2, H) || !S.Take(':') || !S.Number(2, Mi)) return std::nullopt;
    if (S.Take(':')) {
      if (!S.Number(2, Sec)) return std::nullopt;
      if (S.Take('.') && !S.Fraction(Ms)) return std::nullopt;
    }
  }
  if (!S.AtEnd()) return std::nullopt;
  return Build(Y, Mo, D, H, Mi, Sec, Ms);
}

std::optional<TDateTime> ParseIso8601(const std::string& AText) {
  TScanner S(AText);
  unsigned Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, Sec = 0, Ms = 0;
  if (!S.Digits(4, Y)) return std::nullopt;
  const bool Extended = S.Take('-');
  if (!S.Digits(2, Mo) || (Extended && !S.Take('-')) || !S.Digits(2, D)) return std::nullopt;

  int OffsetMinutes = 0;
  if (S.Take('T')) {
    if (!S.Digits(2, H)) return std::nullopt;
    const bool Colons = S.Take(':');
    if (!S.Digits(2, Mi)) return std::nullopt;
    const bool HasSeconds = Colons ? S.Take(':') : std::isdigit(static_cast<unsigned char>(S.Peek())) != 0;
    if (HasSeconds) {
      if (!S.Digits(2, Sec)) return std::nullopt;
      if ((S.Take('.') || S.Take(',')) && !S.Fraction(Ms)) return std::nullopt;
    }
    if (S.Peek() == '+' || S.Peek() == '-') {
      const int Sign = S.Peek() == '-' ? -1 : 1;
      S.Take(S.Peek());
      unsigned OffH = 0, OffM = 0;
      if (!S.Digits(2, OffH)) return std::nullopt;
      if (S.Take(':')) {
        if (!S.Digits(2, OffM)) return std::nullopt;
      } else if (!S.AtEnd() && !S.Digits(2, OffM)) {
        return std::nullopt;
      }
      if (OffH > 23 || OffM > 59) return std::nullopt;
      OffsetMinutes = Sign * int(OffH * 60 + OffM);
    } else {
      S.Take('Z');
    }
  }
  if (!S.AtEnd()) return std::nullopt;
  auto Result = Build(Y, Mo, D, H, Mi, Sec, Ms);
  if (Result) *Result -= std::chrono::minutes(OffsetMinutes);
  return Result;
}

}  // namespace korvel
