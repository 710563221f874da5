// The standard settings catalogue: which rows the feature bits give and in
// which order, the view modes, the widened ranges, the press-again rows, and
// creation with each allocation failing in turn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/ferrox_runtime_ui_internal.h"

namespace {

// Builds settings menus through ferrox_runtime_ui_create_standard and inspects the resulting
// object directly, including its internal fields. standard() fills in the descriptor, a test then
// changes the fields it cares about, and labels() and find() read the rows back. The three
// callbacks stand in for a host: they answer from s_value and record into s_set and s_actions, so
// a test sees what the menu asked for. These are file-level variables that outlive a test, so a
// test sets or clears the ones it relies on first. The last test also swaps the library's
// allocation hooks for counting ones and puts the standard functions back at its end.
std::vector<std::string> s_actions;
int32_t s_value;
int get_value(void*, const FerroxRuntimeUiItem*, int32_t* value) {
  *value = s_value;
  return 1;
}
// -1 means that no value has been set, because the view modes tested are 0, 1 and 2.
int32_t s_set = -1;
int set_value(void*, const FerroxRuntimeUiItem*, int32_t value) {
  s_set = value;
  return 1;
}
// Keeps keys in call order, so a test can check both that an action ran and that nothing else ran
// with it.
int action(void*, const FerroxRuntimeUiItem* item) {
  s_actions.push_back(item->key);
  return 1;
}

// The second row names a section the standard rows also use, while the first brings a section of
// its own. Together they cover joining a section and adding one.
const FerroxRuntimeUiItem kExtras[] = {
    {"mods.widescreen.enabled", "Mods", "Widescreen", "", FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"vask.quit_game", "System", "Quit Game", "", FERROX_RUNTIME_UI_ACTION, 0, 0, 1, nullptr, 0, nullptr},
};

// The range maxima, theme and view-mode captions stay zero or null here, so a test that leaves
// them alone gets the defaults. view_modes 7 sets bits 0 to 2, which offers all three modes.
FerroxRuntimeUiStandard standard(uint64_t features) {
  FerroxRuntimeUiStandard s = {};
  s.title = "Cart";
  s.get_value = get_value;
  s.set_value = set_value;
  s.action = action;
  s.features = features;
  s.view_modes = 7;
  return s;
}

std::vector<std::string> labels(const FerroxRuntimeUi* ui) {
  std::vector<std::string> out;
  for (size_t i = 0; i < ui->desc.item_count; ++i) out.push_back(ui->desc.items[i].label);
  return out;
}

// Returns a pointer into the menu's own item array, not a copy. It is valid until the menu is
// destroyed, and its distance from owned_items is the row's index. An unknown key gives null.
const FerroxRuntimeUiItem* find(const FerroxRuntimeUi* ui, const std::string& key) {
  for (size_t i = 0; i < ui->desc.item_count; ++i)
    if (key == ui->desc.items[i].key) return &ui->desc.items[i];
  return nullptr;
}

TEST(MenuCatalogue, TheRunnersFeaturesThenTheExtraRows) {
  FerroxRuntimeUiStandard s = standard(FERROX_UI_FEATURES_HOST);
  s.extra_items = kExtras;
  s.extra_count = 2;
  s.theme = "vask-ember";
  FerroxRuntimeUi* ui = ferrox_runtime_ui_create_standard(&s);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(labels(ui), (std::vector<std::string>{"Fullscreen", "Window scale", "View mode", "Linear filter",
                                                  "Volume", "Resume game", "Widescreen", "Quit Game"}));
  // Eight rows give five sections, since Quit Game joins the System section that Resume game
  // already opened. Only Mods is added, at the end, although its row stands before Quit Game.
  ASSERT_EQ(ui->section_count, 5u);
  const char* sections[] = {"Display", "Graphics", "Audio", "System", "Mods"};
  for (size_t i = 0; i < 5; ++i) EXPECT_STREQ(ui->sections[i], sections[i]);
  EXPECT_STREQ(ui->desc.title, "Cart");
  EXPECT_STREQ(ui->desc.theme, "vask-ember");
  EXPECT_EQ(ui->confirm_texts, nullptr) << "no press-again rows";
  const FerroxRuntimeUiItem* full = find(ui, "display.fullscreen");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->kind, uint32_t(FERROX_RUNTIME_UI_CHOICE));
  EXPECT_EQ(full->max, 2);
  EXPECT_STREQ(full->choices[2], "Exclusive");
  EXPECT_STREQ(full->description, "Choose windowed or fullscreen output.");
  const FerroxRuntimeUiItem* volume = find(ui, "audio.volume");
  EXPECT_EQ(volume->min, 0);
  EXPECT_EQ(volume->max, 100);
  EXPECT_EQ(volume->step, 5);
  ferrox_runtime_ui_destroy(ui);

