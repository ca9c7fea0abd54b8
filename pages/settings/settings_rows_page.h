// The Settings pages ("Custom Mode") of every model are built from tables:
// a page layout names the rows in screen order (choice sets and defaults from
// the settings-record data) and the bytes the page writes without a row, and
// app_pageSettingsRows builds, collects and loads any layout. Each model's
// page is a thin named type over its family's layout (settings_pages.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "device/settings_record.h"
#include "pages/app_pageSettings.h"

// A read-only run of table entries.
template <typename T>
class SettingsTableSpan {
 public:
  constexpr SettingsTableSpan() = default;
  template <std::size_t N>
  constexpr SettingsTableSpan(const std::array<T, N>& items) : data_(items.data()), size_(N) {}
  template <std::size_t N>
  constexpr SettingsTableSpan(const T (&items)[N]) : data_(items), size_(N) {}
  constexpr const T* begin() const { return data_; }
  constexpr const T* end() const { return data_ + size_; }
  constexpr std::size_t size() const { return size_; }
  constexpr const T& operator[](std::size_t i) const { return data_[i]; }

 private:
  const T* data_ = nullptr;
  std::size_t size_ = 0;
};

// A text shown right of one choice of a row (the K47 note beside "Enable").
struct SettingChoiceNote {
  std::size_t byte;
  std::uint8_t code;
  const char* text;  // English, a catalog key
};

// What a Settings page shows and writes. Byte 14 is the model's and comes
// with the page class. The row of byte 9, where it offers scheduled
// recording, carries the "Edit..." link on that choice; where a page has
// rows for both vibration bytes, the standby row follows the trigger row.
struct SettingsPageLayout {
  SettingsTableSpan<SettingRowSpec> rows;  // screen order, top to bottom
  SettingsTableSpan<FixedSetting> fixed;   // written without a row
  bool lastRowSteps;                       // the last row scrolls as one block
  // A flag rather than a null pointer: sanitizer builds cannot compare
  // addresses with null in constant expressions.
  bool hasNote = false;
  SettingChoiceNote note{0, 0, ""};
};

template <std::size_t N>
using SettingRows = std::array<SettingRowSpec, N>;
template <std::size_t N>
using FixedSettings = std::array<FixedSetting, N>;

namespace settings_layout {

// Helpers that make one table from another, for rows (SettingRowSpec) and
// fixed bytes (FixedSetting) alike: entries are matched by their byte.
template <typename T, std::size_t N>
using Table = std::array<T, N>;

// The entries with each change put in place of the entry of the same byte.
template <typename T, std::size_t N, std::size_t K>
constexpr Table<T, N> Changed(Table<T, N> entries, const T (&changes)[K]) {
  for (const T& change : changes) {
    bool found = false;
    for (T& entry : entries) {
      if (entry.Byte() == change.Byte()) {
        entry = change;
        found = true;
      }
    }
    if (!found) throw std::logic_error("no entry of that byte to change");
  }
  return entries;
}

constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

template <typename T, std::size_t N>
constexpr std::size_t IndexOfByte(const Table<T, N>& entries, std::size_t byte) {
  for (std::size_t i = 0; i < N; ++i)
    if (entries[i].Byte() == byte) return i;
  return kNoEntry;
}

template <typename T, std::size_t N, std::size_t... I>
constexpr Table<T, N - 1> WithoutAt(const Table<T, N>& entries, std::size_t at, std::index_sequence<I...>) {
  return {{entries[I < at ? I : I + 1]...}};
}

// The entries without the one of that byte.
template <typename T, std::size_t N>
constexpr Table<T, N - 1> Without(const Table<T, N>& entries, std::size_t byte) {
  const std::size_t at = IndexOfByte(entries, byte);
  if (at == kNoEntry) throw std::logic_error("no entry of that byte to drop");
  return WithoutAt(entries, at, std::make_index_sequence<N - 1>());
}

template <typename T, std::size_t N, std::size_t M, std::size_t... I>
constexpr Table<T, N + M> JoinAt(const Table<T, N>& first, const Table<T, M>& second, std::index_sequence<I...>) {
  return {{(I < N ? first[I] : second[I - N])...}};
}

// The entries of the first table, then those of the second.
template <typename T, std::size_t N, std::size_t M>
constexpr Table<T, N + M> Joined(const Table<T, N>& first, const Table<T, M>& second) {
  return JoinAt(first, second, std::make_index_sequence<N + M>());
}

// Each byte at most once, rows and fixed bytes apart, no row or fixed value
// for byte 14 (the model's), every byte one the recorder uses.
constexpr bool IsSound(const SettingsPageLayout& layout) {
  bool seen[kSettingUsedBytes] = {};
  auto take = [&seen](std::size_t byte) {
    if (byte >= kSettingUsedBytes || byte == kSettingByte14 || seen[byte]) return false;
    seen[byte] = true;
    return true;
  };
  if (layout.rows.size() == 0) return false;
  for (const SettingRowSpec& row : layout.rows)
    if (!take(row.Byte())) return false;
  for (const FixedSetting& fixed : layout.fixed)
    if (!take(fixed.Byte())) return false;
  if (layout.hasNote) {
    bool noted = false;
    for (const SettingRowSpec& row : layout.rows)
      if (row.Byte() == layout.note.byte && row.Choices().Offers(layout.note.code)) noted = true;
    if (!noted) return false;
  }
  return true;
}

}  // namespace settings_layout

