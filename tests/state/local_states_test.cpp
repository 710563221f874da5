// Save slots, thumbnails and the slot menu on the end-to-end cartridge, in one
// process with a descriptor of the test's own: the live thumbnail's fit, a
// menu save and load round trip, thumbnail validity, the menu's moves, pixel
// probes of its picture, the games' refusal, and stores cut off by the
// file-size limit. The suites share one machine.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "games/common/game_entries.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/overlay_draw.h"
#include "runtime/host/rom_identity.h"
#include "runtime/machine/machine.h"
#include "runtime/state/local_states.h"
#include "runtime/state/local_states_internal.h"
#include "runtime/state/rb_state.h"
#include "runtime/state/rbe_snap_ring.h"
#include "tests/cart/e2e_cart.h"
#include "tests/host/host_test_files.h"
#include "tests/support/folder_sync_fault.h"

// ---- The test's descriptor --------------------------------------------------------

namespace {

// While this is null the wrapper below reports no refusal, so saves are allowed. Tests switch it
// in the middle of a run because g_game_spec is const and keeps pointing at the same wrapper.
const char* (*s_reason)(void);  // the snapshot refusal, or none
const char* snapshot_reason(void) { return s_reason ? s_reason() : nullptr; }
size_t s_game_extra;  // zero bytes added to the game section
// Counts up for the whole process and is not reset between tests, so a test notes the value before
// a restore and checks the difference.
int s_after_restore;

// A null buffer asks for the size. Otherwise the result is the number of bytes written, or 0 when
// the buffer is too small or the adapter did not write its expected length. With s_game_extra at 0
// the adapter's own result passes through unchanged.
size_t rb_save(void* buffer, size_t size) {
  if (!s_game_extra) return e2e_adapter_rb_save(buffer, size);
  const size_t own = e2e_adapter_rb_save(nullptr, 0);
  if (!buffer) return own + s_game_extra;
  if (size < own + s_game_extra || e2e_adapter_rb_save(buffer, size) != own) return 0;
  // The padding follows the adapter's own bytes, so those keep their offsets. Clearing it keeps
  // uninitialised memory out of the snapshot and makes two snapshots of one state compare equal.
  memset(static_cast<uint8_t*>(buffer) + own, 0, s_game_extra);
  return own + s_game_extra;
}
void after_restore(void) { ++s_after_restore; }

// Value-initialises the descriptor first, so a member not assigned here stays null or zero. The
// snapshot size and the refusal go through the wrappers above, which lets a single test alter them
// without a second descriptor.
GameSpec make_spec(void) {
  GameSpec s = {};
  s.title = "Local states cart";
  s.exe_id = "local_states_test";
  s.snapshot_reason = snapshot_reason;
  s.entry = e2e_adapter_entry;
  s.vint = e2e_adapter_vint;
  s.hint = e2e_adapter_hint;
  s.rb_save = rb_save;
  s.rb_load = e2e_adapter_rb_load;
  s.after_restore = after_restore;
  return s;
}

}  // namespace

// Defined outside the unnamed namespace, because a name inside it has internal linkage and could
// not be linked to from another translation unit.
const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = {};

namespace {

// ---- Helpers ------------------------------------------------------------------------

std::string user_dir(void) { return std::string(getenv("GENESIS_USER_DIR")) + "/"; }
// Slots are numbered 1 to 9 in file names and in the public calls, while g_local_states.slots and
// the selection count from 0: slot 4 is slots[3].
std::string slot_file(int n) { return user_dir() + "native_save_" + std::to_string(n) + ".bin"; }
std::string thumb_file(int n) { return slot_file(n) + ".thumb"; }

// The static is -1 before the first attempt, then 0 or 1. A failed start is remembered, so later
// tests fail in SetUp at once instead of trying to start the machine again.
bool start_machine(void) {
  static int started = -1;
  if (started < 0) started = e2e_start(VASK_E2E_IMAGE) && e2e_warm_up();
  return started == 1;
}

// The pad input is a function of the number of the frame about to run, not of how many calls were
// made. Replaying the same frame numbers therefore replays the same input, which the restore test
// depends on.
void run_frames(int n) {
  for (int i = 0; i < n; ++i) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
}

// A state file holds the game fiber only at a budget yield.
void run_to_budget_yield(void) {
  // Runs nothing if the machine already stands at a budget yield, and gives up after 64 frames.
  // The assertion is fatal to this helper only: it returns to the caller, and the test body
  // carries on.
  for (int i = 0; i < 64 && glue_yield_site() != YIELD_BUDGET; ++i) run_frames(1);
  ASSERT_EQ(glue_yield_site(), uint32_t(YIELD_BUDGET));
}

// Returns what f wrote to stderr. Googletest allows one stderr capture at a time, so f must not
// start another. A fatal assertion inside a lambda leaves just that lambda, so the capture is
// still ended here.
template <typename F>
std::string captured(F f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

// A w x h frame of opaque-free colours, none of them black: pixel (x, y) is
// 0x00YYYXXX + 0x100 so the fit's alpha and its sampling both show.
std::vector<uint32_t> pattern(int w, int h, int pitch) {
  // Columns from w up to the pitch keep the filler 0xDEADBEEF, so a fit that mistakes the pitch
  // for the width shows it. Setting bit 20 keeps a frame pixel from being black. The row sits
  // above bit 12 and needs to stay below 256, or it would run into that bit.
  std::vector<uint32_t> px(size_t(pitch) * size_t(h), 0xDEADBEEFu);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * size_t(pitch) + size_t(x)] = uint32_t(y) << 12 | uint32_t(x) | 0x100000u;
  return px;
}

// A thumbnail file: magic, pixels in little-endian order, then extra bytes.
std::string thumb_bytes(const std::vector<uint32_t>& pixels, const char* magic = "GTHUMB1") {
  // Exactly seven characters are read from magic, and the terminating zero is added by hand to
  // make 8 bytes. With 128 x 90 pixels of 4 bytes the result is 8 + 46080 = 46088 bytes, the size
  // of a thumbnail without a trailer.
  std::string s(magic, 7);
  s.push_back('\0');
  for (uint32_t p : pixels)
    for (int b = 0; b < 4; ++b) s.push_back(char(p >> (8 * b)));
  return s;
}

// The trailer that binds a thumbnail to the state file holding state.
std::string state_mark(const std::string& state) {
  // The explicit length 8 keeps the zero byte that a plain C string would drop. The trailer is 8
  // bytes of tag, 8 of length and 4 of checksum, both numbers lowest byte first. These 20 bytes
  // turn a 46088-byte thumbnail into 46108.
  std::string s("GTSTATE\0", 8);
  const uint64_t length = state.size();
  const uint32_t crc = rom_identity_crc32(reinterpret_cast<const uint8_t*>(state.data()), state.size());
  for (int b = 0; b < 8; ++b) s.push_back(char(length >> (8 * b)));
  for (int b = 0; b < 4; ++b) s.push_back(char(crc >> (8 * b)));
  return s;
}

uint32_t picture_at(int x, int y) { return g_local_states.picture[y * LOCAL_STATES_PICTURE_W + x]; }

// The menu's picture, redrawn.
void draw(void) {
  // The overlay call both renders and hands out its buffer. The pointer check matters because
  // picture_at reads g_local_states.picture directly; were another buffer returned, the probes
  // would look at the wrong pixels.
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
  // The reference is drawn with the overlay's own text routine and compared whole, background
  // included, so stray ink from a picture or a longer word also fails. Its width of 40 holds five
  // 8-pixel characters, enough for SAVED and EMPTY.
  std::vector<uint32_t> ref(40 * 8, 0xFF17243Cu);
  gen_ovl_draw_text(ref.data(), 40, 8, 0, 0, word, 0xFFF2F1EAu, 1);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 40; ++c)
      if (picture_at(x + c, y + r) != ref[size_t(r) * 40 + size_t(c)]) return false;
  return true;
}

