// The progress runtime: start (identity, file, migration or load), the
// per-instruction and per-frame hooks, the save action, the level provider
// and game 1's two self-tests.
//
// Sections: state; watched addresses; helpers; start; hooks; the save action;
// the level provider; the save self-test; entry points.
#include "games/features/progress_runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "games/features/achievement_ui.h"
#include "games/features/achievements.h"
#include "games/features/extras_ui.h"
#include "games/features/kd1_level_catalog.h"
#include "games/features/progress_internal.h"
#include "games/features/progress_runtime_internal.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/ferroxui_checksums.h"

namespace vask_progress_runtime {
namespace {

// --- state ---

State s = [] {
  State init{};
  // A zeroed record would mean level 0 is under test; -1 means no test.
  init.test_index = -1;
  return init;
}();

constexpr char digits[17] = "0123456789abcdef";

enum : uint32_t {
  PC_PASSWORD_SHOWN = 0x01BECC,
  PC_ENDING_SHOWN = 0x028F1A,
  PC_TEST_TITLE = 0x01C5A4,
  PC_TEST_QUEUE = 0x01D7B6,
  PAD_UP = 0x01,
  PAD_DOWN = 0x02,
  PAD_LEFT = 0x04,
  PAD_RIGHT = 0x08,
  PAD_B = 0x10,
  PAD_C = 0x20,
  PAD_A = 0x40,
  PAD_START = 0x80,
  PAD_MORE = 0xFF00,  // X, Y, Z, Mode and the bits past them
};

// --- watched addresses ---

// Three replay routines close together: one mask over 64 addresses from the
// first.
constexpr uint32_t MASK_BASE = 0x01DCE4;
// Bits 0, 8 and 54, the distances of the three addresses from the base.
constexpr uint64_t MASK = 1ull << (0x01DCE4 - MASK_BASE) | 1ull << (0x01DCEC - MASK_BASE) |
                          1ull << (0x01DD1A - MASK_BASE);

struct Watched {
  uint32_t pc;
  int32_t game;
};

// Sorted, for the binary search.
constexpr Watched kWatched[] = {
    {0x001950, 1}, {0x001A14, 1}, {0x003A38, 2}, {0x006F9A, 2}, {0x01BD6C, 1}, {0x01BD7C, 1},
    {0x01BECC, 1}, {0x01C5A4, 1}, {0x01C9CE, 1}, {0x01CAF6, 1}, {0x01CB0C, 1}, {0x01D7B6, 1},
    {0x01DB7E, 1}, {0x01DB88, 1}, {0x01DD90, 1}, {0x028F1A, 1}, {0x028F2E, 1}, {0x04913E, 2},
    {0x049708, 2}, {0x049908, 2}, {0x049926, 2}, {0x058EF2, 2},
};
// Counted from the table, so a new row takes part in the search and the block map without another
// edit; the assertion on the total must then be raised.
constexpr size_t kWatchedCount = sizeof kWatched / sizeof kWatched[0];

constexpr bool sorted() {
  // Equal neighbours fail as well, so an address can belong to one game only.
  for (size_t i = 1; i < kWatchedCount; ++i)
    if (kWatched[i - 1].pc >= kWatched[i].pc) return false;
  return true;
}
static_assert(sorted() && kWatchedCount + 3 == 25, "the watched addresses: 22 searched and 3 by mask");

// The 1 KiB blocks below $060000 that hold a watched address: one load and
// one bit test turn nearly every instruction away before the tree.
constexpr uint32_t BLOCK_SHIFT = 10;
// $060000 / 1024 = 384 blocks, which fill six 64-bit words with none left over.
constexpr uint32_t BLOCKS = 0x060000 >> BLOCK_SHIFT;
struct Blocks {
  uint64_t bits[BLOCKS / 64];
};
constexpr Blocks make_blocks() {
  Blocks b{};
  // Address $01DB7E lies in block 118, which is bit 54 of word 1.
  for (const Watched& w : kWatched) b.bits[(w.pc >> BLOCK_SHIFT) / 64] |= 1ull << ((w.pc >> BLOCK_SHIFT) % 64);
  // The mask addresses are not in kWatched, so their block must be marked here; otherwise they
  // would be found only as long as a table address happens to share it.
  for (uint32_t pc : {0x01DCE4u, 0x01DCECu, 0x01DD1Au})
    b.bits[(pc >> BLOCK_SHIFT) / 64] |= 1ull << ((pc >> BLOCK_SHIFT) % 64);
  return b;
}
constexpr Blocks kBlocks = make_blocks();
static_assert(kWatched[kWatchedCount - 1].pc < 0x060000, "every watched address below the blocks' end");

inline bool in_watched_block(uint32_t pc) {
  const uint32_t block = pc >> BLOCK_SHIFT;
  // The range test guards the array index: an address at or above $060000 is turned away before
  // bits is read.
  return block < BLOCKS && ((kBlocks.bits[block / 64] >> (block % 64)) & 1);
}

}  // namespace

// Narrows in three steps: the block map, the mask window, then the binary search. Returns 1 and
// sets *game on a hit; on a miss *game keeps its old value, so the caller must test the result
// first.
int watched(uint32_t pc, int32_t* game) {
  if (!in_watched_block(pc)) return 0;
  // The subtraction is unsigned, so an address below the base wraps to a huge number and fails the
  // test.
  if (pc - MASK_BASE < 64) {
    // Inside the window the mask alone decides and the table is not searched. A new watched
    // address from $01DCE4 to $01DD23 therefore belongs in the mask, not in kWatched.
    if (!((MASK >> (pc - MASK_BASE)) & 1)) return 0;
    *game = 1;
    return 1;
  }
  size_t lo = 0, hi = kWatchedCount;
  // The range is half open: hi is one past the last candidate, and the loop ends when lo meets it.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kWatched[mid].pc == pc) {
      *game = kWatched[mid].game;
      return 1;
    }
    if (kWatched[mid].pc < pc)
      lo = mid + 1;
    else
      hi = mid;
  }
  return 0;
}

