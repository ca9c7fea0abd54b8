// The custom widgets and the bitmap set: mouse states, callbacks and command
// events, the sync button's size, and screenshots of each widget on the
// (virtual) display compared pixel by pixel with the artwork it draws.
//
// Set BRELVO_WIDGET_SHOTS to a folder to keep the screenshots as PNG files.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/bitmaps.h"
#include "platform/gui/embedded_bitmaps.h"
#include "tests/gui/gui_test_util.h"
#include "widgets/layout_Banner.h"
#include "widgets/layout_Img.h"
#include "widgets/layout_ImgButton.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

namespace {

// Of the kind the schedule dialog makes: a plain new event type.
const wxEventTypeTag<wxCommandEvent> kTestClickEvent(wxNewEventType());

// ---------------------------------------------------------------------------
// Helpers.

void SendMouse(wxWindow* window, wxEventType type, const wxPoint& pos = wxPoint(5, 5)) {
  // Processes the event synchronously on the widget's own handler, so any state change is visible
  // as soon as the call returns. No real pointer or X server round trip is involved. The default
  // point (5, 5) lies inside every widget these tests make.
  wxMouseEvent event(type);
  event.SetPosition(pos);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// A point 20 pixels past the right edge of the client area, on the same row. For example, an 80
// pixel wide button gives (100, 5). The tests use it for releases that come after the pointer has
// left.
wxPoint Outside(const wxWindow* window) { return wxPoint(window->GetClientSize().x + 20, 5); }

// Counts the erase events the toolkit sends a widget (the widget's own
// handler still runs: this one passes the event on).
struct EraseCounter {
  // The counter binds on construction and unbinds on destruction, so it must be destroyed while
  // its window still exists. Here each one is a local in a test body, which ends before TearDown
  // destroys the frames.
  explicit EraseCounter(wxWindow* window) : window_(window) {
    window_->Bind(wxEVT_ERASE_BACKGROUND, &EraseCounter::OnErase, this);
  }
  ~EraseCounter() { window_->Unbind(wxEVT_ERASE_BACKGROUND, &EraseCounter::OnErase, this); }
  void OnErase(wxEraseEvent& event) {
    ++count;
    // Skipping lets the widget's own erase handler run as well. The shots below depend on the
    // widgets drawing in that handler.
    event.Skip();
  }
  int count = 0;

 private:
  wxWindow* window_;
};

// What the display shows of a window's client area, once the toolkit has
// had it redrawn.
wxImage Screenshot(wxWindow* window, const char* name) {
  // The count of erase events is the only sign that the toolkit really redrew the widget after the
  // Refresh/Update pair.
  EraseCounter drawn(window);
  window->Refresh();
  window->Update();
  // A shot taken before any erase would show stale pixels. The failure is reported, but the
  // read-back still goes ahead so the saved PNG shows what was there.
  EXPECT_TRUE(gui_test::WaitFor([&] { return drawn.count > 0; })) << name << " was never drawn";
  // The predicate never holds, so this always waits out the whole limit of 50, leaving time for
  // the drawing to reach the server.
  gui_test::WaitFor([] { return false; }, 50);  // let the frame reach the server
  // Read back from the top-level window's surface on the X server (a screen
  // device context keeps returning its first picture under GTK 3).
  wxWindow* top = wxGetTopLevelParent(window);
  // The widget's client origin in the top window's client coordinates, because the pixels are read
  // from the top window's surface. For example, a widget moved to (100, 0) on a holder at the
  // frame's client origin gives (100, 0).
  const wxPoint origin = top->ScreenToClient(window->ClientToScreen(wxPoint(0, 0)));
  const wxSize size = window->GetClientSize();
  // A 24-bit bitmap has no alpha channel, so the comparisons below look at red, green and blue
  // only.
  wxBitmap shot(size, 24);
  {
    // Both device contexts end with this block, which releases the bitmap from the memory DC
    // before it is converted to an image.
    wxMemoryDC memory(shot);
    wxClientDC screen(top);
    memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
  }
  wxImage image = shot.ConvertToImage();
  // Files are named after the shot, for example "status_disconnected.png", in the given folder.
  // Without the variable, nothing is written.
  if (const char* folder = std::getenv("BRELVO_WIDGET_SHOTS")) {
    image.SaveFile(wxString::FromUTF8(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
  }
  return image;
}

// Pixels of the shot outside `skip` that differ from the artwork (the
// artwork is drawn at the origin, unscaled and unmasked).
int ArtworkMismatches(const wxImage& shot, const wxImage& art, const std::vector<wxRect>& skip) {
  // Only the area both images share is compared, so a widget narrower than its artwork is checked
  // over its own width.
  int mismatches = 0;
  const int w = std::min(shot.GetWidth(), art.GetWidth());
  const int h = std::min(shot.GetHeight(), art.GetHeight());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Text may overhang its measured box by a pixel of anti-aliasing.
      bool skipped = false;
      // Each skip box grows by 2 pixels on every side. A box (44, 10, 60, 15) excludes x 42 to 105
      // and y 8 to 26. The copy is needed because Inflate changes the rectangle in place and r is
      // const.
      for (const auto& r : skip) skipped = skipped || wxRect(r).Inflate(2).Contains(x, y);
      if (skipped) continue;
      // A pixel counts once however many channels differ. Each channel may be off by up to 2
      // before it counts.
      if (std::abs(shot.GetRed(x, y) - art.GetRed(x, y)) > 2 || std::abs(shot.GetGreen(x, y) - art.GetGreen(x, y)) > 2 ||
          std::abs(shot.GetBlue(x, y) - art.GetBlue(x, y)) > 2) {
        ++mismatches;
      }
    }
  }
  return mismatches;
}

// Pixels in the rectangle that look like ink of the colour: dark for black,
// clearly blue or red for those.
int InkPixels(const wxImage& shot, const wxRect& rect, const wxColour& ink) {
  int count = 0;
  // The rectangle is clipped to the image on all four sides, so a box measured partly off the
  // widget reads no pixels outside it.
  for (int y = std::max(rect.y, 0); y < std::min(rect.GetBottom() + 1, shot.GetHeight()); ++y) {
    for (int x = std::max(rect.x, 0); x < std::min(rect.GetRight() + 1, shot.GetWidth()); ++x) {
      const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
      // Only black, blue and red are recognised; any other colour counts nothing. Black means a
      // channel sum under 250, so (80, 80, 80) at 240 counts. Blue or red means that channel
      // exceeds both others by more than 100, so (0, 0, 255) is blue.
      if (ink == *wxBLACK && r + g + b < 250) ++count;
      if (ink == *wxBLUE && b > r + 100 && b > g + 100) ++count;
      if (ink == *wxRED && r > g + 100 && r > b + 100) ++count;
    }
  }
  return count;
}

// Measures the text with the window's own metrics and the given font, then places the box at the
// point where the widget is told to draw it. The box is what gets skipped and searched for ink.
wxRect TextRect(wxWindow* window, const wxString& text, const wxFont& font, const wxPoint& at) {
  int w = 0, h = 0;
  window->GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
  return wxRect(at, wxSize(w, h));
}

wxFont GuiFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

// Records warnings and errors while alive.
class LogCounter : public wxLog {
 public:
  // Installs itself as the active log target in the initialiser and keeps the old target so the
  // destructor can restore it. Nested counters therefore have to end in reverse order, which
  // locals do.
  LogCounter() : previous_(wxLog::SetActiveTarget(this)) {}
  ~LogCounter() override { wxLog::SetActiveTarget(previous_); }
  int problems = 0;

 protected:
  // Messages are counted and dropped, not passed to the previous target. Any level other than
  // warning or error is ignored.
  void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
    if (level == wxLOG_Warning || level == wxLOG_Error) ++problems;
  }

 private:
  wxLog* previous_;
};

// A banner that records the addresses it would open.
class RecordingBanner : public layout_Banner {
 public:
  using layout_Banner::layout_Banner;
  std::vector<wxString> opened;

