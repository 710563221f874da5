// Save slots, thumbnails and the slot menu on the end-to-end cartridge, in one
// process with a descriptor of the test's own: the live thumbnail's fit, a
// menu save and load round trip, thumbnail validity, the menu's moves, pixel
// probes of its picture, the games' refusal, and stores cut off by the
// file-size limit. The suites share one machine.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "games/common/game_entries.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/overlay_draw.h"
#include "runtime/machine/machine.h"
#include "runtime/state/local_states.h"
#include "runtime/state/local_states_internal.h"
#include "runtime/state/rb_state.h"
#include "tests/cart/e2e_cart.h"
#include "tests/host/host_test_files.h"

// ---- The test's descriptor --------------------------------------------------------

namespace {

const char* (*s_reason)(void);  // the snapshot refusal, or none
const char* snapshot_reason(void) { return s_reason ? s_reason() : nullptr; }

GameSpec make_spec(void) {
  GameSpec s = {};
  s.title = "Local states cart";
  s.exe_id = "local_states_test";
  s.snapshot_reason = snapshot_reason;
  s.entry = e2e_adapter_entry;
  s.vint = e2e_adapter_vint;
  s.hint = e2e_adapter_hint;
  s.rb_save = e2e_adapter_rb_save;
  s.rb_load = e2e_adapter_rb_load;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = {};

namespace {

// ---- Helpers ------------------------------------------------------------------------

std::string user_dir(void) { return std::string(getenv("GENESIS_USER_DIR")) + "/"; }
std::string slot_file(int n) { return user_dir() + "native_save_" + std::to_string(n) + ".bin"; }
std::string thumb_file(int n) { return slot_file(n) + ".thumb"; }

bool start_machine(void) {
  static int started = -1;
  if (started < 0) started = e2e_start(VASK_E2E_IMAGE) && e2e_warm_up();
  return started == 1;
}

void run_frames(int n) {
  for (int i = 0; i < n; ++i) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
}

// A state file holds the game fiber only at a budget yield.
void run_to_budget_yield(void) {
  for (int i = 0; i < 64 && glue_yield_site() != YIELD_BUDGET; ++i) run_frames(1);
  ASSERT_EQ(glue_yield_site(), uint32_t(YIELD_BUDGET));
}

template <typename F>
std::string captured(F f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

// A w x h frame of opaque-free colours, none of them black: pixel (x, y) is
// 0x00YYYXXX + 0x100 so the fit's alpha and its sampling both show.
std::vector<uint32_t> pattern(int w, int h, int pitch) {
  std::vector<uint32_t> px(size_t(pitch) * size_t(h), 0xDEADBEEFu);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * size_t(pitch) + size_t(x)] = uint32_t(y) << 12 | uint32_t(x) | 0x100000u;
  return px;
}

// A thumbnail file: magic, pixels in little-endian order, then extra bytes.
std::string thumb_bytes(const std::vector<uint32_t>& pixels, const char* magic = "GTHUMB1") {
  std::string s(magic, 7);
  s.push_back('\0');
  for (uint32_t p : pixels)
    for (int b = 0; b < 4; ++b) s.push_back(char(p >> (8 * b)));
  return s;
}

uint32_t picture_at(int x, int y) { return g_local_states.picture[y * LOCAL_STATES_PICTURE_W + x]; }

// The menu's picture, redrawn.
void draw(void) {
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(genesis_local_states_overlay(&px, &w, &h), 1);
  EXPECT_EQ(px, g_local_states.picture);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 448);
}

// 1 when the 40 x 8 area at (x, y) of the picture shows word as the menu
// draws it on the empty picture area's colour.
bool shows_word(int x, int y, const char* word) {
  std::vector<uint32_t> ref(40 * 8, 0xFF17243Cu);
  gen_ovl_draw_text(ref.data(), 40, 8, 0, 0, word, 0xFFF2F1EAu, 1);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 40; ++c)
      if (picture_at(x + c, y + r) != ref[size_t(r) * 40 + size_t(c)]) return false;
  return true;
}

int cell_x(int i) { return 20 + (i % 3) * 207; }
int cell_y(int i) { return 68 + (i / 3) * 116; }

void remove_slot_files(void) {
  for (int n = 1; n <= 9; ++n) {
    std::remove(slot_file(n).c_str());
    std::remove(thumb_file(n).c_str());
  }
}

class LocalStates : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_machine());
    s_reason = nullptr;
    genesis_local_states_configure(user_dir().c_str(), 0, 60, 6);
    remove_slot_files();
  }
  void TearDown() override { genesis_local_states_cancel(); }
};