const State& state(void) { return s; }

namespace {

// --- helpers ---

void set_status(const char* text) {
  // A longer text is cut to fit with its zero byte, and null gives an empty status.
  const size_t n = text ? strnlen(text, STATUS_BYTES - 1) : 0;
  // memmove, because callers also pass s.status itself, and source and target are then the same
  // bytes.
  if (n) memmove(s.status, text, n);
  s.status[n] = '\0';
}

int32_t game(void) { return s.store.game; }

void refresh_unlocks(void) {
  // Built from zero on every call, so an achievement that is no longer unlocked loses its bit.
  uint32_t flags = 0;
  const uint32_t n = vask_achievements_count();
  for (uint32_t i = 0; i < n; ++i) {
    const AchievementItem* e = vask_achievements_item(i);
    // Bit n stands for the n-th entry of kUnlockAchievements; an unlock time of 0 means still
    // locked.
    for (uint32_t bit = 0; bit < 4; ++bit)
      if (e && e->id == kUnlockAchievements[bit] && e->unlock_time != 0) flags |= 1u << bit;
  }
  s.session.unlock_flags = flags;
}

bool same_row(const ProgressEntry& a, const ProgressEntry& b) {
  // Leaves value out: a row seen on a screen carries its guest address there, while a row built
  // from the ROM table carries 0, and both can be the same password. The length of a must be at
  // most 8.
  return a.mode == b.mode && a.stage == b.stage && a.length == b.length && memcmp(a.code, b.code, a.length) == 0;
}

void test_line(uint32_t pc) {
  fprintf(stderr, "[progress-test] pc=%06X status=%u elapsed=%u pulse=%u\n", pc, uint32_t(s.replay.state),
          s.replay.frames, s.replay.press_count);
}

// A flag counts when it is exactly "1".
bool exactly_one(const char* name) {
  const char* v = getenv(name);
  return v && strcmp(v, "1") == 0;
}

// Non-empty, decimal digits only, at most max: the value; else -1.
int32_t digits_at_most(const char* v, int32_t max) {
  if (!v || !*v) return -1;
  int64_t n = 0;
  for (const char* p = v; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    n = n * 10 + (*p - '0');
    // Tested after each digit, so n cannot overflow however long the text is. With a maximum of
    // 96, "12" gives 12, "007" gives 7, and "97", "-1" and "1x" give -1.
    if (n > max) return -1;
  }
  return int32_t(n);
}

// Sets every switch back before reading the environment, so a second start does not inherit a
// half-finished test. The trace switch works for both games, the tests for game 1 only.
void read_switches(int32_t g) {
  s.trace_progress = exactly_one("VASK_PROGRESS_TRACE");
  s.save_test_mode = 0;
  s.save_test_done = 0;
  s.save_test_pending = 0;
  s.test_index = -1;
  s.test_queued = 0;
  s.test_cancel_after = 0;
  s.test_queue_title = 0;
  if (g != 1) return;
  if (const char* m = getenv("VASK_KD1_SAVE_TEST")) {
    if (strcmp(m, "save") == 0) s.save_test_mode = 1;
    if (strcmp(m, "reload") == 0) s.save_test_mode = 2;
    if (strcmp(m, "empty") == 0) s.save_test_mode = 3;
  }
  const int32_t index = digits_at_most(getenv("VASK_KD1_REPLAY_TEST_INDEX"), LEVEL_INDEX_MAX);
  // Indices 8 to 19 hold no password, so asking for one of them leaves the test off.
  if (index >= 0 && !(index >= 8 && index <= 19)) s.test_index = index;
  s.test_queue_title = exactly_one("VASK_KD1_REPLAY_TEST_QUEUE_TITLE");
  const int32_t after = digits_at_most(getenv("VASK_KD1_REPLAY_TEST_CANCEL_AFTER"), CANCEL_AFTER_MAX);
  // Both 0 and an unreadable number leave the automatic cancel off.
  if (after > 0) s.test_cancel_after = after;
}

// --- start ---

// A start that leaves saving off: the status text is also the Extras notice.
int unavailable(const char* text) {
  set_status(text);
  vask_extras_ui_notice(s.status);
  return 0;
}

// Identifies the image, finds its progress file, fills the store and then sets up session and
// replay on it. The result tells whether saving is available; s.ready tells whether the hooks run,
// and after a load failure the two can differ.
int start(int32_t g, const uint8_t* image, uint64_t size) {
  vask_progress_ui_reset(&s.prompt);
  s.navigation_requested = 0;
  read_switches(g);
  // Cleared before the first early return, so a failed start leaves the hooks and the level
  // provider of an earlier image switched off.
  s.ready = 0;
  s.load_failure = nullptr;
  set_status("SAVE UNAVAILABLE");
  // An empty folder means that no usable settings path was given.
  if (!s.folder[0] || !image || size >= (uint64_t(1) << 32)) return unavailable(s.status);

  uint8_t digest[32];
  ferroxui_sha256_compute(image, size_t(size), digest);
  char identity[65];
  for (int i = 0; i < 32; ++i) {
    // The high half of the byte comes first: $A7 becomes "a7". The digits must be lower case,
    // because store_valid and the strcmp with the accepted identities take no other form.
    identity[2 * i] = digits[digest[i] >> 4];
    identity[2 * i + 1] = digits[digest[i] & 15];
  }
  identity[64] = '\0';

  // Only game 1 with a list of identities takes the checked path with migration; without a list it
  // loads its file directly, as game 2 does.
  const bool accepted = g == 1 && s.kd1_hashes;
  if (accepted) {
    // An empty or over-long list is refused before an entry is read.
    if (s.kd1_hash_count < 1 || s.kd1_hash_count > 8) return unavailable(s.status);
    bool found = false;
    for (uint64_t i = 0; i < s.kd1_hash_count && !found; ++i)
      found = s.kd1_hashes[i] && strcmp(s.kd1_hashes[i], identity) == 0;
    if (!found) return unavailable("SAVE IMAGE IDENTITY UNAVAILABLE");
  }

  if (!vask_progress_init(&s.store, g, identity)) return unavailable(s.status);
  // The name carries the first 16 of the 64 digits; the whole identity is inside the file and is
  // compared by the load.
  const int n = snprintf(s.path, sizeof s.path, "%svask%u-progress-%.16s.bin", s.folder, uint32_t(g), identity);
  // snprintf returns the length it wanted, so a result of the buffer size or more means a cut
  // name. The path is emptied then, since a cut name could be another file.
  if (n < 0 || size_t(n) >= sizeof s.path) {
    s.path[0] = '\0';
    return unavailable(s.status);
  }

  if (accepted) {
    ProgressMigrationStats st;
    // A failure does not end the start; it is kept in s.load_failure and dealt with below,
    // together with that of a plain load.
    if (!kd1_progress_migration_run(&s.store, s.folder, identity, s.kd1_hashes, uint32_t(s.kd1_hash_count), image,
                                    size, &st)) {
      fprintf(stderr, "[progress-migration] FAIL status=%u; prior files preserved\n", st.status);
      s.load_failure = "SAVED PROGRESS COULD NOT BE LOADED";
    }
    if (st.written || st.invalid || st.corrupt_legacy)
      fprintf(stderr, "[progress-migration] imported=%u invalid=%u corrupt_legacy=%u written=%u\n", st.imported,
              st.invalid, st.corrupt_legacy, st.written);
  } else if (vask_progress_file_exists(s.path) && !vask_progress_load(&s.store, s.path)) {
    // A missing file does not come here: it is an ordinary first run with an empty store. Only a
    // file that exists, or may exist, and cannot be loaded is a failure.
    s.load_failure = "SAVE FILE COULD NOT BE READ";
  }

  // Without the file the store stays empty and saving stays off, so the file
  // that could not be read is never replaced; the levels the achievements
  // open are still offered.
  if (s.load_failure) s.path[0] = '\0';
  s.ready = vask_progress_session_init(&s.session, &s.store, image, size);
  // The replay keeps the image pointer, so the image must stay in memory as long as the hooks run.
  vask_progress_replay_init(&s.replay, uint32_t(g), image, size);
  const ExtrasLevelProvider provider{nullptr, level_count, level_item, level_launch};
  // Registered before the return for a load failure, because levels are offered in that case too.
  vask_extras_ui_set_level_provider(&provider);
  if (s.load_failure) {
    fprintf(stderr, "[progress] %s\n", s.load_failure);
    // Told once per settings call; starting again with the same settings repeats only the log line
    // and the status.
    if (!s.load_failure_told) vask_achievement_ui_notice(s.load_failure);
    s.load_failure_told = 1;
    // Returns 0 for saving, but s.ready keeps the result of the session setup, so hooks and level
    // list go on working.
    return unavailable(s.load_failure);
  }
  set_status("SAVE AT A PASSWORD SCREEN");
  return s.ready;
}

// --- hooks ---

// The level index's row from the image's table (Practice 0-7, Normal, Hard,
// Back 20-79, Alien 80-96).
void replay_test_request(uint32_t pc) {
  const uint32_t index = uint32_t(s.test_index);
  ProgressEntry row{};
  // Index 5 is mode 0, stage 6. The gap from 8 to 19 must not arrive here, since it would come out
  // as mode 0 with stages 9 to 20; read_switches keeps it out.
  if (index < 8) {
    row.mode = 0;
    row.stage = uint16_t(index + 1);
  } else if (index < 80) {
    // Index 25 gives mode 1 and stage 6; index 79 gives mode 3 and stage 20.
    row.mode = uint16_t(index / 20);
    row.stage = uint16_t(index % 20 + 1);
  } else {
    row.mode = 4;
    // Index 80 is stage 1 and index 96 is stage 17.
    row.stage = uint16_t(index - 79);
  }
  row.length = 4;
  // Four bytes per level: index 25 is read at $01E87E + 100 = $01E8E2.
  const uint64_t at = KD1_PASSWORD_TABLE + 4ull * index;
  // With an image too short for the entry no request is made, and only the log line below is
  // written.
  if (at + 4 <= s.session.image_size) {
    memcpy(row.code, s.session.image + at, 4);
    vask_progress_replay_request(&s.replay, &row);
  }
  test_line(pc);
}

}  // namespace