 protected:
  // A banner click in these tests ends here, so the tests read opened to see which address a click
  // asked for.
  void OpenLink(const wxString& address) override { opened.push_back(address); }
};

// ---------------------------------------------------------------------------
// The main window's values for the widgets.
const std::array<wxString, 5> kStatusBitmaps = {"IDR_STATUS_CONNECTED", "IDR_STATUS_DISCONNECTED", "IDR_STATUS_WARNING",
                                                "IDR_STATUS_TICK", "IDR_STATUS_WARNING"};
// One text per state, 0 to 4, paired with the pictures above: state 4 reuses the warning picture,
// and states 3 and 4 have no text until one is set.
const std::array<wxString, 5> kStatusTexts = {"DVR Connected", "DVR Disconnected", "No SD Card Detected", "", ""};
// Each caption is put before its value, so the version shown is "Version " + "1.11.1", which the
// banner tests measure as "Version 1.11.1".
const std::array<wxString, 3> kBannerCaptions = {"Version ", "Model ", "Firmware Version "};

// Each test gets a new shown frame with a panel to hold the widgets. Widgets made by the helpers
// are children of that panel and go away with the frame in TearDown.
class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "widgets", wxPoint(20, 20), wxSize(900, 700));
    // A frame stretches a sole child over its client area; the widgets go
    // on a holder so they keep their own sizes.
    holder_ = new wxPanel(frame_);
    // The screenshot and real-pointer tests need the frame mapped on the display, so SetUp waits
    // until it is shown on screen before any widget is made.
    frame_->Show();
    ASSERT_TRUE(gui_test::WaitFor([&] { return frame_->IsShownOnScreen(); }));
    gui_test::Yield();
  }

  // Destroying every top-level window ends the frame, its panel and every widget a test added, so
  // no state is carried into the next test.
  void TearDown() override { gui_test::DestroyAllTopLevels(); }

  // 235 by 38 matches the status pictures, and the text is drawn at (44, 10) in black at the given
  // point size.
  layout_Status* MakeStatus(int fontSize = 11) {
    return new layout_Status(holder_, kStatusBitmaps, kStatusTexts, wxSize(235, 38), wxPoint(44, 10), *wxBLACK,
                             fontSize);
  }

  // The caption "Date Time" is drawn with its right end at x 65 and its middle on y 40, as the
  // drawing test checks. onClick receives a pointer to a copy of the page id.
  layout_Tab* MakeTab(int pageId, std::function<void(int*)> onClick) {
    return new layout_Tab(holder_, LoadResourceBitmap("IDR_TAB_TIME_OUT"), LoadResourceBitmap("IDR_TAB_TIME_OVER"),
                          LoadResourceBitmap("IDR_TAB_TIME_DOWN"), wxSize(120, 80), pageId, "Date Time", 65, 40,
                          *wxBLACK, std::move(onClick));
  }

  // An 80 by 38 button at (300, 300) with its caption at (40, 10). A finished click sends a
  // kTestClickEvent command event, which the click tests catch on the frame.
  layout_ImgButton* MakeImgButton(const wxString& caption = "OK") {
    return new layout_ImgButton(holder_, LoadResourceBitmap("IDR_SCHEDULE_BUTTON_TICK_OUT"),
                                LoadResourceBitmap("IDR_SCHEDULE_BUTTON_TICK_OVER"),
                                LoadResourceBitmap("IDR_SCHEDULE_BUTTON_TICK_DOWN"), wxPoint(300, 300),
                                wxSize(80, 38), caption, 40, 10, kTestClickEvent);
  }

  // The version "1.11.1" goes at (32, 75), the link at (32, 90) and the model at (182, 75). The
  // tests below expect the firmware one row under the model, at (182, 90).
  RecordingBanner* MakeBanner(const wxString& link) {
    return new RecordingBanner(holder_, kBannerCaptions, LoadResourceBitmap("IDR_BANNER"), "1.11.1", "", link,
                               *wxBLACK, wxSize(660, 120), wxPoint(32, 75), wxPoint(32, 90), wxPoint(182, 75));
  }

  // Owned by the toolkit once created. TearDown destroys it, so the fixture never deletes it.
  wxFrame* frame_ = nullptr;
  wxPanel* holder_ = nullptr;
};

// ---------------------------------------------------------------------------
// Bitmap set.

struct SizeCase {
  std::string name;
  int width;
  int height;
};