// ---- The live thumbnail's fit ---------------------------------------------------------

TEST(LocalStatesFit, FrameFittedWithItsAspect) {
  struct Case {
    int w, h, pitch;
    int left, top, pw, ph;
  } cases[] = {
      {320, 224, 320, 0, 0, 128, 89},  // t = 89: full width, row 0
      {256, 224, 256, 13, 0, 102, 90}, // t = 112 > 90: full height, centred
      {320, 224, 400, 0, 0, 128, 89},  // the pitch's padding is never sampled
      {1, 1, 1, 19, 0, 90, 90},        // t = 128: 90 x 90 of one pixel
      {640, 100, 640, 0, 35, 128, 20},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> frame = pattern(c.w, c.h, c.pitch);
    uint32_t out[SLOT_THUMB_PIXELS];
    local_states_fit_thumbnail(frame.data(), c.pitch, c.w, c.h, out);
    for (int y = 0; y < SLOT_THUMB_H; ++y) {
      for (int x = 0; x < SLOT_THUMB_W; ++x) {
        const uint32_t p = out[y * SLOT_THUMB_W + x];
        const bool inside = x >= c.left && x < c.left + c.pw && y >= c.top && y < c.top + c.ph;
        ASSERT_EQ(p >> 24, 0xFFu) << c.w << "x" << c.h << " at " << x << "," << y;
        ASSERT_EQ(p != 0xFF000000u, inside) << c.w << "x" << c.h << " at " << x << "," << y;
        ASSERT_NE(p, 0xDEADBEEFu | 0xFF000000u) << "padding sampled: " << c.w << "x" << c.h;
      }
    }
  }
  // The last picture pixel of 320 x 224: frame row 88 x 224 / 89 = 221, column 127 x 320 / 128 = 317.
  const std::vector<uint32_t> frame = pattern(320, 224, 320);
  uint32_t out[SLOT_THUMB_PIXELS];
  local_states_fit_thumbnail(frame.data(), 320, 320, 224, out);
  EXPECT_EQ(out[88 * SLOT_THUMB_W + 127], 0xFF000000u | 221u << 12 | 317u | 0x100000u);
}

// ---- Save and load through the menu --------------------------------------------------

TEST_F(LocalStates, MenuSaveRunOnAcceptReturnsToTheSavedMoment) {
  const std::vector<uint32_t> frame = pattern(320, 224, 320);
  genesis_local_states_note_frame(frame.data(), 320, 320, 224);
  run_to_budget_yield();
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  genesis_local_states_move(+3);
  EXPECT_EQ(genesis_local_states_selected_slot(), 4);
  const std::string err = captured([] { EXPECT_EQ(genesis_local_states_save(), 1); });
  EXPECT_EQ(err, "[SAVE] saved " + slot_file(4) + "\n");
  EXPECT_STREQ(g_local_states.status, "SLOT 4 SAVED");
  EXPECT_EQ(genesis_local_states_is_open(), 2) << "a save keeps the menu open";
  EXPECT_TRUE(file_exists(slot_file(4)));
  const std::string thumb = read_file(thumb_file(4));
  ASSERT_EQ(thumb.size(), 46088u);
  EXPECT_EQ(thumb.compare(0, 8, std::string("GTHUMB1\0", 8)), 0);
  EXPECT_EQ(g_local_states.slots[3].exists, 1);
  EXPECT_EQ(g_local_states.slots[3].thumb_valid, 1);
  EXPECT_EQ(0, memcmp(g_local_states.slots[3].thumb, g_local_states.live, sizeof g_local_states.live));
  const std::vector<uint8_t> ram(g_ram, g_ram + GLUE_RAM_SIZE);
  const std::vector<uint8_t> vram(g_machine.vdp.vram, g_machine.vdp.vram + sizeof g_machine.vdp.vram);
  genesis_local_states_cancel();

  run_frames(30);
  run_to_budget_yield();
  ASSERT_NE(std::vector<uint8_t>(g_ram, g_ram + GLUE_RAM_SIZE), ram) << "the cartridge moved on";
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  EXPECT_STREQ(g_local_states.status, "") << "opening clears the status";
  genesis_local_states_move(+3);
  captured([] { EXPECT_EQ(genesis_local_states_accept(), 1); });
  EXPECT_EQ(genesis_local_states_is_open(), 0);
  EXPECT_EQ(std::vector<uint8_t>(g_ram, g_ram + GLUE_RAM_SIZE), ram);
  EXPECT_EQ(std::vector<uint8_t>(g_machine.vdp.vram, g_machine.vdp.vram + sizeof g_machine.vdp.vram), vram);
}

