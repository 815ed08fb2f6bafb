#include "support/standin_service_control.h"

namespace korvel::test {

void TStandinServiceControl::SetOutcome(TServiceChangeOutcome AOutcome) {
  std::lock_guard Guard(FLock);
  FOutcome = AOutcome;
}

void TStandinServiceControl::SetStateAfterChange(TServiceRunState AState) {
  std::lock_guard Guard(FLock);
  FStateAfterChange = AState;
}

int TStandinServiceControl::Changes(TChange AChange) const {
  std::lock_guard Guard(FLock);
  return FChanges[int(AChange)];
}

TServiceRunState TStandinServiceControl::QueryState() {
  ++FQueries;
  return FState;
}

TServiceChangeResult TStandinServiceControl::Change(TChange AChange) {
  std::lock_guard Guard(FLock);
  ++FChanges[int(AChange)];
  if (FOutcome != TServiceChangeOutcome::coDone) return {FOutcome, "stand-in refused"};
  if (FStateAfterChange) FState = *FStateAfterChange;
  return {TServiceChangeOutcome::coDone, {}};
}

}  // namespace korvel::test