TEST(ResourceBitmaps, HaveTheSizesTheLayoutNeeds) {
  std::vector<SizeCase> cases = {
      {"IDR_BANNER", 660, 120},         {"IDR_STATUS_CONNECTED", 235, 38}, {"IDR_STATUS_DISCONNECTED", 235, 38},
      {"IDR_STATUS_WARNING", 235, 38},  {"IDR_STATUS_TICK", 235, 38},      {"IDR_LINE", 1, 1},
      {"IDR_PAGE_BORDER_BOTTOM_LEFT", 15, 15}, {"IDR_PAGE_BORDER_BOTTOM_RIGHT", 15, 15},
      {"IDR_SCHEDULE_REMARK_TASK", 95, 35}, {"IDR_SCHEDULE_TIME_BG", 80, 480}, {"IDR_MBINFO", 32, 32},
      {"IDR_MAINFRAME", 32, 32}};
  for (const char* tab : {"TIME", "SETTINGS", "OPTION", "VID_FOLDER"}) {
    for (const char* look : {"OUT", "OVER", "DOWN"}) {
      cases.push_back({std::string("IDR_TAB_") + tab + "_" + look, 120, 80});
    }
  }
  for (const char* kind : {"SINGLE", "START", "MIDDLE", "END"}) {
    for (const char* select : {"", "_SELECT"}) {
      cases.push_back({std::string("IDR_SCHEDULE_I_SLOT_") + kind + select, 100, 60});
    }
  }
  cases.push_back({"IDR_SCHEDULE_I_SLOT_EMPTY", 100, 60});
  for (const char* kind : {"SINGLE", "START", "MIDDLE", "END", "SINGLE_SELECT", "START_SELECT", "MIDDLE_SELECT",
                           "END_SELECT", "EMPTY"}) {
    for (const char* form : {"_EDGE", "_CENTER"}) {
      cases.push_back({std::string("IDR_SCHEDULE_II_SLOT_") + kind + form, 100, 20});
    }
  }
  for (const char* trigger : {"VOX", "VIB", "MOTION", "PIR"}) {
    for (const char* prefix : {"IDR_SCHEDULE_SLOT_CFG_", "IDR_SCHEDULE_REMARK_"}) {
      cases.push_back({std::string(prefix) + trigger, 11, 11});
    }
    cases.push_back({std::string("IDR_SCHEDULE_SLOT_CFG_") + trigger + "_SELECT", 11, 11});
  }
  for (const char* trigger : {"VOX", "VIB", "MOTION", "PIR", "EXT_IN", "EXT_OUT"}) {
    for (const char* form : {"IDR_SCHEDULE_SLOT_CFG_%s_V2", "IDR_SCHEDULE_SLOT_CFG_%s_V2_SELECT",
                             "IDR_SCHEDULE_REMARK_%s_V2"}) {
      // For example, "IDR_SCHEDULE_SLOT_CFG_%s_V2" with "VOX" gives
      // "IDR_SCHEDULE_SLOT_CFG_VOX_V2", converted back to a std::string through UTF-8.
      cases.push_back({std::string(wxString::Format(form, trigger).utf8_str()), 9, 11});
    }
  }
  // Loading a name that is not present is logged, as a later test shows. A count of zero here
  // means every one of the 81 names was found.
  LogCounter log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wxString name = wxString::FromUTF8(c.name);
    EXPECT_TRUE(HasResourceBitmap(name));
    const wxBitmap bitmap = LoadResourceBitmap(name);
    // A failed load stops the whole test, since the size checks on a bad bitmap would say nothing
    // useful.
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), c.width);
    EXPECT_EQ(bitmap.GetHeight(), c.height);
  }
  EXPECT_EQ(log.problems, 0);
}

TEST(ResourceBitmaps, StripsAreTallAndWideEnough) {
  // The sync picture is cut to caption x 44 + caption + 15; the top border
  // fills the status row and the schedule dialog's 200 pixel strip pieces.
  for (const char* name : {"IDR_SYNC_OUT", "IDR_SYNC_OVER", "IDR_SYNC_DOWN"}) {
    const wxBitmap b = LoadResourceBitmap(name);
    EXPECT_EQ(b.GetHeight(), 38) << name;
    EXPECT_GE(b.GetWidth(), 500) << name;
  }
  for (const char* look : {"OUT", "OVER", "DOWN"}) {
    for (const char* kind : {"TICK", "CROSS"}) {
      // Builds six names such as IDR_SCHEDULE_BUTTON_TICK_OUT and IDR_SCHEDULE_BUTTON_CROSS_DOWN,
      // each checked for a height of 38 and a width of at least 200.
      const wxBitmap b = LoadResourceBitmap(wxString::Format("IDR_SCHEDULE_BUTTON_%s_%s", kind, look));
      EXPECT_EQ(b.GetHeight(), 38);
      EXPECT_GE(b.GetWidth(), 200);
    }
  }
  const wxBitmap top = LoadResourceBitmap("IDR_PAGE_BORDER_TOP");
  EXPECT_EQ(top.GetHeight(), 38);
  EXPECT_GE(top.GetWidth(), 540);
  EXPECT_EQ(LoadResourceBitmap("IDR_PAGE_BORDER_LEFT").GetWidth(), 15);
  EXPECT_EQ(LoadResourceBitmap("IDR_PAGE_BORDER_RIGHT").GetWidth(), 15);
  EXPECT_EQ(LoadResourceBitmap("IDR_PAGE_BORDER_BOTTOM").GetHeight(), 15);
  EXPECT_TRUE(LoadResourceBitmap("IDR_SCHEDULE_LINE").IsOk());
}

TEST(ResourceBitmaps, LineIsOneLightGreyPixel) {
  const wxImage line = LoadResourceImage("IDR_LINE");
  ASSERT_EQ(line.GetSize(), wxSize(1, 1));
  // Exact values with no tolerance, read from the image rather than a drawn copy.
  EXPECT_EQ(line.GetRed(0, 0), 230);
  EXPECT_EQ(line.GetGreen(0, 0), 231);
  EXPECT_EQ(line.GetBlue(0, 0), 232);
}

TEST(ResourceBitmaps, WindowIconLoads) {
  const wxIcon icon = LoadResourceIcon("IDR_MAINFRAME");
  ASSERT_TRUE(icon.IsOk());
  EXPECT_EQ(icon.GetWidth(), 32);
}

// A name no earlier run in this process has asked for (a missing name is
// reported only the first time).
wxString FreshMissingName(const char* stem) {
  // One counter shared by every stem and every call, so each name is new. The first call with
  // "IDR_NO_SUCH_PICTURE" gives "IDR_NO_SUCH_PICTURE1".
  static int serial = 0;
  return wxString::Format("%s%d", stem, ++serial);
}

// Two loads of the same missing name produce one logged problem. Both return a 16 by 16 bitmap
// that is fully transparent, the name is still reported absent, and an icon can still be made from
// it.
TEST(ResourceBitmaps, MissingNameIsLoggedOnceAndBlank) {
  LogCounter log;
  const wxString missing = FreshMissingName("IDR_NO_SUCH_PICTURE");
  const wxBitmap first = LoadResourceBitmap(missing);
  const wxBitmap again = LoadResourceBitmap(missing);
  EXPECT_EQ(log.problems, 1);
  ASSERT_TRUE(first.IsOk());
  EXPECT_EQ(first.GetSize(), wxSize(16, 16));
  EXPECT_EQ(again.GetSize(), wxSize(16, 16));
  const wxImage image = first.ConvertToImage();
  ASSERT_TRUE(image.HasAlpha());
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) EXPECT_EQ(image.GetAlpha(x, y), 0);
  }
  EXPECT_FALSE(HasResourceBitmap(missing));
  EXPECT_TRUE(LoadResourceIcon(missing).IsOk());
}