// A quick save by key, and a deferred save's start and finish, write the
// thumbnail; a path matches ignoring case with "\" as "/".
TEST_F(LocalStates, QuickAndDeferredSavesWriteTheThumbnail) {
  const std::vector<uint32_t> frame = pattern(320, 224, 320);
  genesis_local_states_note_frame(frame.data(), 320, 320, 224);
  genesis_local_states_slot_saved(2);
  EXPECT_EQ(read_file(thumb_file(2)).size(), 46088u);
  genesis_local_states_slot_saved(0);
  genesis_local_states_slot_saved(10);
  EXPECT_EQ(list_folder(user_dir()).count("native_save_0.bin.thumb"), 0u);

  std::string upper = slot_file(7);
  for (char& ch : upper) ch = ch == '/' ? '\\' : char(toupper(static_cast<unsigned char>(ch)));
  genesis_local_states_save_started(upper.c_str());
  EXPECT_EQ(g_local_states.pending_slot, 7);
  genesis_local_states_save_finished("elsewhere.bin", 1);
  EXPECT_EQ(g_local_states.pending_slot, 7) << "another path finishes nothing";
  genesis_local_states_save_finished(slot_file(7).c_str(), 1);
  EXPECT_EQ(g_local_states.pending_slot, 0);
  EXPECT_EQ(read_file(thumb_file(7)).size(), 46088u);
  genesis_local_states_save_started(slot_file(8).c_str());
  genesis_local_states_save_finished(slot_file(8).c_str(), 0);
  EXPECT_FALSE(file_exists(thumb_file(8))) << "a save given up writes no thumbnail";
  genesis_local_states_save_started((user_dir() + "native_save_1.bin.old").c_str());
  EXPECT_EQ(g_local_states.pending_slot, 0);
}

// ---- Thumbnail validity, moves, the picture ----------------------------------------------

TEST_F(LocalStates, ThumbnailValidityDecidesPictureOrWord) {
  std::vector<uint32_t> thumb(SLOT_THUMB_PIXELS);
  for (int i = 0; i < SLOT_THUMB_PIXELS; ++i) thumb[size_t(i)] = 0xFF000000u | uint32_t(i) * 2654435761u >> 8;
  const std::string whole = thumb_bytes(thumb);
  struct Case {
    int slot;
    bool state;
    std::string thumb;  // empty: none
    const char* word;   // null: the picture
  } cases[] = {
      {1, true, whole.substr(0, 46087), "SAVED"},
      {2, true, whole + "x", nullptr},
      {3, true, thumb_bytes(thumb, "GTHUMB2"), "SAVED"},
      {4, false, whole, "EMPTY"},
      {5, true, "", "SAVED"},
      {6, false, "", "EMPTY"},
  };
  for (const Case& c : cases) {
    if (c.state) write_file(slot_file(c.slot), "state");
    if (!c.thumb.empty()) write_file(thumb_file(c.slot), c.thumb);
  }
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  draw();
  for (const Case& c : cases) {
    const int x = cell_x(c.slot - 1), y = cell_y(c.slot - 1);
    if (c.word) {
      EXPECT_EQ(picture_at(x + 6, y + 5), 0xFF17243Cu) << c.slot;
      EXPECT_TRUE(shows_word(x + 43, y + 44, c.word)) << c.slot << " " << c.word;
    } else {
      // Destination (c, r) takes source (c x 128 / 120, r x 90 / 84).
      for (const auto& [col, row] : {std::pair{0, 0}, std::pair{119, 83}, std::pair{60, 40}})
        EXPECT_EQ(picture_at(x + 6 + col, y + 5 + row), thumb[size_t(row * 90 / 84 * 128 + col * 128 / 120)])
            << c.slot << " at " << col << "," << row;
    }
    EXPECT_EQ(g_local_states.slots[c.slot - 1].exists, c.state ? 1 : 0) << c.slot;
  }
}

