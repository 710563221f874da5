// The game-2 descriptor slot by slot (which are filled, and each value, texts
// byte for byte), its runtime-settings rows and its alias row, and the layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "games/common/game_entries.h"
#include "games/features/achievement_session.h"
#include "games/features/game_ui_routes.h"
#include "games/kd2/kd2.h"
#include "games/kd2/kd2_internal.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/generated/step_modules.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/host/game_spec.h"
#include "tests/support/image_file.h"

namespace {

// One expected row for the raw descriptor. The number counts 64-bit words from 1, and a name with
// a slash stands for two fields sharing one word, so that slot counts as filled when either field
// is non-zero. The name serves only the failure message.
struct Slot {
  int number;
  const char* name;
  bool filled;
};

// The synthetic program's descriptor: the alias CRC is known, so its count is 1.
const Slot kSlots[] = {
    {1, "video", true},                {2, "video_default", true},       {3, "aspect_w/h", true},
    {4, "players", false},             {5, "settings", true},            {6, "game_mods", true},
    {7, "reserved", false},            {8, "snapshot_reason", true},     {9, "state_backend_name", false},
    {10, "state_collect", false},      {11, "state_write", false},       {12, "state_read", false},
    {13, "boundary_ready", false},     {14, "boundary_mode", false},     {15, "title", true},
    {16, "region", true},              {17, "runtime_items", true},      {18, "runtime_item_count", true},
    {19, "game_runtime_get", true},    {20, "game_runtime_set", true},   {21, "game_ui_action", true},
    {22, "title_active", true},        {23, "game_ui_open", true},       {24, "game_ui_active", true},
    {25, "game_ui_input", true},       {26, "game_ui_render", true},     {27, "diagnostic_session", true},
    {28, "controller_prepare", true},  {29, "controller_mask", true},    {30, "controller_removed", true},
    {31, "exe_id", true},              {32, "boxart", false},            {33, "rom_crc32/size", true},
    {34, "rom_aliases", true},         {35, "rom_alias_count", true},    {36, "floor_default", false},
    {37, "pacing_default", true},      {38, "master_clock/cycles", true}, {39, "reserved", false},
    {40, "sram_start/end", false},     {41, "sram_name", false},         {42, "sram_loaded", false},
    {43, "sram_flushed", false},       {44, "replay_metadata", false},   {45, "entry", true},
    {46, "vint", true},                {47, "hint", true},               {48, "restart_pc", false},
    {49, "restart_hook", false},       {50, "resume", false},            {51, "resume_dispatcher_pc", false},
    {52, "vblank_wait", false},        {53, "reserved", false},          {54, "after_restore", false},
    {55, "frame_begin", false},        {56, "frame_end", true},         {57, "reserved", false},
    {58, "reserved", false},           {59, "reserved", false},          {60, "dispatch_miss", false},
    {61, "instruction_hook", false},   {62, "chunk_runner", false},      {63, "cmd_frame_record", false},
    {64, "reserved", false},           {65, "commands", false},          {66, "command_count", false},
    {67, "rb_save", true},             {68, "rb_load", true},           {69, "reserved", false},
    {70, "reserved", false},           {71, "game_input_filter", true},  {72, "menu_tick", true},
};
// The table needs one row for each descriptor word. This checks the count alone: the numbers must
// still run from 1 to GAME_SPEC_SLOTS, because the test below uses number - 1 as an index.
static_assert(sizeof kSlots / sizeof kSlots[0] == GAME_SPEC_SLOTS);

// Looks at the descriptor as plain words instead of named fields, so reserved slots are checked
// too. Filled means non-zero: a scalar deliberately set to 0, such as players, is listed as empty.
TEST(Kd2Descriptor, EachSlotIsFilledOrEmptyAsTheGameHasIt) {
  uint64_t words[GAME_SPEC_SLOTS];
  // Copying the bytes lets pointers, integers and paired fields be read alike as 64-bit words,
  // without reading the structure through a pointer of another type.
  memcpy(words, &g_game_spec, sizeof words);
  for (const Slot& s : kSlots) {
    // Slot 1 is words[0] and slot 72 is words[71]. The assertion ends the test at the first
    // mismatch, so a field that moved is reported at the earliest slot it disturbs, not at each
    // one after it.
    ASSERT_EQ(words[s.number - 1] != 0, s.filled) << "slot " << s.number << " " << s.name;
  }
}

// Complements the slot test, which sees only zero or non-zero. Texts are compared by content, but
// functions by address, so a wrapper that behaves the same would still fail. The namespace in each
// expectation tells which entries come from kd2 and which from vask.
TEST(Kd2Descriptor, Values) {
  const GameSpec& s = g_game_spec;
  EXPECT_STREQ(s.video_default, "16:9");
  EXPECT_EQ(s.aspect_w, 4u);
  EXPECT_EQ(s.aspect_h, 3u);
  EXPECT_EQ(s.players, 0);
  // The next check calls through this pointer, so a null one has to end the test here instead of
  // crashing the test program.
  ASSERT_NE(s.snapshot_reason, nullptr);
  EXPECT_STREQ(s.snapshot_reason(),
               "Mid-battle save states and rewind are unavailable. Save Game stores native progress codes.");
  EXPECT_STREQ(s.title, "Vaskorin 2 Special");
  EXPECT_STREQ(s.region, "NTSC-J (Japan)");
  // This count must agree with the rows in kRows; RuntimeSettingsRows checks it again before it
  // indexes that table.
  EXPECT_EQ(s.runtime_item_count, 10u);
  EXPECT_STREQ(s.exe_id, "Vaskorin2AOT");
  EXPECT_EQ(s.rom_size, 0x280000u);
  EXPECT_STREQ(s.pacing_default, "accurate");
  // The clock and the cycles per frame together give the frame rate: 53693175 / 896040 is about
  // 59.92 frames a second. Changing one without the other changes that rate.
  EXPECT_EQ(s.master_clock_hz, 53693175u);
  EXPECT_EQ(s.cycles_per_frame, 896040u);
  // Both ends are zero, which is why the shared slot 40 is listed as empty in kSlots.
  EXPECT_EQ(s.sram_start, 0u);
  EXPECT_EQ(s.sram_end, 0u);
  EXPECT_EQ(s.entry, kd2::entry);
  EXPECT_EQ(s.vint, kd2::vint);
  EXPECT_EQ(s.hint, kd2::hint);
  EXPECT_EQ(s.controller_prepare, vask_controller_prepare);
  EXPECT_EQ(s.controller_mask, vask_controller_mask);
  EXPECT_EQ(s.controller_removed, vask_controller_removed);
  EXPECT_EQ(s.settings, kd2::settings);
  EXPECT_EQ(s.game_mods, vask::game_mods);
  EXPECT_EQ(s.game_runtime_get, vask::game_runtime_get);
  EXPECT_EQ(s.game_runtime_set, vask::game_runtime_set);
  EXPECT_EQ(s.game_ui_action, vask::game_ui_action);
  EXPECT_EQ(s.title_active, kd2::title_active);
  EXPECT_EQ(s.game_ui_open, vask::game_ui_open);
  EXPECT_EQ(s.game_ui_active, kd2::game_ui_active);
  EXPECT_EQ(s.game_ui_input, vask::game_ui_input);
  EXPECT_EQ(s.game_ui_render, kd2::game_ui_render);
  EXPECT_EQ(s.game_input_filter, kd2::game_input_filter);
  EXPECT_EQ(s.menu_tick, vask::menu_tick);
  EXPECT_EQ(s.diagnostic_session, vask_achievement_session_diagnostic);
  EXPECT_EQ(s.frame_end, vask_achievement_session_frame);
}

// Variant 0 is the translated image, variant 1 the alias row's; no spans.
TEST(Kd2Descriptor, LanguageRecord) {
  // The language record and the descriptor each hold the CRCs of the same two images. They are
  // compared with each other instead of with literals, so a rebuilt image needs no edit here, but
  // an update to only one of the two is caught.
  const LanguageImage& l = kd2_language_image;
  EXPECT_EQ(l.image_size, 0x280000u);
  EXPECT_EQ(l.variant_count, 2u);
  EXPECT_EQ(l.variant_crc32[0], g_game_spec.rom_crc32);
  EXPECT_EQ(l.variant_crc32[1], g_game_spec.rom_aliases[0].crc32);
  EXPECT_EQ(l.spans, nullptr);
  EXPECT_EQ(l.span_count, 0u);
}

// The step code is valid for the translated image only: its CRC-32, all
// $280000 bytes, as the generator recorded it.
TEST(Kd2Descriptor, IdentityIsTheTranslatedImageAndTheEnglishVariant) {
  // The CRCs are computed from the image files themselves, so the descriptor is measured against
  // real bytes and not merely against another recorded number.
  const std::vector<uint8_t> image = read_image_file(VASK_KD2_SYNTH_IMAGE);
  const std::vector<uint8_t> english = read_image_file(VASK_KD2_SYNTH_ENGLISH);
  // The sizes are settled first: a missing or cut image then fails as a size problem and not as a
  // puzzling CRC difference.
  ASSERT_EQ(image.size(), 0x280000u);
  ASSERT_EQ(english.size(), 0x280000u);
  EXPECT_EQ(g_game_spec.rom_crc32, zlib_crc32(image));
  // With the line above, this ties three sources together: the image file, the descriptor and the
  // CRC the generated step module carries. Regenerating the module from another image breaks the
  // equality.
  EXPECT_EQ(g_game_spec.rom_crc32, kd2step_module.rom_crc);
  ASSERT_NE(g_game_spec.rom_aliases, nullptr);
  EXPECT_EQ(g_game_spec.rom_alias_count, 1u);
  const GameRomAlias& alias = g_game_spec.rom_aliases[0];
  EXPECT_STREQ(alias.label, "English gameplay prompts (partial)");
  EXPECT_EQ(alias.crc32, zlib_crc32(english));
  // The two CRCs must differ, or the alias row could not be told from the translated image by its
  // CRC.
  EXPECT_NE(alias.crc32, g_game_spec.rom_crc32);
  EXPECT_EQ(alias.zero, 0u);
  EXPECT_EQ(kd2_translated_code_present(), 1);
}

// The expected content of one settings row. For action rows min and max are placeholders, since
// the test leaves such rows before it compares the range.
struct Row {
  const char* key;
  const char* section;
  const char* label;
  uint32_t kind;
  int32_t min, max;
  const char* description;
};

// The rows of a build without the language patch's spans: the English row a
// choice of one caption that says why.
const Row kRows[] = {
    {"host.settings", "Settings", "Full Settings", 3, 0, 0, "Open the launcher settings in this game window."},
    {"vask.english", "Language", "English translation", 2, 0, 0, "No English patch data in this build."},
    {"controls.p1_profile", "Controls", "Player 1 layout", 2, 0, 4,
     "Automatic detects known M30 devices. Select an M30 preset for shared/generic IDs; Custom uses your SDL "
     "bindings."},
    {"controls.p2_profile", "Controls", "Player 2 layout", 2, 0, 4,
     "Saved per connected device; does not overwrite another controller's bindings."},
    {"vask.save", "Game", "Save Game", 3, 0, 0, "Save the progress code shown by the original game."},
    {"vask.extras", "Extras", "Extras", 3, 0, 0, "Level Selection and Game Guide."},
    {"vask.achievements", "Achievements", "Achievement list", 3, 0, 0,
     "Local progress, badges and stage goals. Opens a paused list."},
    {"vask.return_to_title", "System", "Return to Title", 3, 0, 0,
     "End the current game and go back to its title screen."},
    {"vask.quit_game", "System", "Quit Game", 3, 0, 0, "Close this game."},
    {"system.quit", "System", "Quit to Desktop", 3, 0, 0, "Close the game and the launcher."},
};

// The position in this list is the value of the setting: the range 0 to 4 of the two layout rows
// needs exactly these five captions, in this order. Value 2, for example, shows the third caption.
const char* const kChoices[] = {"Automatic", "Custom SDL bindings", "M30 Bluetooth / DirectInput",
                                "M30 Mini 2.4GHz receiver", "M30 XInput"};

// Compares the descriptor's table with kRows by position, so the order of the rows is checked as
// well as their content.
TEST(Kd2Descriptor, RuntimeSettingsRows) {
  // Has to be an assertion: the loop runs to the descriptor's count, and a larger count would read
  // past the end of kRows.
  ASSERT_EQ(g_game_spec.runtime_item_count, sizeof kRows / sizeof kRows[0]);
  for (size_t i = 0; i < g_game_spec.runtime_item_count; ++i) {
    const FerroxRuntimeUiItem& item = g_game_spec.runtime_items[i];
    const Row& want = kRows[i];
    SCOPED_TRACE(want.key);
    EXPECT_STREQ(item.key, want.key);
    EXPECT_STREQ(item.section, want.section);
    EXPECT_STREQ(item.label, want.label);
    EXPECT_STREQ(item.description, want.description);
    EXPECT_EQ(item.kind, want.kind);
    EXPECT_EQ(item.choice_values, nullptr);
    // An action holds no value, so it has no captions, and its range and step are not compared.
    if (want.kind == FERROX_RUNTIME_UI_ACTION) {
      EXPECT_EQ(item.choices, nullptr);
      continue;
    }
    EXPECT_EQ(item.min, want.min);
    EXPECT_EQ(item.max, want.max);
    EXPECT_EQ(item.step, 1);
    // Row 1 is the English row. Its range is 0 to 0, so it has a single caption, and the count is
    // asserted before that caption is read.
    if (want.kind == FERROX_RUNTIME_UI_CHOICE && i == 1) {
      ASSERT_EQ(item.choice_count, 1u);
      EXPECT_STREQ(item.choices[0], "Not in this build");
    } else if (want.kind == FERROX_RUNTIME_UI_CHOICE) {
      ASSERT_EQ(item.choice_count, 5u);
      ASSERT_NE(item.choices, nullptr);
      for (size_t c = 0; c < 5; ++c) EXPECT_STREQ(item.choices[c], kChoices[c]) << c;
    } else {
      EXPECT_EQ(item.choices, nullptr);
    }
  }
}

// The descriptor's table follows the language record: without spans (this
// record has none) the player gets the row that says why, as
// RuntimeSettingsRows reads it. A build with spans gets the same rows with
// the English toggle in place of the unavailable row.
TEST(Kd2Descriptor, RuntimeRowsFollowTheLanguageRecord) {
  // The function must reduce any non-zero span count to exactly 1, because it is compared with 1
  // and not merely tested for truth. With the count of 0 in this record the expected answer is 0.
  EXPECT_EQ(kd2_language_has_spans(), kd2_language_image.span_count != 0 ? 1 : 0);
  // Both forms of the table are fetched and held together, so they must be separate arrays; the
  // assertion below rejects one array answered for both arguments.
  const FerroxRuntimeUiItem* with = vask::language_items(1);
  const FerroxRuntimeUiItem* without = vask::language_items(0);
  ASSERT_NE(with, without);
  for (size_t i = 0; i < vask::LANGUAGE_ITEM_COUNT; ++i) {
    SCOPED_TRACE(i);
    // Row 1 is the one row allowed to differ, and its form with spans is checked after the loop.
    // For the others key, label and kind are compared, but not the description.
    if (i == 1) continue;
    EXPECT_STREQ(with[i].key, without[i].key);
    EXPECT_STREQ(with[i].label, without[i].label);
    EXPECT_EQ(with[i].kind, without[i].kind);
  }
  // The key is the same one that kRows expects for the unavailable row; only the label, kind,
  // range and description change with the spans.
  EXPECT_STREQ(with[1].key, "vask.english");
  EXPECT_STREQ(with[1].label, "English translation (restart)");
  EXPECT_EQ(with[1].kind, uint32_t(FERROX_RUNTIME_UI_TOGGLE));
  EXPECT_EQ(with[1].max, 1);
  EXPECT_STREQ(with[1].description,
               "Partial translation. Changes apply after restarting the application; the running game keeps its "
               "current language.");
}

// No mode byte, frame counter or widescreen columns: every field but the
// stack tops is zero.
TEST(Kd2Descriptor, LayoutHasOnlyTheStackTops) {
  const GameLayout& l = g_game_layout;
  // The fields are listed by hand, so a field added to GameLayout stays unchecked until it is
  // added here.
  const uint32_t words[] = {l.game_mode_addr,  l.frame_counter_addr, l.vblank_flag_addr,  l.vblank_routine_addr,
                            l.first_object_addr, l.gameplay_mode_count, l.ws_enable,       l.ws_width_addr,
                            l.ws_cell_limit,   l.ws_mode_count,      l.ws_on_flag_addr,   l.ws_off_word_addr,
                            l.ws_switch_on_addr};
  for (uint32_t w : words) EXPECT_EQ(w, 0u);
  // The mode arrays are checked in full, even though their counts are zero, so no leftover entry
  // can hide behind an empty count.
  for (uint8_t m : l.gameplay_modes) EXPECT_EQ(m, 0u);
  for (uint8_t m : l.ws_modes) EXPECT_EQ(m, 0u);
  // The three stacks start at the same address. The 68000 lowers the pointer before it stores, so
  // from $FFFFFE a first word goes to $FFFFFC and a first long word to $FFFFFA.
  EXPECT_EQ(l.resume_stack_top, 0xFFFFFEu);
  EXPECT_EQ(l.second_stack_top, 0xFFFFFEu);
  EXPECT_EQ(l.irq_stack_top, 0xFFFFFEu);
}

}  // namespace
