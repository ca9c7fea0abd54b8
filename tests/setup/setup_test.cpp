// Setup's window and its run of the installer's open command.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "run_command.h"
#include "setup_frame.h"
#include "setup_test_env.h"
#include "tests/gui/gui_test_util.h"

namespace setup_test {

void TestSetupApp::OnUnhandledException() { ADD_FAILURE() << "unhandled exception in an event handler"; }

bool TestSetupApp::Start(const std::vector<std::string>& arguments) {
  MultiLangSetup::SetArguments(arguments);
  return MultiLangSetup::OnInit();
}

namespace {

const std::string kNothingRan = "(nothing ran)";

std::vector<std::string> Recorded() {
  std::ifstream in(RecordFile(), std::ios::binary);
  if (!in) return {kNothingRan};
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> words;
  std::string word;
  for (char c : all) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::remove(RecordFile().c_str());
    ASSERT_TRUE(wxTopLevelWindows.empty());
  }
  void TearDown() override { gui_test::DestroyAllTopLevels(); }

  wxMainFrame* Start(const std::vector<std::string>& arguments) {
    auto* app = static_cast<TestSetupApp*>(wxTheApp);
    EXPECT_TRUE(app->Start(arguments));
    auto* frame = dynamic_cast<wxMainFrame*>(app->GetTopWindow());
    EXPECT_NE(frame, nullptr);
    gui_test::Yield();
    return frame;
  }

  template <typename T>
  static T* Find(wxWindow* frame, int id) {
    T* window = dynamic_cast<T*>(frame->FindWindow(id));
    EXPECT_NE(window, nullptr) << "no window " << id;
    return window;
  }

  static wxStaticText* ProgressLine(wxWindow* frame) {
    return dynamic_cast<wxStaticText*>(frame->FindWindow("staticText"));
  }

  static void Click(wxWindow* frame, int id) {
    wxButton* button = Find<wxButton>(frame, id);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }

  // OK returns while the installer runs; its end closes the window, which
  // may be gone once the wait has let the toolkit delete it.
  static void WaitForTheInstaller(wxMainFrame* frame) {
    const wxWeakRef<wxMainFrame> window(frame);
    EXPECT_TRUE(gui_test::WaitFor([&] { return !window || !window->IsInstalling(); }, 25000))
        << "the installer did not end";
  }

