// The five message boxes: texts and styles of the message table, looked up in
// the catalog in use when the set is built.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/translation.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "device/model_table.h"
#include "tests/gui/gui_test_util.h"

namespace {

using gui_test::Utf8;

// A compiled message catalog (.mo) made from pairs of UTF-8 texts.
std::string BuildMoFile(const std::map<std::string, std::string>& entries) {
  // The header is seven 32-bit words (28 bytes), so the table of originals starts at 28. Each
  // table entry is a length and an offset (8 bytes), so the translations table follows at 28 + 8n
  // and the texts at 28 + 16n. For n = 5 that gives 68 and 108.
  std::vector<std::pair<std::string, std::string>> rows(entries.begin(), entries.end());
  const std::uint32_t n = static_cast<std::uint32_t>(rows.size());
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + 8 * n;
  std::uint32_t text = translations + 8 * n;
  std::string out;
  auto put = [&out](std::uint32_t v) {
    // Each word is written low byte first.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(0x950412de);
  put(0);
  put(n);
  put(originals);
  put(translations);
  put(0);  // no hash table
  put(text);
  // The texts are collected apart from the header and appended after both tables, whose offsets
  // already point past them.
  std::string strings;
  std::vector<std::uint32_t> table;
  auto add = [&](const std::string& s) {
    table.push_back(static_cast<std::uint32_t>(s.size()));
    // The offset is taken before the text is appended: the first text sits at `text` and the next
    // at text + size + 1. The stored length leaves out the terminating NUL added below.
    table.push_back(text + static_cast<std::uint32_t>(strings.size()));
    strings += s;
    strings += '\0';
  };
  // All originals come first and then all translations, so the 2n entries fill the two tables in
  // the order the header's offsets give. The rows come from a std::map, so the originals are in
  // byte order of their keys.
  for (const auto& row : rows) add(row.first);
  for (const auto& row : rows) add(row.second);
  for (std::uint32_t v : table) put(v);
  return out + strings;
}

class MemoryLoader : public wxTranslationsLoader {
 public:
  explicit MemoryLoader(std::string data) : data_(std::move(data)) {}
  wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override {
    // Only the French language gets a catalog; any other request gets nullptr.
    if (lang != "fr_FR") return nullptr;
    // The buffer points into data_ without owning it.
    return wxMsgCatalog::CreateFromData(
        wxScopedCharBuffer::CreateNonOwned(data_.data(), data_.size()), domain);
  }
  wxArrayString GetAvailableTranslations(const wxString&) const override {
    wxArrayString languages;
    languages.push_back("fr_FR");
    return languages;
  }

 private:
  std::string data_;
};

// Installs a French catalog for the test's lifetime.
class ScopedCatalog {
 public:
  explicit ScopedCatalog(const std::map<std::string, std::string>& entries) {
    // Set hands the new object to wxTranslations; the destructor's Set(nullptr) removes it, so
    // lookups after the scope get the untranslated texts.
    auto* translations = new wxTranslations;
    translations->SetLoader(new MemoryLoader(BuildMoFile(entries)));
    translations->SetLanguage("fr_FR");
    wxTranslations::Set(translations);
    // Whether AddCatalog found the domain through the loader above; tests check it before relying
    // on any translation.
    loaded_ = translations->AddCatalog("brelvo");
  }
  ~ScopedCatalog() { wxTranslations::Set(nullptr); }
  bool loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};

class MessageBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The boxes are parented to this frame, which is shown so they have a visible owner.
    frame_ = new wxFrame(nullptr, wxID_ANY, "message boxes");
    frame_->Show();
  }
  void TearDown() override {
    // Destroy is deferred; the Yield lets the delete run before the next test.
    frame_->Destroy();
    gui_test::Yield();
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(MessageBoxesTest, BoxesCarryTheTableTextsAndStylesUntranslated) {
  struct Expected {
    const char* caption;
    const char* message;
    long style;
  };
  const Expected expected[] = {
      {"Warning!!",
       "SD card is not present in DVR.\nPlease safely eject the DVR,\ninsert a SD card and then "
       "re-connect.",
       wxOK | wxICON_EXCLAMATION},
      {"Information",
       "The option is saved.\nPlease restart the application\nfor changes take effect.",
       wxOK | wxICON_INFORMATION},
      {"Warning!!", "The custom date cannot be set before year 2010\nand beyond year 2026.",
       wxOK | wxICON_EXCLAMATION},
      {"Warning!!",
       "The files beyond year 2026 cannot be renamed.\nPlease rename, backup or delete manually.",
       wxOK | wxICON_EXCLAMATION},
      {"Warning!!", "Please choose one profile before sync settings.", wxOK | wxICON_EXCLAMATION},
  };
  // A row added to or missing from the table fails the build instead of the loop.
  static_assert(sizeof expected / sizeof expected[0] == kMessageBoxCount, "one row per box");

  MessageBoxSet boxes(nullptr, frame_);
  for (int i = 0; i < kMessageBoxCount; ++i) {
    SCOPED_TRACE(i);
    wxMessageDialog* box = boxes.box(i);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Utf8(box->GetCaption()), expected[i].caption);
    EXPECT_EQ(Utf8(box->GetMessage()), expected[i].message);
    // Only the button and icon bits are compared, so any other style flags the box carries do not
    // matter.
    EXPECT_EQ(box->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK),
              expected[i].style);
    // Building the set shows none of its boxes.
    EXPECT_FALSE(box->IsShown());
  }
  // Indexes outside 0 to kMessageBoxCount - 1 give nullptr on both sides.
  EXPECT_EQ(boxes.box(-1), nullptr);
  EXPECT_EQ(boxes.box(kMessageBoxCount), nullptr);
}

