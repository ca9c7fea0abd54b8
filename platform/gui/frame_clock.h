// When the toolkit has drawn a window's next frame: work that would hold
// back what the window shows waits for it.
#pragma once

#include <functional>

class wxWindow;

namespace frame_clock {

// Calls `drawn` once, on the GUI thread, right after the next frame of the
// window's top-level is painted. Returns false (and never calls) when the
// window is not on screen or has no frame clock. Cancel before whatever
// `drawn` reaches goes away.
class AfterNextFrame {
 public:
  AfterNextFrame() = default;
  ~AfterNextFrame();
  AfterNextFrame(const AfterNextFrame&) = delete;
  AfterNextFrame& operator=(const AfterNextFrame&) = delete;

  bool Start(wxWindow* window, std::function<void()> drawn);
  void Cancel();
  bool Waiting() const { return clock_ != nullptr; }

 private:
  static void OnAfterPaint(void* self, void* clock);

  void* clock_ = nullptr;
  unsigned long handler_ = 0;
  std::function<void()> drawn_;
};

}  // namespace frame_clock
