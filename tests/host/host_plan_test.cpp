// Start-up decisions as tables: the window size, the in-game menu's
// catalogue, debug.ini with the server port, and the ROM read's bounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_main_internal.h"
#include "tests/host/host_test_files.h"

namespace {

// Checks decisions the host makes before a game runs by passing rows of inputs to one function at
// a time and comparing the results. Window cases give a size and then a fit, catalogue cases build
// a GameSpec and read back the rows, and the last tests go through real files in a TempDir. The
// stub functions before the catalogue tests fill GameVideo slots, so the tables differ in which
// slots are set. No test depends on another having run.
TEST(HostWindowPlan, SizesByScaleAspectAndWideView) {
  struct Case {
    int32_t scale;
    int video_enabled;
    // Both must be nonzero for the 4:3 height of 240 lines; with either one 0 the height is 224 x
    // scale.
    uint32_t aspect_w, aspect_h;
    // The wide legacy view needs both flags. It then gives 448 columns, 128 more than 320, and 448
    // x 9 / 16 = 252 lines.
    int legacy, layout_ws;
    // An option size of 0 x 0 stands for no --window-size; otherwise it replaces the computed
    // size.
    int32_t cells, option_w, option_h;
    // The wide width is rounded down before scaling: 3588 / 9 gives 398, and scale 2 makes it 796,
    // not a newly rounded value.
    int32_t width, height;
    const char* label;
  } cases[] = {
      {0, 0, 4, 3, 0, 0, 8, 0, 0, 320, 240, "4:3"},                // scale clamped up to 1
      {9, 0, 4, 3, 0, 0, 8, 0, 0, 2560, 1920, "4:3"},              // and down to 8
      {3, 0, 4, 3, 0, 0, 8, 0, 0, 960, 720, "4:3"},                // 240 x scale for 4:3
      {2, 0, 0, 0, 0, 0, 8, 0, 0, 640, 448, "4:3"},                // no aspect: 224 lines
      {2, 0, 4, 0, 0, 0, 8, 0, 0, 640, 448, "4:3"},                // both slots needed
      {1, 1, 4, 3, 0, 0, 8, 0, 0, 398, 224, "16:9 widescreen"},    // (3584 + 4) / 9
      {2, 1, 4, 3, 0, 0, 8, 0, 0, 796, 448, "16:9 widescreen"},
      {1, 0, 4, 3, 1, 1, 8, 0, 0, 448, 252, "16:9 widescreen"},    // legacy columns, capable game
      {1, 0, 4, 3, 1, 0, 8, 0, 0, 320, 240, "4:3"},                // not capable: no columns
      {2, 0, 4, 3, 0, 0, 8, 640, 480, 640, 480, "4:3"},            // --window-size wins
      {2, 1, 4, 3, 0, 0, 8, 1024, 600, 1024, 600, "16:9 widescreen"},
  };
  for (const Case& c : cases) {
    const HostWindowPlan p = host_window_plan(c.scale, c.video_enabled, c.aspect_w, c.aspect_h, c.legacy,
                                              c.layout_ws, c.cells, c.option_w, c.option_h);
    EXPECT_EQ(p.width, c.width) << c.scale << " " << c.video_enabled << " " << c.legacy;
    EXPECT_EQ(p.height, c.height) << c.scale << " " << c.video_enabled << " " << c.legacy;
    // The label follows the view, not the final size: 1024 x 600 from the option still reads "16:9
    // widescreen".
    EXPECT_STREQ(p.label, c.label);
  }
}

// Scale 4 on an 800-line display and the like: shrunk to the usable area,
// its shape kept; a window that fits is left alone.
TEST(HostWindowPlan, FitToTheUsableArea) {
  // The tighter side decides and the other is rounded down: 1280 x 960 in 800 lines gives 1280 x
  // 800 / 960 = 1066. For 1592 x 896, 800 lines would need 1421 columns, so the width of 1280
  // decides and the height becomes 896 x 1280 / 1592 = 720.
  struct Case {
    int32_t w, h, avail_w, avail_h;
    int32_t fit_w, fit_h;
  } cases[] = {
      {1280, 960, 1280, 800, 1066, 800},   // 4:3 at scale 4 on a 1280 x 800 display
      {1280, 896, 1280, 800, 1142, 800},   // 224 lines
      {2560, 1920, 1280, 780, 1040, 780},  // scale 8, the area less a title bar
      {1592, 896, 1280, 800, 1280, 720},   // 16:9, the width limits it
      {640, 480, 1280, 800, 640, 480},     // fits
      {1280, 800, 1280, 800, 1280, 800},   // exactly
      {1280, 960, 0, 800, 1280, 960},      // no area known
  };
  for (const Case& c : cases) {
    // host_window_fit changes its arguments in place, so it gets copies and the row stays intact
    // for the failure message.
    int32_t w = c.w, h = c.h;
    host_window_fit(&w, &h, c.avail_w, c.avail_h);
    EXPECT_EQ(w, c.fit_w) << c.w << "x" << c.h << " in " << c.avail_w << "x" << c.avail_h;
    EXPECT_EQ(h, c.fit_h) << c.w << "x" << c.h << " in " << c.avail_w << "x" << c.avail_h;
  }
}

// ---- Catalogue -------------------------------------------------------------

int configure(const char*) { return 1; }
// Answers 0, yet the widescreen rows are still expected: the rows depend on the slot being set,
// not on what it returns.
int enabled(void) { return 0; }
int width(int, int, int, int) { return 320; }
// Setting this slot is what adds the video.presentation_rate row; a table without it has one host
// row fewer.
int interp_frame(double, uint32_t*, int, int) { return 0; }

// Joins the row keys with single spaces, so one string comparison covers both the set of rows and
// their order. The result points into *out and is valid only until that string changes; no rows
// give "".
const char* keys(const FerroxRuntimeUiItem* rows, size_t n, std::string* out) {
  out->clear();
  for (size_t i = 0; i < n; ++i) *out += std::string(rows[i].key) + (i + 1 < n ? " " : "");
  return out->c_str();
}

// A table with only configure set must give the same rows as no table at all. The two feature
// values differ in bit 0x4 alone, which is expected where columns is 1 and the widescreen slots
// are missing.
TEST(HostCatalogue, RunnerRowsFollowTheGamesSlots) {
  GameVideo full = {};
  full.configure = configure;
  full.enabled = enabled;
  full.width = width;
  full.interp_frame = interp_frame;
  GameVideo partial = {};
  partial.configure = configure;  // without enabled and width: no widescreen rows
  struct Case {
    const GameVideo* video;
    // With 0 the three states rows are left out; the feature bits do not depend on it.
    int states;
    int columns;  // the layout offers the runner's side columns
    const char* expected;
    uint32_t features;
  } cases[] = {
      {&full, 1, 1,
       "mods.widescreen.enabled mods.widescreen.aspect video.presentation_rate audio.bypass_filter "
       "video.internal_resolution states.slot states.save states.load",
       0x1823},
      {nullptr, 1, 1, "audio.bypass_filter video.internal_resolution states.slot states.save states.load", 0x1827},
      {&partial, 0, 1, "audio.bypass_filter video.internal_resolution", 0x1827},
      // No wide view at all: no view-mode row whose "16:9 fixed" shows 4:3.
      {nullptr, 1, 0, "audio.bypass_filter video.internal_resolution states.slot states.save states.load", 0x1823},
      {&partial, 0, 0, "audio.bypass_filter video.internal_resolution", 0x1823},
  };
  for (const Case& c : cases) {
    // Zeroed, so the game adds no rows of its own and only host rows are compared.
    GameSpec spec = {};
    spec.video = c.video;
    FerroxRuntimeUiItem rows[FERROX_UI_MAX_ROWS];
    size_t n = 0;
    // Stops the test on failure, because keys() reads n entries of an array that is not
    // initialised here.
    ASSERT_EQ(host_catalogue_build(&spec, c.states, rows, &n), 1);
    std::string got;
    EXPECT_STREQ(keys(rows, n, &got), c.expected);
    EXPECT_EQ(host_catalogue_features(&spec, c.columns), c.features) << c.expected;
  }
}

// The slot row's help says what the keys do: F7 and F8 open the slot menu
// and the rewind view, so their slots load with Ctrl; loading is a hold.
TEST(HostCatalogue, SlotRowHelpSaysWhatTheKeysDo) {
  FerroxRuntimeUiItem rows[FERROX_UI_MAX_ROWS];
  size_t n = 0;
  GameSpec spec = {};
  ASSERT_EQ(host_catalogue_build(&spec, 1, rows, &n), 1);
  // Found by key rather than by index, so the test still holds when rows are added or reordered.
  const FerroxRuntimeUiItem* slot = nullptr;
  for (size_t i = 0; i < n; ++i)
    if (strcmp(rows[i].key, "states.slot") == 0) slot = &rows[i];
  // Must stop the test here, since the next line reads through the pointer.
  ASSERT_NE(slot, nullptr);
  const std::string help = slot->description;
  for (const char* part : {"Shift+F1", "hold F1", "hold Ctrl+F7/F8 for 7 and 8", "F7 slot menu", "F8 rewind"})
    EXPECT_NE(help.find(part), std::string::npos) << part << " in: " << help;
  // The help must not promise a load on the whole range F1 to F9, so a return of that wording
  // fails even if the parts above are present.
  EXPECT_EQ(help.find("F1..F9 loads"), std::string::npos) << "F7 and F8 load nothing: " << help;
}

// Checks both sides of the limit for three sets of host rows: 8 + 16, 5 + 19 and 5 + 19 again make
// 24 and pass, and one more game row is refused.
TEST(HostCatalogue, GameRowsFitUpToTwentyFourInAll) {
  GameVideo wide = {};
  wide.configure = configure;
  wide.enabled = enabled;
  wide.width = width;
  wide.interp_frame = interp_frame;
  // One row more than the largest count used below, so the count given with data() stays inside
  // the vector.
  std::vector<FerroxRuntimeUiItem> game(21, FerroxRuntimeUiItem{"game.row", "Game", "Row", "", FERROX_RUNTIME_UI_TOGGLE,
                                                                0, 1, 1, nullptr, 0, nullptr});
  struct Case {
    const GameVideo* video;
    int states;
    uint64_t game_rows;
    int ok;
  } cases[] = {
      {&wide, 1, 16, 1},     // eight host rows + 16
      {&wide, 1, 17, 0},
      {&wide, 0, 19, 1},     // five host rows (no states) + 19
      {&wide, 0, 20, 0},
      {nullptr, 1, 19, 1},   // the two runner rows and three state rows + 19
      {nullptr, 1, 20, 0},
  };
  for (const Case& c : cases) {
    GameSpec spec = {};
    spec.video = c.video;
    spec.runtime_items = game.data();
    spec.runtime_item_count = c.game_rows;
    FerroxRuntimeUiItem rows[FERROX_UI_MAX_ROWS];
    size_t n = 0;
    EXPECT_EQ(host_catalogue_build(&spec, c.states, rows, &n), c.ok) << c.game_rows;
    // Rows and count are looked at only after a success; nothing is expected of them after a
    // refusal.
    if (c.ok) {
      EXPECT_LE(n, size_t(FERROX_UI_MAX_ROWS));
      // The game's rows come after the host's, so the last row must be one of them.
      EXPECT_STREQ(rows[n - 1].key, "game.row");
    }
  }
}

// The four are the two widescreen rows, the audio filter and the internal resolution. 4 + 20 fills
// the 24 places, while 21 would make 25 and is refused.
TEST(HostCatalogue, FourHostRowsLeaveTwentyForTheGame) {
  // Game 2's case: widescreen rows, no high-rate row, states refused.
  GameVideo wide = {};
  wide.configure = configure;
  wide.enabled = enabled;
  wide.width = width;
  // Holds 21 rows because the refused case passes a count of 21, which must still describe real
  // entries.
  std::vector<FerroxRuntimeUiItem> game(21, FerroxRuntimeUiItem{"g", "G", "G", "", FERROX_RUNTIME_UI_ACTION, 0, 0, 1,
                                                                nullptr, 0, nullptr});
  for (uint64_t count : {20u, 21u}) {
    GameSpec spec = {};
    spec.video = &wide;
    spec.runtime_items = game.data();
    spec.runtime_item_count = count;
    FerroxRuntimeUiItem rows[FERROX_UI_MAX_ROWS];
    size_t n = 0;
    EXPECT_EQ(host_catalogue_build(&spec, 0, rows, &n), count == 20 ? 1 : 0);
    if (count == 20) {
      EXPECT_EQ(n, 24u);
    }
  }
}

TEST(HostCatalogue, CountWithoutRowsIsInvalid) {
  GameSpec spec = {};
  // runtime_items is still null from the zeroing above, so the build has to refuse the count
  // instead of reading rows.
  spec.runtime_item_count = 1;
  FerroxRuntimeUiItem rows[FERROX_UI_MAX_ROWS];
  size_t n = 0;
  EXPECT_EQ(host_catalogue_build(&spec, 1, rows, &n), 0);
}

// ---- HD internal scale ------------------------------------------------------

TEST(HostHdScale, ClampedToTheRenderersTextures) {
  const struct {
    // The picture counts as 320 x 240 per scale step, and the smaller quotient wins: 1000 / 320 =
    // 3 and 1000 / 240 = 4 give 3. The result is at least 1, even when 100 / 320 gives 0 or the
    // requested scale is 0.
    int scale, max_w, max_h, fitted;
  } cases[] = {
      {16, 16384, 16384, 16}, {64, 16384, 16384, 51},  // 320 x 51 = 16,320
      {64, 8192, 4096, 17},                            // 240 x 17 = 4,080
      {8, 0, 0, 8},                                    // no limit reported
      {4, 1000, 1000, 3},     {2, 100, 100, 1},        {0, 16384, 16384, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host_hd_scale_fit(c.scale, c.max_w, c.max_h), c.fitted) << c.scale << " in " << c.max_w;
}

// ---- debug.ini and the port ------------------------------------------------

TEST(HostDebugIni, MissingEmptyAndKeyedFiles) {
  TempDir dir;
  // One record serves all the reads below, so each later read also has to replace what the
  // previous file left in it.
  HostDebugIni ini;
  EXPECT_EQ(host_debug_ini_read(dir.file("debug.ini").c_str(), &ini), 0) << "missing: the server stays off";
  write_file(dir.file("debug.ini"), "");
  EXPECT_EQ(host_debug_ini_read(dir.file("debug.ini").c_str(), &ini), 1) << "present, even empty: on";
  // With neither --port nor a port key the default of 4390 applies.
  EXPECT_EQ(host_server_port(0, 0, ini.port, ini.port_given), 4390);
  write_file(dir.file("debug.ini"),
             "; comment lines have no '='\n"
             " port \t= 5001 \r\n"
             "target_fps=119.5\n"
             "pacing =\tfiber\n"
             "interlace_display = weave-long-name-cut-at-thirty-one-chars\n"
             "unknown=3\n");
  // This file tests the parser's tolerance: blanks, tabs and a carriage return around key and
  // value are dropped, and neither the comment line nor the unknown key makes the read fail.
  ASSERT_EQ(host_debug_ini_read(dir.file("debug.ini").c_str(), &ini), 1);
  EXPECT_EQ(ini.port, 5001);
  EXPECT_DOUBLE_EQ(ini.target_fps, 119.5);
  EXPECT_STREQ(ini.pacing, "fiber");
  // Cut to 31 characters, so the value ends after the "o" of "one".
  EXPECT_STREQ(ini.interlace_display, "weave-long-name-cut-at-thirty-o");
  EXPECT_EQ(host_server_port(0, 0, ini.port, ini.port_given), 5001);
  EXPECT_EQ(host_server_port(6000, 1, ini.port, ini.port_given), 6000) << "--port wins";
  // The flag that says --port was given decides, not its value; otherwise this 0 would fall
  // through to the 5001 of the file.
  EXPECT_EQ(host_server_port(0, 1, ini.port, ini.port_given), 0) << "a given 0 is kept, to be refused";
  write_file(dir.file("debug.ini"), "port=0\n");
  ASSERT_EQ(host_debug_ini_read(dir.file("debug.ini").c_str(), &ini), 1);
  // A 0 written in the file is kept too and does not turn into 4390.
  EXPECT_EQ(host_server_port(0, 0, ini.port, ini.port_given), 0);
}

// ---- ROM read --------------------------------------------------------------

TEST(HostRomRead, SiblingFileOfTheRomFolder) {
  // An array, so that sizeof below passes its full 256 bytes as the bound.
  char out[256];
  struct Case {
    // Both '/' and '\\' end the folder part, and a bare file name has no folder, so the sibling is
    // a bare name as well.
    const char* rom;
    const char* expected;
  } cases[] = {
      {"/games/kd2/rom.bin", "/games/kd2/annotations_from_disasm.csv"},
      {"C:\\games\\rom.bin", "C:\\games\\annotations_from_disasm.csv"},
      {"rom.bin", "annotations_from_disasm.csv"},
  };
  for (const Case& c : cases) {
    host_rom_sibling(c.rom, "annotations_from_disasm.csv", out, sizeof out);
    EXPECT_STREQ(out, c.expected);
  }
}

TEST(HostRomRead, ReadsTheWholeImage) {
  TempDir dir;
  write_file(dir.file("rom.bin"), "SEGA");
  size_t length = 0;
  uint8_t* bytes = host_rom_read(dir.file("rom.bin").c_str(), &length);
  // Has to stop the test on null, because the bytes are compared below.
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(length, 4u);
  // Compared by length, since the image is raw bytes and need not end in a zero.
  EXPECT_EQ(memcmp(bytes, "SEGA", 4), 0);
  // The buffer belongs to the caller and is released with free.
  free(bytes);
}

}  // namespace