// Left edge of the cell with zero-based index i, in a grid three cells wide. Index 5 (slot 6) is
// column 5 % 3 = 2, so x = 20 + 2 x 207 = 434.
int cell_x(int i) { return 20 + (i % 3) * 207; }
// Top edge of the same cell. Index 5 is row 5 / 3 = 1, so y = 68 + 116 = 184.
int cell_y(int i) { return 68 + (i / 3) * 116; }

// The results of remove are ignored on purpose: a slot that has no file makes it fail, and that is
// the state wanted here.
void remove_slot_files(void) {
  for (int n = 1; n <= 9; ++n) {
    std::remove(slot_file(n).c_str());
    std::remove(thumb_file(n).c_str());
  }
}

// Gives each test empty slots, no refusal and rewind switched off, while the machine itself runs
// on from wherever the previous test left it. Tests must therefore not assume a frame number or a
// yield site on entry.
class LocalStates : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_machine());
    s_reason = nullptr;
    // The 0 switches rewind off; 60 and 6 are the depth and interval it would use. The call is
    // wrapped so that its output does not mix with the test log.
    captured([] { genesis_local_states_configure(user_dir().c_str(), 0, 60, 6); });
    remove_slot_files();
  }
  // Closes a menu or view that a failed assertion left open. Otherwise the next test could not
  // open its own, since opening is refused while one is up.
  void TearDown() override { genesis_local_states_cancel(); }
};

// ---- The live thumbnail's fit ---------------------------------------------------------

TEST(LocalStatesFit, FrameFittedWithItsAspect) {
  // The first row is the frame and its pitch, the second the rectangle expected inside the 128 x
  // 90 thumbnail. The full-width height is t = 128 x h / w. For 256 x 224 that is 112, above 90,
  // so the width becomes 90 x 256 / 224 = 102 and the left margin (128 - 102) / 2 = 13. For 640 x
  // 100 it is 20, leaving (90 - 20) / 2 = 35 rows above.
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
        // Frame pixels are never black, so opaque black marks the border. Comparing both ways
        // catches a picture that spills over its rectangle as well as one that leaves part of it
        // unfilled.
        ASSERT_EQ(p != 0xFF000000u, inside) << c.w << "x" << c.h << " at " << x << "," << y;
        ASSERT_NE(p, 0xDEADBEEFu | 0xFF000000u) << "padding sampled: " << c.w << "x" << c.h;
      }
    }
  }
  // The last picture pixel of 320 x 224: frame row 88 x 224 / 89 = 221, column 127 x 320 / 128 = 317.
  const std::vector<uint32_t> frame = pattern(320, 224, 320);
  uint32_t out[SLOT_THUMB_PIXELS];
  local_states_fit_thumbnail(frame.data(), 320, 320, 224, out);
  // The row goes to bit 12 and up, the column to the low bits: 221 is 0xDD and 317 is 0x13D,
  // giving 0xFF1DD13D. Both source coordinates round down; rounding to nearest would give column
  // 318 instead.
  EXPECT_EQ(out[88 * SLOT_THUMB_W + 127], 0xFF000000u | 221u << 12 | 317u | 0x100000u);
}

// ---- Save and load through the menu --------------------------------------------------

