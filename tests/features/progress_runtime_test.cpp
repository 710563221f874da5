// The progress runtime in process on the synthetic image (our own codes)
// with synthetic work RAM and registers: the start table to ready and status,
// the refused file kept byte for byte through a run with saves, the test
// switches, the watched addresses, port 0's pad with the prompt, the save
// action, and both games' level lists through the provider Extras is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "games/features/achievement_ui.h"
#include "games/features/achievement_ui_internal.h"
#include "games/features/extras_ui.h"
#include "games/features/achievements.h"
#include "games/features/extras_ui_internal.h"
#include "games/features/progress_runtime.h"
#include "games/features/progress_runtime_internal.h"
#include "launcher/core/ferroxui_checksums.h"
#include "tests/features/progress_test_image.h"
#include "tests/host/host_test_files.h"
#include "tests/support/sha256sum.h"

namespace {

namespace rt = vask_progress_runtime;

// Gives the image's SHA-256 as 64 hexadecimal digits, the form the runtime compares with its
// accepted list. The first 16 digits also name the progress file, so the digits' form matters to
// both.
std::string identity_of(const std::vector<uint8_t>& image) {
  uint8_t d[32];
  ferroxui_sha256_compute(image.data(), image.size(), d);
  return hex_digest(d, 32);
}

// Environment variables belong to the whole process, so one left set would reach later tests.
// SetUp and TearDown both clear this list; a switch used by a new test has to be added here.
const char* const kSwitches[] = {"VASK_PROGRESS_TRACE", "VASK_KD1_SAVE_TEST", "VASK_KD1_REPLAY_TEST_INDEX",
                                 "VASK_KD1_REPLAY_TEST_QUEUE_TITLE", "VASK_KD1_REPLAY_TEST_CANCEL_AFTER"};

// The runtime and Extras keep their state between calls that take no handle, so one test could
// disturb the next. The fixture puts both back to a known start before and after a test, and
// supplies a temporary folder, an image with its identity, and guest RAM and registers to fill.
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kSwitches) unsetenv(v);
    vask_extras_ui_init(1, nullptr);
    settings_ = dir_.file("settings.ini");
    vask_progress_runtime_settings(settings_.c_str());
    // The identity has to be computed before accepted_ is filled, because accepted_ keeps a
    // pointer into id_'s text. Changing id_ later could leave that pointer dangling.
    id_ = identity_of(image_);
    accepted_ = {id_.c_str()};
    vask_progress_runtime_kd1_identities(nullptr, 0);
  }
  void TearDown() override {
    for (const char* v : kSwitches) unsetenv(v);
    vask_progress_runtime_settings(nullptr);
    vask_progress_runtime_kd1_identities(nullptr, 0);
    vask_extras_ui_init(1, nullptr);
  }
  int start(int game) { return vask_progress_runtime_start(game, image_.data(), image_.size()); }
  // Rebuilds the name the runtime gives its file. Tests plant files under this name and also look
  // there for the runtime's output, so it has to follow the runtime's own naming.
  std::string file(int game) { return dir_.file("vask" + std::to_string(game) + "-progress-" + id_.substr(0, 16) + ".bin"); }
  void before(uint32_t pc) { vask_progress_runtime_before(pc, ram_.data(), uint32_t(ram_.size()), regs_.d, regs_.a); }
  // Game 1's password screen showing level index i: detected at $01BECC.
  void kd1_screen(int index) {
    kd1_level(ram_, regs_, image_, index);
    before(0x01BECC);
  }
  // Writes a file where the next start will look, through the store's own add and save, so its
  // checksum is right. A failed ASSERT leaves just this helper; the calling test goes on.
  void put_store(int game, const std::vector<ProgressEntry>& rows) {
    auto st = std::make_unique<ProgressStore>();
    ASSERT_EQ(vask_progress_init(st.get(), game, id_.c_str()), 1);
    for (const ProgressEntry& e : rows) ASSERT_EQ(vask_progress_add(st.get(), &e), 1);
    ASSERT_EQ(vask_progress_save(st.get(), file(game).c_str()), 1);
  }

  TempDir dir_;
  std::string settings_;
  std::vector<uint8_t> image_ = synthetic_image();
  std::string id_;
  std::vector<const char*> accepted_;
  GuestRam ram_;
  GuestRegs regs_;
};