void watched_before(uint32_t pc, uint8_t* ram, uint32_t ram_size, uint32_t* d, uint32_t* a) {
  int32_t owner = 0;
  // The block map lets through every address of a marked block, so the exact address is checked
  // here, and then that it belongs to the loaded game: an address of the other game means nothing
  // in this one.
  if (!watched(pc, &owner) || !s.ready || owner != s.store.game) return;
  // Taken before the test request, so the change made by that request is reported at the end as
  // well.
  const int32_t replay_before = s.replay.state;
  // One request per start: test_queued stays set until read_switches clears it.
  if (s.test_index >= 0 && !s.test_queued && pc == (s.test_queue_title ? PC_TEST_TITLE : PC_TEST_QUEUE)) {
    s.test_queued = 1;
    replay_test_request(pc);
  }
  // Runs before the replay, which may overwrite the entered code in work RAM at this same address;
  // the session must see RAM as the game left it.
  vask_progress_session_before(&s.session, pc, ram, ram_size, a);
  vask_progress_replay_before(&s.replay, pc, ram, ram_size, d, a);
  // No save prompt after a load failure, because there is no path to save to.
  if (game() == 1 && !s.load_failure) {
    const ProgressEntry* current = vask_progress_session_current(&s.session);
    // A row's value is the address it was seen at, so the prompt learns whether the current
    // password came from the screen being shown and not from an earlier one.
    const uint32_t screen = pc == PC_ENDING_SHOWN ? PC_ENDING_SHOWN : PC_PASSWORD_SHOWN;
    vask_progress_ui_before(&s.prompt, pc, current && current->value == screen);
    // Only marks the save as due; save_test_step carries it out at the next input frame, outside
    // the instruction hook.
    if (s.save_test_mode == 1 && !s.save_test_done && pc == PC_PASSWORD_SHOWN && current) s.save_test_pending = 1;
  }
  // Compares states, so the player gets one notice per change and not one per watched instruction.
  if (s.replay.state != replay_before) {
    vask_extras_ui_notice(vask_progress_replay_status_text(&s.replay));
    // The highest byte printed is $39, which needs 58 bytes of RAM.
    if ((s.test_index >= 0 || s.trace_progress) && ram_size >= 58) {
      test_line(pc);
      fprintf(stderr, "[progress-test] stage=%02X%02X ptr=%02X%02X%02X%02X d4=%08X code=%02X%02X%02X%02X\n",
              ram[0x34], ram[0x35], ram[0x2E], ram[0x2F], ram[0x30], ram[0x31], d[4], ram[0x36], ram[0x37],
              ram[0x38], ram[0x39]);
    }
  }
}