  // The window must be on its way out (or gone already), and then gone.
  static void ExpectClosed(wxWindow* frame) {
    EXPECT_TRUE(!wxTopLevelWindows.Find(frame) || wxTheApp->IsScheduledForDestruction(frame));
    gui_test::Yield();
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(wxTopLevelWindows.empty());
  }
};

std::string Cwd() { return std::string(wxGetCwd().utf8_str()); }

TEST_F(SetupTest, WindowBeforeOk) {
  wxMainFrame* frame = Start({});
  EXPECT_EQ(frame->GetTitle(), "Brelvo Widget Setup");
  EXPECT_EQ(frame->GetSize(), wxSize(270, 120));
  EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
  EXPECT_EQ(frame->GetWindowStyleFlag(), 0x20401C00);
  EXPECT_TRUE(frame->GetIcon().IsOk());
  EXPECT_EQ(frame->GetPackageName(), "BrelvoWidget1011.msi");

  auto* combo = Find<wxComboBox>(frame, ID_SETUP_LANGUAGE);
  EXPECT_EQ(combo->GetPosition(), wxPoint(11, 11));
  EXPECT_EQ(combo->GetSize().x, 233);
  EXPECT_TRUE(combo->HasFlag(wxCB_READONLY));
  EXPECT_EQ(combo->GetSelection(), 0);
  EXPECT_EQ(combo->GetValue(), "English");
  const char* names[] = {"English", "繁體中文", "简体中文", "Deutsch", "Français", "Italiano"};
  ASSERT_EQ(combo->GetCount(), 6u);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(combo->GetString(i), wxString::FromUTF8(names[i])) << i;

  auto* ok = Find<wxButton>(frame, ID_SETUP_OK);
  auto* cancel = Find<wxButton>(frame, ID_SETUP_CANCEL);
  EXPECT_EQ(ok->GetLabel(), "OK");
  EXPECT_EQ(ok->GetPosition(), wxPoint(88, 47));
  EXPECT_EQ(cancel->GetLabel(), "Cancel");
  EXPECT_EQ(cancel->GetPosition(), wxPoint(170, 47));
  EXPECT_EQ(ok->GetParent()->GetBackgroundColour(), wxColour(240, 240, 240));
  ASSERT_NE(ProgressLine(frame), nullptr);
  EXPECT_FALSE(ProgressLine(frame)->IsShown());
}

// Each row runs the open command with the package path, then its transform
// as one argument, the command line's quotes taken off.
struct RowCase {
  int row;
  const char* transform;  // the argument; empty: none
};

// Test names and values must read the same in every run (the test list is
// read again before each test).
void PrintTo(const RowCase& c, std::ostream* os) { *os << "row " << c.row; }

class SetupRowTest : public SetupTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(SetupRowTest, RunsTheOpenCommandWithTheRowsTransform) {
  wxMainFrame* frame = Start({});
  Find<wxComboBox>(frame, ID_SETUP_LANGUAGE)->SetSelection(GetParam().row);
  Click(frame, ID_SETUP_OK);
  WaitForTheInstaller(frame);
  std::vector<std::string> expected = {RecorderScript(), Cwd() + "/BrelvoWidget1011.msi"};
  const std::string transform = GetParam().transform;
  if (!transform.empty()) expected.push_back(transform);
  EXPECT_EQ(Recorded(), expected);
  ExpectClosed(frame);
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupRowTest,
                         ::testing::Values(RowCase{0, ""}, RowCase{1, "TRANSFORMS=:zh-tw.mst"},
                                           RowCase{2, "TRANSFORMS=:zh-cn.mst"}, RowCase{3, "TRANSFORMS=:de-de.mst"},
                                           RowCase{4, "TRANSFORMS=:fr-fr.mst"}, RowCase{5, "TRANSFORMS=:it-it.mst"}),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::to_string(info.param.row); });

TEST(SetupLanguages, TransformTextsAreExact) {
  const std::vector<LanguageEntry> rows = SetupLanguages();
  ASSERT_EQ(rows.size(), 6u);
  const char* transforms[] = {"",
                              " TRANSFORMS=\":zh-tw.mst\"",
                              " TRANSFORMS=\":zh-cn.mst\"",
                              " TRANSFORMS=\":de-de.mst\"",
                              " TRANSFORMS=\":fr-fr.mst\"",
                              " TRANSFORMS=\":it-it.mst\""};
  const char* progress[] = {"Installation in progress...", "安裝進行中...", "安装进行中...",
                            "laufende Installation...", "installation en cours...", "Installazione in corso..."};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].transform, wxString::FromUTF8(transforms[i])) << i;
    EXPECT_EQ(rows[i].progressText, wxString::FromUTF8(progress[i])) << i;
  }
}

// The command line, and which package the open command receives. A name
// whose extension has no registered type runs nothing.
struct CommandLineCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string package;  // relative to the work folder unless absolute; empty: nothing runs
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.what; }

