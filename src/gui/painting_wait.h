#pragma once
// Waits of the window thread that keep the windows painting: timers, repaints and queued calls go
// on, while clicks and keys wait until the wait is over.

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace korvel {

// Pauses the window thread for ADuration.
void PaintingPause(std::chrono::milliseconds ADuration);

// Pauses the window thread until ADone() (asked on the window thread) is true or ALimit has
// passed; returns ADone().
bool PaintingWaitFor(const std::function<bool()>& ADone, std::chrono::milliseconds ALimit);

// Runs AWork on a background thread and returns when it has finished.
void RunWhilePainting(const std::function<void()>& AWork);

// The same for work with a result; an error of AWork reaches the caller.
template <class TWork>
auto RunWhilePainting(TWork&& AWork) -> std::enable_if_t<!std::is_void_v<std::invoke_result_t<TWork&>>,
                                                         std::invoke_result_t<TWork&>> {
  std::optional<std::invoke_result_t<TWork&>> Result;
  std::exception_ptr Error;
  RunWhilePainting(std::function<void()>([&] {
    try {
      Result.emplace(AWork());
    } catch (...) {
      Error = std::current_exception();
    }
  }));
  if (Error) std::rethrow_exception(Error);
  return std::move(*Result);
}

}  // namespace korvel
