#include "manager/service_state_view.h"

#include "gui/palette.h"

namespace korvel::manager {

namespace {

const QString KNoHeader = QStringLiteral("Durum: ---");

}  // namespace

int ServiceStateCode(TServiceRunState AState) {
  switch (AState) {
    case TServiceRunState::rsNotInstalled: return KStateNoService;
    case TServiceRunState::rsStopped: return KStateStopped;
    case TServiceRunState::rsStarting: return KStateStartPending;
    case TServiceRunState::rsStopping: return KStateStopPending;
    case TServiceRunState::rsRunning: return KStateRunning;
    case TServiceRunState::rsOther: return KStateOther;
  }
  return KStateOther;
}

TServiceStateRow ServiceStateRow(int ACode) {
  using B = TServiceButtons;
  switch (ACode) {
    case KStateNoService:
      return {{KPalette::Silver, QStringLiteral("Kurulu degil"), KPalette::Gray, B{true, false, false, false}},
              KNoHeader};
    case KStateStopped:
      return {{KPalette::Red, QStringLiteral("Durduruldu"), KPalette::Red, B{false, true, true, false}},
              QStringLiteral("Durum: Durduruldu")};
    case KStateStartPending:
      return {{KPalette::Yellow, QStringLiteral("Baslatiliyor..."), KPalette::Olive, B{}}, KNoHeader};
    case KStateStopPending:
      return {{KPalette::Yellow, QStringLiteral("Durduruluyor..."), KPalette::Olive, B{}}, KNoHeader};
    case KStateRunning:
      return {{KPalette::Lime, QStringLiteral("Calisiyor"), KPalette::Green, B{false, false, false, true}},
              QStringLiteral("Durum: Aktif")};
    default:  // the buttons stay as they are
      return {{KPalette::Silver, QStringLiteral("Bilinmiyor"), KPalette::Gray, std::nullopt}, KNoHeader};
  }
}

}  // namespace korvel::manager