class SetupCommandLineTest : public SetupTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(SetupCommandLineTest, HandsThePackageToTheOpenCommand) {
  wxMainFrame* frame = Start(GetParam().arguments);
  Click(frame, ID_SETUP_OK);
  WaitForTheInstaller(frame);
  const std::string& package = GetParam().package;
  if (package.empty()) {
    EXPECT_EQ(Recorded(), std::vector<std::string>{kNothingRan});
  } else {
    const std::string path = package[0] == '/' ? package : Cwd() + "/" + package;
    EXPECT_EQ(Recorded(), (std::vector<std::string>{RecorderScript(), path}));
  }
  ExpectClosed(frame);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupCommandLineTest,
    ::testing::Values(
        CommandLineCase{"none", {}, "BrelvoWidget1011.msi"},
        CommandLineCase{"one", {"-x \"odd\" it's $HOME `id`; pkg.msi"}, "-x \"odd\" it's $HOME `id`; pkg.msi"},
        CommandLineCase{"two", {"a.msi", "b.msi"}, "BrelvoWidget1011.msi"},
        CommandLineCase{"absolute", {"/opt/some place/Brelvo pkg.msi"}, "/opt/some place/Brelvo pkg.msi"},
        // No dot: the whole name is the extension.
        CommandLineCase{"no_dot", {"msi"}, "msi"},
        // Toolkit options are Setup's arguments like any other.
        CommandLineCase{"toolkit_option", {"--name=foo.msi"}, "--name=foo.msi"},
        CommandLineCase{"display_option", {"--display=:98765.msi"}, "--display=:98765.msi"},
        // Bytes that are no text in the locale's encoding reach it unchanged.
        CommandLineCase{"not_utf8", {"pkg-\xE9\xFF\x80.msi"}, "pkg-\xE9\xFF\x80.msi"},
        CommandLineCase{"unregistered", {"BrelvoWidget1011.brelvonone"}, ""},
        // An empty extension names no type, and the toolkit is not asked (its
        // failed assertion fails the test).
        CommandLineCase{"empty", {""}, ""}, CommandLineCase{"ends_in_dot", {"x."}, ""},
        CommandLineCase{"only_dot", {"."}, ""}, CommandLineCase{"two_dots_ends_in_dot", {"a.b."}, ""},
        CommandLineCase{"no_dot_unregistered", {"noext"}, ""},
        CommandLineCase{"only_extension", {".msi"}, ".msi"},
        CommandLineCase{"extension_not_utf8", {"pkg.\xE9\xFF"}, ""},
        // Longer than a file name or a path may be: handed on all the same.
        CommandLineCase{"long_name", {std::string(5000, 'n') + ".msi"}, std::string(5000, 'n') + ".msi"},
        CommandLineCase{"long_extension", {"pkg." + std::string(5000, 'x')}, ""}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.what); });

TEST_F(SetupTest, CancelRunsNothing) {
  wxMainFrame* frame = Start({});
  Click(frame, ID_SETUP_CANCEL);
  EXPECT_EQ(Recorded(), std::vector<std::string>{kNothingRan});
  ExpectClosed(frame);
}

TEST_F(SetupTest, ProgressLineIsCentredWhereTheControlsWere) {
  wxMainFrame* frame = Start({"BrelvoWidget1011.brelvonone"});
  Find<wxComboBox>(frame, ID_SETUP_LANGUAGE)->SetSelection(5);
  Click(frame, ID_SETUP_OK);
  wxStaticText* line = ProgressLine(frame);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetLabel(), "Installazione in corso...");
  EXPECT_TRUE(line->IsShown());
  const wxSize size = line->GetSize();
  EXPECT_GT(size.x, 0);
  EXPECT_EQ(line->GetPosition(), wxPoint((270 - size.x) / 2, (90 - size.y) / 2));
  EXPECT_FALSE(Find<wxComboBox>(frame, ID_SETUP_LANGUAGE)->IsShown());
  EXPECT_FALSE(Find<wxButton>(frame, ID_SETUP_OK)->IsShown());
  EXPECT_FALSE(Find<wxButton>(frame, ID_SETUP_CANCEL)->IsShown());
  ExpectClosed(frame);
}


// A one-shot timer: it fires while the installer runs.
class DuringRun : public wxTimer {
 public:
  explicit DuringRun(std::function<void()> check) : check_(std::move(check)) {}
  void Notify() override { check_(); }

 private:
  std::function<void()> check_;
};

bool Insensitive(wxWindow* window) {
  return (gtk_widget_get_state_flags(window->GetHandle()) & GTK_STATE_FLAG_INSENSITIVE) != 0;
}