namespace {

void save_test_step(void);

// One frame of port 0: advances the save test and the replay, then picks who owns the pad. The
// save prompt comes first, then the replay, then the player.
uint16_t input(uint16_t pad) {
  save_test_step();
  const int32_t state_before = s.replay.state;
  // The test cancel comes before the frame step, so a canceled replay no longer overrides the pad
  // in this frame. Finished states are left as they are.
  if (s.test_index >= 0 && s.test_queued && s.test_cancel_after && s.replay.frames >= uint32_t(s.test_cancel_after) &&
      s.replay.state >= PROGRESS_REPLAY_REQUESTED && s.replay.state <= PROGRESS_REPLAY_ACCEPTED)
    vask_progress_replay_cancel(&s.replay);
  int override = 0;
  uint32_t buttons = 0;
  vask_progress_replay_frame(&s.replay, &override, &buttons);
  if (s.test_index >= 0 && (override || s.replay.state != state_before)) {
    test_line(0);
    fprintf(stderr, "[progress-test] override=%d buttons=%u\n", override, buttons);
  }

  if (game() == 1) {
    int32_t bits = 0;
    if (pad & PAD_UP) bits |= PROGRESS_MENU_UP;
    if (pad & PAD_DOWN) bits |= PROGRESS_MENU_DOWN;
    // Either A or C confirms; B is reported with the directions left and right as some other
    // button.
    if (pad & (PAD_A | PAD_C)) bits |= PROGRESS_MENU_CONFIRM;
    if (pad & PAD_START) bits |= PROGRESS_MENU_START;
    if (pad & (PAD_LEFT | PAD_RIGHT | PAD_B | PAD_MORE)) bits |= PROGRESS_MENU_OTHER;
    int32_t owns = 0, start_pressed = 0;
    // A nonzero result asks for the save now; the outcome must be handed back through
    // vask_progress_ui_saved so that the prompt can show it.
    if (vask_progress_ui_frame(&s.prompt, bits, &owns, &start_pressed)) {
      // An empty path means saving is off, and this counts as a failed save without trying to
      // write.
      const int ok = s.path[0] && vask_progress_session_save(&s.session, s.path);
      set_status(ok ? "PROGRESS SAVED" : "SAVE FAILED");
      fprintf(stderr, "[progress] %s\n", s.status);
      vask_progress_ui_saved(&s.prompt, ok);
    }
    // While the prompt owns the pad the game sees nothing, or Start alone when the prompt passes
    // it on.
    if (owns) return start_pressed ? uint16_t(PAD_START) : uint16_t(0);
  }
  if (override) {
    // Built from the replay's buttons only, so the player's own presses are dropped meanwhile. The
    // bits differ: A moves from bit 0 to $40, B from bit 1 to $10, C from bit 2 to $20.
    uint16_t out = 0;
    if (buttons & 1) out |= PAD_A;
    if (buttons & 2) out |= PAD_B;
    if (buttons & 4) out |= PAD_C;
    return out;
  }
  return pad;
}

// --- the save action ---

void save_action(void) {
  // The load failure is tested first: the session may be ready and hold a password, yet the advice
  // to open a password screen would not help.
  if (s.load_failure) {
    set_status(s.load_failure);  // why saving is off
  } else if (!s.ready || !vask_progress_session_current(&s.session)) {
    set_status("SAVE AT A PASSWORD SCREEN");
  } else if (s.path[0] && vask_progress_session_save(&s.session, s.path)) {
    set_status("PROGRESS SAVED");
    fprintf(stderr, "[progress] %s\n", s.status);
  } else {
    fprintf(stderr, "[progress] %s\n", "SAVE FAILED");
    set_status("SAVE FAILED - PREVIOUS SAVE KEPT");
  }
  // Each outcome ends here, so the player sees the result in Extras, success or not.
  vask_extras_ui_notice(s.status);
  vask_extras_ui_open();
}

// Shared gate of the level callbacks: they answer only for the loaded game and after a start that
// made the session ready.
bool serves(int32_t g, uint32_t index) { return s.ready && g == game() && index < PROVIDER_INDEX_LIMIT; }

}  // namespace

