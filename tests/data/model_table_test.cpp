/*
 * Checks the device model tables. model_registry, rebuilt from kModelTable by
 * build_model_registry, must iterate in ascending id order and match each row. lookup_model must
 * return each id's pages, schedule type and capability flags, and fall back to kDefaultModelId
 * without adding entries. The message box table and the shared colour and word constants must hold
 * exact values. All tests share the one global registry, so the rebuild test has to leave exactly
 * the table's six rows behind for the later size checks.
 */
#include "device/model_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each entry's key must equal its row's own id, and keys must come out ascending whatever order
// kModelTable lists them in. Ids 2, 4 and 6 to 8 have no row, so they are absent from the
// sequence.
TEST(ModelRegistry, YieldsRowsInIdOrderNotTableOrder) {
  std::vector<std::int32_t> ids;
  for (const auto& entry : model_registry) {
    EXPECT_EQ(entry.first, entry.second.id);
    ids.push_back(entry.first);
  }
  EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1, 3, 5, 9, 10}));
}

// The stray key 77 is seeded first. Its absence afterwards proves build_model_registry clears the
// registry before filling it, rather than only adding rows. Each kModelTable row must then be
// present exactly once under its id.
TEST(ModelRegistry, RebuildReplacesWhateverItHeld) {
  model_registry.clear();
  model_registry[77] = kModelTable[0];
  build_model_registry();
  EXPECT_EQ(model_registry.size(), kModelTable.size());
  EXPECT_EQ(model_registry.count(77), 0u);
  for (const ModelRecord& row : kModelTable) {
    ASSERT_EQ(model_registry.count(row.id), 1u);
    EXPECT_STREQ(model_registry.at(row.id).name, row.name);
  }
}

// One expected row: the page numbers returned for the express and custom settings modes, the
// schedule type id, and the full capability flag set.
struct ModelCase {
  std::int32_t id;
  const char* name;
  std::uint8_t express_page;
  std::uint8_t custom_page;
  std::int32_t schedule_type;
  CapabilityFlags flags;
};

// Only id 0 uses schedule type 128, which ScheduleData treats as having no slots. Only id 9 sets
// the flags past the first four. Every row's display_name is expected to equal its name.
TEST(ModelRegistry, RowsCarryPagesScheduleTypeAndFlags) {
  const ModelCase cases[] = {
      {0, "K47", 3, 2, 128, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, "K48", 5, 4, 2, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
      {3, "KTV85", 8, 7, 2, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
      {5, "K53", 12, 11, 3, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
      {9, "KTV86", 20, 19, 4, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {10, "K54", 22, 21, 3, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ModelRecord& row = lookup_model(c.id);
    EXPECT_EQ(row.id, c.id);
    EXPECT_STREQ(row.name, c.name);
    EXPECT_STREQ(row.display_name, c.name);
    EXPECT_EQ(row.page_for_mode(kSettingsModeExpress), c.express_page);
    EXPECT_EQ(row.page_for_mode(kSettingsModeCustom), c.custom_page);
    EXPECT_EQ(row.schedule_type, c.schedule_type);
    EXPECT_EQ(row.capabilities, c.flags);
  }
}

// Every miss must resolve to the default model's row. The count of six afterwards shows that a
// lookup never inserts the missing key, which a plain map operator[] would do.
TEST(ModelRegistry, UnknownIdYieldsDefaultModelWithoutInserting) {
  for (std::int32_t id : {-1, 2, 4, 11, 128}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(lookup_model(id).id, kDefaultModelId);
  }
  EXPECT_EQ(model_registry.size(), 6u);
}

// Any mode value other than the express and custom constants, such as 7 or -1, falls through to
// the profiles page of the row with id 5.
TEST(ModelRecord, ModeOutsideTheTwoPicksTheProfilesPage) {
  const ModelRecord& k53 = lookup_model(5);
  EXPECT_EQ(k53.page_for_mode(7), kPageProfilesK53);
  EXPECT_EQ(k53.page_for_mode(-1), kPageProfilesK53);
}

TEST(MessageTable, TextsAndStylesAreExact) {
  struct Row {
    const char* caption;
    const char* message;
    std::int32_t style;
  };
  const Row rows[] = {
      {"Warning!!",
       "SD card is not present in DVR.\nPlease safely eject the DVR,\ninsert a SD card and then "
       "re-connect.",
       260},
      {"Information",
       "The option is saved.\nPlease restart the application\nfor changes take effect.", 2052},
      {"Warning!!", "The custom date cannot be set before year 2010\nand beyond year 2026.", 260},
      {"Warning!!",
       "The files beyond year 2026 cannot be renamed.\nPlease rename, backup or delete manually.",
       260},
      {"Warning!!", "Please choose one profile before sync settings.", 260},
  };
  // The build fails if kMessageTable gains or loses an entry without this list changing in step.
  static_assert(sizeof rows / sizeof rows[0] == kMessageTable.size(), "one row per box");
  for (std::size_t i = 0; i < kMessageTable.size(); ++i) {
    SCOPED_TRACE(i);
    // Compared as std::string so the assertion checks text content rather than pointer identity.
    EXPECT_EQ(std::string(kMessageTable[i].caption), rows[i].caption);
    EXPECT_EQ(std::string(kMessageTable[i].message), rows[i].message);
    EXPECT_EQ(kMessageTable[i].style, rows[i].style);
  }
}

// Every colour is fully opaque, and panel grey has 235 in each of its three colour channels.
TEST(SharedConstants, ColoursAndBrandWord) {
  EXPECT_EQ(kPanelGrey, (Rgba{235, 235, 235, 255}));
  EXPECT_EQ(kWhite, (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(kBlack, (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(std::string(kBrandWord), "Movra");
}

}  // namespace
