// Small helpers for tests that run real windows.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <thread>

namespace gui_test {

// Lets the toolkit handle pending events (paint, size, queued calls).
inline void Yield() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

// Runs the event loop until the condition holds or the time is up. Returns
// whether the condition held.
inline bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Destroys every top-level window still open and lets the deferred deletes run.
inline void DestroyAllTopLevels() {
  for (auto* w : wxTopLevelWindows) w->Destroy();
  for (int i = 0; i < 5 && !wxTopLevelWindows.empty(); ++i) Yield();
  if (wxTheApp) wxTheApp->ProcessIdle();
}

}  // namespace gui_test