// --- the level provider ---

uint64_t level_count(void*, int32_t g) {
  if (!serves(g, 0)) return 0;
  if (g == 1) {
    // Refreshed at each query, because an achievement may have been unlocked since the last one
    // and it changes which levels the catalog lists.
    refresh_unlocks();
    return kd1_level_catalog_count(&s.session);
  }
  return vask_progress_session_count(&s.session);
}

int level_item(void*, int32_t g, uint32_t index, ExtrasLevelRow* row) {
  if (!serves(g, index) || !row) return 0;
  if (g == 1) {
    refresh_unlocks();
    Kd1LevelItem item;
    if (!kd1_level_catalog_item(&s.session, index, &item)) return 0;
    // Writes into the shared state because the row hands out pointers; the texts must outlive this
    // call.
    snprintf(s.title, sizeof s.title, "%s", item.title);
    snprintf(s.detail, sizeof s.detail, "%s", item.saved ? "SAVED PROGRESS" : "AVAILABLE TO REPLAY");
  } else {
    const ProgressEntry* e = vask_progress_session_item(&s.session, index);
    char password[16] = {};
    // Tested before the title is formatted, so a missing row or one without a readable password
    // leaves the previous texts alone.
    if (!e || !vask_progress_session_text(&s.session, e, password)) return 0;
    snprintf(s.title, sizeof s.title, "MODE %u / STAGE %u", uint32_t(e->mode), uint32_t(e->stage));
    snprintf(s.detail, sizeof s.detail, "PASSWORD %s - ENTER ON PASSWORD SCREEN", password);
  }
  // Both pointers refer to buffers that the next level_item call overwrites, so a caller must use
  // or copy the texts before asking for another row.
  row->title = s.title;
  row->detail = s.detail;
  row->enabled = 1;
  return 1;
}

