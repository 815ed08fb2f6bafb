#pragma once
// Stands in for the machine's service manager, which a test must never touch: a state the test
// sets, scripted results for the four changes, and a record of what was asked. A change that is
// done moves the state as the real one would (installed: stopped; removed: gone; started:
// running; stopped: stopped).

#include "platform/service_control.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::test {

class TStandInServiceControl final : public TServiceControl {
 public:
  TServiceRunState QueryState() override {
    ++FQueries;
    return FState.load();
  }
  TServiceChangeResult Install() override { return Change("install", TServiceRunState::rsStopped); }
  TServiceChangeResult Uninstall() override { return Change("uninstall", TServiceRunState::rsNotInstalled); }
  TServiceChangeResult Start() override { return Change("start", TServiceRunState::rsRunning); }
  TServiceChangeResult Stop() override { return Change("stop", TServiceRunState::rsStopped); }
  TServiceChangeResult Register(const std::string&) override { return Change("register", TServiceRunState::rsStopped); }
  TServiceChangeResult Unregister() override { return Change("unregister", TServiceRunState::rsNotInstalled); }

  void SetState(TServiceRunState AState) { FState = AState; }
  // The result of every following change.
  void SetResult(TServiceChangeOutcome AOutcome, std::string AMessage = {}) {
    std::lock_guard Guard(FLock);
    FResult = {AOutcome, std::move(AMessage)};
  }
  std::vector<std::string> Calls() const {
    std::lock_guard Guard(FLock);
    return FCalls;
  }
  int Queries() const { return FQueries.load(); }

 private:
  TServiceChangeResult Change(const std::string& AName, TServiceRunState AAfter) {
    std::lock_guard Guard(FLock);
    FCalls.push_back(AName);
    if (FResult.Done()) FState = AAfter;
    return FResult;
  }

  std::atomic<TServiceRunState> FState{TServiceRunState::rsNotInstalled};
  std::atomic<int> FQueries{0};
  mutable std::mutex FLock;
  TServiceChangeResult FResult{TServiceChangeOutcome::coDone, {}};
  std::vector<std::string> FCalls;
};

}  // namespace korvel::test
