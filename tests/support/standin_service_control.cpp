#include "support/standin_service_control.h"

namespace korvel::test {

void TStandinServiceControl::SetOutcome(TServiceChangeOutcome AOutcome, std::string AMessage) {
  std::lock_guard Guard(FLock);
  FOutcome = AOutcome;
  FMessage = std::move(AMessage);
}

void TStandinServiceControl::SetStateAfterChange(TServiceRunState AState) {
  std::lock_guard Guard(FLock);
  FStateAfterChange = AState;
}

int TStandinServiceControl::Changes(TChange AChange) const {
  std::lock_guard Guard(FLock);
  return FChanges[int(AChange)];
}

void TStandinServiceControl::SetStalled(bool AStalled) {
  {
    std::lock_guard Guard(FStallLock);
    FStalled = AStalled;
  }
  FStallEnded.notify_all();
}

TServiceRunState TStandinServiceControl::QueryState() {
  ++FQueries;
  std::unique_lock Guard(FStallLock);
  FStallEnded.wait_for(Guard, std::chrono::minutes(1), [this] { return !FStalled; });
  return FState;
}

TServiceChangeResult TStandinServiceControl::Change(TChange AChange) {
  std::lock_guard Guard(FLock);
  ++FChanges[int(AChange)];
  if (FOutcome != TServiceChangeOutcome::coDone) return {FOutcome, FMessage};
  if (FStateAfterChange) FState = *FStateAfterChange;
  return {TServiceChangeOutcome::coDone, {}};
}

}  // namespace korvel::test
