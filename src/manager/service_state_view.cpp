#include "manager/service_state_view.h"

#include "manager/colours.h"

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
      return {KSilver, QStringLiteral("Kurulu degil"), KGray, true, true, false, false, false, KNoHeader};
    case KStateStopped:
      return {KRed, QStringLiteral("Durduruldu"), KRed, true, false, true, true, false,
              QStringLiteral("Durum: Durduruldu")};
    case KStateStartPending:
      return {KYellow, QStringLiteral("Baslatiliyor..."), KOlive, true, false, false, false, false, KNoHeader};
    case KStateStopPending:
      return {KYellow, QStringLiteral("Durduruluyor..."), KOlive, true, false, false, false, false, KNoHeader};
    case KStateRunning:
      return {KLime, QStringLiteral("Calisiyor"), KGreen, true, false, false, false, true,
              QStringLiteral("Durum: Aktif")};
    default:
      return {KSilver, QStringLiteral("Bilinmiyor"), KGray, false, false, false, false, false, KNoHeader};
  }
}

}  // namespace korvel::manager