// The folder is the path up to and including its last slash of either kind. A bare name gives ./
// and an overlong path gives an empty folder, with which start refuses to save.
TEST_F(Runtime, SettingsFolder) {
  vask_progress_runtime_settings("settings.ini");
  EXPECT_STREQ(rt::state().folder, "./");
  vask_progress_runtime_settings("a\\b/c\\settings.ini");
  EXPECT_STREQ(rt::state().folder, "a\\b/c\\");
  // 1799 characters are still accepted. The call after this adds a slash and makes 1800: its
  // folder would be a single slash, yet it comes out empty, so the limit applies to the whole
  // path.
  vask_progress_runtime_settings(std::string(1799, 'x').c_str());
  EXPECT_STREQ(rt::state().folder, "./");
  vask_progress_runtime_settings(("/" + std::string(1799, 'x')).c_str());
  EXPECT_STREQ(rt::state().folder, "");
  EXPECT_EQ(start(2), 0);
  EXPECT_STREQ(vask_progress_runtime_status(), "SAVE UNAVAILABLE");
}

TEST_F(Runtime, StartTable) {
  const std::string other = std::string(64, 'e');
  const char* wrong[] = {other.c_str()};
  const char* with_null[] = {nullptr, id_.c_str()};
  // Nine good identities, so a refusal can come from the count and not from an entry.
  const char* nine[9];
  for (const char*& p : nine) p = id_.c_str();
  const struct Case {
    const char* name;
    int game;
    const char* const* list;
    uint32_t count;
    bool folder, image;
    uint64_t size;  // 0: the image's
    int ready;
    const char* status;
  } cases[] = {
      {"no folder", 2, nullptr, 0, false, true, 0, 0, "SAVE UNAVAILABLE"},
      {"no image", 2, nullptr, 0, true, false, 0, 0, "SAVE UNAVAILABLE"},
      {"2^32 bytes", 2, nullptr, 0, true, true, uint64_t(1) << 32, 0, "SAVE UNAVAILABLE"},
      {"game 3", 3, nullptr, 0, true, true, 0, 0, "SAVE UNAVAILABLE"},
      {"game 2", 2, nullptr, 0, true, true, 0, 1, "SAVE AT A PASSWORD SCREEN"},
      {"game 1 without a list", 1, nullptr, 0, true, true, 0, 1, "SAVE AT A PASSWORD SCREEN"},
      {"game 1 accepted", 1, accepted_.data(), 1, true, true, 0, 1, "SAVE AT A PASSWORD SCREEN"},
      // The start skips a null entry; the migration refuses the list.
      {"game 1 accepted after a null", 1, with_null, 2, true, true, 0, 0, "SAVED PROGRESS COULD NOT BE LOADED"},
      {"game 1 not accepted", 1, wrong, 1, true, true, 0, 0, "SAVE IMAGE IDENTITY UNAVAILABLE"},
      {"list count 0", 1, accepted_.data(), 0, true, true, 0, 0, "SAVE UNAVAILABLE"},
      {"list count 9", 1, nine, 9, true, true, 0, 0, "SAVE UNAVAILABLE"},
      {"game 2 ignores the list", 2, wrong, 1, true, true, 0, 1, "SAVE AT A PASSWORD SCREEN"},
  };
  // The rows share one fixture, so the folder, the list and the notice are set anew for each;
  // otherwise a row would inherit them from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vask_progress_runtime_settings(c.folder ? settings_.c_str() : nullptr);
    vask_progress_runtime_kd1_identities(c.list, c.count);
    vask_extras_ui_notice(nullptr);
    // The 2^32 row passes that size with the small test image. The refusal has to come from the
    // number alone, or the start would read past the end of the buffer.
    EXPECT_EQ(vask_progress_runtime_start(c.game, c.image ? image_.data() : nullptr, c.size ? c.size : image_.size()),
              c.ready);
    // A progress file that cannot be loaded leaves saving off, the levels
    // served.
    const bool load_failed = strcmp(c.status, "SAVED PROGRESS COULD NOT BE LOADED") == 0;
    // The flag and the return value differ in one case: when saved progress cannot be loaded,
    // start returns 0 while the flag is 1.
    EXPECT_EQ(rt::state().ready, c.ready || load_failed);
    EXPECT_STREQ(vask_progress_runtime_status(), c.status);
    if (!c.ready) {
      EXPECT_STREQ(vask_extras_ui::notice(), c.status);
      // 1 means the action's name was recognised, not that anything was saved. The action opens
      // Extras and replaces the refusal with the usual hint, except after a load failure, where
      // the reason stays.
      EXPECT_EQ(vask_progress_runtime_action("vask.save"), 1);
      EXPECT_STREQ(vask_progress_runtime_status(), load_failed ? c.status : "SAVE AT A PASSWORD SCREEN");
      EXPECT_EQ(vask_extras_ui_is_open(), 1);
      vask_extras_ui_reset();
    } else {
      EXPECT_STREQ(vask_extras_ui::notice(), "");
    }
  }
  EXPECT_TRUE(list_folder(dir_.path()).empty());  // starting writes nothing
  EXPECT_EQ(vask_progress_runtime_action("vask.other"), 0);
  EXPECT_EQ(vask_progress_runtime_action(nullptr), 0);
}