  s.features = FERROX_UI_FEATURES_NO_VIEW_MODE;
  // extra_count is still 2 here, so the null pointer alone has to stop the extra rows from being
  // read.
  s.extra_items = nullptr;  // a count without rows adds nothing
  ui = ferrox_runtime_ui_create_standard(&s);
  EXPECT_EQ(labels(ui), (std::vector<std::string>{"Fullscreen", "Window scale", "Linear filter", "Volume",
                                                  "Resume game"}));
  // The caption list is allocated only for a view mode row, so without that row the pointer stays
  // null.
  EXPECT_EQ(ui->owned_view_labels, nullptr);
  ferrox_runtime_ui_destroy(ui);
}

TEST(MenuCatalogue, EveryRowInTableOrder) {
  // 0x3FFFFF sets bits 0 to 21. Those 22 bits give 23 rows, because bit 19 fills two.
  FerroxRuntimeUiStandard all = standard(0x3FFFFF);
  FerroxRuntimeUi* ui = ferrox_runtime_ui_create_standard(&all);
  ASSERT_NE(ui, nullptr);
  std::vector<std::string> keys;
  for (size_t i = 0; i < ui->desc.item_count; ++i) keys.push_back(ui->desc.items[i].key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "display.fullscreen", "display.window_scale", "display.view_mode", "display.widescreen_hud",
                      "display.menu_dim", "display.menu_opacity", "graphics.integer_scale",
                      "graphics.linear_filter", "graphics.texture_filter", "graphics.fmv_filter",
                      "graphics.resolution_scale", "graphics.color_correction", "graphics.lcd_ghosting",
                      "audio.enabled", "audio.volume", "system.resume", "system.state_slot", "system.save_state",
                      "system.load_state", "system.pause_in_menu", "system.reset", "system.return_to_launcher",
                      "system.quit"}));
  const FerroxRuntimeUiItem* fmv = find(ui, "graphics.fmv_filter");
  // Asserted rather than expected, as choices[2] is read next.
  ASSERT_EQ(fmv->max, 3);
  EXPECT_STREQ(fmv->choices[2], "Sharp");
  EXPECT_STREQ(find(ui, "graphics.texture_filter")->choices[1], "Linear");
  const FerroxRuntimeUiItem* opacity = find(ui, "display.menu_opacity");
  EXPECT_EQ(opacity->step, 10);
  EXPECT_STREQ(opacity->label, "Menu opacity");
  const FerroxRuntimeUiItem* reset = find(ui, "system.reset");
  EXPECT_EQ(reset->kind, uint32_t(FERROX_RUNTIME_UI_ACTION));
  EXPECT_EQ(reset->step, 0);
  ASSERT_NE(ui->confirm_texts, nullptr);
  // confirm_texts runs parallel to owned_items, so the pointer difference is the index of the
  // row's text. This holds only while desc.items points into owned_items.
  EXPECT_STREQ(ui->confirm_texts[find(ui, "system.return_to_launcher") - ui->owned_items],
               "Press again for the launcher");
  EXPECT_STREQ(ui->confirm_texts[find(ui, "system.quit") - ui->owned_items], "Press again to quit");
  // Row 0 is Fullscreen. Once the array exists, a row without a press-again text has a null entry
  // in it.
  EXPECT_EQ(ui->confirm_texts[0], nullptr);
  ferrox_runtime_ui_destroy(ui);

  FerroxRuntimeUiStandard look = standard(1ull << 19);
  ui = ferrox_runtime_ui_create_standard(&look);
  EXPECT_EQ(labels(ui), (std::vector<std::string>{"Game dimming", "Menu opacity"})) << "bit 19 gives two rows";
  ferrox_runtime_ui_destroy(ui);
}

