// The game-1 hooks with call-recording fakes (kd1_fakes.h): the observers the
// retire hook feeds on a run of the synthetic program, the identities the
// entry hands to saved progress, the settings loader's order and defaults
// against a real settings file, the game-UI routing and the pad filter, with
// the host title-menu item and the level navigation (real) behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "games/features/achievement_session.h"
#include "games/kd1/kd1_internal.h"
#include "games/kd1/kd1_scenes.h"
#include "games/kd1/kd1_password_nav.h"
#include "games/kd1/kd1_title_menu.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/app_config.h"
#include "runtime/host/input_map.h"
#include "tests/support/call_journal.h"
#include "tests/cart/e2e_cart.h"
#include "tests/kd1/kd1_fakes.h"
#include "tests/support/child_process.h"
#include "tests/support/image_file.h"
#include "tests/support/test_work_dir.h"

namespace {

// The journal's names from index `from` on.
std::vector<std::string> journal_since(size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < call_journal_count(); ++i) out.push_back(call_journal_entry(i));
  return out;
}

size_t journal_size(void) { return call_journal_count(); }

// ---- One run with achievements tracked ------------------------------------------

// The pages the game's achievement detectors watch, and the PCs the video
// producer is fed.
const uint32_t kMarkedPages[] = {0x001C00, 0x002800, 0x003A00, 0x003B00, 0x003C00, 0x006F00, 0x00A100, 0x00C700,
                                 0x00D300, 0x011E00, 0x011F00, 0x012100, 0x012200, 0x014000, 0x014200, 0x014500};
const uint32_t kVideoPcs[] = {
    0x001950, 0x01C5A4, 0x01C9CE, 0x01CAF6, 0x01CB0C, 0x01D7B6, 0x01E024, 0x001B38, 0x001B42, 0x001C04,
    0x001C40, 0x001C44, 0x005650, 0x005D62, 0x005FF6, 0x0062FC, 0x012FE6, 0x013286, 0x0132D8, 0x013630,
    0x014070, 0x01429C, 0x01429E, 0x0144F6, 0x015D2C, 0x015E52, 0x019980, 0x01B040, 0x01BC04, 0x01C7D0,
};

bool marked(uint32_t pc) {
  if (pc >= 0x020000) return false;
  return std::find(std::begin(kMarkedPages), std::end(kMarkedPages), pc & ~0xFFu) != std::end(kMarkedPages);
}

bool video_pc(uint32_t pc) { return std::find(std::begin(kVideoPcs), std::end(kVideoPcs), pc) != std::end(kVideoPcs); }

struct Run {
  bool started = false;
  std::vector<std::string> entry_calls;
  std::vector<uint32_t> executed;  // every PC the progress observer saw, in order
};
Run s_run;

class Kd1HooksRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (s_run.started) return;
    s_run.started = true;
    const std::vector<uint8_t> image = read_image_file(VASK_KD1_SYNTH_IMAGE);
    ASSERT_EQ(image.size(), kd1::ROM_SIZE);
    vask_achievement_tracking = 1;
    const size_t journal = journal_size();
    ::testing::internal::CaptureStderr();
    const bool ok = e2e_start_image(image.data(), image.size()) == 1;
    for (uint64_t n = 1; ok && n <= 10; ++n) e2e_run_frame(e2e_pad_script(n));
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    s_run.entry_calls = journal_since(journal);
  }
};

// The observer runs before exactly the instructions on marked pages below
// $020000 ($021C00, whose page number is $1C00's above it, is not one).
TEST_F(Kd1HooksRun, TheAchievementObserverRunsExactlyOnMarkedPages) {
  std::vector<uint32_t> want;
  for (uint32_t pc : g_fakes.before)
    if (marked(pc)) want.push_back(pc);
  EXPECT_EQ(g_fakes.observed, want);
  auto ran = [](uint32_t pc) { return std::count(g_fakes.before.begin(), g_fakes.before.end(), pc) > 0; };
  EXPECT_TRUE(ran(0x001C00) && ran(0x014070)) << "code on two marked pages ran";
  EXPECT_TRUE(ran(0x001B38) && ran(0x021C00)) << "code beside them ran";
  EXPECT_GT(want.size(), 0u);

  // Tracking off: not once.
  vask_achievement_tracking = 0;
  const size_t observed = g_fakes.observed.size();
  const size_t before = g_fakes.before.size();
  e2e_run_frame(0);
  vask_achievement_tracking = 1;
  EXPECT_GT(g_fakes.before.size(), before);
  EXPECT_EQ(g_fakes.observed.size(), observed);
}