TEST(ResourceBitmaps, MissingNameOfAFamilyTakesTheFamilySize) {
  // A catalog that translates a name into one we do not carry.
  LogCounter log;
  // A missing name that starts like a family's names takes that family's size: a tab name gives
  // 120 by 80 and a status name 235 by 38. Each fresh name adds one logged problem, hence two.
  EXPECT_EQ(LoadResourceBitmap(FreshMissingName("IDR_TAB_TIME_OUT_DE")).GetSize(), wxSize(120, 80));
  EXPECT_EQ(LoadResourceBitmap(FreshMissingName("IDR_STATUS_UNKNOWN")).GetSize(), wxSize(235, 38));
  EXPECT_EQ(log.problems, 2);
}

TEST(ResourceBitmaps, NamesAreSortedAndUnique) {
  const std::vector<wxString> names = ResourceBitmapNames();
  ASSERT_FALSE(names.empty());
  // Strictly ascending order rules out duplicates as well as disorder, because two equal
  // neighbours fail EXPECT_LT.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(names[i - 1], names[i]);
  for (const auto& name : names) EXPECT_TRUE(name.StartsWith("IDR_")) << name;
}

// The pictures compiled in are exactly the PNG files the generator wrote
// beside them, and the bitmaps are what the toolkit makes of those files.
TEST(ResourceBitmaps, EveryPictureIsItsPngFile) {
  // The PNG handler is added only if none is registered yet, so running this test again does not
  // register a second one.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  LogCounter log;
  for (const wxString& name : ResourceBitmapNames()) {
    SCOPED_TRACE(name.utf8_string());
    // BRELVO_ARTWORK_PNG_DIR is a string literal joined with "/" at compile time. Each file is
    // named after its resource, for example IDR_BANNER.png.
    const wxImage png(wxString(BRELVO_ARTWORK_PNG_DIR "/") + name + ".png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(png.IsOk());
    const wxBitmap fromPng(png);
    const wxBitmap bitmap = LoadResourceBitmap(name);
    ASSERT_TRUE(bitmap.IsOk());
    // The bitmap must come out the way the toolkit builds one from the same PNG: depth, alpha,
    // mask and scale factor, before any pixels are compared.
    EXPECT_EQ(bitmap.GetDepth(), fromPng.GetDepth());
    EXPECT_EQ(bitmap.HasAlpha(), fromPng.HasAlpha());
    EXPECT_EQ(bitmap.GetMask() != nullptr, fromPng.GetMask() != nullptr);
    EXPECT_EQ(bitmap.GetScaleFactor(), fromPng.GetScaleFactor());

    const wxImage image = bitmap.ConvertToImage();
    ASSERT_EQ(image.GetSize(), png.GetSize());
    // The pixel count is computed in size_t; the colour data holds three bytes per pixel and the
    // alpha data one.
    const size_t pixels = static_cast<size_t>(png.GetWidth()) * png.GetHeight();
    EXPECT_EQ(std::memcmp(image.GetData(), png.GetData(), pixels * 3), 0);
    // This is an assertion because the alpha buffers are compared below only when both images have
    // them.
    ASSERT_EQ(image.HasAlpha(), png.HasAlpha());
    EXPECT_EQ(image.HasMask(), png.HasMask());
    if (png.HasAlpha()) {
      EXPECT_EQ(std::memcmp(image.GetAlpha(), png.GetAlpha(), pixels), 0);
    }
  }
  EXPECT_EQ(log.problems, 0);
}

// Exactly the picture's pixels where it was asked for and nothing around
// them, on a drawable of the X server (the first time and from what the
// server kept) as on an image in memory, each time drawn anew.
TEST(ResourceBitmaps, OpaquePicturesArePaintedAsTheirPixels) {
  // The root window serves only as the source of an X server surface that matches the display.
  GdkWindow* root = gdk_get_default_root_window();
  ASSERT_NE(root, nullptr);
  // The background is painted in this colour, so every pixel outside the picture must still read
  // exactly these three values.
  const unsigned char marker[3] = {0x12, 0x34, 0x56};
  // Wide, narrow and odd widths, and a single pixel.
  for (const char* name :
       {"IDR_BANNER", "IDR_STATUS_CONNECTED", "IDR_PAGE_BORDER_LEFT", "IDR_PAGE_BORDER_TOP", "IDR_LINE"}) {
    const wxBitmap bitmap = LoadResourceBitmap(name);
    const wxImage art = bitmap.ConvertToImage();
    // The picture goes at (4, 3) on a surface 7 wider and 5 taller, which leaves a margin on every
    // side. IDR_LINE, at 1 by 1, gives an 8 by 6 surface with only (4, 3) inside.
    const wxPoint at(4, 3);
    const int w = bitmap.GetWidth() + 7;
    const int h = bitmap.GetHeight() + 5;
    for (const bool onServer : {true, false}) {
      // The first run draws on an X server surface and the second on an RGB24 image in memory. The
      // assertion below makes sure each run really got the kind it expects.
      cairo_surface_t* surface = onServer ? gdk_window_create_similar_surface(root, CAIRO_CONTENT_COLOR, w, h)
                                          : cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
      ASSERT_EQ(cairo_surface_get_type(surface), onServer ? CAIRO_SURFACE_TYPE_XLIB : CAIRO_SURFACE_TYPE_IMAGE);
      // The second drawing on the server comes from what it kept of the
      // first: the background is painted anew before each.
      for (int pass = 0; pass < 2; ++pass) {
        // A new cairo context per pass repaints the whole background before each drawing, so the
        // second pass cannot pass on leftovers from the first.
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, marker[0] / 255.0, marker[1] / 255.0, marker[2] / 255.0);
        cairo_paint(cr);
        {
          // The wx context ends with this block, before cairo_destroy releases the cairo context
          // it was built on.
          wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
          DrawOpaqueBitmap(dc, bitmap, at.x, at.y);
        }
        cairo_destroy(cr);
        // Reads the whole surface back as a new pixbuf, which is released after the check.
        GdkPixbuf* shot = gdk_pixbuf_get_from_surface(surface, 0, 0, w, h);
        ASSERT_NE(shot, nullptr);
        const int channels = gdk_pixbuf_get_n_channels(shot);
        const int rowstride = gdk_pixbuf_get_rowstride(shot);
        const guchar* pixels = gdk_pixbuf_read_pixels(shot);
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            // Rows may be padded, so a row's start comes from rowstride and not from width times
            // channels.
            const guchar* p = pixels + y * rowstride + x * channels;
            const bool inside = wxRect(at, bitmap.GetSize()).Contains(x, y);
            for (int c = 0; c < 3; ++c) {
              // Inside the picture's rectangle the wanted byte comes from the artwork at the same
              // offset from (4, 3). Outside it, the wanted byte is the background colour.
              const unsigned char want =
                  inside ? art.GetData()[((y - at.y) * art.GetWidth() + (x - at.x)) * 3 + c] : marker[c];
              if (p[c] != want) ++wrong;
            }
          }
        }
        EXPECT_EQ(wrong, 0) << name << (onServer ? " on the X server" : " in memory") << ", drawing " << pass + 1;
        g_object_unref(shot);
      }
      cairo_surface_destroy(surface);
    }
  }
}