TEST_F(MessageBoxesTest, TextsComeFromTheCatalogLoadedWhenTheSetIsBuilt) {
  // Built with no catalog installed; it is checked after the catalog's scope ends.
  std::unique_ptr<MessageBoxSet> before(new MessageBoxSet(nullptr, frame_));
  {
    // The empty key carries the catalog's header declaring UTF-8. Each text splits its string
    // literal after the escapes because a hex escape would otherwise also take the following 'e'
    // as a digit.
    ScopedCatalog catalog({
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"Warning!!", "Attention !!"},
        {"Information", "Informations"},
        {"Please choose one profile before sync settings.",
         "Veuillez choisir un profil avant de synchroniser les r\xC3\xA9glages."},
        {"The option is saved.\nPlease restart the application\nfor changes take effect.",
         "L'option est enregistr\xC3\xA9" "e.\nRed\xC3\xA9marrez l'application."},
    });
    ASSERT_TRUE(catalog.loaded());
    MessageBoxSet boxes(nullptr, frame_);
    EXPECT_EQ(Utf8(boxes.box(kBoxChooseProfile)->GetCaption()), "Attention !!");
    EXPECT_EQ(Utf8(boxes.box(kBoxChooseProfile)->GetMessage()),
              "Veuillez choisir un profil avant de synchroniser les r\xC3\xA9glages.");
    EXPECT_EQ(Utf8(boxes.box(kBoxOptionSaved)->GetCaption()), "Informations");
    EXPECT_EQ(Utf8(boxes.box(kBoxOptionSaved)->GetMessage()),
              "L'option est enregistr\xC3\xA9" "e.\nRed\xC3\xA9marrez l'application.");
    // A text the catalog lacks stays English.
    EXPECT_EQ(Utf8(boxes.box(kBoxNoCard)->GetCaption()), "Attention !!");
    EXPECT_EQ(Utf8(boxes.box(kBoxNoCard)->GetMessage()), kMessageTable[kBoxNoCard].message);
  }
  // Built before the catalog: English, and it stays so.
  EXPECT_EQ(Utf8(before->box(kBoxChooseProfile)->GetCaption()), "Warning!!");
}

TEST_F(MessageBoxesTest, BoxIsShownModallyAndCanBeShownAgain) {
  MessageBoxSet boxes(nullptr, frame_);
  for (int round = 0; round < 2; ++round) {
    int result = 0;
    // The same box is shown twice to check that it can be reused after being dismissed with OK.
    wxTEST_DIALOG(result = boxes.box(kBoxChooseProfile)->ShowModal(),
                  wxExpectModal<wxMessageDialog>(wxID_OK)
                      .Describe("the choose-profile box"));
    EXPECT_EQ(result, wxID_OK);
  }
}

// Answers a message box and notes the parent it was shown for.
class NoteParent : public wxExpectModalBase<wxMessageDialog, NoteParent> {
 public:
  explicit NoteParent(wxWindow** seen) : seen_(seen) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *seen_ = dialog->GetParent();
    return wxID_OK;
  }

 private:
  wxWindow** seen_;
};

TEST_F(MessageBoxesTest, BoxBuiltBeforeItsWindowIsShownIsShownForThatWindow) {
  wxFrame* hidden = new wxFrame(nullptr, wxID_ANY, "not yet shown");
  // The set is built while its frame is still hidden.
  MessageBoxSet boxes(nullptr, hidden);
  hidden->Show();
  gui_test::Yield();
  wxWindow* parent = nullptr;
  wxTEST_DIALOG(boxes.box(kBoxNoCard)->ShowModal(), NoteParent(&parent));
  EXPECT_EQ(parent, hidden);
  // The window may go before the set.
  hidden->Destroy();
  gui_test::Yield();
}

}  // namespace
