// Game 2's settings, runtime-setting, game-UI and input hooks through the
// descriptor's slots, against fakes of the services they route to (one call
// log, kd2_ui_fakes.h): the order of the settings steps with a real settings
// file, which feature wins each route, the render layers, and the keyboard's
// part of the menu tick.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "games/kd2/kd2_video.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/host/app_config.h"
#include "runtime/host/controller_profiles_internal.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/input_map.h"
#include "tests/host/host_test_files.h"
#include "tests/kd2/kd2_ui_fakes.h"

namespace {

using Log = std::vector<std::string>;

// The hooks are called through the descriptor's slots rather than by their own names, so a slot
// wired to the wrong function fails these tests too.
const GameSpec& spec = g_game_spec;

class Kd2Ui : public ::testing::Test {
 protected:
  // The fakes and their keyboard are globals shared by the tests. Without this reset a log line,
  // an answer or a held key from one test would leak into the next one's comparison.
  void SetUp() override { kd2_fakes_reset(); }
};

// ---- Settings ----------------------------------------------------------------------

class Kd2UiSettings : public Kd2Ui {
 protected:
  // The override replaces the base step, so it is called by name to reset the fakes. A failed
  // ASSERT in SetUp keeps googletest from running the test body, so no test goes on with an empty
  // folder path.
  void SetUp() override {
    Kd2Ui::SetUp();
    ASSERT_FALSE(dir_.path().empty());
    path_ = dir_.file("settings.ini");
    // What the runner holds before the hook: its defaults and the file once.
    input_map_init_defaults();
    app_config_defaults();
  }
  // The controller profiles start SDL's game-controller subsystem.
  void TearDown() override { SDL_Quit(); }