int level_launch(void*, int32_t g, uint32_t index) {
  if (!serves(g, index)) return 0;
  if (g == 2) {
    const ProgressEntry* e = vask_progress_session_item(&s.session, index);
    // A refused row leaves the replay as it was and gives no notice.
    if (e && vask_progress_replay_request(&s.replay, e))
      vask_extras_ui_notice(vask_progress_replay_status_text(&s.replay));
    return 0;  // Extras stays open while the player opens the password screen
  }
  refresh_unlocks();
  Kd1LevelItem item;
  ProgressEntry row;
  // Each step needs the one before: the index gives mode and stage, these give the code, and the
  // replay checks the code against the image. A failure at one of them returns 0 with no
  // navigation requested.
  if (!kd1_level_catalog_item(&s.session, index, &item) ||
      !kd1_level_catalog_request_code(&s.session, item.mode, item.stage, &row) ||
      !vask_progress_replay_request(&s.replay, &row))
    return 0;
  // Picked up once by vask_progress_runtime_take_navigation_request.
  s.navigation_requested = 1;
  set_status("LOADING SELECTED LEVEL");
  vask_extras_ui_notice(s.status);
  return 1;
}

namespace {

// --- the save self-test ---

bool write_ppm(const char* path, const std::vector<uint32_t>& px) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  fprintf(f, "P6\n%u %u\n255\n", uint32_t(SAVE_TEST_WIDTH), uint32_t(SAVE_TEST_HEIGHT));
  std::vector<uint8_t> rgb(px.size() * 3);
  for (size_t i = 0; i < px.size(); ++i) {
    // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; $FF102030 is
    // written as the bytes $10, $20, $30 and the top byte is dropped.
    rgb[3 * i] = uint8_t(px[i] >> 16);
    rgb[3 * i + 1] = uint8_t(px[i] >> 8);
    rgb[3 * i + 2] = uint8_t(px[i]);
  }
  const bool ok = fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  // fclose stands first in the expression so that the file is closed even after a short write;
  // buffered data may also fail only at this point.
  return fclose(f) == 0 && ok;
}