TEST_F(Kd1HooksRun, TheVideoObserverRunsExactlyAtItsPcs) {
  std::vector<uint32_t> want;
  for (uint32_t pc : g_fakes.before)
    if (video_pc(pc)) want.push_back(pc);
  EXPECT_EQ(g_fakes.video_observed, want);
  for (uint32_t pc : {0x001950u, 0x001B38u, 0x001C04u, 0x005650u, 0x014070u, 0x01E024u})
    EXPECT_NE(std::find(want.begin(), want.end(), pc), want.end()) << std::hex << pc;
}

// The entry's calls in order (without spans the language patch tells the
// store the image's language); saved progress gets the images' SHA-256, as
// sha256sum computes them.
TEST_F(Kd1HooksRun, TheEntryHandsSavedProgressTheImagesIdentities) {
  const std::vector<std::string> order = {"vask_achievement_session_reset",
                                          "kd1_video_reset",
                                          "kd1_title_menu_smoke_init",
                                          "vask_language_untranslated",
                                          "kd1_video_set_english",
                                          "vask_progress_runtime_kd1_identities",
                                          "vask_progress_runtime_start",
                                          "vask_language_started"};
  EXPECT_EQ(s_run.entry_calls, order);

  ChildResult sums = run_child("/usr/bin/sha256sum", {VASK_KD1_SYNTH_IMAGE, VASK_KD1_SYNTH_JP});
  ASSERT_EQ(sums.exit_code, 0) << sums.output;
  std::vector<std::string> want;
  std::istringstream in(sums.output);
  for (std::string sum, name; in >> sum >> name;) want.push_back(sum);
  EXPECT_EQ(g_fakes.identities, want);
}

// ---- Settings -------------------------------------------------------------------

struct SettingsCase {
  const char* name;
  const char* file;  // settings.ini's text; null: no file
  int32_t integer_scale;
  int32_t pad_type;  // players 1 and 2
};

const SettingsCase kSettingsCases[] = {
    {"NoFile", nullptr, 1, 1},
    {"FileWithoutTheKeys", "[video]\nwindow_scale=3\n", 1, 1},
    {"FileSettingThemOff", "[video]\ninteger_scale=0\n[input.p1]\npad_type=0\n[input.p2]\npad_type=0\n", 0, 0},
};

class Kd1Settings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(Kd1Settings, TenStepsInOrderThenTheFileWins) {
  const SettingsCase& c = GetParam();
  const std::string dir = test_work_dir(VASK_KD1_TEST_DIR) + "/settings-" + c.name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/settings.ini";
  if (c.file) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(c.file, f);
    fclose(f);
  }
  app_config_defaults();
  input_map_init_defaults();
  g_app_config.integer_scale = 0;
  g_input_map[0].pad_type = 0;
  g_input_map[1].pad_type = 0;
  g_input_map[2].pad_type = 0;
  g_fakes.paths.clear();
  const size_t journal = journal_size();

  kd1::settings(path.c_str());

  const std::vector<std::string> order = {
      "vask_language_settings_load",    "vask_language_untranslated",    "vask_visor_settings_bind",
      "vask_visor_settings_load",       "vask_progress_runtime_settings", "vask_achievement_session_init",
      "vask_extras_ui_init"};
  EXPECT_EQ(journal_since(journal), order);
  EXPECT_EQ(g_fakes.paths, std::vector<std::string>(4, path));
  EXPECT_NE(g_fakes.visor_callback, nullptr);
  EXPECT_EQ(g_fakes.visor_game, 1);
  EXPECT_EQ(g_fakes.achievement_game_2, 0);
  EXPECT_EQ(g_fakes.extras_game, 1);
  const std::string tail = "assets/guide";
  ASSERT_GE(g_fakes.guide.size(), tail.size());
  EXPECT_EQ(g_fakes.guide.compare(g_fakes.guide.size() - tail.size(), tail.size(), tail), 0) << g_fakes.guide;
  // The game's defaults come after the Extras step and before the file.
  EXPECT_EQ(g_fakes.integer_scale_at_extras, 0);
  EXPECT_EQ(g_app_config.integer_scale, c.integer_scale);
  EXPECT_EQ(g_input_map[0].pad_type, c.pad_type);
  EXPECT_EQ(g_input_map[1].pad_type, c.pad_type);
  EXPECT_EQ(g_input_map[2].pad_type, 1) << "player 3 keeps the controller profiles' default";
}