  // googletest builds a new fixture object for each test, so this folder object lives for one
  // test. path_ only names the settings file; a test that wants one must write it.
  TempDir dir_;
  std::string path_;
};

TEST_F(Kd2UiSettings, FeatureStepsInOrderThenDefaultsFileAndControllers) {
  // A marker on the third binding that differs from the 25 expected below. Reading 25 afterwards
  // shows that the hook itself applied the controller defaults.
  g_input_map[2].deadzone = 7;
  spec.settings(path_.c_str());
  const Log want = {
      "language_settings_load(" + path_ + ")",
      "language_untranslated(0)",  // no span table is built in
      "visor_settings_bind()",
      "free_hud_bind()",
      "visor_settings_load(" + path_ + ",2)",
      "progress_runtime_settings(" + path_ + ")",
      "achievement_session_init(" + path_ + ",1)",
      "extras_ui_init(2)",
  };
  // Comparing whole vectors checks the order, the arguments and the number of calls at once; a
  // step added to the hook fails here until it is listed above.
  EXPECT_EQ(g_fakes.log, want);
  // Without the span table the menu's English row says it cannot be had, and
  // why, and offers no other value.
  const FerroxRuntimeUiItem& english = spec.runtime_items[1];
  // The row is found by its position, so its key is checked first: if the rows are reordered, this
  // line names the cause before the other fields fail.
  EXPECT_STREQ(english.key, "vask.english");
  EXPECT_STREQ(english.label, "English translation");
  EXPECT_EQ(english.kind, uint32_t(FERROX_RUNTIME_UI_CHOICE));
  EXPECT_EQ(english.min, 0);
  EXPECT_EQ(english.max, 0);
  // Fatal, because choices[0] is read next and needs at least one entry. One choice agrees with
  // min and max both 0.
  ASSERT_EQ(english.choice_count, 1u);
  EXPECT_STREQ(english.choices[0], "Not in this build");
  EXPECT_STREQ(english.description, "No English patch data in this build.");
  // The fakes keep the setters as untyped pointers, so they are compared by address: the hook must
  // hand over these very functions, not wrappers around them.
  EXPECT_EQ(g_fakes.visor_setter, reinterpret_cast<void*>(kd2_video_visor_offset));
  EXPECT_EQ(g_fakes.free_hud_setter, reinterpret_cast<void*>(kd2_video_free_hud));

  // The guide folder lies under the program's folder.
  const std::string suffix = "assets/guide";
  const std::string& guide = g_fakes.guide_folder;
  // Fatal, because the next line subtracts the sizes. With a shorter guide path the unsigned
  // difference would wrap and substr would throw instead of reporting a failure.
  ASSERT_GE(guide.size(), suffix.size());
  EXPECT_EQ(guide.substr(guide.size() - suffix.size()), suffix);
  // SDL may return null here, and then only the suffix is checked. The returned string belongs to
  // the caller and is released with SDL_free; it ends in a path separator, so the suffix is added
  // directly.
  if (char* base = SDL_GetBasePath()) {
    EXPECT_EQ(guide, std::string(base) + suffix);
    SDL_free(base);
  }

  // Every feature step ran before game 2's defaults.
  for (const std::string& seen : g_fakes.settings_seen) EXPECT_EQ(seen, "0,0,0");
  // Then the controller defaults, and the profiles beside the settings file.
  EXPECT_EQ(g_input_map[2].deadzone, 25);
  EXPECT_EQ(g_input_map[2].pad_type, 1);
  // Wrapping the name in std::string compares the text; two char pointers would be compared by
  // address.
  EXPECT_EQ(std::string(controller_settings_file()), dir_.file("vaskorin-controllers.ini"));
}

// Game 2's defaults hold unless the settings file names the keys; the file
// is read after the controller defaults too (player 2's device).
TEST_F(Kd2UiSettings, StoredValuesWinOverGameDefaults) {
  // The four numbers are the values expected after the hook. A key missing from the file must end
  // at game 2's default, so "player 2 only" gives pad types 1 and 0.
  struct Row {
    const char* name;
    const char* file;  // null: no file
    int32_t integer_scale, p1_pad, p2_pad, p2_device;
  } rows[] = {
      {"no file", nullptr, 1, 1, 1, 0},
      {"other keys", "[video]\nwindow_scale = 3\n[input.p1]\ndeadzone = 40\n", 1, 1, 1, 0},
      {"all zero",
       "[video]\ninteger_scale = 0\n[input.p1]\npad_type = 0\n[input.p2]\npad_type = 0\ndevice = 1\n", 0, 0, 0, 1},
      {"player 2 only", "[input.p2]\npad_type = 0\n", 1, 1, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one path, so the previous row's file must go first; otherwise a row without a
    // file would read an old one.
    std::remove(path_.c_str());
    if (r.file) write_file(path_, r.file);
    // Both tables are global and keep the last row's values. "all zero" leaves player 2's device
    // at 1, while the row after it expects 0.
    input_map_init_defaults();
    app_config_defaults();
    // Stands for the runner's own read before the hook. In "all zero" this already gives 0, the
    // hook's default would make it 1, and only a second read inside the hook brings back the 0.
    app_config_load(path_.c_str());
    spec.settings(path_.c_str());
    EXPECT_EQ(g_app_config.integer_scale, r.integer_scale);
    EXPECT_EQ(g_input_map[0].pad_type, r.p1_pad);
    EXPECT_EQ(g_input_map[1].pad_type, r.p2_pad);
    EXPECT_EQ(g_input_map[1].device, r.p2_device);
    // None of the rows names player 1's device, so it must be 3 each time, whatever the file says
    // about other keys.
    EXPECT_EQ(g_input_map[0].device, 3);
  }
}

// ---- Mods and runtime settings ---------------------------------------------------------

TEST_F(Kd2Ui, ModsAddLanguageFirstThenWrapWithDisplay) {
  // Three distinct addresses stand for providers. The test compares the pointers and never reads a
  // provider through them, so plain ints are enough.
  static const int runner = 0, language = 0, display = 0;
  g_fakes.language_mods_answer = reinterpret_cast<const FerroxLauncherCModProvider*>(&language);
  g_fakes.visor_mods_answer = reinterpret_cast<const FerroxLauncherCModProvider*>(&display);
  const auto* given = reinterpret_cast<const FerroxLauncherCModProvider*>(&runner);
  // The result is a chain: the runner's provider goes to the language step, that step's answer
  // goes to the display step, and the display step's answer is returned.
  EXPECT_EQ(spec.game_mods(given), g_fakes.visor_mods_answer);
  EXPECT_EQ(g_fakes.language_mods_given, given);
  EXPECT_EQ(g_fakes.visor_mods_given, g_fakes.language_mods_answer);
  EXPECT_EQ(g_fakes.log, (Log{"language_mods()", "visor_mods()"}));
}

// The first store that answers nonzero ends the search. With both taking the key, get yields the
// display's 11 and the language store never appears in the log; with neither, the answer is 0 and
// the out value stays as it was.
TEST_F(Kd2Ui, RuntimeSettingsAskDisplayFirst) {
  struct Row {
    int visor, language;
    int answer;
    int32_t value;  // what get leaves in the out value (-1 untouched)
    Log get_log, set_log;
  } rows[] = {
      {1, 1, 1, 11, {"visor_runtime_get(kd2.free_hud)"}, {"visor_runtime_set(kd2.free_hud,5)"}},
      {1, 0, 1, 11, {"visor_runtime_get(kd2.free_hud)"}, {"visor_runtime_set(kd2.free_hud,5)"}},
      {0, 1, 1, 22,
       {"visor_runtime_get(kd2.free_hud)", "language_runtime_get(kd2.free_hud)"},
       {"visor_runtime_set(kd2.free_hud,5)", "language_runtime_set(kd2.free_hud,5)"}},
      {0, 0, 0, -1,
       {"visor_runtime_get(kd2.free_hud)", "language_runtime_get(kd2.free_hud)"},
       {"visor_runtime_set(kd2.free_hud,5)", "language_runtime_set(kd2.free_hud,5)"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "display " << r.visor << " language " << r.language);
    kd2_fakes_reset();
    g_fakes.visor_takes_keys = r.visor;
    g_fakes.language_takes_keys = r.language;
    g_fakes.visor_value = 11;
    g_fakes.language_value = 22;
    // Starts at a value neither store writes (they write 11 and 22), so an untouched out value can
    // be told from a written one.
    int32_t value = -1;
    EXPECT_EQ(spec.game_runtime_get("kd2.free_hud", &value), r.answer);
    EXPECT_EQ(value, r.value);
    EXPECT_EQ(g_fakes.log, r.get_log);
    // Clears the get call's lines so that the set route is compared on its own; the answers set
    // above stay in force.
    g_fakes.log.clear();
    EXPECT_EQ(spec.game_runtime_set("kd2.free_hud", 5), r.answer);
    EXPECT_EQ(g_fakes.log, r.set_log);
  }
}

// Extras is matched by its id before any service is asked. Other ids go to saved progress first
// and reach achievements only when progress answers 0; when both answer 0, so does the hook. A
// null id takes the same path.
TEST_F(Kd2Ui, ActionsGoWhereTheyBelong) {
  struct Row {
    const char* id;
    int progress_takes, achievements_take, prompt;
    int answer;
    Log log;
  } rows[] = {
      {"vask.extras", 0, 0, 0, 1, {"extras_ui_open()"}},
      {"vask.extras", 1, 1, 1, 1, {"extras_ui_open()"}},  // even over a progress prompt
      {"vask.save", 1, 0, 0, 1, {"progress_runtime_action(vask.save)"}},
      {"vask.achievements", 0, 1, 0, 1,
       {"progress_runtime_action(vask.achievements)", "achievement_session_action(vask.achievements)"}},
      {"vask.unknown", 0, 0, 0, 0,
       {"progress_runtime_action(vask.unknown)", "achievement_session_action(vask.unknown)"}},
      {nullptr, 0, 0, 0, 0, {"progress_runtime_action((null))", "achievement_session_action((null))"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id ? r.id : "(null)");
    kd2_fakes_reset();
    g_fakes.progress_action_answer = r.progress_takes;
    g_fakes.achievement_action_answer = r.achievements_take;
    g_fakes.prompt_showing = r.prompt;
    EXPECT_EQ(spec.game_ui_action(r.id), r.answer);
    EXPECT_EQ(g_fakes.log, r.log);
  }
}

// ---- Game UI -------------------------------------------------------------------------------

TEST_F(Kd2Ui, OpenActiveAndInputFollowExtrasFirst) {
  // "open" covers Extras and the achievement list; "active" also covers a toast or a progress
  // prompt. A toast alone therefore gives open 0 and active 1.
  struct Row {
    int extras, list, active, prompt;
    int open, is_active;
    const char* input;  // where a menu action goes
  } rows[] = {
      {0, 0, 0, 0, 0, 0, "achievement_ui_input(3,1,0)"},
      {1, 0, 0, 0, 1, 1, "extras_ui_input(3,1,0)"},
      {1, 1, 1, 0, 1, 1, "extras_ui_input(3,1,0)"},
      {0, 1, 1, 0, 1, 1, "achievement_ui_input(3,1,0)"},
      {0, 0, 1, 0, 0, 1, "achievement_ui_input(3,1,0)"},  // a toast shows
      {0, 0, 0, 1, 0, 1, "achievement_ui_input(3,1,0)"},  // a progress prompt shows
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "extras " << r.extras << " list " << r.list << " active " << r.active
                                    << " prompt " << r.prompt);
    kd2_fakes_reset();
    g_fakes.extras_open = r.extras;
    g_fakes.achievement_list_open = r.list;
    g_fakes.achievement_active = r.active;
    g_fakes.prompt_showing = r.prompt;
    EXPECT_EQ(spec.game_ui_open(), r.open);
    EXPECT_EQ(spec.game_ui_active(), r.is_active);
    // The two queries above log calls of their own. Clearing them leaves just the input route: one
    // question to Extras, then one delivery.
    g_fakes.log.clear();
    spec.game_ui_input(3, 1, 0);
    EXPECT_EQ(g_fakes.log, (Log{"extras_ui_is_open()", r.input}));
  }
  // The prompt is asked without out-arguments.
  kd2_fakes_reset();
  g_fakes.prompt_showing = 1;
  spec.game_ui_active();
  EXPECT_EQ(g_fakes.log.back(), "progress_runtime_prompt(-,-)");
}

TEST_F(Kd2Ui, RenderLayersPromptThenAchievementsThenExtras) {
  // The fakes log width, height and pitch. The pitch is in bytes here: 320 pixels of 4 bytes are
  // 1280.
  const std::string frame = "(320,224,1280)";
  const std::string layers[] = {"achievement_smoke_render" + frame, "extras_ui_render" + frame};
  // head holds the calls expected before the two fixed layers. Without a prompt the kind is not
  // asked for, though the fake has 2 ready; kind 2 picks the ending save prompt, and 0 and 1 pick
  // the progress prompt.
  struct Row {
    const char* name;
    int prompt;
    int32_t kind;
    Log head;
  } rows[] = {
      {"no prompt", 0, 2, {"progress_runtime_prompt(selected,text)"}},
      {"ending save prompt", 1, 2,
       {"progress_runtime_prompt(selected,text)", "progress_runtime_prompt_kind()",
        "extras_ui_ending_save_prompt(320,224,1280,Save here?)"}},
      {"progress prompt", 1, 1,
       {"progress_runtime_prompt(selected,text)", "progress_runtime_prompt_kind()",
        "extras_ui_progress_prompt(320,224,1280,1,Save here?)"}},
      {"prompt of kind 0", 1, 0,
       {"progress_runtime_prompt(selected,text)", "progress_runtime_prompt_kind()",
        "extras_ui_progress_prompt(320,224,1280,1,Save here?)"}},
  };
  static uint32_t pixels[320 * 224];
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kd2_fakes_reset();
    g_fakes.prompt_showing = r.prompt;
    g_fakes.prompt_kind = r.kind;
    g_fakes.prompt_selected = 1;
    g_fakes.prompt_text = "Save here?";
    spec.game_ui_render(pixels, 320, 224, 1280);
    Log want = r.head;
    want.insert(want.end(), std::begin(layers), std::end(layers));
    EXPECT_EQ(g_fakes.log, want);
    // The log carries sizes but no buffer address, so the pointers are checked apart: the
    // renderers must draw into the caller's frame, not a copy.
    for (const uint32_t* p : g_fakes.render_pixels) EXPECT_EQ(p, pixels);
  }
}

TEST_F(Kd2Ui, TitleTestIsTheVideoProducersAndFilterIsSavedProgress) {
  EXPECT_EQ(spec.title_active(), 0);  // the producer's title test on a machine showing nothing
  g_fakes.filter_xor = 0x0F0F;
  // The fake flips the bits in filter_xor: 0x0081 ^ 0x0F0F is 0x0F8E, and 0x0F00 ^ 0x0F0F is
  // 0x000F. The log prints the incoming bits in decimal, 129 and 3840.
  EXPECT_EQ(spec.game_input_filter(0, 0x0081), 0x0F8E);
  EXPECT_EQ(spec.game_input_filter(1, 0x0F00), 0x000F);
  EXPECT_EQ(g_fakes.log, (Log{"progress_runtime_input(0,129)", "progress_runtime_input(1,3840)"}));
}

// ---- Menu tick ------------------------------------------------------------------------------

TEST_F(Kd2Ui, MenuTickAddsPlayerOnesKeys) {
  const int32_t kLength = 512;
  // Bit 0 of device admits the keyboard, so 1 and 3 count keys while 0 and 2 do not. A and C add
  // 0x080 and B adds 0x100; with 0x00C coming in, A and B together give 0x18C. Scancode 0 means
  // unbound.
  struct Row {
    const char* name;
    int32_t device;
    int32_t key_a, key_b, key_c;
    std::vector<int> held;
    uint32_t mask_in;
    const char* mask_out;
  } rows[] = {
      {"A", 1, 29, 27, 6, {29}, 0, "$080"},
      {"C", 1, 29, 27, 6, {6}, 0, "$080"},
      {"B", 1, 29, 27, 6, {27}, 0, "$100"},
      {"A and B with the pad's bits", 1, 29, 27, 6, {29, 27}, 0x00C, "$18C"},
      {"keyboard and controller", 3, 29, 27, 6, {29}, 0, "$080"},
      {"controller only", 2, 29, 27, 6, {29, 27, 6}, 0x010, "$010"},
      {"no device", 0, 29, 27, 6, {29}, 0, "$000"},
      {"other keys", 1, 29, 27, 6, {4, 40}, 0, "$000"},
      {"unbound A", 1, 0, 27, 6, {0}, 0, "$000"},
      {"A on scancode 1", 1, 1, 27, 6, {1}, 0, "$080"},
      {"B on the last scancode", 1, 29, kLength - 1, 6, {kLength - 1}, 0, "$100"},
      {"C at the length", 1, 29, 27, kLength, {kLength}, 0, "$000"},
      {"B past the length", 1, 29, kLength + 20, 6, {kLength + 20}, 0, "$000"},
      {"negative A", 1, -3, 27, 6, {}, 0, "$000"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The fake array is longer than the reported 512 entries. Scancodes 512 and 532 are held in
    // it, so a missing bound check would add their bits and change the mask.
    kd2_fakes_reset(kLength);
    input_map_init_defaults();
    InputBinding& p1 = g_input_map[0];
    p1.device = r.device;
    p1.keys[INPUT_BTN_A] = r.key_a;
    p1.keys[INPUT_BTN_B] = r.key_b;
    p1.keys[INPUT_BTN_C] = r.key_c;
    for (int code : r.held) kd2_fake_key(code, true);
    g_fakes.menu_action = 6;
    g_fakes.menu_blocks = 1;
    // Starts at -1, which the fake does not answer, so the 1 below shows that the hook wrote the
    // flag.
    int32_t blocked = -1;
    EXPECT_EQ(spec.menu_tick(r.mask_in, 0, 1234, &blocked), 6);
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(g_fakes.log,
              (Log{std::string("menu_controls_tick(") + r.mask_out + ",0,1234)", "menu_controls_blocks(0)"}));
  }
}

TEST_F(Kd2Ui, MenuTickPassesTheControlsAnswers) {
  input_map_init_defaults();
  struct Row {
    int32_t action;
    int blocks;
    int32_t open;
  } rows[] = {{-1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {-1, 1, 1}, {3, 0, 1}};
  // The fakes are not reset between rows because only the return value and the flag are compared;
  // the log grows unread.
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "action " << r.action << " blocks " << r.blocks);
    g_fakes.menu_action = r.action;
    g_fakes.menu_blocks = r.blocks;
    int32_t blocked = -1;
    EXPECT_EQ(spec.menu_tick(0x401, r.open, 99, &blocked), r.action);
    EXPECT_EQ(blocked, r.blocks);
  }
  // Without a keyboard state the mask passes as it came; a null out flag is
  // not written.
  kd2_fakes_reset();
  kd2_fake_no_keyboard();
  g_fakes.menu_action = 2;
  // The log still shows the blocks call, so a null out flag skips the write but not the question.
  EXPECT_EQ(spec.menu_tick(0x008, 1, 7, nullptr), 2);
  EXPECT_EQ(g_fakes.log, (Log{"menu_controls_tick($008,1,7)", "menu_controls_blocks(1)"}));
}

// One state for the whole run, kept between frames.
TEST_F(Kd2Ui, MenuTickKeepsOneControlState) {
  input_map_init_defaults();
  int32_t blocked = 0;
  for (int frame = 0; frame < 3; ++frame) spec.menu_tick(0, 0, uint64_t(frame) * 16, &blocked);
  // Three frames with two recorded calls each, the tick and the blocks question, make 6. Fatal,
  // because the next lines index the list.
  ASSERT_EQ(g_fakes.menu_states.size(), 6u);
  ASSERT_NE(g_fakes.menu_states[0], nullptr);
  for (const VaskMenuControls* s : g_fakes.menu_states) EXPECT_EQ(s, g_fakes.menu_states[0]);
}

}  // namespace