// Each case gives the entry's bytes, size and alpha flag, together with either the exact pixels
// expected or an empty list meaning the decoder must refuse. The refused cases cover overlong and
// short data, empty data, zero and negative sizes, and an area far larger than any data could
// fill.
TEST(ResourceBitmaps, DamagedEntriesAreRefusedWithinTheirBytes) {
  struct Case {
    const char* what;
    int width, height;
    bool alpha;
    std::vector<unsigned char> data;
    std::vector<unsigned char> pixels;  // RGB then alpha, row by row; empty: refused
  };
  const Case cases[] = {
      {"a run on into the next row, then literals", 3, 2, false,
       {0x83, 9, 8, 7, 0x01, 1, 2, 3, 4, 5, 6},
       {9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7, 1, 2, 3, 4, 5, 6}},
      {"with alpha", 2, 1, true, {0x01, 1, 2, 3, 40, 4, 5, 6, 250}, {1, 2, 3, 4, 5, 6, 40, 250}},
      {"a run past the last pixel", 2, 2, false, {0x84, 1, 2, 3}, {}},
      {"literals past the last pixel", 1, 1, false, {0x01, 1, 2, 3, 4, 5, 6}, {}},
      {"literal pixels cut short", 2, 2, false, {0x03, 1, 2, 3, 4, 5, 6}, {}},
      {"a repeated pixel cut short", 2, 2, false, {0x81, 1, 2, 3, 0x81, 4, 5}, {}},
      {"runs that stop before the last pixel", 2, 2, false, {0x82, 1, 2, 3}, {}},
      {"bytes after the last pixel", 2, 2, false, {0x83, 1, 2, 3, 0x80}, {}},
      {"no data", 2, 2, false, {}, {}},
      {"zero width", 0, 2, false, {0x81, 1, 2, 3}, {}},
      {"zero height", 2, 0, false, {0x81, 1, 2, 3}, {}},
      {"negative size", -2, -2, false, {0x83, 1, 2, 3}, {}},
      {"a size no data could fill", 1 << 30, 1 << 30, true, {0xFF, 1, 2, 3, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bytes are a heap block of their own size: a sanitized build sees
    // any read past their end.
    const EmbeddedBitmap entry{"IDR_TEST", c.data.empty() ? nullptr : c.data.data(), c.data.size(), c.width, c.height,
                               c.alpha};
    // A refused entry shows up as a bitmap that is not Ok; a nonempty expected list requires an Ok
    // bitmap of exactly the given size.
    const wxBitmap bitmap = DecodeEmbeddedBitmap(entry);
    if (c.pixels.empty()) {
      EXPECT_FALSE(bitmap.IsOk());
      continue;
    }
    ASSERT_TRUE(bitmap.IsOk());
    const wxImage image = bitmap.ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(c.width, c.height));
    ASSERT_EQ(image.HasAlpha(), c.alpha);
    const size_t area = static_cast<size_t>(c.width) * c.height;
    // Collects the colour bytes and then, when present, the alpha bytes, matching the layout of
    // the expected list.
    std::vector<unsigned char> got(image.GetData(), image.GetData() + area * 3);
    if (c.alpha) got.insert(got.end(), image.GetAlpha(), image.GetAlpha() + area);
    EXPECT_EQ(got, c.pixels);
  }
}

// ---------------------------------------------------------------------------
// Status.

TEST_F(WidgetsTest, StatusStartsDisconnected) {
  // A new status is in state 1, showing the disconnected text. Asking for the text of state 5, one
  // past the last, gives an empty string.
  layout_Status* status = MakeStatus();
  EXPECT_EQ(status->GetState(), 1);
  EXPECT_EQ(status->GetCurrentText(), "DVR Disconnected");
  for (int s = 0; s < 5; ++s) EXPECT_EQ(status->GetText(s), kStatusTexts[s]);
  EXPECT_EQ(status->GetText(5), "");
  EXPECT_EQ(status->GetStateBitmap(1).GetSize(), wxSize(235, 38));
}

TEST_F(WidgetsTest, StatusShowsThePictureAndTextOfItsState) {
  layout_Status* status = MakeStatus();
  EraseCounter erases(status);
  wxFont font = GuiFont();
  font.SetPointSize(11);
  font.MakeBold();
  // This bold 11 point box must match what the widget draws at (44, 10), or its ink would spill
  // into the compared area.
  const wxRect text = TextRect(status, "DVR Disconnected", font, wxPoint(44, 10));
  wxImage shot = Screenshot(status, "status_disconnected");
  EXPECT_GT(erases.count, 0) << "the toolkit never asked the status to draw";
  // Every pixel outside the text box must be the disconnected picture's own pixel.
  EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage("IDR_STATUS_DISCONNECTED"), {text}), 0);
  // More than 20 dark pixels inside the box show that the text was drawn over the picture.
  EXPECT_GT(InkPixels(shot, text, *wxBLACK), 20);

  // State 3 selects the tick picture. The text is set separately, since the text list has none for
  // state 3.
  status->SetState(3);
  status->SetCurrentText("Settings Saved");
  const wxRect saved = TextRect(status, "Settings Saved", font, wxPoint(44, 10));
  shot = Screenshot(status, "status_synced");
  EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage("IDR_STATUS_TICK"), {saved}), 0);
  EXPECT_GT(InkPixels(shot, saved, *wxBLACK), 20);
}

// ---------------------------------------------------------------------------
// Banner.

TEST_F(WidgetsTest, BannerClickWithoutAddressDoesNothing) {
  RecordingBanner* banner = MakeBanner("");
  // A release on its own, with no press before it, is enough to count as a banner click.
  SendMouse(banner, wxEVT_LEFT_UP);
  EXPECT_TRUE(banner->opened.empty());
}