TEST_F(LocalStates, MenuSaveRunOnAcceptReturnsToTheSavedMoment) {
  const std::vector<uint32_t> frame = pattern(320, 224, 320);
  // The frame has to be noted before the menu opens. While a menu or view is up, noted frames
  // leave the live thumbnail alone, and the save stores that live thumbnail.
  genesis_local_states_note_frame(frame.data(), 320, 320, 224);
  run_to_budget_yield();
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  // The menu opens on index 0, so one row down is index 3, which is slot 4.
  genesis_local_states_move(+3);
  EXPECT_EQ(genesis_local_states_selected_slot(), 4);
  const std::string err = captured([] { EXPECT_EQ(genesis_local_states_save(), 1); });
  EXPECT_EQ(err, "[SAVE] saved " + slot_file(4) + "\n");
  EXPECT_STREQ(g_local_states.status, "SLOT 4 SAVED");
  EXPECT_EQ(genesis_local_states_is_open(), 2) << "a save keeps the menu open";
  EXPECT_TRUE(file_exists(slot_file(4)));
  const std::string thumb = read_file(thumb_file(4));
  ASSERT_EQ(thumb.size(), 46108u);
  EXPECT_EQ(thumb.compare(0, 8, std::string("GTHUMB1\0", 8)), 0);
  // The trailer is recomputed from the state file as it lies on disk, so this also proves that the
  // length and checksum cover the final bytes of that file.
  EXPECT_EQ(thumb.substr(46088), state_mark(read_file(slot_file(4)))) << "bound to the state beside it";
  EXPECT_EQ(g_local_states.slots[3].exists, 1);
  EXPECT_EQ(g_local_states.slots[3].thumb_valid, 1);
  EXPECT_EQ(0, memcmp(g_local_states.slots[3].thumb, g_local_states.live, sizeof g_local_states.live));
  // Copies are needed because g_ram and the video memory are the live machine and change with the
  // frames run below.
  const std::vector<uint8_t> ram(g_ram, g_ram + GLUE_RAM_SIZE);
  const std::vector<uint8_t> vram(g_machine.vdp.vram, g_machine.vdp.vram + sizeof g_machine.vdp.vram);
  genesis_local_states_cancel();

  run_frames(30);
  run_to_budget_yield();
  // Without this check a load that did nothing could pass, because the memory compared below might
  // simply not have changed.
  ASSERT_NE(std::vector<uint8_t>(g_ram, g_ram + GLUE_RAM_SIZE), ram) << "the cartridge moved on";
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  EXPECT_STREQ(g_local_states.status, "") << "opening clears the status";
  // Reopening put the selection back on the first slot, so the move to slot 4 has to be repeated
  // before accepting.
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
  // No state file exists in slot 2, as this call stores the thumbnail alone. There is nothing to
  // bind to, so the file is the bare 46088 bytes without a trailer.
  genesis_local_states_slot_saved(2);
  EXPECT_EQ(read_file(thumb_file(2)).size(), 46088u);
  // 0 and 10 lie just outside the slot range 1 to 9. They are ignored and must not produce a file
  // name from the bad number.
  genesis_local_states_slot_saved(0);
  genesis_local_states_slot_saved(10);
  EXPECT_EQ(list_folder(user_dir()).count("native_save_0.bin.thumb"), 0u);

  std::string upper = slot_file(7);
  for (char& ch : upper) ch = ch == '/' ? '\\' : char(toupper(static_cast<unsigned char>(ch)));
  // Starting only remembers which slot the path belongs to. The thumbnail is written when a finish
  // arrives for the same path with a success flag of 1.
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
  // The path must match a slot file to its end. A name that merely begins like one leaves no slot
  // pending.
  genesis_local_states_save_started((user_dir() + "native_save_1.bin.old").c_str());
  EXPECT_EQ(g_local_states.pending_slot, 0);
}

// Folder commits that fail after each rename (fsync of a folder wrapped):
// the state and its thumbnail are in place, each said to be written once
// with the folder's failure, and the slot shows its picture.
TEST_F(LocalStates, SavesWhoseFolderCannotBeSyncedAreToldAsWritten) {
  const std::vector<uint32_t> frame = pattern(320, 224, 320);
  genesis_local_states_note_frame(frame.data(), 320, 320, 224);
  run_to_budget_yield();
  // The system's own text for EIO is inserted, since its wording differs between C libraries.
  const std::string unsynced = std::string(" written, but its folder could not be synced: ") + std::strerror(EIO) +
                               "; it may not survive a power cut\n";
  // From here until it is set back to 0, syncing a folder reports EIO. The files are still written
  // and renamed, so both saves count as done and the menu's save returns 1.
  g_folder_sync_fault = EIO;
  const std::string quick = captured([] { genesis_local_states_slot_saved(2); });
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  genesis_local_states_move(+2);
  const std::string menu = captured([] { EXPECT_EQ(genesis_local_states_save(), 1); });
  g_folder_sync_fault = 0;
  // One line only, because slot_saved stores just the thumbnail. The menu's save stores two files
  // and so reports twice, and the order of its lines shows that the state goes into place before
  // the thumbnail.
  EXPECT_EQ(quick, "[SAVE] " + thumb_file(2) + unsynced);
  EXPECT_EQ(read_file(thumb_file(2)).size(), 46088u);
  EXPECT_EQ(menu, "[SAVE] " + slot_file(3) + unsynced + "[SAVE] " + thumb_file(3) + unsynced);
  EXPECT_EQ(read_file(thumb_file(3)).substr(46088), state_mark(read_file(slot_file(3))));
  EXPECT_EQ(g_local_states.slots[2].thumb_valid, 1);
  for (const std::string& name : list_folder(user_dir()))
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name << " left behind";
}

// ---- Thumbnail validity, moves, the picture ----------------------------------------------

