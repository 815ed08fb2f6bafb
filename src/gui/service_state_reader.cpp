#include "gui/service_state_reader.h"

#include "gui/painting_wait.h"

#include <memory>

namespace korvel {

TServiceStateReader::TServiceStateReader(QObject& AWindow, TServiceControl& AControl,
                                         std::function<void(TServiceRunState)> AOnState)
    : FControl(AControl), FOnState(std::move(AOnState)), FRunner(AWindow) {}

void TServiceStateReader::Ask() {
  if (FRunner.Busy()) return;
  auto State = std::make_shared<TServiceRunState>(TServiceRunState::rsNotInstalled);
  FRunner.Run([this, State] { *State = FControl.QueryState(); }, [this, State] { FOnState(*State); });
}

bool TServiceStateReader::AskAndWait(std::chrono::milliseconds ALimit) {
  Ask();
  return PaintingWaitFor([this] { return !FRunner.Busy(); }, ALimit);
}

}  // namespace korvel