TEST_F(SetupTest, WhileTheInstallerRunsTheLineReadsNormallyAndTheWindowStays) {
  wxMainFrame* frame = Start({});
  Find<wxComboBox>(frame, ID_SETUP_LANGUAGE)->SetSelection(3);
  std::ofstream(HoldFile()).put('x');
  bool checked = false;
  DuringRun during([&] {
    checked = true;
    wxStaticText* line = ProgressLine(frame);
    EXPECT_TRUE(frame->IsInstalling());
    EXPECT_TRUE(line->IsShown());
    EXPECT_EQ(line->GetLabel(), "laufende Installation...");
    // Drawn as any text, not greyed.
    EXPECT_TRUE(line->IsEnabled());
    EXPECT_FALSE(Insensitive(line));
    EXPECT_FALSE(Insensitive(frame));
    // No way in: the controls are gone, closing is refused, OK does nothing.
    EXPECT_FALSE(Find<wxButton>(frame, ID_SETUP_OK)->IsShown());
    EXPECT_FALSE(Find<wxButton>(frame, ID_SETUP_CANCEL)->IsShown());
    EXPECT_FALSE(frame->Close(false));
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
    Find<wxComboBox>(frame, ID_SETUP_LANGUAGE)->SetSelection(0);
    Click(frame, ID_SETUP_OK);
    std::remove(HoldFile().c_str());
  });
  during.StartOnce(50);
  Click(frame, ID_SETUP_OK);
  WaitForTheInstaller(frame);
  EXPECT_TRUE(checked);
  // One run, in German: the second OK ran nothing.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{RecorderScript(), Cwd() + "/BrelvoWidget1011.msi",
                                                   "TRANSFORMS=:de-de.mst"}));
  ExpectClosed(frame);
}

// OK pressed with the keys, as most users press it: once the installer has
// ended the window closes by itself, with no pointer move or other event to
// wake the program.
TEST_F(SetupTest, OkPressedByKeysClosesWhenTheInstallerEnds) {
  using Clock = std::chrono::steady_clock;
  wxMainFrame* frame = Start({});
  wxUIActionSimulator keys;
  ASSERT_TRUE(gui_test::WaitFor([&] { return frame->IsActive(); })) << "the window has no keyboard focus";
  GtkWindow* top = GTK_WINDOW(frame->GetHandle());
  GtkWidget* field = gtk_bin_get_child(GTK_BIN(Find<wxComboBox>(frame, ID_SETUP_LANGUAGE)->GetHandle()));
  ASSERT_EQ(gtk_window_get_focus(top), field);
  // The first Tab goes to the drop-down's arrow, the second to OK.
  keys.Char(WXK_TAB);
  ASSERT_TRUE(gui_test::WaitFor([&] { return gtk_window_get_focus(top) != field; })) << "Tab did nothing";
  keys.Char(WXK_TAB);
  ASSERT_TRUE(gui_test::WaitFor([&] { return wxWindow::FindFocus() == Find<wxButton>(frame, ID_SETUP_OK); }))
      << "OK has no focus";

  bool gone = false;
  Clock::time_point goneAt;
  wxGUIEventLoop loop;
  bool looping = false;
  frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != frame) return;
    gone = true;
    goneAt = Clock::now();
    if (looping) loop.ScheduleExit();
  });

  // The installer runs for a second once it has started; the hold file is
  // taken away from another thread, which sends the program nothing.
  std::ofstream(HoldFile()).put('x');
  bool ended = false;
  Clock::time_point endedAt;
  std::thread installer([&] {
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(3);
    bool started = false;
    while (!(started = ::access(RecordFile().c_str(), F_OK) == 0) && Clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (started) std::this_thread::sleep_for(std::chrono::seconds(1));
    endedAt = Clock::now();
    std::remove(HoldFile().c_str());
    ended = started;
  });

  // Fires only once the window has stayed too long: it bounds the wait.
  DuringRun limit([&] {
    if (looping) loop.ScheduleExit();
  });
  limit.StartOnce(4000);
  keys.Char(WXK_SPACE);
  if (!gone) {
    looping = true;
    loop.Run();
    looping = false;
  }
  limit.Stop();
  installer.join();

  EXPECT_TRUE(ended) << "the installer did not start";
  EXPECT_TRUE(gone) << "the window was still open 4 s after OK";
  if (gone && ended) {
    EXPECT_LT(goneAt - endedAt, std::chrono::seconds(1)) << "the window closed late";
  }
  EXPECT_EQ(Recorded(), (std::vector<std::string>{RecorderScript(), Cwd() + "/BrelvoWidget1011.msi"}));
  // The installer was reaped: no child is left, not even a zombie.
  if (gone) {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  // The handler above must not outlive this test's locals.
  if (!gone) gui_test::DestroyAllTopLevels();
}

TEST_F(SetupTest, LanguageDropDownShowsNoCaret) {
  wxMainFrame* frame = Start({});
  auto* combo = Find<wxComboBox>(frame, ID_SETUP_LANGUAGE);
  GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo->GetHandle()));
  ASSERT_TRUE(entry != nullptr && GTK_IS_ENTRY(entry));
  combo->SetFocus();
  gui_test::Yield();
  GtkStyleContext* style = gtk_widget_get_style_context(entry);
  GdkRGBA* caret = nullptr;
  gtk_style_context_get(style, gtk_style_context_get_state(style), "caret-color", &caret, nullptr);
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->alpha, 0.0);
  gdk_rgba_free(caret);
  // Still a drop-down of the six languages that takes the keyboard.
  EXPECT_TRUE(combo->IsEnabled());
  EXPECT_TRUE(combo->HasFlag(wxCB_READONLY));
}