TEST_F(WidgetsTest, BannerClickOpensTheAddress) {
  RecordingBanner* banner = MakeBanner("https://www.example.com/");
  SendMouse(banner, wxEVT_LEFT_UP);
  ASSERT_EQ(banner->opened.size(), 1u);
  EXPECT_EQ(banner->opened[0], "https://www.example.com/");
}

TEST_F(WidgetsTest, BannerShowsModelAndFirmwareOnlyWhenKnown) {
  RecordingBanner* banner = MakeBanner("https://www.example.com/");
  EraseCounter erases(banner);
  const wxFont font = GuiFont();
  const wxRect version = TextRect(banner, "Version 1.11.1", font, wxPoint(32, 75));
  const wxRect link = TextRect(banner, "https://www.example.com/", font, wxPoint(32, 90));
  // The model and firmware captions are measured with their values joined on, "Model K53" and
  // "Firmware Version 1.2", at the points the banner uses.
  const wxRect model = TextRect(banner, "Model K53", font, wxPoint(182, 75));
  const wxRect firmware = TextRect(banner, "Firmware Version 1.2", font, wxPoint(182, 90));
  const wxImage art = LoadResourceImage("IDR_BANNER");

  wxImage shot = Screenshot(banner, "banner_no_model");
  EXPECT_GT(erases.count, 0);
  // With no model info the model and firmware boxes are not skipped, so any text drawn there would
  // show up as mismatches.
  EXPECT_EQ(ArtworkMismatches(shot, art, {version, link}), 0);
  EXPECT_GT(InkPixels(shot, version, *wxBLACK), 20);
  EXPECT_GT(InkPixels(shot, link, *wxBLACK), 20);

  banner->SetModelInfo("K53", "1.2");
  EXPECT_EQ(banner->GetModelText(), "K53");
  shot = Screenshot(banner, "banner_model");
  EXPECT_EQ(ArtworkMismatches(shot, art, {version, link, model, firmware}), 0);
  EXPECT_GT(InkPixels(shot, model, *wxBLACK), 20);
  EXPECT_GT(InkPixels(shot, firmware, *wxBLACK), 10);

  // Setting empty strings must bring back the plain picture wherever the model and firmware were
  // drawn.
  banner->SetModelInfo("", "");
  shot = Screenshot(banner, "banner_cleared");
  EXPECT_EQ(ArtworkMismatches(shot, art, {version, link}), 0);
}

TEST_F(WidgetsTest, BannerHeadingIsBold) {
  RecordingBanner* banner = MakeBanner("");
  // With no heading set, the text is empty and the position is (0, 0).
  EXPECT_EQ(banner->GetHeadingText(), "");
  EXPECT_EQ(banner->GetHeadingPosition(), wxPoint(0, 0));
  banner->SetHeading("Movra", wxPoint(32, 60));
  // The heading is measured in the bold GUI font, while the version keeps the plain one.
  const wxRect heading = TextRect(banner, "Movra", GuiFont().Bold(), wxPoint(32, 60));
  const wxRect version = TextRect(banner, "Version 1.11.1", GuiFont(), wxPoint(32, 75));
  const wxImage shot = Screenshot(banner, "banner_heading");
  EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage("IDR_BANNER"), {heading, version}), 0);
  EXPECT_GT(InkPixels(shot, heading, *wxBLACK), 20);
}

// ---------------------------------------------------------------------------
// Tabs.

TEST_F(WidgetsTest, TabFollowsTheMouseAndHandsACopyOfItsPageId) {
  std::vector<int> clicks;
  // The callback receives a pointer to a copy, so writing 99 through it must leave GetPageId at 5.
  layout_Tab* tab = MakeTab(5, [&](int* pageId) {
    clicks.push_back(*pageId);
    *pageId = 99;  // the tab's own id must not change
  });
  // Tab states: 0 normal, 1 under the pointer, 2 pressed. Entering gives 1 and pressing gives 2.
  EXPECT_EQ(tab->GetState(), 0);
  EXPECT_FALSE(tab->IsSelected());
  SendMouse(tab, wxEVT_ENTER_WINDOW);
  EXPECT_EQ(tab->GetState(), 1);
  SendMouse(tab, wxEVT_LEFT_DOWN);
  EXPECT_EQ(tab->GetState(), 2);
  SendMouse(tab, wxEVT_LEFT_UP);
  EXPECT_EQ(clicks, std::vector<int>{5});
  EXPECT_EQ(tab->GetState(), 2);  // the owner decides what a click shows
  EXPECT_EQ(tab->GetPageId(), 5);
  SendMouse(tab, wxEVT_LEAVE_WINDOW);
  // Leaving resets the state to 0 even after a click.
  EXPECT_EQ(tab->GetState(), 0);

  // A release that went down here but comes after the pointer moved off.
  SendMouse(tab, wxEVT_LEFT_DOWN);
  SendMouse(tab, wxEVT_LEFT_UP, Outside(tab));
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(WidgetsTest, SelectedTabIgnoresHoverAndClicks) {
  int clicks = 0;
  layout_Tab* tab = MakeTab(0, [&](int*) { ++clicks; });
  tab->SetSelected(true);
  // A selected tab is held in state 2. None of the four events below may move it or report a
  // click.
  tab->SetState(2);
  for (wxEventType type : {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    SendMouse(tab, type);
    EXPECT_EQ(tab->GetState(), 2);
  }
  EXPECT_EQ(clicks, 0);
  tab->SetSelected(false);
  // Once deselected, a release inside the tab is reported again.
  SendMouse(tab, wxEVT_LEFT_UP);
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, TabDrawsItsPictureAndCaptionRightAligned) {
  layout_Tab* tab = MakeTab(0, nullptr);
  EraseCounter erases(tab);
  const wxFont font = GuiFont();
  int w = 0, h = 0;
  tab->GetTextExtent("Date Time", &w, &h, nullptr, nullptr, &font);
  // Right end at x 65, middle on y 40.
  const wxRect caption(65 - w, 40 + h / 2 - h, w, h);

  struct Look {
    int state;
    const char* art;
  };
  // Each state must draw its own picture, checked one by one.
  for (const Look& look : {Look{0, "IDR_TAB_TIME_OUT"}, Look{1, "IDR_TAB_TIME_OVER"}, Look{2, "IDR_TAB_TIME_DOWN"}}) {
    SCOPED_TRACE(look.art);
    tab->SetState(look.state);
    const wxImage shot = Screenshot(tab, look.art);
    EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage(look.art), {caption}), 0);
    EXPECT_GT(InkPixels(shot, caption, *wxBLACK), 20);
    // Nothing of the caption spills right of its edge.
    EXPECT_EQ(InkPixels(shot, wxRect(66, caption.y, 4, h), *wxBLACK), 0);
  }
  EXPECT_GT(erases.count, 0);
}