// Bit n of view_modes offers mode n, and native is offered even when bit 0 is clear. Mask 4
// therefore gives native and adaptive with the values 0 and 2.
TEST(MenuCatalogue, ViewModes) {
  const struct {
    uint32_t modes;
    std::vector<std::string> captions;
    std::vector<int32_t> values;
  } cases[] = {
      {0, {"Native"}, {0}},
      {1, {"Native"}, {0}},
      {4, {"Native", "Adaptive"}, {0, 2}},
      {6, {"Native", "16:9 fixed", "Adaptive"}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modes);
    FerroxRuntimeUiStandard s = standard(FERROX_UI_STD_VIEW_MODE);
    s.view_modes = c.modes;
    FerroxRuntimeUi* ui = ferrox_runtime_ui_create_standard(&s);
    ASSERT_NE(ui, nullptr);
    const FerroxRuntimeUiItem& item = ui->desc.items[0];
    ASSERT_EQ(item.choice_count, c.captions.size());
    // The maximum stays 2 however few modes are offered, because the value is a mode number and
    // not a position in the list.
    EXPECT_EQ(item.max, 2);
    for (size_t i = 0; i < c.captions.size(); ++i) {
      EXPECT_EQ(item.choices[i], c.captions[i]);
      EXPECT_EQ(item.choice_values[i], c.values[i]);
    }
    // From native, one step right reaches the next offered mode.
    s_value = 0;
    FerroxRuntimeUiRow row;
    ferrox_runtime_ui_enter_section(ui, 0);
    ferrox_runtime_ui_view_row(ui, 0, &row);
    EXPECT_STREQ(row.value, "Native");
    // Reset for each case, so a value left by the previous one cannot pass for a new call.
    s_set = -1;
    ferrox_runtime_ui_adjust_current(ui, 1, 0, 0);
    // The step follows choice_values and does not add one: with the values 0 and 2 it sets 2, not
    // 1. With native alone there is nowhere to go, and s_set keeps its -1.
    EXPECT_EQ(s_set, c.values.size() > 1 ? c.values[1] : -1);
    ferrox_runtime_ui_destroy(ui);
  }
  FerroxRuntimeUiStandard named = standard(FERROX_UI_STD_VIEW_MODE);
  named.native_label = "Original";
  named.fixed_label = "Wide";
  named.adaptive_label = "Fit";
  FerroxRuntimeUi* ui = ferrox_runtime_ui_create_standard(&named);
  const FerroxRuntimeUiItem& item = ui->desc.items[0];
  EXPECT_EQ(std::vector<std::string>(item.choices, item.choices + item.choice_count),
            (std::vector<std::string>{"Original", "Wide", "Fit"}));
  ferrox_runtime_ui_destroy(ui);
}

// Zero or a negative maximum falls back to the default of 8, 8 or 10. A positive one replaces it
// in either direction: window scale 4 lowers the limit, resolution scale 16 raises it.
TEST(MenuCatalogue, RangeMaxima) {
  const struct {
    int32_t window, resolution, slots;
    int32_t window_max, resolution_max, slot_max;
  } cases[] = {{0, 0, 0, 8, 8, 10}, {-1, -5, -3, 8, 8, 10}, {4, 16, 3, 4, 16, 3}};
  for (const auto& c : cases) {
    FerroxRuntimeUiStandard s = standard(FERROX_UI_STD_WINDOW_SCALE | FERROX_UI_STD_RESOLUTION_SCALE |
                                         FERROX_UI_STD_STATE_SLOT);
    s.window_scale_max = c.window;
    s.resolution_scale_max = c.resolution;
    s.state_slot_max = c.slots;
    FerroxRuntimeUi* ui = ferrox_runtime_ui_create_standard(&s);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(find(ui, "display.window_scale")->min, 1);
    EXPECT_EQ(find(ui, "display.window_scale")->max, c.window_max);
    EXPECT_EQ(find(ui, "graphics.resolution_scale")->max, c.resolution_max);
    EXPECT_EQ(find(ui, "system.state_slot")->min, 1);
    EXPECT_EQ(find(ui, "system.state_slot")->max, c.slot_max);
    ferrox_runtime_ui_destroy(ui);
  }
}

TEST(MenuCatalogue, NothingChosenGivesNoMenu) {
  EXPECT_EQ(ferrox_runtime_ui_create_standard(nullptr), nullptr);
  FerroxRuntimeUiStandard s = standard(0);
  EXPECT_EQ(ferrox_runtime_ui_create_standard(&s), nullptr);
  s.features = 1ull << 40;
  EXPECT_EQ(ferrox_runtime_ui_create_standard(&s), nullptr) << "bits 22..63 fill no row";
  s.extra_items = kExtras;
  // The features still hold only bit 40, so the extra row alone is enough for a menu. A count of 1
  // takes the first entry of kExtras and leaves Quit Game out.
  s.extra_count = 1;
  FerroxRuntimeUi* ui = ferrox_runtime_ui_create_standard(&s);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(labels(ui), (std::vector<std::string>{"Widescreen"}));
  ferrox_runtime_ui_destroy(ui);
}