TEST_F(LocalStates, MovesClampAndEmptySlotsAcceptNothing) {
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  EXPECT_EQ(genesis_local_states_open_menu(), 0) << "refused while open";
  EXPECT_EQ(genesis_local_states_open_rewind(), 0) << "refused while a modal is open";
  struct Case {
    int from, delta, to;
  } cases[] = {{6, +3, 8}, {1, -3, 0}, {0, -1, 0}, {8, +1, 8}, {4, -1, 3}, {4, +3, 7}};
  for (const Case& c : cases) {
    g_local_states.selected = c.from;
    genesis_local_states_move(c.delta);
    EXPECT_EQ(genesis_local_states_selected_slot(), c.to + 1) << c.from << " by " << c.delta;
  }
  g_local_states.selected = 2;
  const std::string err = captured([] { EXPECT_EQ(genesis_local_states_accept(), 0); });
  EXPECT_EQ(err, "") << "an empty slot loads nothing";
  EXPECT_EQ(genesis_local_states_is_open(), 2);
  EXPECT_STREQ(g_local_states.status, "");
  genesis_local_states_cancel();
  EXPECT_EQ(genesis_local_states_is_open(), 0);
  EXPECT_EQ(genesis_local_states_selected_slot(), 1);
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  EXPECT_EQ(genesis_local_states_overlay(&px, &w, &h), 0) << "no picture while closed";
  EXPECT_EQ(genesis_local_states_save(), 0) << "no save while closed";
}

TEST_F(LocalStates, MenuPictureProbes) {
  std::vector<uint32_t> thumb(SLOT_THUMB_PIXELS, 0xFF336699u);
  write_file(slot_file(9), "state");
  write_file(thumb_file(9), thumb_bytes(thumb));
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  genesis_local_states_move(+1);
  snprintf(g_local_states.status, sizeof g_local_states.status, "SAVE FAILED");
  draw();
  struct Probe {
    int x, y;
    uint32_t colour;
    const char* what;
  } probes[] = {
      {5, 30, 0xFF101A31u, "background"},
      {639, 447, 0xFF101A31u, "background, last pixel"},
      {0, 0, 0xFFB66937u, "top bar"},
      {639, 8, 0xFFB66937u, "top bar, last row"},
      {0, 9, 0xFF101A31u, "below the bar"},
      {cell_x(0) + 150, cell_y(0) + 60, 0xFF23324Cu, "cell fill"},
      {cell_x(1), cell_y(1), 0xFFF6C66Bu, "selected outline"},
      {cell_x(1) + 193, cell_y(1) + 106, 0xFFF6C66Bu, "selected outline, far corner"},
      {cell_x(0), cell_y(0), 0xFF556481u, "plain outline"},
      {cell_x(5) + 193, cell_y(5) + 50, 0xFF556481u, "plain outline, right side"},
      {cell_x(8) + 6, cell_y(8) + 5, 0xFF336699u, "thumbnail"},
      {cell_x(8) + 125, cell_y(8) + 88, 0xFF336699u, "thumbnail, last pixel"},
      {cell_x(8) + 126, cell_y(8) + 88, 0xFF23324Cu, "beside the thumbnail"},
      {cell_x(2) + 6, cell_y(2) + 5, 0xFF17243Cu, "empty picture area"},
  };
  for (const Probe& p : probes) EXPECT_EQ(picture_at(p.x, p.y), p.colour) << p.what;
  // The texts: drawn where the layout puts them (ink somewhere in each box).
  const auto inked = [](int x, int y, int w, int h, uint32_t colour) {
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (picture_at(x + c, y + r) == colour) return true;
    return false;
  };
  EXPECT_TRUE(inked(22, 20, 176, 16, 0xFFF6C66Bu)) << "title";
  EXPECT_TRUE(inked(23, 44, 8 * 54, 8, 0xFFF2F1EAu)) << "help line";
  EXPECT_TRUE(inked(cell_x(1) + 8, cell_y(1) + 94, 64, 8, 0xFFF6C66Bu)) << "SELECTED";
  EXPECT_FALSE(inked(cell_x(0) + 8, cell_y(0) + 94, 64, 8, 0xFFF6C66Bu)) << "only the selected slot";
  EXPECT_TRUE(inked(cell_x(4) + 132, cell_y(4) + 12, 48, 8, 0xFFF6C66Bu)) << "SLOT 5";
  EXPECT_TRUE(inked(22, 421, 88, 8, 0xFFF6C66Bu)) << "status";
}

