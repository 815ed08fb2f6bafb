#pragma once
// For calls that must never block (a pipe planted where a file belongs): the test fails instead of
// hanging.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace korvel::test {

// Runs AWork on a thread of its own; false when it has not finished within ALimit. The thread is
// then left behind, blocked, so AWork must own whatever it still needs.
inline bool FinishesWithin(std::chrono::milliseconds ALimit, std::function<void()> AWork) {
  auto Done = std::make_shared<std::promise<void>>();
  std::future<void> Finished = Done->get_future();
  std::thread([Done, Work = std::move(AWork)] {
    try {
      Work();
    } catch (...) {
    }
    Done->set_value();
  }).detach();
  return Finished.wait_for(ALimit) == std::future_status::ready;
}

}  // namespace korvel::test
