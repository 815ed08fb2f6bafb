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
  switch (ACode) {
    case KStateNoService:
      return {KPalette::Silver, QStringLiteral("Kurulu degil"), KPalette::Gray, true, true, false, false, false,
              KNoHeader};
    case KStateStopped:
      return {KPalette::Red, QStringLiteral("Durduruldu"), KPalette::Red, true, false, true, true, false,
              QStringLiteral("Durum: Durduruldu")};
    case KStateStartPending:
      return {KPalette::Yellow, QStringLiteral("Baslatiliyor..."), KPalette::Olive, true, false, false, false, false,
              KNoHeader};
    case KStateStopPending:
      return {KPalette::Yellow, QStringLiteral("Durduruluyor..."), KPalette::Olive, true, false, false, false, false,
              KNoHeader};
    case KStateRunning:
      return {KPalette::Lime, QStringLiteral("Calisiyor"), KPalette::Green, true, false, false, false, true,
              QStringLiteral("Durum: Aktif")};
    default:
      return {KPalette::Silver, QStringLiteral("Bilinmiyor"), KPalette::Gray, false, false, false, false, false,
              KNoHeader};
  }
}

}  // namespace korvel::manager
