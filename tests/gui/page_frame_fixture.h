// Pages on a frame of their own, for tests: the frame holds what the main
// window hands every page (the status widget, the sync button and the four
// tabs, with blank pictures) and the locale and settings-mode fields, and
// makes page managers over them.
#pragma once

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/frame.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "device/page_ids.h"
#include "pages/layout_Page.h"
#include "pages/page_manager.h"
#include "tests/gui/gui_test_util.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

class app_module_bridge;
class MessageBoxSet;

namespace gui_test {

class PageFrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "pages", wxDefaultPosition, wxSize(700, 600));
    status_ = new layout_Status(frame_,
                                {"IDR_STATUS_CONNECTED", "IDR_STATUS_DISCONNECTED", "IDR_STATUS_WARNING",
                                 "IDR_STATUS_TICK", "IDR_STATUS_WARNING"},
                                {"DVR Connected", "DVR Disconnected", "No SD Card Detected", "", ""},
                                wxSize(235, 38), wxPoint(44, 10), *wxBLACK, 11);
    syncButton_ = new layout_SyncButton(frame_, wxBitmap(8, 8), wxBitmap(8, 8), wxBitmap(8, 8), "", *wxBLUE, 44, 10,
                                        [] {}, [] {}, 11);
    for (int i = 0; i < kTabCount; ++i) {
      tabs_[i] = new layout_Tab(frame_, wxBitmap(8, 8), wxBitmap(8, 8), wxBitmap(8, 8), wxSize(120, 80), 0, "tab", 60,
                                40, *wxBLACK, [](int*) {});
    }
  }

  // Pages and whatever refers to the frame go first.
  void TearDown() override {
    frame_->Destroy();
    Yield();
  }

  std::unique_ptr<PageManager> MakeManager(app_module_bridge* bridge = nullptr, MessageBoxSet* boxes = nullptr,
                                           SettingsSink sink = {}) {
    return std::make_unique<PageManager>(LocaleField{&locale_, &settingsMode_}, frame_, tabs_.data(), status_,
                                         syncButton_, bridge, boxes, std::move(sink));
  }

  wxFrame* frame_ = nullptr;
  layout_Status* status_ = nullptr;
  layout_SyncButton* syncButton_ = nullptr;
  std::array<layout_Tab*, kTabCount> tabs_{};
  wxLocale* locale_ = nullptr;
  std::int32_t settingsMode_ = kSettingsModeExpress;
};

}  // namespace gui_test