// ---------------------------------------------------------------------------
// Image button.

struct ClickRecorder {
  explicit ClickRecorder(wxWindow* window) {
    // Records the id and the source object of each event of the test type that reaches the window.
    // Command events travel up the parents, so binding on the frame sees the button's events.
    window->Bind(kTestClickEvent, [this](wxCommandEvent& event) {
      ids.push_back(event.GetId());
      objects.push_back(event.GetEventObject());
    });
  }
  std::vector<int> ids;
  std::vector<wxObject*> objects;
};

// Leaving resets a pressed button to state 0, and a release outside afterwards sends no event.
TEST_F(WidgetsTest, ImageButtonMovedOffBeforeReleaseSendsNothing) {
  layout_ImgButton* button = MakeImgButton();
  ClickRecorder clicks(frame_);
  SendMouse(button, wxEVT_ENTER_WINDOW);
  EXPECT_EQ(button->GetState(), 1);
  SendMouse(button, wxEVT_LEFT_DOWN);
  EXPECT_EQ(button->GetState(), 2);
  SendMouse(button, wxEVT_LEAVE_WINDOW, Outside(button));
  EXPECT_EQ(button->GetState(), 0);
  SendMouse(button, wxEVT_LEFT_UP, Outside(button));
  EXPECT_EQ(button->GetState(), 0);
  EXPECT_TRUE(clicks.ids.empty());
}

// A press and release inside send one event and put the button back to 0, unlike the tab, which
// stays pressed.
TEST_F(WidgetsTest, ImageButtonReleaseSendsOneEventOfItsType) {
  layout_ImgButton* button = MakeImgButton();
  ClickRecorder clicks(frame_);  // travels up to the top window
  SendMouse(button, wxEVT_ENTER_WINDOW);
  SendMouse(button, wxEVT_LEFT_DOWN);
  SendMouse(button, wxEVT_LEFT_UP);
  EXPECT_EQ(button->GetState(), 0);
  ASSERT_EQ(clicks.ids.size(), 1u);
  EXPECT_EQ(clicks.ids[0], 1011);
  EXPECT_EQ(clicks.objects[0], button);
}

TEST_F(WidgetsTest, ImageButtonCaptionIsBlueThenRed) {
  layout_ImgButton* button = MakeImgButton("OK");
  wxFont font = GuiFont();
  // Two points larger than the GUI font, for example 9 becomes 11, then bold and underlined, to
  // match how the caption is drawn.
  font.SetPointSize(font.GetPointSize() + 2);
  const wxRect caption = TextRect(button, "OK", font.Underlined().Bold(), wxPoint(40, 10));
  wxImage shot = Screenshot(button, "imgbutton_normal");
  EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage("IDR_SCHEDULE_BUTTON_TICK_OUT"), {caption}), 0);
  // In the normal state the caption is blue with no red. On hover and press it is red.
  EXPECT_GT(InkPixels(shot, caption, *wxBLUE), 15);
  EXPECT_EQ(InkPixels(shot, caption, *wxRED), 0);

  SendMouse(button, wxEVT_ENTER_WINDOW);
  shot = Screenshot(button, "imgbutton_hover");
  EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage("IDR_SCHEDULE_BUTTON_TICK_OVER"), {caption}), 0);
  EXPECT_GT(InkPixels(shot, caption, *wxRED), 15);

  SendMouse(button, wxEVT_LEFT_DOWN);
  shot = Screenshot(button, "imgbutton_pressed");
  EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage("IDR_SCHEDULE_BUTTON_TICK_DOWN"), {caption}), 0);
  EXPECT_GT(InkPixels(shot, caption, *wxRED), 15);
}

// The real pointer: GTK keeps sending a pressed button's events to the
// window it went down in, so moving off and releasing must still be no click.
TEST_F(WidgetsTest, ImageButtonWithTheRealPointer) {
  layout_ImgButton* button = MakeImgButton();
  ClickRecorder clicks(frame_);
  gui_test::Yield();
  wxUIActionSimulator sim;
  // The centre (40, 19) of the 80 by 38 button, and a point at x 200, well past its right edge,
  // both in screen coordinates.
  const wxPoint centre = button->ClientToScreen(wxPoint(40, 19));
  const wxPoint away = button->ClientToScreen(wxPoint(200, 19));
  // Starting away from the button makes the next move a real entry, which is what sets state 1.
  sim.MouseMove(away);
  gui_test::Yield();
  sim.MouseMove(centre);
  ASSERT_TRUE(gui_test::WaitFor([&] { return button->GetState() == 1; }));
  sim.MouseDown();
  ASSERT_TRUE(gui_test::WaitFor([&] { return button->GetState() == 2; }));
  sim.MouseMove(away);
  ASSERT_TRUE(gui_test::WaitFor([&] { return button->GetState() == 0; }));
  sim.MouseUp();
  // Waits out the whole limit so that a click sent late would have arrived before the check.
  gui_test::WaitFor([] { return false; }, 200);
  EXPECT_TRUE(clicks.ids.empty());

  sim.MouseMove(centre);
  ASSERT_TRUE(gui_test::WaitFor([&] { return button->GetState() == 1; }));
  // A press and release in place, which must send exactly one event.
  sim.MouseClick();
  ASSERT_TRUE(gui_test::WaitFor([&] { return clicks.ids.size() == 1; }));
  EXPECT_EQ(clicks.ids[0], 1011);
  sim.MouseMove(away);
  // Moving off after the click must not send a second one.
  gui_test::WaitFor([] { return false; }, 100);
  EXPECT_EQ(clicks.ids.size(), 1u);
}

// ---------------------------------------------------------------------------
// Sync button.

class SyncButtonTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    row_ = new wxBoxSizer(wxHORIZONTAL);
    holder_->SetSizer(row_);
    // The sync button reports a finished click through the first callback and a size change
    // through the second. The second relays out the holder so the sizer applies the new size. The
    // caption is blue at (44, 10) in an 11 point font.
    button_ = new layout_SyncButton(
        holder_, LoadResourceBitmap("IDR_SYNC_OUT"), LoadResourceBitmap("IDR_SYNC_OVER"),
        LoadResourceBitmap("IDR_SYNC_DOWN"), "Sync Settings to DVR", *wxBLUE, 44, 10, [this] { ++clicks_; },
        [this] {
          ++resizes_;
          holder_->Layout();
        },
        11);
    row_->Add(button_, 0);
    holder_->Layout();
    gui_test::Yield();
  }

  // The width the button should take: 44 + caption width + 15. A caption 150 pixels wide gives
  // 209.
  int ExpectedWidth(const wxString& caption) {
    int w = 0, h = 0;
    const wxFont font = button_->CaptionFont();
    button_->GetTextExtent(caption, &w, &h, nullptr, nullptr, &font);
    return 44 + w + 15;
  }

  wxBoxSizer* row_ = nullptr;
  layout_SyncButton* button_ = nullptr;
  int clicks_ = 0;
  int resizes_ = 0;
};

