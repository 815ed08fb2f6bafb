#pragma once
// A service control for windows under test: this machine runs no service manager. It reports the
// state it is given, answers every change with the outcome it is given, and counts the calls. Any
// thread may use it.

#include "platform/service_control.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace korvel::test {

class TStandinServiceControl final : public TServiceControl {
 public:
  enum class TChange { chInstall, chUninstall, chStart, chStop };

  explicit TStandinServiceControl(TServiceRunState AState = TServiceRunState::rsNotInstalled) : FState(AState) {}

  void SetState(TServiceRunState AState) { FState = AState; }
  // What every later change answers (done unless told otherwise), with AMessage when not done.
  void SetOutcome(TServiceChangeOutcome AOutcome, std::string AMessage = "stand-in refused");
  // The state a done change leaves behind (unchanged unless told).
  void SetStateAfterChange(TServiceRunState AState);
  // While set, a query does not answer (as a stalled service manager) until it is cleared, or for
  // a minute at most. Clear it before the stand-in goes.
  void SetStalled(bool AStalled);

  int Queries() const { return FQueries; }
  int Changes(TChange AChange) const;

  TServiceRunState QueryState() override;
  TServiceChangeResult Install() override { return Change(TChange::chInstall); }
  TServiceChangeResult Uninstall() override { return Change(TChange::chUninstall); }
  TServiceChangeResult Start() override { return Change(TChange::chStart); }
  TServiceChangeResult Stop() override { return Change(TChange::chStop); }
  TServiceChangeResult Register(const std::string&) override { return Change(TChange::chInstall); }
  TServiceChangeResult Unregister() override { return Change(TChange::chUninstall); }

 private:
  TServiceChangeResult Change(TChange AChange);

  std::atomic<TServiceRunState> FState;
  std::atomic<int> FQueries{0};
  std::mutex FStallLock;
  std::condition_variable FStallEnded;
  bool FStalled = false;
  mutable std::mutex FLock;
  TServiceChangeOutcome FOutcome = TServiceChangeOutcome::coDone;
  std::string FMessage;
  std::optional<TServiceRunState> FStateAfterChange;
  int FChanges[4] = {};
};

}  // namespace korvel::test