// Runs once per start. Mode 1 waits for a password screen and saves, mode 2 checks progress
// already loaded, mode 3 expects no rows. Modes 1 and 2 then reread the file and go through the
// Extras level list as a player would, ending in one PASS or FAIL line.
void save_test_step(void) {
  if (!s.save_test_mode || s.save_test_done) return;
  bool ok = true;
  if (s.save_test_mode == 1) {
    // Not marked done while waiting, so the step is tried again each frame until the hook has seen
    // the screen.
    if (!s.save_test_pending) return;
    s.save_test_done = 1;
    s.save_test_pending = 0;
    const ProgressEntry* current = vask_progress_session_current(&s.session);
    // The frame comes after the hook, so the current password is checked once more before it is
    // saved.
    if (current && current->value == PC_PASSWORD_SHOWN) {
      vask_progress_runtime_action("vask.save");
      // The action itself returns 1 even for a failed save; only the status text tells the
      // outcome.
      ok = strcmp(s.status, "PROGRESS SAVED") == 0;
    } else {
      ok = false;
    }
  }
  s.save_test_done = 1;
  const uint32_t count = vask_progress_session_count(&s.session);
  if (s.save_test_mode == 3) {
    fprintf(stderr, "[progress-save-test] %s fresh-profile count=%u\n", count == 0 ? "PASS" : "FAIL", count);
    return;
  }

  const ProgressEntry* first = vask_progress_session_item(&s.session, 0);
  ProgressEntry saved{};
  if (first) {
    // A copy, because the values are compared and printed after the interface calls below.
    saved = *first;
    auto fresh = std::make_unique<ProgressStore>();
    ProgressSession reread;
    // The new store needs its game and identity first, since load refuses a store without them.
    // The file must then yield the same row count and the same first row as the running session.
    ok = ok && vask_progress_init(fresh.get(), s.store.game, s.store.identity) &&
         vask_progress_load(fresh.get(), s.path) &&
         vask_progress_session_init(&reread, fresh.get(), s.session.image, s.session.image_size) &&
         vask_progress_session_count(&reread) == count && vask_progress_session_item(&reread, 0) &&
         same_row(*vask_progress_session_item(&reread, 0), saved);
  } else {
    ok = false;
  }

  vask_extras_ui_reset();
  vask_extras_ui_open();
  // Accept on the first Extras entry should open the level page with its first row selected, which
  // the page state must confirm.
  vask_extras_ui_input(FERROX_UI_ACCEPT, 1, 0);
  ExtrasUiState page;
  vask_extras_ui_state(&page);
  ok = ok && page.page_kind == 1 && page.selection == 0;

  std::vector<uint32_t> px(size_t(SAVE_TEST_WIDTH) * SAVE_TEST_HEIGHT, 0xFF000000u);
  vask_extras_ui_render(px.data(), SAVE_TEST_WIDTH, SAVE_TEST_HEIGHT, SAVE_TEST_WIDTH * 4);
  char ppm[FOLDER_BYTES + 32];
  // The file name takes 24 characters and its zero byte, so the 32 bytes beyond the folder size
  // are enough.
  snprintf(ppm, sizeof ppm, "%sprogress-save-levels.ppm", s.folder);
  // write_ppm stands before && so that the picture is written even when an earlier check has
  // failed.
  ok = write_ppm(ppm, px) && ok;

  int64_t found = -1;
  const uint64_t levels = level_count(nullptr, game());
  // Stops at the first level with the saved mode and stage. Without a saved row the loop is
  // skipped and found stays -1, which fails the test below.
  for (uint64_t n = 0; first && n < levels && found < 0; ++n) {
    Kd1LevelItem item;
    if (kd1_level_catalog_item(&s.session, uint32_t(n), &item) && item.mode == saved.mode && item.stage == saved.stage)
      found = int64_t(n);
  }
  // The page opens at row 0, so found presses of Down reach the level; with -1 none are sent.
  for (int64_t n = 0; n < found; ++n) vask_extras_ui_input(FERROX_UI_DOWN, 1, 0);
  // Read before the accept, because a successful launch closes Extras and the selection is needed
  // for the check.
  vask_extras_ui_state(&page);
  vask_extras_ui_input(FERROX_UI_ACCEPT, 1, 0);

  // A requested value of 0 shows that the row was built from the ROM table and not taken from the
  // save, whose row carries the screen's address.
  ok = ok && found >= 0 && !vask_extras_ui_is_open() && s.replay.requested.value == 0 &&
       int64_t(page.selection) == found && s.replay.state == PROGRESS_REPLAY_REQUESTED &&
       same_row(s.replay.requested, saved);
  // Takes the request back, so the test does not type a password into the running game.
  vask_progress_replay_cancel(&s.replay);
  // Still open only if the launch was refused; closing it leaves the same screen in both cases.
  if (vask_extras_ui_is_open()) vask_extras_ui_input(FERROX_UI_TOGGLE_MENU, 1, 0);
  fprintf(stderr, "[progress-save-test] %s mode=%d count=%u source=%06X target=%u/%u persisted=%s\n",
          ok ? "PASS" : "FAIL", s.save_test_mode, count, saved.value, uint32_t(saved.mode), uint32_t(saved.stage),
          s.path);
}

}  // namespace
}  // namespace vask_progress_runtime