INSTANTIATE_TEST_SUITE_P(Files, Kd1Settings, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& p) { return std::string(p.param.name); });

// ---- Game UI and input ----------------------------------------------------------

struct RenderCase {
  const char* name;
  int prompt;
  int32_t kind;
  const char* prompt_call;  // null: none
};

TEST(Kd1Hooks, RenderDrawsItsLayersInOrder) {
  const RenderCase cases[] = {
      {"NoPrompt", 0, 0, nullptr},
      {"PasswordPrompt", 1, 1, "vask_extras_ui_progress_prompt"},
      {"EndingSavePrompt", 1, 2, "vask_extras_ui_ending_save_prompt"},
  };
  uint32_t pixels[4] = {};
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_fakes.prompt = c.prompt;
    g_fakes.prompt_kind = c.kind;
    g_fakes.prompt_choice = 1;
    g_fakes.prompt_text = "PASSWORD";
    g_fakes.render.clear();
    g_fakes.rendered_choice = -1;
    g_fakes.rendered_text = nullptr;
    kd1::game_ui_render(pixels, 2, 2, 8);
    std::vector<std::string> want = {"kd1_original_title_render"};
    if (c.prompt_call) want.push_back(c.prompt_call);
    want.insert(want.end(), {"vask_achievement_smoke_render", "vask_extras_ui_render", "kd1_title_menu_smoke_render"});
    EXPECT_EQ(g_fakes.render, want);
    if (c.prompt_call) {
      EXPECT_STREQ(g_fakes.rendered_text, "PASSWORD");
      if (c.kind != 2) {
        EXPECT_EQ(g_fakes.rendered_choice, 1);
      }
    }
  }
  g_fakes.prompt = 0;
}

struct ActiveCase {
  int extras, achievements, prompt, logo;
  int active;
};

TEST(Kd1Hooks, UiActiveWhileAnyGameUiShows) {
  const ActiveCase cases[] = {
      {0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}, {1, 1, 1, 1, 1},
  };
  for (const ActiveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.extras << c.achievements << c.prompt << c.logo);
    g_fakes.extras_open = c.extras;
    g_fakes.achievement_ui = c.achievements;
    g_fakes.prompt = c.prompt;
    g_fakes.title_logo = c.logo;
    EXPECT_EQ(kd1::game_ui_active(), c.active);
  }
  g_fakes.extras_open = g_fakes.achievement_ui = g_fakes.prompt = g_fakes.title_logo = 0;
}

// The real scene tracker: each scene's entry PC, the title's three among them.
TEST(Kd1Hooks, TitleActiveOnlyForTheTitleScene) {
  const struct {
    uint32_t pc;
    int title;
  } cases[] = {{0x001950, 0}, {0x01C9CE, 1}, {0x01C5A4, 0}, {0x01CAF6, 1}, {0x01E024, 0}, {0x01CB0C, 1},
               {0x01D7B6, 0}, {0x001B38, 0}, {0x001C40, 0}, {0x01BC04, 0}, {0x001C44, 0}};
  for (const auto& c : cases) {
    kd1_scenes_observe(c.pc);
    EXPECT_EQ(kd1::title_active(), c.title) << std::hex << c.pc;
  }
  kd1_scenes_reset();
}