TEST(MenuCatalogue, QuitActsOnlyAtTheSecondAccept) {
  FerroxRuntimeUiStandard s = standard(FERROX_UI_STD_QUIT | FERROX_UI_STD_RESET);
  FerroxRuntimeUi* ui = ferrox_runtime_ui_create_standard(&s);
  ASSERT_NE(ui, nullptr);
  // The list is shared by the whole file, and the checks below compare its full contents.
  s_actions.clear();
  ferrox_runtime_ui_open_section(ui, "System");
  ferrox_runtime_ui_handle_input(ui, FERROX_UI_DOWN, 1, 0);  // "Quit game" after "Reset game"
  ferrox_runtime_ui_handle_input(ui, FERROX_UI_ACCEPT, 1, 0);
  EXPECT_TRUE(s_actions.empty());
  EXPECT_STREQ(ui->message, "Press again to quit");
  EXPECT_EQ(ui->message_frames, 180u);
  // The last argument marks a repeat from a held button. The question must stay open through it,
  // so that holding accept never quits.
  ferrox_runtime_ui_handle_input(ui, FERROX_UI_ACCEPT, 1, 1);
  EXPECT_TRUE(s_actions.empty()) << "a repeat is no second press";
  ferrox_runtime_ui_handle_input(ui, FERROX_UI_ACCEPT, 1, 0);
  EXPECT_EQ(s_actions, (std::vector<std::string>{"system.quit"}));
  EXPECT_STREQ(ui->message, "Done");
  // Running the action clears the pending row, so the next accept starts over with the question.
  EXPECT_EQ(ui->pending_confirm, nullptr);
  // Again after the text ran out: it asks again.
  ferrox_runtime_ui_handle_input(ui, FERROX_UI_ACCEPT, 1, 0);
  // Stands in for the 180 frames running down. The accept before it asked once, and this one must
  // ask again because the text is gone.
  ui->message_frames = 0;
  ferrox_runtime_ui_handle_input(ui, FERROX_UI_ACCEPT, 1, 0);
  EXPECT_EQ(s_actions.size(), 1u);
  EXPECT_STREQ(ui->message, "Press again to quit");
  // The reset row has no press-again text.
  ferrox_runtime_ui_handle_input(ui, FERROX_UI_UP, 1, 0);
  // Quit was still waiting for its second press when the selection moved. The accept runs reset at
  // once and does not run quit.
  ferrox_runtime_ui_handle_input(ui, FERROX_UI_ACCEPT, 1, 0);
  EXPECT_EQ(s_actions, (std::vector<std::string>{"system.quit", "system.reset"}));
  ferrox_runtime_ui_destroy(ui);
}

// ---- Allocation failure --------------------------------------------------------------------

long s_live;       // blocks handed out and not yet freed
long s_calls;      // allocations asked for
long s_fail_at;    // the allocation that fails (-1: none)
// The counter is compared before it is raised, so s_fail_at counts from zero: 0 fails the first
// request. A failed request is counted in s_calls but not in s_live.
void* counting_calloc(size_t count, size_t size) {
  if (s_calls++ == s_fail_at) return nullptr;
  void* p = calloc(count, size);
  if (p) ++s_live;
  return p;
}
void counting_free(void* p) {
  // Freeing null is legal and must not lower the count, since no block was handed out for it.
  if (p) --s_live;
  free(p);
}

TEST(MenuCatalogue, EachFailedAllocationLeavesNothingBehind) {
  ferrox_runtime_ui_calloc = counting_calloc;
  ferrox_runtime_ui_free = counting_free;
  // Quit is added because the host features alone have no press-again row, and that allocation
  // would then never be made to fail.
  FerroxRuntimeUiStandard s = standard(uint64_t(FERROX_UI_FEATURES_HOST) | FERROX_UI_STD_QUIT);
  s.extra_items = kExtras;
  s.extra_count = 2;
  s_fail_at = -1;
  s_calls = 0;
  FerroxRuntimeUi* whole = ferrox_runtime_ui_create_standard(&s);
  ASSERT_NE(whole, nullptr);
  const long allocations = s_calls;
  // Read before the menu is destroyed, as the loop needs the number afterwards.
  const size_t sections = whole->section_count;
  // items, press-again texts, two view-mode lists, the record, the section
  // list and one name per section
  EXPECT_EQ(allocations, long(6 + sections));
  ferrox_runtime_ui_destroy(whole);
  EXPECT_EQ(s_live, 0);
  // With five sections there are 11 allocations, so k runs from 0 to 10 and each one fails once.
  for (long k = 0; k < allocations; ++k) {
    SCOPED_TRACE(k);
    s_fail_at = k;
    s_calls = 0;
    FerroxRuntimeUi* ui = ferrox_runtime_ui_create_standard(&s);
    // The first six are required: losing any of them gives no menu, and creation has to free what
    // it had already obtained.
    if (k < 6) {
      EXPECT_EQ(ui, nullptr);
    } else {
      // A section name that cannot be copied is left out (a later row of
      // the same section may bring it back).
      ASSERT_NE(ui, nullptr);
      // One failure costs at most one section. Mods has a single row, so nothing brings its name
      // back and 4 of 5 remain.
      EXPECT_GE(ui->section_count + 1, sections);
    }
    // For k below 6 this passes null, so the count that follows checks the cleanup done inside
    // creation itself.
    ferrox_runtime_ui_destroy(ui);
    EXPECT_EQ(s_live, 0) << "nothing left allocated";
  }
  ferrox_runtime_ui_calloc = calloc;
  ferrox_runtime_ui_free = free;
}

}  // namespace