TEST_F(LocalStates, ThumbnailValidityDecidesPictureOrWord) {
  std::vector<uint32_t> thumb(SLOT_THUMB_PIXELS);
  // The unsigned product wraps, and the shift by 8 leaves 24 bits of colour under the opaque
  // alpha. Neighbouring pixels get very different colours, so a sample taken one pixel off is
  // noticed.
  for (int i = 0; i < SLOT_THUMB_PIXELS; ++i) thumb[size_t(i)] = 0xFF000000u | uint32_t(i) * 2654435761u >> 8;
  // Exactly 46088 bytes, the shortest file that counts as a thumbnail. The first case drops one
  // byte and is rejected; the second adds one and is accepted, because surplus that is not a whole
  // trailer is ignored.
  const std::string whole = thumb_bytes(thumb);
  struct Case {
    int slot;
    bool state;
    std::string thumb;  // empty: none
    const char* word;   // null: the picture
  } cases[] = {
      {1, true, whole.substr(0, 46087), "SAVED"},
      {2, true, whole + "x", nullptr},
      {7, true, whole + state_mark("state"), nullptr},         // pictures the state beside it
      {8, true, whole + state_mark("older state"), "SAVED"},   // pictures an earlier save
      {9, true, whole + state_mark("state").substr(0, 19), nullptr},  // no whole trailer: unbound
      {3, true, thumb_bytes(thumb, "GTHUMB2"), "SAVED"},
      {4, false, whole, "EMPTY"},
      {5, true, "", "SAVED"},
      {6, false, "", "EMPTY"},
  };
  for (const Case& c : cases) {
    if (c.state) write_file(slot_file(c.slot), "state");
    if (!c.thumb.empty()) write_file(thumb_file(c.slot), c.thumb);
  }
  // The files must be in place by now, because opening is what reads the slots. The same files
  // written after this line would not show in the picture.
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  draw();
  for (const Case& c : cases) {
    const int x = cell_x(c.slot - 1), y = cell_y(c.slot - 1);
    if (c.word) {
      // The corner of the picture area has to keep its empty colour, which shows that a rejected
      // thumbnail was not drawn in part beneath the word.
      EXPECT_EQ(picture_at(x + 6, y + 5), 0xFF17243Cu) << c.slot;
      EXPECT_TRUE(shows_word(x + 43, y + 44, c.word)) << c.slot << " " << c.word;
    } else {
      // Destination (c, r) takes source (c x 128 / 120, r x 90 / 84).
      for (const auto& [col, row] : {std::pair{0, 0}, std::pair{119, 83}, std::pair{60, 40}})
        EXPECT_EQ(picture_at(x + 6 + col, y + 5 + row), thumb[size_t(row * 90 / 84 * 128 + col * 128 / 120)])
            << c.slot << " at " << col << "," << row;
    }
    // A slot exists by its state file alone. Slot 4 has a good thumbnail but no state and counts
    // as empty; slot 5 is the reverse and counts as saved.
    EXPECT_EQ(g_local_states.slots[c.slot - 1].exists, c.state ? 1 : 0) << c.slot;
  }
}