// Both ports go through saved progress's filter, whose answer the game gets.
TEST(Kd1Hooks, InputFilterIsSavedProgresssFilter) {
  g_fakes.input_xor = 0x0081;
  for (int32_t port : {0, 1}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(kd1::game_input_filter(port, 0x0010), 0x0091);
    EXPECT_EQ(g_fakes.input_port, port);
  }
  g_fakes.input_xor = 0;
}

// ---- Title menu and level navigation through the pad filter ------------------------

constexpr uint16_t PAD_UP = 0x001, PAD_DOWN = 0x002, PAD_A = 0x040, PAD_START = 0x080, PAD_X = 0x100;

// The adapter's records as the entry leaves them, the game's title menu
// settled with its cursor at `cursor` and confirming with A.
void title_menu_at(uint32_t cursor, int enhanced) {
  kd1_password_nav_reset(&kd1::password_nav);
  kd1::report_navigation();
  kd1_title_menu_reset(&kd1::title_menu);
  kd1::native_title_entered = kd1::native_title_mature = 1;
  g_ram[0x00FE] = 0;
  g_ram[0x00FF] = (uint8_t)cursor;
  g_ram[0x0028] = 1;
  g_fakes.enhanced = enhanced;
  g_fakes.extras_open = 0;
  g_fakes.extras_opened = 0;
  g_fakes.nav_status.clear();
  g_fakes.nav_request_at = 0;
  g_fakes.nav_request_calls = 0;
  g_fakes.smoke.clear();
}

// What the retire hook does at a navigation PC.
void at_pc(uint32_t pc) {
  kd1_password_nav_before(&kd1::password_nav, pc, kd1::title_cursor(), 1);
  kd1::report_navigation();
}

TEST(Kd1InputFilter, ALevelRequestDrivesTheTitleMenuToThePasswordScreen) {
  title_menu_at(1, 1);
  g_fakes.nav_request_at = 1;
  ::testing::internal::CaptureStderr();
  std::vector<uint16_t> pads;
  uint16_t prev = 0;
  for (int frame = 0; frame < 60 && kd1::password_nav.state != KD1_NAV_REACHED; ++frame) {
    const uint16_t pad = kd1::game_input_filter(0, 0);
    pads.push_back(pad);
    EXPECT_EQ(pad & ~(PAD_DOWN | PAD_A), 0);
    EXPECT_EQ(g_fakes.selection, -1) << "the host item is off while navigating";
    // The game moves its cursor on the press and confirms with A on item 3.
    const uint16_t pressed = pad & ~prev;
    prev = pad;
    if (pressed & PAD_DOWN) ++g_ram[0x00FF];
    if ((pressed & PAD_A) && g_ram[0x00FF] == 3) {
      at_pc(0x01CBC4);
      at_pc(0x01D7B6);
    } else {
      at_pc(0x01CB46);
    }
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(kd1::password_nav.state, KD1_NAV_REACHED);
  EXPECT_NE(err.find("[level-nav] state=1 native=1 owns=1\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[level-nav] state=5 native=3 owns=0\n"), std::string::npos) << err;
  EXPECT_EQ(std::count(pads.begin(), pads.end(), PAD_DOWN), 6) << "two Downs of three frames";
  EXPECT_EQ(std::count(pads.begin(), pads.end(), PAD_A), 1) << "the game confirms on the first frame";
  ASSERT_FALSE(g_fakes.nav_status.empty());
  EXPECT_EQ(g_fakes.nav_status.back(), "Loading selected level");
  // The input is the player's again once released, the host item back on
  // the settled menu.
  EXPECT_EQ(kd1::game_input_filter(0, PAD_X), 0);
  EXPECT_EQ(g_fakes.selection, 3);
  kd1::game_input_filter(0, 0);
  EXPECT_EQ(kd1::game_input_filter(0, PAD_X), PAD_X);
}

TEST(Kd1InputFilter, AKeyDuringTheRunCancelsAndHoldsUntilReleased) {
  title_menu_at(0, 0);
  g_fakes.nav_request_at = 1;
  ::testing::internal::CaptureStderr();
  kd1::game_input_filter(0, 0);
  kd1::game_input_filter(0, 0);
  EXPECT_EQ(kd1::game_input_filter(0, PAD_START), 0);
  EXPECT_EQ(kd1::game_input_filter(0, PAD_START), 0) << "held";
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[level-nav] state=6 native=0 owns=1\n"), std::string::npos) << err;
  ASSERT_FALSE(g_fakes.nav_status.empty());
  EXPECT_EQ(g_fakes.nav_status.back(), "!Level loading canceled");
  EXPECT_EQ(kd1::game_input_filter(0, 0), 0);
  EXPECT_EQ(kd1::game_input_filter(0, PAD_START), PAD_START);
}

TEST(Kd1InputFilter, ARequestOffTheSettledMenuIsRefusedAndOpensExtras) {
  struct Case {
    uint32_t mature, cursor;
  } cases[] = {{0, 1}, {1, 4}};
  for (const Case& c : cases) {
    title_menu_at(c.cursor, 1);
    kd1::native_title_mature = c.mature;
    g_fakes.nav_request_at = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kd1::game_input_filter(0, PAD_A), 0) << "no buttons that frame";
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[level-nav] state=8"), std::string::npos);
    EXPECT_EQ(g_fakes.extras_opened, 1);
    ASSERT_EQ(g_fakes.nav_status.size(), 2u);
    EXPECT_EQ(g_fakes.nav_status[1], "!Return to the title menu to load this level");
  }
}