// A Settings page built from a layout. The classes of the models derive from
// it through app_pageSettingsOf.
class app_pageSettingsRows : public app_pageSettings {
 public:
  // Builds the rows: hidden, disabled, every row at its default, the link
  // light grey and disabled. Dependent controls are left as built until the
  // first LoadSettings.
  app_pageSettingsRows(const PageManager& m, std::uint16_t id, const SettingsPageLayout& layout,
                       std::uint8_t byte14);
  ~app_pageSettingsRows() override;

  // The standby radio buttons are enabled unless vibration triggering shows
  // "Disable"; the link is blue and enabled only while scheduled recording
  // is selected.
  void UpdateDependents() override;
  // All bytes unset, then each row's code, the fixed bytes and byte 14.
  void CollectSettings(SettingsRecord& record) override;
  // Each row from its byte (the default for a code it lacks), no events;
  // bytes without a row play no part. Then UpdateDependents.
  void LoadSettings(const SettingsRecord& record) override;
  // The bytes of the rows.
  SettingsBytes ChosenBytes(const SettingsRecord& collected) const override;

  const SettingsPageLayout& GetLayout() const { return layout_; }
  std::uint8_t GetByte14() const { return byte14_; }
  const std::vector<std::unique_ptr<SettingOptionGroup>>& GetRows() const { return groups; }
  // The row of a byte, or null when the page has none.
  SettingOptionGroup* RowOf(std::size_t byte) const;
  // Null on pages without a schedule or a note.
  wxGenericHyperlinkCtrl* GetScheduleLink() const { return scheduleLink_; }
  wxStaticText* GetNote() const { return note_; }

 private:
  void BuildControls();
  wxGenericHyperlinkCtrl* CreateScheduleLink();

  const SettingsPageLayout& layout_;
  std::uint8_t byte14_;
  // Children of the panel; the weak references clear if it goes first.
  wxWeakRef<wxGenericHyperlinkCtrl> scheduleLink_;
  wxWeakRef<wxStaticText> note_;
};

// A model's page over a family layout; the model's class names the pair.
template <const SettingsPageLayout& Layout, std::uint8_t Byte14>
class app_pageSettingsOf : public app_pageSettingsRows {
  static_assert(settings_layout::IsSound(Layout), "a byte twice, byte 14 in the layout or a stray note");

 public:
  app_pageSettingsOf(const PageManager& m, std::uint16_t id) : app_pageSettingsRows(m, id, Layout, Byte14) {}
};