// --- entry points ---

using namespace vask_progress_runtime;

void vask_progress_runtime_kd1_identities(const char* const* identities, uint32_t count) {
  // Keeps the pointer and copies nothing, so the list and its strings must stay valid for later
  // starts, and this call must come before the start that needs them.
  s.kd1_hashes = identities;
  s.kd1_hash_count = count;
}

// Derives the save folder from the settings path. It also switches the runtime off until the next
// start, so it must be called first.
void vask_progress_runtime_settings(const char* settings_path) {
  s.path[0] = '\0';
  s.ready = 0;
  s.load_failure = nullptr;
  s.load_failure_told = 0;
  s.folder[0] = '\0';
  if (!settings_path) return;
  const size_t n = strlen(settings_path);
  // A path too long for the buffer leaves the folder empty, and the next start then reports saving
  // as unavailable.
  if (n >= FOLDER_BYTES) return;
  size_t cut = 0;
  for (size_t i = 0; i < n; ++i)
    if (settings_path[i] == '/' || settings_path[i] == '\\') cut = i + 1;
  if (cut == 0) {
    // A bare file name means the current folder; the 3 bytes include the zero.
    memcpy(s.folder, "./", 3);
    return;
  }
  memcpy(s.folder, settings_path, cut);
  s.folder[cut] = '\0';
}

int vask_progress_runtime_start(int32_t game, const uint8_t* image, uint64_t size) { return start(game, image, size); }

// The block test comes first and alone, so that the common way out touches
// no stack and no state.
int vask_progress_runtime_before(uint32_t pc, uint8_t* ram, uint32_t ram_size, uint32_t* d, uint32_t* a) {
  if (!in_watched_block(pc)) [[likely]]
    return 0;
  watched_before(pc, ram, ram_size, d, a);
  // Says that the address lay in a marked block and the full check ran, not that it was a watched
  // address.
  return 1;
}

uint16_t vask_progress_runtime_input(int32_t port, uint16_t pad_bits) {
  // Other ports, and port 0 before a successful setup, get their pad bits back unchanged.
  if (port != 0 || !s.ready) return pad_bits;
  return input(pad_bits);
}

int vask_progress_runtime_action(const char* action_id) {
  if (!action_id || strcmp(action_id, "vask.save") != 0) return 0;
  save_action();
  // Means that the action was recognised; whether the save worked is in the status text.
  return 1;
}

const char* vask_progress_runtime_status(void) { return s.status; }

int vask_progress_runtime_prompt(int32_t* choice, const char** text) {
  return vask_progress_ui_prompt(&s.prompt, choice, text);
}

int32_t vask_progress_runtime_prompt_kind(void) { return vask_progress_ui_kind(&s.prompt); }

int vask_progress_runtime_take_navigation_request(void) {
  // A request counts only while the replay still waits for the password screen; one that was
  // canceled or has timed out needs no navigation.
  const int pending = s.navigation_requested && s.ready && s.store.game == 1 &&
                      s.replay.state == PROGRESS_REPLAY_REQUESTED;
  // Cleared whatever the answer, so a stale request cannot fire after a later change of state.
  s.navigation_requested = 0;
  return pending ? 1 : 0;
}

void vask_progress_runtime_navigation_status(const char* text, int32_t cancel) {
  // Only a running replay is canceled, so a late call does not turn a started or stopped one into
  // a canceled one.
  if (cancel && s.replay.state >= PROGRESS_REPLAY_REQUESTED && s.replay.state <= PROGRESS_REPLAY_ACCEPTED)
    vask_progress_replay_cancel(&s.replay);
  set_status(text);
  vask_extras_ui_notice(s.status);
}