// A window as large as the area or larger is placed at -1 or less, not left
// where it was.
TEST_F(SetupTest, CentringPlacesAtMinusOne) {
  wxMainFrame* frame = Start({});
  struct Case {
    wxSize size;
    wxPoint expected;
  };
  const Case cases[] = {
      {{272, 93}, {-1, -1}}, {{273, 92}, {-1, -1}}, {{274, 20}, {-2, 35}}, {{100, 20}, {85, 35}}};
  for (const Case& c : cases) {
    auto* window = new wxPanel(frame, wxID_ANY, wxPoint(7, 7), c.size);
    CentreInArea(window, wxSize(270, 90));
    EXPECT_EQ(window->GetPosition(), c.expected) << c.size.x << "x" << c.size.y;
    EXPECT_EQ(window->GetSize(), c.size);
    window->Destroy();
  }
}

// What is written to fd 2 while it lives (the spawn's error and Setup's
// own line go there, not through std::cerr).
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(2);
    if (file_ && saved_ >= 0) ::dup2(::fileno(file_), 2);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture() {
    Restore();
    if (file_) std::fclose(file_);
  }

  // Ends the capture; the text is passed on to the real stderr as well, so
  // the test's log still shows it.
  std::string Text() {
    Restore();
    std::string text;
    if (!file_) return text;
    std::rewind(file_);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
    std::fputs(text.c_str(), stderr);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }

  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// PATH as given (null: unset) while it lives.
class PathSetTo {
 public:
  explicit PathSetTo(const char* value) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    had_ = std::getenv("PATH") != nullptr;
    if (value) ::setenv("PATH", value, 1);
    else ::unsetenv("PATH");
  }
  PathSetTo(const PathSetTo&) = delete;
  PathSetTo& operator=(const PathSetTo&) = delete;
  ~PathSetTo() {
    if (had_) ::setenv("PATH", old_.c_str(), 1);
    else ::unsetenv("PATH");
  }

 private:
  std::string old_;
  bool had_ = false;
};