TEST_F(SyncButtonTest, FontIsBoldUnderlinedAtItsSize) {
  const wxFont font = button_->CaptionFont();
  EXPECT_EQ(font.GetPointSize(), 11);
  EXPECT_TRUE(font.GetUnderlined());
  EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(SyncButtonTest, SizeFollowsTheCaptionAtTheNextRepaint) {
  EraseCounter erases(button_);
  button_->Refresh();
  button_->Update();
  // The size is set only once the button has painted, so the test waits for both a paint and a
  // resize report.
  ASSERT_TRUE(gui_test::WaitFor([&] { return erases.count > 0 && resizes_ > 0; }));
  const wxSize wide(ExpectedWidth("Sync Settings to DVR"), 38);
  // Minimum, maximum and actual size are all pinned to the caption width by 38 pixels.
  EXPECT_EQ(button_->GetMinSize(), wide);
  EXPECT_EQ(button_->GetMaxSize(), wide);
  EXPECT_EQ(button_->GetSize(), wide);

  button_->SetCaption("Save Option");
  // Changing the caption leaves the size alone until the next paint.
  EXPECT_EQ(button_->GetMinSize(), wide);  // not before it repaints
  const int before = resizes_;
  button_->Refresh();
  button_->Update();
  ASSERT_TRUE(gui_test::WaitFor([&] { return resizes_ > before; }));
  const wxSize narrow(ExpectedWidth("Save Option"), 38);
  EXPECT_LT(narrow.x, wide.x);
  EXPECT_EQ(button_->GetMinSize(), narrow);
  EXPECT_EQ(button_->GetMaxSize(), narrow);
  // The actual size changes only after the layout run from the resize callback, so it is polled.
  EXPECT_TRUE(gui_test::WaitFor([&] { return button_->GetSize() == narrow; }));
}

TEST_F(SyncButtonTest, RepaintingDoesNotLoop) {
  button_->Refresh();
  button_->Update();
  // If each resize caused another repaint and resize, the count would keep growing. After a first
  // settling period it must stay the same over a second one.
  gui_test::WaitFor([] { return false; }, 300);
  const int settled = resizes_;
  gui_test::WaitFor([] { return false; }, 300);
  EXPECT_EQ(resizes_, settled);
}

TEST_F(SyncButtonTest, ClickCallsTheOwnerThenReturnsToNormal) {
  SendMouse(button_, wxEVT_ENTER_WINDOW);
  // Entering gives 1 and pressing gives 2. A release inside calls the owner once and returns to 0.
  EXPECT_EQ(button_->GetState(), 1);
  SendMouse(button_, wxEVT_LEFT_DOWN);
  EXPECT_EQ(button_->GetState(), 2);
  SendMouse(button_, wxEVT_LEFT_UP);
  EXPECT_EQ(clicks_, 1);
  EXPECT_EQ(button_->GetState(), 0);

  // A press, then leaving, then a release outside resets the state and calls nothing.
  SendMouse(button_, wxEVT_LEFT_DOWN);
  SendMouse(button_, wxEVT_LEAVE_WINDOW, Outside(button_));
  EXPECT_EQ(button_->GetState(), 0);
  SendMouse(button_, wxEVT_LEFT_UP, Outside(button_));
  EXPECT_EQ(clicks_, 1);
}

TEST_F(SyncButtonTest, DrawsItsPictureAndBlueCaption) {
  const wxRect caption = TextRect(button_, "Sync Settings to DVR", button_->CaptionFont(), wxPoint(44, 10));
  wxImage shot = Screenshot(button_, "sync_normal");
  // The shot is as wide as the widget, so this ties the painted width to the formula in
  // ExpectedWidth.
  EXPECT_EQ(shot.GetWidth(), ExpectedWidth("Sync Settings to DVR"));
  EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage("IDR_SYNC_OUT"), {caption}), 0);
  EXPECT_GT(InkPixels(shot, caption, *wxBLUE), 30);
  SendMouse(button_, wxEVT_ENTER_WINDOW);
  shot = Screenshot(button_, "sync_hover");
  EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage("IDR_SYNC_OVER"), {caption}), 0);
  SendMouse(button_, wxEVT_LEFT_DOWN);
  shot = Screenshot(button_, "sync_pressed");
  EXPECT_EQ(ArtworkMismatches(shot, LoadResourceImage("IDR_SYNC_DOWN"), {caption}), 0);
}

// ---------------------------------------------------------------------------
// Plain image.

TEST_F(WidgetsTest, ImageShowsItsBitmapAtTheOrigin) {
  // The top border picture is at least 540 wide, but its widget is 200 wide, so only the leftmost
  // 200 columns are compared. Moving the border to (100, 0) keeps the two widgets apart.
  auto* img = new layout_Img(holder_, wxSize(80, 480), LoadResourceBitmap("IDR_SCHEDULE_TIME_BG"));
  auto* border = new layout_Img(holder_, wxSize(200, 38), LoadResourceBitmap("IDR_PAGE_BORDER_TOP"));
  border->Move(100, 0);
  EraseCounter erases(img);
  EXPECT_EQ(ArtworkMismatches(Screenshot(img, "img_time_column"), LoadResourceImage("IDR_SCHEDULE_TIME_BG"), {}), 0);
  EXPECT_EQ(ArtworkMismatches(Screenshot(border, "img_top_border"), LoadResourceImage("IDR_PAGE_BORDER_TOP"), {}), 0);
  EXPECT_GT(erases.count, 0);
}

TEST_F(WidgetsTest, EraseWithoutDeviceContextStillDraws) {
  auto* img = new layout_Img(holder_, wxSize(95, 35), LoadResourceBitmap("IDR_SCHEDULE_REMARK_TASK"));
  gui_test::Yield();
  // An erase event made with no device context: the widget must cope with the missing context, and
  // a normal repaint afterwards must still match the picture.
  wxEraseEvent erase(img->GetId(), nullptr);
  erase.SetEventObject(img);
  img->GetEventHandler()->ProcessEvent(erase);  // must not crash
  EXPECT_EQ(ArtworkMismatches(Screenshot(img, "img_task"), LoadResourceImage("IDR_SCHEDULE_REMARK_TASK"), {}), 0);
}

}  // namespace