TEST(Kd1InputFilter, Port1NeverReachesTheMenuOrTheNavigation) {
  title_menu_at(3, 1);
  g_fakes.nav_request_at = 1;
  EXPECT_EQ(kd1::game_input_filter(1, PAD_DOWN), PAD_DOWN);
  EXPECT_EQ(g_fakes.nav_request_calls, 0);
  EXPECT_EQ(kd1::title_menu.enabled, 0u);
  EXPECT_TRUE(g_fakes.smoke.empty());
}

TEST(Kd1InputFilter, TheHostItemOpensExtrasAndTheGameGetsNothingUnderIt) {
  title_menu_at(3, 1);
  EXPECT_EQ(kd1::game_input_filter(0, 0), 0);  // switched on settled, armed on release
  EXPECT_EQ(g_fakes.selection, 3);
  EXPECT_EQ(kd1::game_input_filter(0, PAD_DOWN), 0);
  EXPECT_EQ(g_fakes.selection, KD1_MENU_HOST_ITEM);
  kd1::game_input_filter(0, 0);
  kd1::game_input_filter(0, 0);
  EXPECT_EQ(kd1::game_input_filter(0, PAD_A), 0);
  EXPECT_EQ(g_fakes.extras_opened, 1);
  EXPECT_EQ(g_fakes.menu_modal, 1);
  EXPECT_NE(std::find(g_fakes.smoke.begin(), g_fakes.smoke.end(), "opened"), g_fakes.smoke.end());
  EXPECT_EQ(kd1::game_input_filter(0, PAD_UP | PAD_X), 0);
  g_fakes.extras_open = 0;  // closed
  EXPECT_EQ(kd1::game_input_filter(0, PAD_UP), 0) << "until all are released";
  EXPECT_EQ(g_fakes.menu_modal, 0);
  kd1::game_input_filter(0, 0);
  // Up from the host item: the game's cursor is already on item 3.
  EXPECT_EQ(kd1::game_input_filter(0, PAD_UP), 0);
  EXPECT_EQ(g_fakes.selection, 3);
  // Native items pass Up and Down through; only Up and Down survive an override.
  kd1::game_input_filter(0, 0);
  EXPECT_EQ(kd1::game_input_filter(0, PAD_UP), PAD_UP);
  g_fakes.enhanced = 0;
  EXPECT_EQ(kd1::game_input_filter(0, PAD_DOWN), PAD_DOWN);
  EXPECT_EQ(g_fakes.selection, -1);
}

}  // namespace