// The current folder while it lives; the work folder again afterwards.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) { ok_ = ::chdir(folder.c_str()) == 0; }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() { EXPECT_EQ(::chdir(WorkFolder().c_str()), 0); }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A folder standing for the package's (a download folder, say) and one that
// PATH may name, each with a program called kBareProgram that writes its
// arguments to a marker file of its own. Only shell built-ins: PATH may
// name nothing that holds the usual tools.
class BareProgramTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    base_ = Root() + "/" + gui_test::CurrentTestFileName();
    ASSERT_EQ(::mkdir(base_.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(PackageFolder().c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(PathFolder().c_str(), 0700), 0);
    PutProgram(PackageFolder(), PackageFolderMarker());
    PutProgram(PathFolder(), PathFolderMarker());
  }
  void TearDown() override {
    SetupTest::TearDown();
    wxFileName::Rmdir(base_, wxPATH_RMDIR_RECURSIVE);
  }

  std::string PackageFolder() const { return base_ + "/download"; }
  std::string PathFolder() const { return base_ + "/bin"; }
  std::string PackageFolderMarker() const { return base_ + "/ran-from-the-package-folder"; }
  std::string PathFolderMarker() const { return base_ + "/ran-from-path"; }

  static bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

  // The arguments a program wrote to its marker, NUL after each.
  static std::vector<std::string> Arguments(const std::string& marker) {
    std::ifstream in(marker, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    for (std::size_t from = 0, at; (at = all.find('\0', from)) != std::string::npos; from = at + 1)
      words.push_back(all.substr(from, at - from));
    return words;
  }

  // Runs kBareProgram through the window, as a user's OK does.
  void RunThroughTheWindow() {
    wxMainFrame* frame = Start({kBareProgramPackage});
    Click(frame, ID_SETUP_OK);
    WaitForTheInstaller(frame);
    ExpectClosed(frame);
  }

  // Runs kBareProgram straight through Setup's start of the installer;
  // whether it started.
  static bool RunDirectly() {
    // Shared: a program that outlives the wait still finds it.
    const auto ended = std::make_shared<bool>(false);
    const bool started = RunThenCall({kBareProgram, "x"}, [ended] { *ended = true; });
    if (started) {
      EXPECT_TRUE(gui_test::WaitFor([&] { return *ended; }, 10000)) << "the program did not end";
    }
    return started;
  }

 private:
  static void PutProgram(const std::string& folder, const std::string& marker) {
    const std::string path = folder + "/" + kBareProgram;
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" << marker << "'\n";
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
  }

  std::string base_;
};

// A bare name that no folder of PATH holds: one line says so, and the window
// closes as it does when there is nothing to run.
TEST_F(SetupTest, ProgramFoundNowhereIsReportedAndTheWindowCloses) {
  wxMainFrame* frame = Start({kMissingProgramPackage});
  StderrCapture capture;
  Click(frame, ID_SETUP_OK);
  EXPECT_FALSE(frame->IsInstalling());
  const std::string said = capture.Text();
  EXPECT_TRUE(Contains(said, std::string("cannot start \"") + kMissingProgram + "\"")) << said;
  EXPECT_TRUE(Contains(said, "no executable file of that name in PATH")) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  ExpectClosed(frame);
}

// The spawn's own reason reaches the user (in the locale's language).
TEST_F(SetupTest, ProgramThatCannotBeExecutedIsReportedAndTheWindowCloses) {
  wxMainFrame* frame = Start({kBrokenProgramPackage});
  StderrCapture capture;
  Click(frame, ID_SETUP_OK);
  EXPECT_FALSE(frame->IsInstalling());
  const std::string said = capture.Text();
  EXPECT_TRUE(Contains(said, "cannot start \"" + BrokenProgram() + "\"")) << said;
  EXPECT_TRUE(Contains(said, g_strerror(ENOENT))) << said;
  EXPECT_EQ(Recorded(), std::vector<std::string>{kNothingRan});
  ExpectClosed(frame);
}

TEST_F(SetupTest, StartReportsAMissingProgramNamedByItsPath) {
  const std::string missing = Root() + "/no/such/installer";
  StderrCapture capture;
  const auto ended = std::make_shared<bool>(false);
  EXPECT_FALSE(RunThenCall({missing, "pkg.msi"}, [ended] { *ended = true; }));
  const std::string said = capture.Text();
  EXPECT_TRUE(Contains(said, "Setup: cannot start \"" + missing + "\": ")) << said;
  EXPECT_TRUE(Contains(said, g_strerror(ENOENT))) << said;
  gui_test::Yield();
  EXPECT_FALSE(*ended);
}

// The package's folder is the current one; with PATH unset, a program there
// that has the bare name of the open command's must not run.
TEST_F(BareProgramTest, UnsetPathDoesNotRunAProgramInTheCurrentFolder) {
  InFolder here(PackageFolder());
  ASSERT_TRUE(here.ok());
  PathSetTo path(nullptr);
  StderrCapture capture;
  RunThroughTheWindow();
  const std::string said = capture.Text();
  EXPECT_FALSE(Exists(PackageFolderMarker())) << "the program in the current folder ran";
  EXPECT_TRUE(Contains(said, std::string("cannot start \"") + kBareProgram + "\"")) << said;
  EXPECT_TRUE(Contains(said, "PATH is unset")) << said;
}

TEST_F(BareProgramTest, ProgramInAFolderOfPathRuns) {
  InFolder here(PackageFolder());
  ASSERT_TRUE(here.ok());
  const std::string folders = Root() + "/nonexistent:" + PathFolder() + ":/usr/bin:/bin";
  PathSetTo path(folders.c_str());
  RunThroughTheWindow();
  EXPECT_FALSE(Exists(PackageFolderMarker()));
  EXPECT_EQ(Arguments(PathFolderMarker()),
            (std::vector<std::string>{PathFolder() + "/" + kBareProgram, PackageFolder() + "/" + kBareProgramPackage}));
}

// An empty element of PATH is no way to name the current folder: it mostly
// comes from gluing an empty variable on.
TEST_F(BareProgramTest, EmptyPathElementIsNotTheCurrentFolder) {
  InFolder here(PackageFolder());
  ASSERT_TRUE(here.ok());
  const std::string folders = ":" + Root() + "/nonexistent:";
  PathSetTo path(folders.c_str());
  StderrCapture capture;
  EXPECT_FALSE(RunDirectly());
  const std::string said = capture.Text();
  EXPECT_FALSE(Exists(PackageFolderMarker())) << "the program in the current folder ran";
  EXPECT_TRUE(Contains(said, std::string("cannot start \"") + kBareProgram + "\": no executable file")) << said;
}

// Where PATH names the current folder as ".", it is searched there.
TEST_F(BareProgramTest, DotInPathIsTheCurrentFolder) {
  InFolder here(PackageFolder());
  ASSERT_TRUE(here.ok());
  PathSetTo path(".");
  EXPECT_TRUE(RunDirectly());
  EXPECT_EQ(Arguments(PackageFolderMarker()), (std::vector<std::string>{"./" + std::string(kBareProgram), "x"}));
  EXPECT_FALSE(Exists(PathFolderMarker()));
}

// A file without the execute bit is passed over for the next folder's.
TEST_F(BareProgramTest, FileThatIsNotExecutableIsPassedOver) {
  const std::string first = PackageFolder() + "/" + kBareProgram;
  ASSERT_EQ(::chmod(first.c_str(), 0600), 0);
  const std::string folders = PackageFolder() + ":" + PathFolder();
  PathSetTo path(folders.c_str());
  EXPECT_TRUE(RunDirectly());
  EXPECT_FALSE(Exists(PackageFolderMarker()));
  EXPECT_EQ(Arguments(PathFolderMarker()), (std::vector<std::string>{PathFolder() + "/" + kBareProgram, "x"}));
}

}  // namespace
}  // namespace setup_test