// ---- The games' refusal --------------------------------------------------------------------

TEST_F(LocalStates, GamesRefusalFailsSavesAndLoads) {
  run_to_budget_yield();
  s_reason = vask::snapshot_reason;
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  std::string err = captured([] { EXPECT_EQ(genesis_local_states_save(), 0); });
  EXPECT_EQ(err,
            "[SAVE] unavailable: Mid-battle save states and rewind are unavailable. Save Game stores native progress "
            "codes.\n");
  EXPECT_STREQ(g_local_states.status, "SAVE FAILED");
  EXPECT_EQ(genesis_local_states_is_open(), 2);
  EXPECT_FALSE(file_exists(slot_file(1)));
  EXPECT_FALSE(file_exists(thumb_file(1)));

  s_reason = nullptr;
  ASSERT_EQ(genesis_local_states_save(), 1);
  s_reason = vask::snapshot_reason;
  run_frames(5);
  run_to_budget_yield();
  RbDigest before;
  genesis_rb_digest(&before);
  err = captured([] { EXPECT_EQ(genesis_local_states_accept(), 0); });
  EXPECT_EQ(err,
            "[LOAD] unavailable: Mid-battle save states and rewind are unavailable. Save Game stores native progress "
            "codes.\n");
  EXPECT_STREQ(g_local_states.status, "LOAD FAILED");
  EXPECT_EQ(genesis_local_states_is_open(), 2) << "the menu stays open";
  RbDigest after;
  genesis_rb_digest(&after);
  EXPECT_EQ(memcmp(&before, &after, sizeof before), 0) << "nothing changed";
}

// ---- Stores cut off by the file-size limit ----------------------------------------------------

// In a child under a file-size limit below a thumbnail's size, a slot save
// and a thumbnail store fail; the previous files stay byte for byte.
TEST_F(LocalStates, StoresCutOffByTheFileSizeLimitKeepThePreviousFiles) {
  const std::vector<uint32_t> first = pattern(320, 224, 320);
  genesis_local_states_note_frame(first.data(), 320, 320, 224);
  run_to_budget_yield();
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  captured([] { ASSERT_EQ(genesis_local_states_save(), 1); });
  genesis_local_states_cancel();
  const std::string state = read_file(slot_file(1));
  const std::string thumb = read_file(thumb_file(1));
  ASSERT_EQ(thumb.size(), 46088u);
  run_frames(10);
  run_to_budget_yield();
  const std::vector<uint32_t> second = pattern(256, 224, 256);
  genesis_local_states_note_frame(second.data(), 256, 256, 224);

  const int status = run_child([] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {40000, 40000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    genesis_local_states_slot_saved(1);
    if (!genesis_local_states_open_menu()) return 3;
    ::testing::internal::CaptureStderr();
    const int saved = genesis_local_states_save();
    ::testing::internal::GetCapturedStderr();
    if (saved || strcmp(g_local_states.status, "SAVE FAILED") != 0) return 4;
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(slot_file(1)), state);
  EXPECT_EQ(read_file(thumb_file(1)), thumb);
  for (const std::string& name : list_folder(user_dir()))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "no temporary left: " << name;
}

}  // namespace