// Moves work on the zero-based index and clamp at 0 and 8 instead of wrapping. From index 6, +3
// gives 9 and stops at 8, so a move down from the bottom row changes the column. From index 1, -3
// gives -2 and stops at 0.
TEST_F(LocalStates, MovesClampAndEmptySlotsAcceptNothing) {
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  EXPECT_EQ(genesis_local_states_open_menu(), 0) << "refused while open";
  EXPECT_EQ(genesis_local_states_open_rewind(), 0) << "refused while a modal is open";
  struct Case {
    int from, delta, to;
  } cases[] = {{6, +3, 8}, {1, -3, 0}, {0, -1, 0}, {8, +1, 8}, {4, -1, 3}, {4, +3, 7}};
  for (const Case& c : cases) {
    // Sets the starting index directly, so that each case stands alone and does not depend on the
    // result of the one before.
    g_local_states.selected = c.from;
    genesis_local_states_move(c.delta);
    EXPECT_EQ(genesis_local_states_selected_slot(), c.to + 1) << c.from << " by " << c.delta;
  }
  // Index 2 is slot 3, whose files SetUp removed. Accepting it must neither report an error nor
  // close the menu.
  g_local_states.selected = 2;
  const std::string err = captured([] { EXPECT_EQ(genesis_local_states_accept(), 0); });
  EXPECT_EQ(err, "") << "an empty slot loads nothing";
  EXPECT_EQ(genesis_local_states_is_open(), 2);
  EXPECT_STREQ(g_local_states.status, "");
  genesis_local_states_cancel();
  EXPECT_EQ(genesis_local_states_is_open(), 0);
  // Index 2 was selected a moment ago, so this shows that after closing the reported slot is back
  // to the first.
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
  // Put straight into the status field, so the status line can be probed without provoking a real
  // failure. It must come after opening, which clears the text.
  snprintf(g_local_states.status, sizeof g_local_states.status, "SAVE FAILED");
  draw();
  // Probes sit on both sides of each edge. A cell is 194 x 107, so its far corner is at +193,
  // +106. The thumbnail is 120 x 84 at +6, +5, so its last pixel is at +125, +88 and the cell's
  // fill begins one pixel to the right.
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
  // Puts a real game's refusal behind the descriptor's wrapper, so the messages checked below
  // carry that game's own wording.
  s_reason = vask::snapshot_reason;
  std::string err = captured([] { EXPECT_EQ(genesis_local_states_open_menu(), 0); });
  EXPECT_EQ(err, "") << "the refusal is the runner's to show";
  EXPECT_EQ(genesis_local_states_is_open(), 0) << "no slot menu for a game that refuses states";
  err = captured([] { EXPECT_EQ(genesis_local_states_quick_save(1), 0); });
  EXPECT_EQ(err,
            "[SAVE] unavailable: Mid-battle save states and rewind are unavailable. Save Game stores native progress "
            "codes.\n");
  EXPECT_FALSE(file_exists(slot_file(1)));
  EXPECT_FALSE(file_exists(thumb_file(1)));
  for (const std::string& name : list_folder(user_dir()))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "nothing staged: " << name;

  // Opened while allowed, the menu's save and load meet the refusal.
  s_reason = nullptr;
  // The refusal also blocks opening, so the menu has to be opened while saves are allowed and the
  // refusal switched on afterwards. That is the way to reach the menu's own failure paths.
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  s_reason = vask::snapshot_reason;
  captured([] { EXPECT_EQ(genesis_local_states_save(), 0); });
  EXPECT_STREQ(g_local_states.status, "SAVE FAILED");
  EXPECT_EQ(genesis_local_states_is_open(), 2);
  s_reason = nullptr;
  // A successful save is needed here. On an empty slot, accept returns 0 without a word, and the
  // load's refusal would not be reached.
  ASSERT_EQ(genesis_local_states_save(), 1);
  s_reason = vask::snapshot_reason;
  // Moves the machine away from the saved moment, so a load that went ahead despite the refusal
  // would change the digest.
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
  // Two different pictures are used, this one for the files already stored and a second one for
  // the store that is cut off. A replaced thumbnail would then differ from the bytes kept in
  // thumb.
  const std::vector<uint32_t> first = pattern(320, 224, 320);
  genesis_local_states_note_frame(first.data(), 320, 320, 224);
  run_to_budget_yield();
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  captured([] { ASSERT_EQ(genesis_local_states_save(), 1); });
  genesis_local_states_cancel();
  const std::string state = read_file(slot_file(1));
  const std::string thumb = read_file(thumb_file(1));
  ASSERT_EQ(thumb.size(), 46108u);
  run_frames(10);
  run_to_budget_yield();
  const std::vector<uint32_t> second = pattern(256, 224, 256);
  genesis_local_states_note_frame(second.data(), 256, 256, 224);

  // Done in a child because an unprivileged process cannot raise a hard limit again once it is
  // lowered, and the tests that follow need to write whole files. The exit code tells which step
  // went wrong: 2 the limit, 3 the menu, 4 a save that was not refused properly.
  const int status = run_child([] {
    // The default action of this signal ends the process. Once it is ignored, a write past the
    // limit fails with an error instead, and that error path is what is tested.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {40000, 40000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    // No result is checked here. The parent compares the thumbnail file afterwards, which shows
    // whether this store left the old one alone.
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

// A save killed between its two files (in a child, ended at the fault
// point): before the state's replace the slot keeps its old state with its
// old picture; after it the new state shows without a picture. The next
// whole save binds a picture again; the killed child's temporary is swept.
TEST_F(LocalStates, KilledSaveNeverShowsAPictureOfAnotherState) {
  const std::vector<uint32_t> first = pattern(320, 224, 320);
  genesis_local_states_note_frame(first.data(), 320, 320, 224);
  run_to_budget_yield();
  captured([] { ASSERT_EQ(genesis_local_states_quick_save(3), 1); });
  const std::string old_state = read_file(slot_file(3)), old_thumb = read_file(thumb_file(3));
  const std::vector<uint32_t> second = pattern(256, 224, 256);
  genesis_local_states_note_frame(second.data(), 256, 256, 224);
  // The state has to differ from the stored one, or the parent could not tell by comparing bytes
  // whether the replace took place.
  run_frames(10);
  run_to_budget_yield();

  struct Case {
    int point;
    bool new_state;
    const char* word;  // null: the old picture
  } cases[] = {
      {LOCAL_STATES_FAULT_THUMB_STAGED, false, nullptr},
      {LOCAL_STATES_FAULT_STATE_STORED, true, "SAVED"},
  };
  for (const Case& c : cases) {
    // A static can be named in a lambda without being captured, so the fault handler below stays
    // free of captures and can serve as a plain function pointer. It is set before the child
    // starts, which inherits the value.
    static int s_point;
    s_point = c.point;
    const int status = run_child([] {
      g_local_states_fault = [](int point) {
        // _exit runs no destructors or exit handlers, so nothing tidies up after the cut, much as
        // with a killed process. The staged temporary stays behind for the sweep below.
        if (point == s_point) _exit(0);
      };
      ::testing::internal::CaptureStderr();
      genesis_local_states_quick_save(3);
      // Reached only if the chosen point was not passed during the save, so exit code 0 proves
      // that the cut happened where intended.
      return 1;  // not cut
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "cut at " << c.point;
    EXPECT_EQ(read_file(slot_file(3)) != old_state, c.new_state) << c.point;
    // The thumbnail file is the old one in both cases. In the second it stands beside a new state,
    // and only the mismatch between its trailer and that state keeps the old picture from being
    // shown.
    EXPECT_EQ(read_file(thumb_file(3)), old_thumb) << c.point;
    ASSERT_EQ(genesis_local_states_open_menu(), 1);
    draw();
    const int x = cell_x(2), y = cell_y(2);
    EXPECT_EQ(g_local_states.slots[2].thumb_valid, c.word ? 0 : 1) << c.point;
    if (c.word)
      EXPECT_TRUE(shows_word(x + 43, y + 44, c.word)) << c.point;
    else
      EXPECT_EQ(picture_at(x + 6, y + 5), g_local_states.slots[2].thumb[0]) << c.point;
    genesis_local_states_cancel();
    EXPECT_EQ(platform_atomic_sweep_stale(user_dir().c_str()), 1) << "the child's staged thumbnail";
    // Restores the pair of old state and old thumbnail, so the second case starts from the same
    // valid slot as the first.
    write_file(slot_file(3), old_state);
  }
  captured([] { ASSERT_EQ(genesis_local_states_quick_save(3), 1); });
  // No menu is opened here, so the slots are read again by hand; otherwise the checks would see
  // what the last opening had loaded.
  local_states_refresh_slots();
  EXPECT_EQ(g_local_states.slots[2].thumb_valid, 1);
  EXPECT_EQ(0, memcmp(g_local_states.slots[2].thumb, g_local_states.live, sizeof g_local_states.live));
  for (const std::string& name : list_folder(user_dir()))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "no temporary left: " << name;
}

// ---- The machine-state capture ---------------------------------------------------------

TEST_F(LocalStates, CaptureBufferFitsTheBound) {
  // The capture takes the buffer and its capacity by address and may exchange both. Too small by
  // one byte, it grows to the bound; from the bound up to 4096 bytes above, it is kept; at 4097
  // above, it is cut back to the bound.
  run_to_budget_yield();
  const size_t bound = genesis_rb_bound();
  ASSERT_GT(bound, 4096u);
  struct Case {
    long from;  // capacity relative to the bound
    size_t capacity;
  } cases[] = {{-1, bound}, {0, bound}, {4096, bound + 4096}, {4097, bound}};
  for (const Case& c : cases) {
    size_t capacity = size_t(long(bound) + c.from);
    void* buffer = malloc(capacity);
    size_t size = 0;
    ASSERT_EQ(genesis_rb_capture(nullptr, 1, &buffer, &capacity, &size), 1) << c.from;
    EXPECT_EQ(capacity, c.capacity) << c.from;
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, capacity);
    // Frees whatever pointer the capture left behind, which need not be the one allocated above.
    free(buffer);
  }
}

// ---- Rewind: configuration ----------------------------------------------------------------

class Rewind : public LocalStates {
 protected:
  // Replaces the base version, so it repeats the cancel. The variables and the extra size are
  // cleared before configuring, because the settings are read at that moment and the machine is
  // shared with the tests that follow.
  void TearDown() override {
    for (const char* name : {"VUREZUDOVAZED_REWIND", "VUREZUDOVAZED_REWIND_DEPTH", "VUREZUDOVAZED_REWIND_INTERVAL"})
      unsetenv(name);
    s_game_extra = 0;
    genesis_local_states_cancel();
    captured([] { genesis_local_states_configure(user_dir().c_str(), 0, 60, 6); });
  }
  // Configures with the settings' defaults (on, 60, 6) under env.
  std::string configure(const std::vector<std::pair<const char*, const char*>>& env, int enabled = 1) {
    // Clears all three before setting the case's own, so a value from the previous case cannot
    // leak in. The variables have to be set before the configure call, which is what reads them.
    for (const char* name : {"VUREZUDOVAZED_REWIND", "VUREZUDOVAZED_REWIND_DEPTH", "VUREZUDOVAZED_REWIND_INTERVAL"})
      unsetenv(name);
    for (const auto& [name, value] : env) setenv(name, value, 1);
    return captured([&] { genesis_local_states_configure(user_dir().c_str(), enabled, 60, 6); });
  }
  // One guest frame, then its picture noted.
  void frame_and_note(void) {
    // The frame runs first and the note comes second, because noting is what takes a snapshot when
    // one is due. A snapshot thus holds the machine as it stands after that frame.
    run_frames(1);
    genesis_local_states_note_frame(picture_.data(), 320, 320, 224);
  }
  std::vector<uint32_t> picture_ = pattern(320, 224, 320);
};

TEST_F(Rewind, SettingsClampsAndSwitches) {
  // The span is depth x interval / 60 seconds: depth 2 is raised to 4, and 4 x 6 / 60 = 0.4. Depth
  // stays within 4 to 240 and the interval within 1 to 60; an empty variable counts as unset. A
  // switch of 0 or 00 turns rewind off, while words such as off do not.
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    int enabled;
    const char* line;  // null: off, no line
  } cases[] = {
      {{}, 1, "[rewind] 60 snapshots, interval 6 (6.0 seconds)\n"},
      {{{"VUREZUDOVAZED_REWIND_DEPTH", "2"}}, 1, "[rewind] 4 snapshots, interval 6 (0.4 seconds)\n"},
      {{{"VUREZUDOVAZED_REWIND_DEPTH", "1000"}}, 1, "[rewind] 240 snapshots, interval 6 (24.0 seconds)\n"},
      {{{"VUREZUDOVAZED_REWIND_DEPTH", ""}}, 1, "[rewind] 60 snapshots, interval 6 (6.0 seconds)\n"},
      {{{"VUREZUDOVAZED_REWIND_INTERVAL", "0"}}, 1, "[rewind] 60 snapshots, interval 1 (1.0 seconds)\n"},
      {{{"VUREZUDOVAZED_REWIND_INTERVAL", "100"}}, 1, "[rewind] 60 snapshots, interval 60 (60.0 seconds)\n"},
      {{{"VUREZUDOVAZED_REWIND", "0"}}, 1, nullptr},
      {{{"VUREZUDOVAZED_REWIND", "00"}}, 1, nullptr},
      {{{"VUREZUDOVAZED_REWIND", "off"}}, 1, "[rewind] 60 snapshots, interval 6 (6.0 seconds)\n"},
      {{{"VUREZUDOVAZED_REWIND", "no"}}, 1, "[rewind] 60 snapshots, interval 6 (6.0 seconds)\n"},
      {{{"VUREZUDOVAZED_REWIND", "1"}}, 0, nullptr},  // the runner's off (a game's refusal) stays off
  };
  for (const Case& c : cases) {
    const std::string err = configure(c.env, c.enabled);
    const std::string what = c.env.empty() ? "(none)" : std::string(c.env[0].first) + "=" + c.env[0].second;
    if (c.line) {
      EXPECT_NE(err.find(c.line), std::string::npos) << what << ": " << err;
    } else {
      EXPECT_EQ(err.find(" snapshots, interval "), std::string::npos) << what << ": " << err;
      EXPECT_EQ(g_local_states.ring, nullptr) << what;
    }
  }
  // Off: frames are noted for the thumbnail only, and the view never opens.
  configure({{"VUREZUDOVAZED_REWIND", "0"}});
  const std::string err = captured([&] {
    // Twelve frames would give two snapshots at the default interval of 6, enough to open the view
    // if rewind were on.
    for (int i = 0; i < 12; ++i) frame_and_note();
  });
  EXPECT_EQ(err, "");
  EXPECT_EQ(genesis_local_states_open_rewind(), 0);
  EXPECT_EQ(genesis_local_states_history_bytes(), 0u);
}

// ---- Rewind: captures ------------------------------------------------------------------------

TEST_F(Rewind, CapturesEverySixthFrameButNotUnderAModal) {
  // Uses the defaults, depth 60 and interval 6.
  configure({});
  std::string err = captured([&] {
    for (int i = 0; i < 5; ++i) frame_and_note();
  });
  EXPECT_EQ(g_local_states.count, 0) << "five frames noted";
  EXPECT_EQ(genesis_local_states_open_rewind(), 0);
  err = captured([&] { frame_and_note(); });
  ASSERT_EQ(g_local_states.count, 1) << "the sixth";
  size_t size = 0;
  ASSERT_NE(rbe_snap_ring_peek(g_local_states.ring, 1, &size), nullptr);
  char line[200];
  // The snapshot's size depends on the machine, so the expected lines are built from the size read
  // back from the ring.
  snprintf(line, sizeof line, "[rewind] snapshot size %zu bytes; full ring about %.1f MiB\n", size,
           60.0 * double(size) / 1048576.0);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  snprintf(line, sizeof line,
           "[rewind] local presentation 0 bytes; retained history %zu bytes; budget 128 MiB (plus one capture spare)\n",
           size + 60 * 46112);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  // Each of the 60 entries is charged 46112 bytes for its thumbnail from the start, used or not;
  // to that comes the size of the snapshots held.
  EXPECT_EQ(genesis_local_states_history_bytes(), size + 60 * 46112);
  EXPECT_EQ(genesis_local_states_open_rewind(), 0) << "one snapshot";

  // Under the slot menu nothing is captured and the live thumbnail stays.
  ASSERT_EQ(genesis_local_states_open_menu(), 1);
  const std::vector<uint32_t> live(g_local_states.live, g_local_states.live + SLOT_THUMB_PIXELS);
  // A plain colour unlike picture_, so any update of the live thumbnail while the menu is open
  // would show in the comparison below.
  const std::vector<uint32_t> other(320 * 224, 0x00123456u);
  for (int i = 0; i < 12; ++i) genesis_local_states_note_frame(other.data(), 320, 320, 224);
  EXPECT_EQ(g_local_states.count, 1);
  EXPECT_EQ(std::vector<uint32_t>(g_local_states.live, g_local_states.live + SLOT_THUMB_PIXELS), live);
  genesis_local_states_cancel();

  err = captured([&] {
    for (int i = 0; i < 6; ++i) frame_and_note();
  });
  EXPECT_EQ(g_local_states.count, 2);
  EXPECT_EQ(err, "") << "the size lines come with the first capture only";
  ASSERT_EQ(genesis_local_states_open_rewind(), 1) << "two snapshots";
  EXPECT_EQ(genesis_local_states_is_open(), 1);
  for (int i = 0; i < 12; ++i) genesis_local_states_note_frame(other.data(), 320, 320, 224);
  EXPECT_EQ(g_local_states.count, 2) << "nor under the rewind view";
  EXPECT_EQ(genesis_local_states_open_menu(), 0);

  // A state file's load clears the history; shutdown says what it held.
  genesis_local_states_cancel();
  // Empties the ring but keeps it allocated. The fixed thumbnail share remains, 60 x 46112 =
  // 2766720 bytes, the figure that shutdown then prints.
  genesis_local_states_clear();
  EXPECT_EQ(g_local_states.count, 0);
  EXPECT_EQ(rbe_snap_ring_count(g_local_states.ring), 0);
  EXPECT_EQ(genesis_local_states_history_bytes(), 60u * 46112u);
  err = captured([] { genesis_local_states_shutdown(); });
  EXPECT_EQ(err, "[rewind] shutdown: 0 snapshots retained, 2766720 guest/presentation/thumbnail bytes\n");
  EXPECT_EQ(genesis_local_states_open_rewind(), 0);
}

// Age 2 of 5 restored: the machine of that capture, the same frames after it,
// the newer history gone and the next capture numbered after it.
TEST_F(Rewind, RestoreReturnsToTheChosenCapture) {
  // With an interval of 1, each noted frame becomes a snapshot, so the five frames below get ticks
  // 1 to 5 and at[i] belongs to tick i + 1.
  configure({{"VUREZUDOVAZED_REWIND_INTERVAL", "1"}});
  run_to_budget_yield();
  std::vector<E2eHashes> at;  // after each capture's frame
  std::vector<uint64_t> frame_numbers;
  captured([&] {
    for (int i = 0; i < 5; ++i) {
      frame_and_note();
      at.push_back(e2e_hashes());
      frame_numbers.push_back(e2e_frame_number());
    }
  });
  ASSERT_EQ(g_local_states.count, 5);
  // The view opens on the newest snapshot. Index 0 is the oldest, so with five held the selection
  // starts at 4, and two steps back give index 2, reported as 3.
  ASSERT_EQ(genesis_local_states_open_rewind(), 1);
  genesis_local_states_move(-1);
  genesis_local_states_move(-1);
  EXPECT_EQ(genesis_local_states_selected_slot(), 3) << "age 2";
  // Clamping after each move gives 0, then 4, then 2. If the moves were merely added up, 2 - 9 + 9
  // - 2 would end at 0 and select the wrong snapshot.
  genesis_local_states_move(-9);
  genesis_local_states_move(+9);
  genesis_local_states_move(-2);
  EXPECT_EQ(g_local_states.selected, 2) << "clamped to 0..4 on the way";
  const int restores = s_after_restore;
  captured([] { EXPECT_EQ(genesis_local_states_accept(), 1); });
  EXPECT_EQ(genesis_local_states_is_open(), 0);
  EXPECT_EQ(s_after_restore, restores + 1);
  // Index 2 stays as the newest entry with the two older ones. Ticks 4 and 5 are dropped, because
  // they belong to a future that the restore has undone.
  EXPECT_EQ(g_local_states.count, 3);
  EXPECT_EQ(rbe_snap_ring_count(g_local_states.ring), 3);
  EXPECT_EQ(rbe_snap_ring_newest_tick(g_local_states.ring), 3u);
  EXPECT_EQ(e2e_hashes().ram, at[2].ram) << "the third capture's moment";
  for (int i = 3; i < 5; ++i) {
    // The input comes from the recorded numbers: for i = 3 it is the frame after frame_numbers[2],
    // the one restored. The replay gets the same pads as the first run, so any difference in the
    // hashes comes from the restore.
    e2e_run_frame(e2e_pad_script(frame_numbers[size_t(i) - 1] + 1));
    const E2eHashes h = e2e_hashes();
    EXPECT_EQ(h.frame, at[size_t(i)].frame) << i;
    EXPECT_EQ(h.ram, at[size_t(i)].ram) << i;
  }
  genesis_local_states_note_frame(picture_.data(), 320, 320, 224);
  EXPECT_EQ(g_local_states.count, 4);
  EXPECT_TRUE(rbe_snap_ring_has(g_local_states.ring, 4)) << "the restored tick plus one";
  EXPECT_EQ(rbe_snap_ring_newest_tick(g_local_states.ring), 4u);
}

// A snapshot that no longer loads: the view stays open, the machine as it was.
TEST_F(Rewind, FailedRestoreKeepsTheViewOpen) {
  configure({{"VUREZUDOVAZED_REWIND_INTERVAL", "1"}});
  captured([&] {
    for (int i = 0; i < 3; ++i) frame_and_note();
  });
  ASSERT_EQ(genesis_local_states_open_rewind(), 1);
  genesis_local_states_move(-1);
  // With three snapshots the view opens at index 2, and the step back selects index 1, which is
  // tick 2, the entry damaged here.
  size_t size = 0;
  // peek returns a pointer into the ring's own storage. Casting away const damages the very bytes
  // that accept will read, not a copy of them.
  uint8_t* blob = static_cast<uint8_t*>(const_cast<void*>(rbe_snap_ring_peek(g_local_states.ring, 2, &size)));
  ASSERT_NE(blob, nullptr);
  // Flipping every bit guarantees a changed byte whatever its value was.
  blob[0] ^= 0xFF;  // the magic
  RbDigest before;
  genesis_rb_digest(&before);
  captured([] { EXPECT_EQ(genesis_local_states_accept(), 0); });
  EXPECT_EQ(genesis_local_states_is_open(), 1);
  EXPECT_EQ(g_local_states.count, 3);
  RbDigest after;
  genesis_rb_digest(&after);
  EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
}

// Snapshots of over 64 MiB: two exceed the budget, so one entry stays.
TEST_F(Rewind, OversizedSnapshotsKeepOneEntry) {
  // 70 MiB for each snapshot: two need at least 140 MiB against a budget of 128 MiB. Rather than
  // refuse the new snapshot, the ring drops the older one, so tick 3 is what remains.
  s_game_extra = size_t(70) << 20;
  configure({{"VUREZUDOVAZED_REWIND_INTERVAL", "1"}});
  captured([&] {
    for (int i = 0; i < 3; ++i) frame_and_note();
  });
  EXPECT_EQ(g_local_states.count, 1);
  EXPECT_EQ(rbe_snap_ring_count(g_local_states.ring), 1);
  EXPECT_EQ(rbe_snap_ring_newest_tick(g_local_states.ring), 3u);
  EXPECT_EQ(genesis_local_states_open_rewind(), 0);
  EXPECT_GT(genesis_local_states_history_bytes(), size_t(70) << 20);
}

// ---- Rewind: the view's picture -----------------------------------------------------------------

TEST_F(Rewind, ViewPictureProbes) {
  // Six snapshots are more than the four columns probed below. The selected one is drawn in the
  // rightmost column, at x = 20 + 153 x 3 = 479, with older ones to its left.
  configure({{"VUREZUDOVAZED_REWIND_INTERVAL", "1"}});
  captured([&] {
    for (int i = 0; i < 6; ++i) frame_and_note();
  });
  ASSERT_EQ(genesis_local_states_open_rewind(), 1);
  genesis_local_states_move(-1);
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(genesis_local_states_overlay(&px, &w, &h), 1);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 448);
  // Destination (70, 49) of a 141 x 99 frame takes source (70 x 128 / 141, 49 x 90 / 99) = (63, 44).
  const uint32_t thumb = g_local_states.live[44 * SLOT_THUMB_W + 63];
  struct Probe {
    int x, y;
    uint32_t colour;
    const char* what;
  } probes[] = {
      {0, 0, 0x00000000u, "transparent top"},
      {639, 275, 0x00000000u, "transparent to row 275"},
      {0, 276, 0xFFF6C66Bu, "top line"},
      {639, 278, 0xFFF6C66Bu, "top line, row 278"},
      {5, 279, 0xEC101A31u, "panel"},
      {639, 447, 0xEC101A31u, "panel, last pixel"},
      {20 + 153 * 3, 334, 0xFFF6C66Bu, "selected outline, rightmost"},
      {20 + 153 * 3 + 140, 334 + 98, 0xFFF6C66Bu, "selected outline, far corner"},
      {20, 334, 0xFF7483A0u, "older outline"},
      {20 + 153 * 2 + 70, 334 + 49, thumb, "a thumbnail's middle"},
  };
  for (const Probe& p : probes) EXPECT_EQ(px[p.y * 640 + p.x], p.colour) << p.what;
  // The time line: selection x interval / 60 seconds, one decimal.
  const auto says = [&](const char* seconds) {
    std::vector<uint32_t> ref(88 * 8, 0xEC101A31u);
    gen_ovl_draw_text(ref.data(), 88, 8, 0, 0, seconds, 0xFFF2F1EAu, 1);
    EXPECT_EQ(genesis_local_states_overlay(&px, &w, &h), 1);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 88; ++c)
        if (px[(313 + r) * 640 + 20 + c] != ref[size_t(r) * 88 + size_t(c)]) return false;
    return true;
  };
  // The selection was at index 4, so this reaches the oldest, index 0, five snapshots behind the
  // newest. At an interval of 1 that is 5 / 60 = 0.083 seconds, shown as 0.1.
  genesis_local_states_move(-4);
  EXPECT_TRUE(says("0.1 SECONDS")) << "5 frames back";
  genesis_local_states_move(+5);
  EXPECT_TRUE(says("0.0 SECONDS")) << "the newest";
}

}  // namespace