TEST_F(Runtime, RefusedFileIsKeptThroughARunWithSaves) {
  put_store(2, {test_kd2_row(image_, 1, 3, 0x058EF2)});
  std::string bytes = read_file(file(2));
  // Flipping one bit keeps the length and the row as they were, which leaves the checksum as the
  // ground for refusal.
  bytes[bytes.size() - 1] ^= 0x40;  // the checksum no longer matches
  write_file(file(2), bytes);
  const std::string sum = sha256sum_file(file(2));
  testing::internal::CaptureStderr();
  EXPECT_EQ(start(2), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[progress] SAVE FILE COULD NOT BE READ\n");
  EXPECT_STREQ(vask_progress_runtime_status(), "SAVE FILE COULD NOT BE READ");
  EXPECT_STREQ(vask_extras_ui::notice(), "SAVE FILE COULD NOT BE READ");
  EXPECT_STREQ(rt::state().path, "");
  // A complete password screen is set up and hooked, so the refusal below cannot be put down to
  // having no row to save.
  kd2_stage(ram_, regs_, image_, 1, 4, 4);
  before(0x058EF2);
  EXPECT_EQ(vask_progress_runtime_action("vask.save"), 1);
  EXPECT_STREQ(vask_progress_runtime_status(), "SAVE FILE COULD NOT BE READ") << "why saving is off";
  EXPECT_EQ(rt::level_count(nullptr, 2), 0u);
  EXPECT_EQ(sha256sum_file(file(2)), sum);
  EXPECT_EQ(list_folder(dir_.path()), std::set<std::string>{"vask2-progress-" + id_.substr(0, 16) + ".bin"});
}

TEST_F(Runtime, Game2SavesAndListsValidRows) {
  const std::vector<uint8_t> other = synthetic_image(1);
  // Both rows are stored under this image's identity, but the second carries a code from the other
  // image's table. The file loads without complaint, and that row is left out when the levels are
  // listed.
  put_store(2, {test_kd2_row(image_, 1, 3, 0x058EF2), test_kd2_row(other, 3, 2, 0x058EF2)});
  ASSERT_EQ(start(2), 1);
  EXPECT_EQ(rt::level_count(nullptr, 2), 1u);  // the other image's row is not listed
  EXPECT_EQ(rt::level_count(nullptr, 1), 0u);
  ExtrasLevelRow row{};
  ASSERT_EQ(rt::level_item(nullptr, 2, 0, &row), 1);
  EXPECT_STREQ(row.title, "MODE 1 / STAGE 3");
  char password[16] = {};
  const ProgressEntry want = test_kd2_row(image_, 1, 3);
  memcpy(password, want.code, want.length);
  EXPECT_EQ(std::string(row.detail), std::string("PASSWORD ") + password + " - ENTER ON PASSWORD SCREEN");
  EXPECT_EQ(row.enabled, 1);
  EXPECT_EQ(rt::level_item(nullptr, 2, 1, &row), 0);
  // Index 1 is the first past the end. 256 has a low byte of 0, so an index cut to eight bits
  // would wrongly return the first row.
  EXPECT_EQ(rt::level_item(nullptr, 2, 256, &row), 0);

  // Launching requests the replay; Extras stays open.
  EXPECT_EQ(rt::level_launch(nullptr, 2, 0), 0);
  EXPECT_EQ(rt::state().replay.state, PROGRESS_REPLAY_REQUESTED);
  EXPECT_EQ(vask_progress_runtime_take_navigation_request(), 0);  // game 1 only

  // A shown password saved by the action.
  kd2_stage(ram_, regs_, image_, 2, 5, 5);
  // The stage is in RAM, but the hook has not run. The action saves the row the hook recorded and
  // does not look at RAM itself.
  EXPECT_EQ(vask_progress_runtime_action("vask.save"), 1);
  EXPECT_STREQ(vask_progress_runtime_status(), "SAVE AT A PASSWORD SCREEN");  // not yet seen
  kd2_stage(ram_, regs_, image_, 1, 4, 4);
  before(0x058EF2);
  EXPECT_EQ(vask_progress_runtime_action("vask.save"), 1);
  EXPECT_STREQ(vask_progress_runtime_status(), "PROGRESS SAVED");
  EXPECT_EQ(vask_extras_ui_is_open(), 1);
  EXPECT_EQ(rt::level_count(nullptr, 2), 2u);
  // A file takes 88 bytes plus 17 for each row, so three rows make 139. Dropping the foreign row
  // would give 122.
  EXPECT_EQ(read_file(file(2)).size(), 88u + 17u * 3u);  // the foreign row stays in the file

  // A failed write keeps the previous save.
  std::filesystem::remove(file(2));
  // A folder under the file's own name makes the write fail even for a user whom file permissions
  // would not stop.
  std::filesystem::create_directory(file(2));
  EXPECT_EQ(vask_progress_runtime_action("vask.save"), 1);
  EXPECT_STREQ(vask_progress_runtime_status(), "SAVE FAILED - PREVIOUS SAVE KEPT");
}

// The switches are read at start, so a value is set first and start called after it. The return
// value is ignored here; the parsed fields in the state are what is tested.
TEST_F(Runtime, TestSwitches) {
  // -1 stands for no index. The accepted numbers have a gap: 7 passes, 8, 13 and 19 do not, 20
  // passes again, and 97 is too high. Trailing text, a minus sign and an empty value are refused,
  // while leading zeros are fine: 0005 gives 5.
  const struct {
    const char* index;
    int32_t want;
  } indexes[] = {{"0", 0},    {"7", 7},   {"8", -1},  {"13", -1}, {"19", -1}, {"20", 20},
                 {"96", 96},  {"97", -1}, {"5x", -1}, {"-1", -1}, {"", -1},   {"0005", 5}};
  for (const auto& c : indexes) {
    setenv("VASK_KD1_REPLAY_TEST_INDEX", c.index, 1);
    start(1);
    EXPECT_EQ(rt::state().test_index, c.want) << c.index;
    start(2);
    EXPECT_EQ(rt::state().test_index, -1) << "game 2, " << c.index;
  }
  // 0 means no cancel. 1801 is dropped, not trimmed to 1800, and 18x is not read as 18.
  const struct {
    const char* value;
    int32_t want;
  } cancels[] = {{"1800", 1800}, {"1801", 0}, {"18x", 0}, {"0", 0}, {"1", 1}};
  for (const auto& c : cancels) {
    setenv("VASK_KD1_REPLAY_TEST_CANCEL_AFTER", c.value, 1);
    start(1);
    EXPECT_EQ(rt::state().test_cancel_after, c.want) << c.value;
  }
  // The save test goes by exact lower-case name, so SAVE gives 0. The value column is used for
  // both other variables, which are switched on by a lone 1: 11 and yes count as off.
  const struct {
    const char* name;
    const char* value;
    int32_t save_test, trace, queue;
  } flags[] = {{"save", "1", 1, 1, 1}, {"reload", "11", 2, 0, 0}, {"empty", "yes", 3, 0, 0}, {"SAVE", "0", 0, 0, 0}};
  for (const auto& c : flags) {
    setenv("VASK_KD1_SAVE_TEST", c.name, 1);
    setenv("VASK_PROGRESS_TRACE", c.value, 1);
    setenv("VASK_KD1_REPLAY_TEST_QUEUE_TITLE", c.value, 1);
    start(1);
    EXPECT_EQ(rt::state().save_test_mode, c.save_test) << c.name;
    EXPECT_EQ(rt::state().trace_progress, c.trace) << c.value;
    EXPECT_EQ(rt::state().test_queue_title, c.queue) << c.value;
  }
}

TEST_F(Runtime, WatchedAddresses) {
  const uint32_t kd1[] = {0x001950, 0x001A14, 0x01BD6C, 0x01BD7C, 0x01BECC, 0x01C5A4, 0x01C9CE, 0x01CAF6, 0x01CB0C,
                          0x01D7B6, 0x01DB7E, 0x01DB88, 0x01DCE4, 0x01DCEC, 0x01DD1A, 0x01DD90, 0x028F1A, 0x028F2E};
  const uint32_t kd2[] = {0x003A38, 0x006F9A, 0x04913E, 0x049708, 0x049908, 0x049926, 0x058EF2};
  uint32_t hits = 0;
  // Steps by two because 68000 instructions start on even addresses. The membership check catches
  // an extra address or one under the wrong game; the total, 18 + 7 = 25, catches a missing one.
  for (uint32_t pc = 0; pc < 0x060000; pc += 2) {
    int32_t game = 0;
    if (!rt::watched(pc, &game)) continue;
    ++hits;
    bool in1 = false, in2 = false;
    for (uint32_t w : kd1) in1 |= w == pc;
    for (uint32_t w : kd2) in2 |= w == pc;
    EXPECT_TRUE(game == 1 ? in1 : in2) << std::hex << pc;
  }
  EXPECT_EQ(hits, 25u);
  int32_t game = 0;
  // One byte past a watched address, and the largest possible counter, must miss and not be
  // rounded or wrapped onto an entry.
  EXPECT_EQ(rt::watched(0x01DCE5, &game), 0);
  EXPECT_EQ(rt::watched(0xFFFFFFFF, &game), 0);
  // The hook's answer tells the retire hook whether it watched: 1 at every
  // watched PC, 0 far from all of them.
  auto hook = [this](uint32_t pc) {
    return vask_progress_runtime_before(pc, ram_.data(), uint32_t(ram_.size()), regs_.d, regs_.a);
  };
  for (uint32_t pc : kd1) EXPECT_EQ(hook(pc), 1) << std::hex << pc;
  for (uint32_t pc : kd2) EXPECT_EQ(hook(pc), 1) << std::hex << pc;
  for (uint32_t pc : {0x000200u, 0x010000u, 0x040000u, 0xFF0000u}) EXPECT_EQ(hook(pc), 0) << std::hex << pc;
}

TEST_F(Runtime, Game1PromptSavesThroughPortZeroOnly) {
  vask_progress_runtime_kd1_identities(accepted_.data(), 1);
  ASSERT_EQ(start(1), 1);
  kd1_screen(25);  // Normal 6
  // The row recorded at $01BECC has to be there first; reaching $01BD6C then opens the prompt.
  before(0x01BD6C);
  ASSERT_EQ(vask_progress_runtime_prompt(nullptr, nullptr), 1);
  EXPECT_EQ(vask_progress_runtime_prompt_kind(), 1);
  EXPECT_EQ(vask_progress_runtime_input(1, 0x0040), 0x0040);  // other ports untouched
  EXPECT_EQ(vask_progress_runtime_input(0, 0x0040), 0);       // held: waits for a release
  EXPECT_EQ(vask_progress_runtime_input(0, 0), 0);
  EXPECT_EQ(vask_progress_runtime_input(0, 0x0002), 0);  // Down: SAVE
  EXPECT_EQ(vask_progress_runtime_input(0, 0), 0);
  EXPECT_EQ(vask_progress_runtime_input(0, 0x0020), 0);  // C confirms
  EXPECT_STREQ(vask_progress_runtime_status(), "PROGRESS SAVED");
  const char* text = nullptr;
  int32_t choice = -1;
  EXPECT_EQ(vask_progress_runtime_prompt(&choice, &text), 1);
  EXPECT_EQ(choice, 1);
  EXPECT_STREQ(text, "PROGRESS SAVED");
  EXPECT_EQ(read_file(file(1)).size(), 88u + 17u);
  EXPECT_EQ(vask_progress_runtime_input(1, 0x0020), 0x0020);

  // Up then A continues: Start for the game.
  EXPECT_EQ(vask_progress_runtime_input(0, 0), 0);
  EXPECT_EQ(vask_progress_runtime_input(0, 0x0001), 0);
  // Up is still held from the poll before, and A is the new press that confirms. The game gets
  // Start, 0x0080, in place of both.
  EXPECT_EQ(vask_progress_runtime_input(0, 0x0041), 0x0080);
  EXPECT_EQ(vask_progress_runtime_input(0, 0x0040), 0x0080);
  EXPECT_EQ(vask_progress_runtime_input(0, 0x0040), 0x0080);
  // Start lasted three polls. On the fourth, A is still held but the game sees nothing, so for it
  // the button has been released.
  EXPECT_EQ(vask_progress_runtime_input(0, 0x0040), 0);
  before(0x01BD7C);
  EXPECT_EQ(vask_progress_runtime_input(0, 0x0040), 0x0040);

  // The catalogue offers Normal 2-6; launching Normal 6 asks for navigation.
  EXPECT_EQ(rt::level_count(nullptr, 1), 5u);
  ExtrasLevelRow row{};
  // The list begins at Normal 2, so index 4 is Normal 6, the saved level. Index 0 has no save of
  // its own, and its detail text differs accordingly.
  ASSERT_EQ(rt::level_item(nullptr, 1, 4, &row), 1);
  EXPECT_STREQ(row.title, "Normal 6");
  EXPECT_STREQ(row.detail, "SAVED PROGRESS");
  ASSERT_EQ(rt::level_item(nullptr, 1, 0, &row), 1);
  EXPECT_STREQ(row.detail, "AVAILABLE TO REPLAY");
  EXPECT_EQ(rt::level_launch(nullptr, 1, 4), 1);
  EXPECT_STREQ(vask_progress_runtime_status(), "LOADING SELECTED LEVEL");
  EXPECT_EQ(vask_progress_runtime_take_navigation_request(), 1);
  // Taking the request clears it, so one launch cannot start navigation twice.
  EXPECT_EQ(vask_progress_runtime_take_navigation_request(), 0);
  vask_progress_runtime_navigation_status("NAVIGATING", 1);
  EXPECT_EQ(rt::state().replay.state, PROGRESS_REPLAY_CANCELED);
  EXPECT_STREQ(vask_progress_runtime_status(), "NAVIGATING");
  vask_progress_runtime_navigation_status(nullptr, 0);
  EXPECT_STREQ(vask_progress_runtime_status(), "");
}

TEST_F(Runtime, Game1MigratesAtStart) {
  // Rows saved under another accepted identity come into this one's file.
  const std::string other(64, 'c');
  const char* list[] = {id_.c_str(), other.c_str()};
  {
    auto st = std::make_unique<ProgressStore>();
    vask_progress_init(st.get(), 1, other.c_str());
    const ProgressEntry e = test_kd1_row(image_, 44, 0x01BECC);
    vask_progress_add(st.get(), &e);
    // The name carries the first 16 digits of the other identity, which lets the migration find
    // the file from the accepted list.
    vask_progress_save(st.get(), dir_.file("vask1-progress-cccccccccccccccc.bin").c_str());
  }
  vask_progress_runtime_kd1_identities(list, 2);
  testing::internal::CaptureStderr();
  ASSERT_EQ(start(1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[progress-migration] imported=1 invalid=0 corrupt_legacy=0 written=1\n");
  EXPECT_TRUE(file_exists(file(1)));
  testing::internal::CaptureStderr();
  // The row is already in the current file, so the second start has nothing to import and prints
  // nothing.
  ASSERT_EQ(start(1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A current file the migration refuses: saving off, every file kept.
  write_file(file(1), "broken");
  testing::internal::CaptureStderr();
  // Two lines are expected on stderr: the migration reports its failure, then start gives the
  // status shown to the player.
  EXPECT_EQ(start(1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[progress-migration] FAIL status=2; prior files preserved\n[progress] SAVED PROGRESS COULD NOT BE LOADED\n");
  EXPECT_STREQ(vask_progress_runtime_status(), "SAVED PROGRESS COULD NOT BE LOADED");
  EXPECT_STREQ(rt::state().path, "");
  EXPECT_EQ(read_file(file(1)), "broken");
}

// A game-1 file that cannot be loaded: the levels the achievements open are
// still listed and can be requested, no save is offered, and the status is a
// toast once per start-up.
TEST_F(Runtime, AFileThatCannotBeLoadedKeepsTheAchievementLevelsAndIsToldOnce) {
  // The fixture does not reset the achievements, which is why the last line of this test
  // initialises them again without a settings file.
  vask_achievements_init(settings_.c_str(), 0);
  vask_achievements_emit(nullptr, 183264);  // "Normal 20"
  vask_achievement_ui_init(nullptr);        // its own toast is not what this is about
  vask_progress_runtime_kd1_identities(accepted_.data(), 1);
  write_file(file(1), "broken");
  testing::internal::CaptureStderr();
  EXPECT_EQ(start(1), 0);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(rt::level_count(nullptr, 1), 2u);
  ExtrasLevelRow row{};
  ASSERT_EQ(rt::level_item(nullptr, 1, 1, &row), 1);
  EXPECT_STREQ(row.title, "Normal 1");
  EXPECT_STREQ(row.detail, "AVAILABLE TO REPLAY");
  EXPECT_EQ(rt::level_launch(nullptr, 1, 1), 1);
  EXPECT_EQ(rt::state().replay.state, PROGRESS_REPLAY_REQUESTED);
  // The screen is a valid one, so the absent prompt is due to the failed load.
  kd1_screen(25);
  before(0x01BD6C);
  EXPECT_EQ(vask_progress_runtime_prompt(nullptr, nullptr), 0) << "no save offered";
  EXPECT_EQ(read_file(file(1)), "broken");

  ASSERT_EQ(vask_achievement_ui_active(), 1);
  EXPECT_STREQ(vask_achievement_ui::state().notice, "SAVED PROGRESS COULD NOT BE LOADED");
  vask_achievement_ui_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(start(1), 0);  // the game started again: not told again
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(vask_achievement_ui_active(), 0);
  // Setting the folder counts as a new start-up and arms the toast again, which a repeated start
  // does not.
  vask_progress_runtime_settings(settings_.c_str());  // the next start-up
  testing::internal::CaptureStderr();
  EXPECT_EQ(start(1), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(vask_achievement_ui_active(), 1);
  vask_achievement_ui_reset();
  vask_achievements_init(nullptr, 0);
}

}  // namespace
