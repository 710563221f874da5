// The runner's files on the end-to-end cartridge, in one process with a
// descriptor of the test's own: direct save-state files (round trip,
// refusals with the machine unchanged, a part refused after the checks,
// registers the core cannot run, the host's sections file refused the same
// way, a writer killed at random moments, a store cut off by the file-size
// limit, the game fiber inside an instruction, the game's refusal), the
// runner's path rules, cartridge SRAM (the quiet-frame write, a write
// overtaken by new changes, a wrong-sized file, a failing store, a folder
// commit that fails after the rename (fsync wrapped), the cold reset, the end
// of the run, the name rule) and PNG screenshots (the stored blocks, decoded
// by stb_image; stride, alpha, the game's overlays, an unwritable path). The
// suites share one machine and run in this order.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/folder_sync_fault.h"
#include "tests/support/killed_writers.h"
#include "tests/support/rename_fault.h"
#include "tests/support/stb_png_reader.h"

#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_services.h"
#include "runtime/host/runner_notice.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/host/runner_sram.h"
#include "runtime/host/runner_sram_internal.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/machine/machine.h"
#include "runtime/state/rb_state.h"
#include "tests/cart/e2e_cart.h"
#include "tests/host/host_test_files.h"

// ---- The test's descriptor --------------------------------------------------------

namespace {

const char* s_reason;  // snapshot refusal
int s_after_restore;
int s_loaded_calls, s_loaded_flag, s_flushed_calls;
std::string s_flushed_bytes;
int s_ui_active;

const char* snapshot_reason(void) { return s_reason; }
void after_restore(void) { ++s_after_restore; }
void sram_loaded(const char*, const uint8_t*, uint32_t, int32_t flag) {
  ++s_loaded_calls;
  s_loaded_flag = flag;
}
void sram_flushed(const char*, const uint8_t* bytes, uint32_t size) {
  ++s_flushed_calls;
  s_flushed_bytes.assign(reinterpret_cast<const char*>(bytes), size);
}
int game_ui_active(void) { return s_ui_active; }
// Marks the top-left pixel and the last pixel of the first row.
void game_ui_render(uint32_t* pixels, int32_t width, int32_t, int32_t pitch) {
  EXPECT_EQ(pitch % 4, 0);
  pixels[0] = 0xFFFF0000u;
  pixels[width - 1] = 0xFF00FF00u;
}

GameSpec make_spec(void) {
  GameSpec s = {};
  s.title = "Runner files cart";
  s.exe_id = "runner_files_test";
  s.rom_size = 0x8000;  // the cartridge's 32 KiB
  s.snapshot_reason = snapshot_reason;
  s.sram_loaded = sram_loaded;
  s.sram_flushed = sram_flushed;
  s.game_ui_active = game_ui_active;
  s.game_ui_render = game_ui_render;
  s.entry = e2e_adapter_entry;
  s.vint = e2e_adapter_vint;
  s.hint = e2e_adapter_hint;
  s.rb_save = e2e_adapter_rb_save;
  s.rb_load = e2e_adapter_rb_load;
  s.after_restore = after_restore;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = {};

namespace {

// ---- Helpers ------------------------------------------------------------------------

std::string user_file(const std::string& name) { return std::string(getenv("GENESIS_USER_DIR")) + "/" + name; }

// The on-screen notice showing now ("" when none).
const char* notice(void) {
  const char* text = runner_notice_text(SDL_GetTicks64());
  return text ? text : "";
}

bool start_machine(void) {
  static int started = -1;
  if (started < 0) {
    glue_program_code_set(e2e_adapter_program_code());
    started = e2e_start(VASK_E2E_IMAGE) && e2e_warm_up();
  }
  return started == 1;
}

// Guest frames with the built-in pad script.
void run_frames(int n) {
  for (int i = 0; i < n; ++i) e2e_run_frame(e2e_pad_script(e2e_frame_number() + 1));
}

void run_to_budget_yield(void) {
  for (int i = 0; i < 64 && glue_yield_site() != YIELD_BUDGET; ++i) run_frames(1);
  ASSERT_EQ(glue_yield_site(), uint32_t(YIELD_BUDGET));
}

uint64_t machine_digest(void) {
  RbDigest d;
  genesis_rb_digest(&d);
  return d.combined;
}

uint8_t* sram(void) { return gbus_sram_buffer(&g_machine.bus_io); }
std::string sram_text(void) { return std::string(reinterpret_cast<const char*>(sram()), gbus_sram_size(&g_machine.bus_io)); }

// Runs f with stderr captured; its text.
template <typename F>
std::string captured(F f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Size of a direct state file of this build: magic, glue state, work RAM,
// machine, FM (length, 884-byte image, 40 bytes of glue state), PSG.
const size_t kStateFileSize = 8 + 94 + 65536 + 90632 + (4 + 884 + 40) + 64;

// ---- Direct save-state files ------------------------------------------------------

class StateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_machine());
    s_reason = nullptr;
  }
};

// Frames 400-419 of the cartridge poll the Z80 mailbox and every line ends
// inside that read: the file cannot hold the fiber, so neither a save nor a
// load happens then.
TEST_F(StateFile, GameFiberInsideAnInstructionRefusesBoth) {
  run_to_budget_yield();
  ASSERT_EQ(runner_save_state_file("before_poll.bin"), 1);
  const std::string saved = read_file(user_file("before_poll.bin"));
  for (int i = 0; i < 500 && glue_yield_site() != YIELD_Z80_POLL; ++i) run_frames(1);
  ASSERT_EQ(glue_yield_site(), uint32_t(YIELD_Z80_POLL));
  const uint64_t before = machine_digest();
  const std::string err = captured([] {
    EXPECT_EQ(runner_save_state_file("before_poll.bin"), 0);
    EXPECT_EQ(runner_load_state_file("before_poll.bin"), 0);
  });
  EXPECT_EQ(err,
            "[SAVE] the game fiber is inside an instruction (yield site 4); not saved\n"
            "[LOAD] the game fiber is inside an instruction (yield site 4); not loaded\n");
  EXPECT_EQ(read_file(user_file("before_poll.bin")), saved);
  EXPECT_EQ(machine_digest(), before);
  run_to_budget_yield();
}

TEST_F(StateFile, SaveRunOnLoadReturnsToTheSavedMoment) {
  run_to_budget_yield();
  const uint64_t frame = e2e_frame_number();
  const uint64_t guest_frames = g_frame_count;
  std::string err = captured([] { EXPECT_EQ(runner_save_state_file("native_save_3.bin"), 1); });
  const std::string path = user_file("native_save_3.bin");
  EXPECT_EQ(err, "[SAVE] saved " + path + "\n");
  const std::string bytes = read_file(path);
  ASSERT_EQ(bytes.size(), kStateFileSize);
  EXPECT_EQ(bytes.compare(0, 8, std::string("GFOWNS3\0", 8)), 0);

  std::vector<E2eHashes> straight;
  for (int i = 1; i <= 5; ++i) {
    e2e_run_frame(e2e_pad_script(frame + i));
    straight.push_back(e2e_hashes());
  }
  const int restores = s_after_restore;
  EXPECT_STREQ(notice(), "State 3 saved");
  err = captured([] { EXPECT_EQ(runner_load_state_file("native_save_3.bin"), 1); });
  EXPECT_EQ(err, "[LOAD] loaded " + path + "\n");
  EXPECT_STREQ(notice(), "State 3 loaded");
  EXPECT_EQ(s_after_restore, restores + 1);
  EXPECT_EQ(g_frame_count, guest_frames);
  for (int i = 1; i <= 5; ++i) {
    e2e_run_frame(e2e_pad_script(frame + i));
    const E2eHashes h = e2e_hashes();
    EXPECT_EQ(h.frame, straight[i - 1].frame) << i;
    EXPECT_EQ(h.ram, straight[i - 1].ram) << i;
    // The load empties the chip-write queue: the writes carried into the
    // first frame are gone.
    if (i > 1) {
      EXPECT_EQ(h.sound, straight[i - 1].sound) << i;
    }
  }
}

// Refused before anything changes: the machine and its work RAM stay as they
// were, and the next frames run as they would have.
TEST_F(StateFile, RefusedFilesLeaveTheMachineUnchanged) {
  run_to_budget_yield();
  ASSERT_EQ(runner_save_state_file("valid.bin"), 1);
  const std::string valid = read_file(user_file("valid.bin"));
  std::string bad_psg = valid;
  bad_psg[valid.size() - 64 + 52] = char(0xFF);  // PSG audition mask above 15: refused after the checks
  // Registers the core cannot resume from (GlueState after the magic: A7 at
  // 8 + 60, PC at 8 + 68).
  auto with_u32 = [&](size_t offset, uint32_t value) {
    std::string bytes = valid;
    memcpy(&bytes[offset], &value, 4);
    return bytes;
  };
  // SR at 8 + 64, the vertical-interrupt latch at 8 + 92.
  std::string latched_vint = valid;
  latched_vint[8 + 64] = 0x00;
  latched_vint[8 + 65] = 0x20;
  latched_vint[8 + 92] = 1;
  struct Case {
    const char* name;
    std::string bytes;
    bool absent;
    const char* message;
    const char* also;  // the refusing part's own line, or null
    const char* why;   // the notice's reason
    bool fifo = false;  // a FIFO stands there instead of a file
  } cases[] = {
      {"magic_only.bin", valid.substr(0, 8), false, "[LOAD] failed/truncated ", nullptr, "damaged file"},
      {"one_more.bin", valid + std::string(1, '\0'), false, "[LOAD] failed/truncated ", nullptr, "damaged file"},
      {"one_less.bin", valid.substr(0, valid.size() - 1), false, "[LOAD] failed/truncated ", nullptr, "damaged file"},
      {"foreign.bin", "GFOWNS2", false, " is not an own-backend save (old format?)\n", nullptr, "not a state file"},
      {"short.bin", "GFO", false, " is not an own-backend save (old format?)\n", nullptr, "not a state file"},
      {"empty.bin", "", false, "[LOAD] empty/missing ", " (the file is empty)\n", "no state saved there"},
      {"absent.bin", "", true, "[LOAD] empty/missing ", " (No such file or directory)\n", "no state saved there"},
      {"fifo.bin", "", true, "[LOAD] empty/missing ", " (not a regular file)\n", "not a regular file", true},
      {"bad_psg.bin", bad_psg, false, "[LOAD] failed/truncated ", "[psg] state load refused: audition mask above 15\n", "damaged file"},
      {"odd_pc.bin", with_u32(76, g_cpu.pc | 1), false, "[LOAD] refused: PC $", " is not an instruction of this program\n", "not a state of this program"},
      {"high_pc.bin", with_u32(76, g_cpu.pc | 0x01000000), false, "[LOAD] refused: PC $01", nullptr, "not a state of this program"},
      {"past_image_pc.bin", with_u32(76, 0x8000), false,
       "[LOAD] refused: PC $00008000 is not an instruction of this program\n", nullptr, "not a state of this program"},
      // $3B2 lies inside the MOVE.L at $3B0: a step row stands there (the
      // span is dense), the list of the cartridge's instruction starts does
      // not hold it.
      {"mid_instruction_pc.bin", with_u32(76, 0x3B2), false,
       "[LOAD] refused: PC $000003B2 is not an instruction of this program\n", nullptr, "not a state of this program"},
      {"header_pc.bin", with_u32(76, 0x100), false,
       "[LOAD] refused: PC $00000100 is not an instruction of this program\n", nullptr, "not a state of this program"},
      {"io_pc.bin", with_u32(76, 0xA10000), false,
       "[LOAD] refused: PC $00A10000 is not an instruction of this program\n", nullptr, "not a state of this program"},
      {"odd_sp.bin", with_u32(68, g_cpu.a[7] | 1), false, "[LOAD] refused: odd stack pointer $", nullptr, "not a state of this program"},
      {"vector.bin", latched_vint, false,
       "[LOAD] refused: level-6 interrupt vector $78 -> $00FF0100 is not an instruction of this program\n", nullptr, "not a state of this program"},
  };
  cases[3].bytes.push_back('\0');
  // The vertical interrupt latched under SR $2000: the step path takes it
  // first, through the vector at $78. Here the vector leads into work RAM
  // where the program has no code (the cartridge's own leads to its handler).
  uint8_t vector[4];
  memcpy(vector, &g_rom[0x78], 4);
  const uint8_t bad_vector[4] = {0x00, 0xFF, 0x01, 0x00};
  for (const Case& c : cases) {
    const bool vector_case = std::string(c.name) == "vector.bin";
    if (vector_case) memcpy(&g_rom[0x78], bad_vector, 4);
    const std::string path = user_file(c.name);
    std::remove(path.c_str());
    if (!c.absent) write_file(path, c.bytes);
    if (c.fifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    }
    const uint64_t before = machine_digest();
    const std::string ram(reinterpret_cast<const char*>(g_ram), sizeof g_ram);
    const int restores = s_after_restore;
    const std::string err = captured([&] { EXPECT_EQ(runner_load_state_file(c.name), 0) << c.name; });
    EXPECT_TRUE(has(err, c.message)) << c.name << ": " << err;
    EXPECT_EQ(std::string(notice()), std::string("Load failed: ") + c.why) << c.name;
    if (c.also) {
      EXPECT_TRUE(has(err, c.also)) << c.name << ": " << err;
    }
    EXPECT_EQ(machine_digest(), before) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_ram), sizeof g_ram), ram) << c.name;
    EXPECT_EQ(s_after_restore, restores) << c.name;
    if (vector_case) memcpy(&g_rom[0x78], vector, 4);
  }
  // With the cartridge's own vector the same file loads, and the frames run.
  EXPECT_EQ(runner_load_state_file("vector.bin"), 1);
  run_frames(3);
  EXPECT_EQ(e2e_peek16(E2E_RAM_RESULT), 0x600D);
}

// The cartridge host's sections file, refused the same way: framing and
// magic first, then any part (the last ones after the first were applied:
// the pre-image puts those back).
TEST_F(StateFile, RefusedSectionsFilesLeaveTheMachineUnchanged) {
  run_to_budget_yield();
  const std::string valid_path = user_file("valid.sections");
  ASSERT_EQ(e2e_sections_save(valid_path.c_str()), 1);
  const std::string valid = read_file(valid_path);
  // Offset of part i's bytes (after its u64 length): sched, machine, evq, fm,
  // psg, registers, work RAM, host frame state.
  auto part = [&](int index) {
    size_t at = 8;
    for (int i = 0; i < index; ++i) {
      uint64_t length;
      memcpy(&length, &valid[at], 8);
      at += 8 + length;
    }
    return at + 8;
  };
  auto with_u32 = [&](size_t offset, uint32_t value) {
    std::string bytes = valid;
    memcpy(&bytes[offset], &value, 4);
    return bytes;
  };
  std::string long_part = valid;
  long_part[part(2) - 8] = char(0x7F);  // evq's length past the end
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
    const char* also;
  } cases[] = {
      {"magic.sections", std::string("VASKSEC2") + valid.substr(8), " is no sections file\n", nullptr},
      {"empty.sections", "", " is no sections file\n", nullptr},
      {"cut.sections", valid.substr(0, valid.size() - 1), "[LOAD] failed/truncated ", nullptr},
      {"long.sections", valid + "x", "[LOAD] failed/truncated ", nullptr},
      {"length.sections", long_part, "[LOAD] failed/truncated ", nullptr},
      {"stopped.sections", with_u32(part(0) + 64, 0), "[LOAD] failed/truncated ",
       "glue: sched section refused: game fiber not running, state boundary not requested\n"},
      {"parked.sections", with_u32(part(0) + 136, 1), "[LOAD] failed/truncated ",
       "glue: sched section refused: game fiber running, state boundary requested\n"},
      {"odd_pc.sections", with_u32(part(5) + 68, g_cpu.pc | 1), "[LOAD] failed/truncated ",
       "[cart_run] registers refused: PC $"},
      {"ram_pc.sections", with_u32(part(5) + 68, 0x900000), "[LOAD] failed/truncated ",
       "[cart_run] registers refused: PC $00900000 is not an instruction of this program\n"},
      {"odd_sp.sections", with_u32(part(5) + 60, g_cpu.a[7] | 1), "[LOAD] failed/truncated ",
       "[cart_run] registers refused: odd stack pointer $"},
      {"huge.sections", valid + std::string(E2E_SECTIONS_READ_MAX, '\0'), " is larger than any sections file\n", nullptr},
  };
  for (const Case& c : cases) {
    const std::string path = user_file(c.name);
    write_file(path, c.bytes);
    const uint64_t before = machine_digest();
    const std::string ram(reinterpret_cast<const char*>(g_ram), sizeof g_ram);
    const uint64_t frame = e2e_frame_number();
    const std::string err = captured([&] { EXPECT_EQ(e2e_sections_load(path.c_str()), 0) << c.name; });
    EXPECT_TRUE(has(err, c.message)) << c.name << ": " << err;
    if (c.also) {
      EXPECT_TRUE(has(err, c.also)) << c.name << ": " << err;
    }
    EXPECT_EQ(machine_digest(), before) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_ram), sizeof g_ram), ram) << c.name;
    EXPECT_EQ(e2e_frame_number(), frame) << c.name;
    std::remove(path.c_str());
  }
  EXPECT_EQ(e2e_sections_load("/dev/zero"), 0);
  EXPECT_EQ(e2e_sections_load(valid_path.c_str()), 1) << "the valid file still loads";
}

// A child writing the state file is killed at random moments; the target is
// always one of the two files it writes by turns, whole.
TEST_F(StateFile, KilledWriterLeavesTheOldOrTheNewFile) {
  run_to_budget_yield();
  const uint32_t mark = 0xFF0100;  // a work-RAM word the child changes between saves (it runs no frame)
  const uint16_t kept = e2e_peek16(mark);
  std::string contents[2];
  for (int i = 0; i < 2; ++i) {
    e2e_poke16(mark, uint16_t(0x1111 * (i + 1)));
    ASSERT_EQ(runner_save_state_file("killed.bin"), 1);
    contents[i] = read_file(user_file("killed.bin"));
  }
  e2e_poke16(mark, kept);
  ASSERT_NE(contents[0], contents[1]);
  kill_writers_at_random(
      30, 6000,
      [&] {
        if (!freopen("/dev/null", "w", stderr)) _exit(1);
        for (unsigned i = 0;; ++i) {
          e2e_poke16(mark, uint16_t(0x1111 * (i % 2 + 1)));
          runner_save_state_file("killed.bin");
        }
      },
      [&](int round, int delay) {
        const std::string now = read_file(user_file("killed.bin"));
        EXPECT_TRUE(now == contents[0] || now == contents[1])
            << "round " << round << " after " << delay << " us: " << now.size() << " bytes";
      });
  EXPECT_EQ(e2e_peek16(mark), kept);
  for (const std::string& name : list_folder(getenv("GENESIS_USER_DIR")))
    if (name.rfind("killed.bin", 0) == 0) std::remove(user_file(name).c_str());
}

// The atomic replace never touches the old file before the new one is whole.
TEST_F(StateFile, SaveCutOffByTheFileSizeLimitKeepsThePreviousFile) {
  run_to_budget_yield();
  ASSERT_EQ(runner_save_state_file("native_save_5.bin"), 1);
  const std::string path = user_file("native_save_5.bin");
  const std::string previous = read_file(path);
  run_frames(3);
  run_to_budget_yield();
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit cut = saved;
  cut.rlim_cur = 100000;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
  const int result = runner_save_state_file("native_save_5.bin");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(path), previous);
  for (const std::string& name : list_folder(getenv("GENESIS_USER_DIR")))
    EXPECT_EQ(name.find("native_save_5.bin.tmp"), std::string::npos) << name;
}

TEST_F(StateFile, GameRefusalPrintsTheUnavailableLines) {
  s_reason = "Mid-battle save states and rewind are unavailable. Save Game stores native progress codes.";
  std::remove(user_file("refused.bin").c_str());
  const std::string err = captured([] {
    EXPECT_EQ(runner_save_state_file("refused.bin"), 0);
    EXPECT_EQ(runner_load_state_file("valid.bin"), 0);
  });
  EXPECT_EQ(err, std::string("[SAVE] unavailable: ") + s_reason + "\n[LOAD] unavailable: " + s_reason + "\n");
  EXPECT_STREQ(notice(), "Save states are not available in this game");
  EXPECT_FALSE(file_exists(user_file("refused.bin")));
}

TEST(RunnerPath, RelativeUnderTheFileFolderAbsoluteUnchanged) {
  const std::string folder = getenv("GENESIS_USER_DIR");
  struct Case {
    const char* path;
    std::string expected;  // "" when refused
  } cases[] = {
      {"native_save_3.bin", folder + "/native_save_3.bin"},
      {"shots/a.png", folder + "/shots/a.png"},
      {"/abs/a.bin", "/abs/a.bin"},
      {"\\\\server\\a.bin", "\\\\server\\a.bin"},
      {"C:x.bin", "C:x.bin"},
      {"d:/states/x.bin", "d:/states/x.bin"},
      {"1:x.bin", folder + "/1:x.bin"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[512];
    const int ok = resolve_runner_path(c.path, out, sizeof out);
    EXPECT_EQ(ok, c.expected.empty() ? 0 : 1) << c.path;
    if (ok) {
      EXPECT_EQ(std::string(out), c.expected) << c.path;
    }
  }
  char small[8];
  EXPECT_EQ(resolve_runner_path("/long/path.bin", small, sizeof small), 0);
}

// exe_relative never hands out a cut path (it would name another file).
TEST(RunnerPath, ExeRelativePastItsBufferIsEmpty) {
  const std::string folder = getenv("GENESIS_USER_DIR");
  const std::string name(512 - folder.size() - 1, 'n');
  EXPECT_EQ(std::string(exe_relative(name.c_str())), folder + "/" + name);
  const std::string err = captured([&] { EXPECT_STREQ(exe_relative((name + "x").c_str()), ""); });
  EXPECT_TRUE(has(err, "[host] path too long (513 characters, at most 512): ")) << err;
}

// ---- Cartridge SRAM ---------------------------------------------------------------

class Sram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_machine());
    runner_sram_reset();
    s_loaded_calls = s_flushed_calls = 0;
  }
  void TearDown() override { runner_sram_reset(); }
  // Sets up the file of rom (its stderr); the frame counter starts at 1.
  std::string init(const char* rom) {
    frame_ = 0;
    return captured([&] { EXPECT_EQ(runner_sram_init_and_load(rom), 0); });
  }
  // One persistence phase without a guest frame.
  void quiet(int n = 1) {
    for (int i = 0; i < n; ++i) {
      runner_sram_complete();
      runner_sram_frame(++frame_);
    }
  }
  // One SRAM change the next phase sees.
  void change(uint8_t value) {
    sram()[1] = value;
    quiet();
  }
  uint32_t frame_ = 0;
};

// The cartridge writes its frame counter into SRAM every frame: no write
// while it runs, one exactly 30 quiet frames after the last change.
TEST_F(Sram, WrittenThirtyQuietFramesAfterTheLastChange) {
  const std::string path = user_file("My.Game.v1.srm");
  std::remove(path.c_str());
  const std::string err = init("/roms/My.Game.v1.bin");
  EXPECT_EQ(err, "[SRAM] no save file yet (" + path + ") - starting fresh\n");
  EXPECT_EQ(runner_sram_path(), path);
  EXPECT_EQ(s_loaded_calls, 1);
  EXPECT_EQ(s_loaded_flag, 0);
  uint32_t last_change = 0;
  uint64_t hash = sram_content_hash();
  for (int i = 0; i < 40; ++i) {
    run_frames(1);
    runner_sram_complete();
    runner_sram_frame(++frame_);
    if (sram_content_hash() != hash) last_change = frame_;
    hash = sram_content_hash();
  }
  ASSERT_GT(last_change, 30u) << "the cartridge changes SRAM every frame";
  EXPECT_EQ(runner_sram_dirty(), 1);
  EXPECT_FALSE(file_exists(path));
  while (frame_ < last_change + 29) quiet();
  runner_sram_wait();
  EXPECT_FALSE(file_exists(path)) << "29 quiet frames";
  quiet();
  runner_sram_wait();
  ASSERT_TRUE(file_exists(path)) << "30 quiet frames";
  EXPECT_EQ(read_file(path), sram_text());
  EXPECT_EQ(runner_sram_dirty(), 0);
  EXPECT_EQ(s_flushed_calls, 1);
  EXPECT_EQ(s_flushed_bytes, sram_text());
  quiet(60);
  runner_sram_wait();
  EXPECT_EQ(s_flushed_calls, 1) << "nothing new to write";
}

TEST_F(Sram, WriteOvertakenByNewChangesIsFollowedByAnother) {
  init("b");  // no dot: "b.srm"
  const std::string path = user_file("b.srm");
  change(0x11);
  quiet(30);  // submitted on the 30th
  sram()[1] = 0x22;  // changes again while the write runs
  runner_sram_wait();
  EXPECT_EQ(uint8_t(read_file(path)[1]), 0x11);
  EXPECT_EQ(runner_sram_dirty(), 1) << "the write holds older bytes";
  quiet(30);
  runner_sram_wait();
  EXPECT_EQ(uint8_t(read_file(path)[1]), 0x11) << "30 frames after the newest change, not before";
  quiet();
  runner_sram_wait();
  EXPECT_EQ(read_file(path), sram_text());
  EXPECT_EQ(runner_sram_dirty(), 0);
  EXPECT_EQ(s_flushed_calls, 2);
}

TEST_F(Sram, FileOneByteTooLongIsIgnoredKeptAndReplaced) {
  const std::string path = user_file("c.srm");
  const std::string foreign(1025, 'Z');
  write_file(path, foreign);
  const std::string before = sram_text();
  const std::string err = init("games/c.bin");
  EXPECT_EQ(err, "[SRAM] IGNORING " + path +
                     " - file 1025 B != cart SRAM 1024 B (truncated/oversized/foreign); starting fresh\n");
  EXPECT_EQ(sram_text(), before) << "SRAM as the bus had it";
  change(0x33);
  const std::string written = captured([&] {
    quiet(30);
    runner_sram_wait();
  });
  EXPECT_TRUE(has(written, "[SRAM] kept the ignored file as " + path + ".bak\n")) << written;
  EXPECT_EQ(read_file(path + ".bak"), foreign);
  EXPECT_EQ(read_file(path), sram_text());
  // Moved aside once: the next write replaces the right-sized file.
  change(0x34);
  quiet(30);
  runner_sram_wait();
  EXPECT_EQ(read_file(path + ".bak"), foreign);
  EXPECT_EQ(read_file(path), sram_text());
}

// Every wrong-sized file a start-up ignores is kept: the first as ".bak",
// a later one under the next free name, never over an earlier copy.
TEST_F(Sram, EveryIgnoredFileIsKeptUnderANameOfItsOwn) {
  const std::string path = user_file("k.srm");
  for (const char* kept : {"", ".bak", ".bak.1", ".bak.2"}) std::remove((path + kept).c_str());
  const struct {
    std::string foreign;
    const char* copy;
  } starts[] = {{std::string(500, 'A'), ".bak"}, {std::string(65536, 'B'), ".bak.1"}, {std::string(3, 'C'), ".bak.2"}};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.copy);
    write_file(path, start.foreign);
    init("k.bin");
    change(uint8_t(start.foreign[0]));
    const std::string written = captured([&] {
      quiet(30);
      runner_sram_wait();
    });
    EXPECT_TRUE(has(written, "[SRAM] kept the ignored file as " + path + start.copy + "\n")) << written;
    EXPECT_EQ(read_file(path + start.copy), start.foreign);
    EXPECT_EQ(read_file(path), sram_text());
  }
  EXPECT_EQ(read_file(path + ".bak"), std::string(500, 'A')) << "the first copy stays";
  EXPECT_EQ(read_file(path + ".bak.1"), std::string(65536, 'B'));
}

// A copy name taken after start-up, and the next one too long for a folder
// entry (a 251-byte name): the wrong-sized file stays, nothing is written
// over it, and the game window says the save is not written.
TEST_F(Sram, AnIgnoredFileThatCannotBeKeptWhenItIsWrittenIsTold) {
  const std::string stem(247, 'q');
  const std::string path = user_file(stem + ".srm");
  write_file(path, std::string(99, 'W'));
  init((stem + ".bin").c_str());
  write_file(path + ".bak", "an earlier copy");
  runner_notice_show("", 0);
  change(0x5A);
  const std::string err = captured([&] {
    quiet(30);
    runner_sram_wait();
  });
  EXPECT_EQ(err, "[SRAM] cannot keep the ignored " + path + " as " + path + ".bak.1 (File name too long); not written\n");
  EXPECT_STREQ(notice(), "Cartridge save not written - kept, retrying");
  EXPECT_EQ(read_file(path), std::string(99, 'W'));
  EXPECT_EQ(read_file(path + ".bak"), "an earlier copy");
  EXPECT_EQ(runner_sram_dirty(), 1);
  captured([] { EXPECT_EQ(runner_sram_shutdown(0), 1); });
  std::remove(path.c_str());
  std::remove((path + ".bak").c_str());
}

// A save file start-up cannot open is left as it is and nothing is written
// over it: the first frame's notice says so, and a run that changed SRAM ends
// as one whose save was lost. (Permissions: the Testcart process test, as a
// user who is not root.)
TEST_F(Sram, AFileThatCannotBeOpenedTurnsTheSaveOff) {
  const std::string stem(252, 'r');  // with ".md" the longest ROM name, whose ".srm" needs 256 bytes
  enum Kind { FOLDER, FIFO, NOTHING };
  const struct {
    const char* what;
    std::string rom, file;
    Kind kind;
    const char* reason;
    const char* notice;
    bool changed;
  } cases[] = {
      {"a folder", "h.bin", "h.srm", FOLDER, "not a regular file", "Cartridge save off: h.srm: not a regular file",
       true},
      {"a FIFO", "i.bin", "i.srm", FIFO, "not a regular file", "Cartridge save off: i.srm: not a regular file", true},
      {"a FIFO, SRAM unchanged", "i.bin", "i.srm", FIFO, "not a regular file",
       "Cartridge save off: i.srm: not a regular file", false},
      {"a name too long", stem + ".md", stem + ".srm", NOTHING, "File name too long",
       "Cartridge save off: rrrrrrr...rr.srm: File name too long", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runner_sram_reset();
    runner_notice_show("", 0);
    const std::string path = user_file(c.file);
    if (c.kind == FOLDER) {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (c.kind == FIFO) {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    EXPECT_EQ(init(c.rom.c_str()), "[SRAM] " + path + ": " + c.reason + "; SRAM is not kept\n");
    EXPECT_STREQ(notice(), "") << "shown by the first frame";
    quiet();
    EXPECT_STREQ(notice(), c.notice);
    if (c.changed) change(uint8_t(sram()[1] ^ 0xFF));
    quiet(40);
    int lost = 0;
    const std::string err = captured([&] { lost = runner_sram_shutdown(0); });
    EXPECT_EQ(lost, c.changed ? 1 : 0);
    EXPECT_EQ(err, c.changed ? "[SRAM] the cartridge save is off (" + c.file + ": " + c.reason +
                                   "); this session's save is lost\n"
                             : "");
    struct stat st {};
    if (c.kind == NOTHING) {
      EXPECT_NE(lstat(path.c_str(), &st), 0);
    } else {
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << "left as it was";
      EXPECT_TRUE(c.kind == FOLDER ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode));
      EXPECT_EQ(c.kind == FOLDER ? rmdir(path.c_str()) : unlink(path.c_str()), 0);
    }
  }
}

// A folder in the file's place: the background write fails, then the
// synchronous one, each every 30 frames; SRAM stays dirty until the name is
// free.
TEST_F(Sram, FailingStoreKeepsSramDirtyUntilTheNameIsFree) {
  init("d.bin");
  const std::string path = user_file("d.srm");
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  change(0x44);
  std::string err = captured([&] {
    quiet(30);
    runner_sram_wait();
  });
  EXPECT_EQ(err, "[SRAM] atomic flush failed; previous save retained, retry pending: " + path + "\n");
  EXPECT_EQ(runner_sram_dirty(), 1);
  EXPECT_EQ(runner_sram_writer_exists(), 0);
  // The player sees it in the game window.
  const char* notice = runner_notice_text(SDL_GetTicks64());
  ASSERT_NE(notice, nullptr);
  EXPECT_STREQ(notice, "Cartridge save not written - kept, retrying");
  runner_notice_show("another notice", 0);
  err = captured([&] { quiet(30); });
  EXPECT_EQ(err, "[SRAM] atomic flush failed: " + path + "\n") << "once, not every frame";
  EXPECT_STREQ(runner_notice_text(SDL_GetTicks64()), "another notice") << "shown once a failure streak";
  EXPECT_EQ(runner_sram_dirty(), 1);
  ASSERT_EQ(rmdir(path.c_str()), 0);
  err = captured([&] { quiet(30); });
  EXPECT_EQ(err, "[SRAM] flushed 1024 bytes to " + path + "\n");
  EXPECT_STREQ(runner_notice_text(SDL_GetTicks64()), "Cartridge save written");
  EXPECT_EQ(read_file(path), sram_text());
  EXPECT_EQ(runner_sram_dirty(), 0);
  EXPECT_EQ(runner_sram_writer_exists(), 1) << "the writer is back";
}

// Folder commits that fail after the rename (fsync of a folder wrapped): the
// background write and then the synchronous one put the bytes in place and
// say so, with what it means; SRAM stays dirty, so each quiet stretch tries
// again, and the run ends with the words for a save on disk, not a lost one.
TEST_F(Sram, AWriteWhoseFolderCannotBeSyncedIsToldAsWritten) {
  init("u.bin");
  const std::string path = user_file("u.srm");
  const std::string unsynced = "[SRAM] " + path + " written, but its folder could not be synced: " +
                               std::strerror(EIO) + "; it may not survive a power cut";
  g_folder_sync_fault = EIO;
  change(0x91);
  std::string err = captured([&] {
    quiet(30);
    runner_sram_wait();
  });
  EXPECT_EQ(err, unsynced + "\n");
  EXPECT_EQ(read_file(path), sram_text()) << "in place";
  EXPECT_EQ(runner_sram_dirty(), 1);
  EXPECT_STREQ(notice(), "Cartridge save written, not synced - retrying");
  change(0x92);
  err = captured([&] { quiet(30); });
  EXPECT_EQ(err, unsynced + "\n") << "the synchronous retry";
  EXPECT_EQ(read_file(path), sram_text());
  int lost = 0;
  err = captured([&] { lost = runner_sram_shutdown(0); });
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(err, unsynced + "\n[SRAM] the cartridge save was written, but its folder could not be synced: " +
                     std::strerror(EIO) + "; it may not survive a power cut (" + path + ")\n");
  g_folder_sync_fault = 0;
  init("u.bin");
  change(0x93);
  err = captured([&] { lost = runner_sram_shutdown(0); });
  EXPECT_EQ(lost, 0) << err;
  EXPECT_EQ(read_file(path), sram_text());
}

// A save moved into place whose folder's entry cannot be committed is what
// the reset's reload reads: the reset goes on, said once, and the run still
// ends with the words for a save that may not survive a power cut.
TEST_F(Sram, ColdResetGoesOnOverASaveInPlaceWhoseFolderCannotBeSynced) {
  init("h.bin");
  const std::string path = user_file("h.srm");
  g_folder_sync_fault = EIO;
  change(0x5A);
  std::string err = captured([] { EXPECT_EQ(runner_sram_cold_reset_prepare(), 1); });
  EXPECT_EQ(err, "[SRAM] " + path + " written, but its folder could not be synced: " + std::strerror(EIO) +
                     "; it may not survive a power cut\n");
  EXPECT_EQ(read_file(path), sram_text());
  err = init("h.bin");
  EXPECT_EQ(err, "[SRAM] loaded 1024/1024 bytes from " + path + "\n");
  int lost = 0;
  err = captured([&] { lost = runner_sram_shutdown(0); });
  g_folder_sync_fault = 0;
  EXPECT_EQ(lost, 1) << "exit status 4";
  EXPECT_EQ(err, "[SRAM] the cartridge save was written, but its folder could not be synced: " +
                     std::string(std::strerror(EIO)) + "; it may not survive a power cut (" + path + ")\n");
}

// A wrong-sized file moved aside, then every store over its name failing
// (rename wrapped to fail with EIO): there is no save under the name, and
// each word after the failure names the kept copy instead.
TEST_F(Sram, WordsAfterAFailedWriteNameTheCopyKeptAside) {
  const std::string path = user_file("k.srm");
  std::remove((path + ".bak").c_str());
  write_file(path, std::string(7, 'K'));
  init("k.bin");
  g_rename_fault = EIO;
  change(0x61);
  std::string err = captured([&] {
    quiet(30);
    runner_sram_wait();
  });
  EXPECT_EQ(err, "[SRAM] kept the ignored file as " + path +
                     ".bak\n[SRAM] atomic flush failed; previous save kept as " + path + ".bak, retry pending: " +
                     path + "\n");
  EXPECT_STREQ(notice(), "Cartridge save not written - old in .bak, retrying");
  int lost = 0;
  err = captured([&] { lost = runner_sram_shutdown(0); });
  g_rename_fault = 0;
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(err, "[SRAM] atomic flush failed: " + path + "\n[SRAM] the cartridge save could not be written; this "
                 "session's save is lost (the previous save is kept as " + path + ".bak)\n");
  EXPECT_FALSE(file_exists(path));
  EXPECT_EQ(read_file(path + ".bak"), std::string(7, 'K'));
}

// Reloading the file would lose bytes that could not be stored: the cold
// reset is refused until they are.
TEST_F(Sram, ColdResetWaitsUntilSramIsStored) {
  init("e.bin");
  const std::string path = user_file("e.srm");
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  change(0x55);
  captured([] { EXPECT_EQ(runner_sram_cold_reset_prepare(), 0); });
  EXPECT_EQ(runner_sram_dirty(), 1);
  ASSERT_EQ(rmdir(path.c_str()), 0);
  EXPECT_EQ(runner_sram_cold_reset_prepare(), 1);
  EXPECT_EQ(read_file(path), sram_text());
  // The reset's reload reads it back.
  const std::string err = init("e.bin");
  EXPECT_EQ(err, "[SRAM] loaded 1024/1024 bytes from " + path + "\n");
  EXPECT_EQ(s_loaded_flag, 1);
  EXPECT_EQ(runner_sram_dirty(), 0);
}

TEST_F(Sram, EndOfRunWritesChangedSramUnlessBenchmark) {
  init("f.bin");
  const std::string path = user_file("f.srm");
  std::remove(path.c_str());
  sram()[1] = 0x66;  // no persistence phase has seen it
  runner_sram_shutdown(1);
  EXPECT_FALSE(file_exists(path));
  init("f.bin");
  sram()[1] = 0x67;
  EXPECT_EQ(runner_sram_shutdown(0), 0);
  EXPECT_EQ(read_file(path), sram_text());
  EXPECT_EQ(runner_sram_writer_exists(), 0);
}

// A run that ends with SRAM it never stored says so: the caller ends with
// its own exit status.
TEST_F(Sram, EndOfRunWithSramThatCannotBeStoredIsTold) {
  init("g.bin");
  const std::string path = user_file("g.srm");
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  change(0x77);
  int lost = 0;
  const std::string err = captured([&] { lost = runner_sram_shutdown(0); });
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(err, "[SRAM] atomic flush failed: " + path + "\n[SRAM] the cartridge save could not be written; "
                 "this session's save is lost (" + path + " kept as it was)\n");
  ASSERT_EQ(rmdir(path.c_str()), 0);
  init("g.bin");
  change(0x78);
  EXPECT_EQ(runner_sram_shutdown(1), 0) << "a benchmark keeps no SRAM";
}

TEST(SramName, RomBaseNameOrTheGamesOwn) {
  const std::string long_base(300, 'a');
  struct Case {
    std::string rom;
    const char* game;
    std::string expected;  // "" when refused
  } cases[] = {
      {"/roms/My.Game.v1.bin", nullptr, "My.Game.v1.srm"},
      {"C:\\roms\\game", nullptr, "game.srm"},
      {"a/b\\c.md", "", "c.srm"},
      {"roms/.hidden", nullptr, ".srm"},
      {long_base + ".bin", nullptr, std::string(255, 'a') + ".srm"},
      {"x.bin", "save.dat", "save.dat"},
      {"x.bin", "..", ""},
      {"x.bin", ".", ""},
      {"x.bin", "a/b", ""},
      {"x.bin", "a\\b", ""},
      {"x.bin", "c:d", ""},
  };
  for (const Case& c : cases) {
    char out[300];
    const int ok = runner_sram_file_name(c.rom.c_str(), c.game, out, sizeof out);
    EXPECT_EQ(ok, c.expected.empty() ? 0 : 1) << c.rom << " / " << (c.game ? c.game : "(none)");
    if (ok) {
      EXPECT_EQ(std::string(out), c.expected) << c.rom;
    }
  }
  char out[300];
  EXPECT_EQ(runner_sram_file_name("x", std::string(255, 'n').c_str(), out, sizeof out), 1);
  EXPECT_EQ(runner_sram_file_name("x", std::string(256, 'n').c_str(), out, sizeof out), 0);
}

// ---- PNG screenshots ------------------------------------------------------------

// The IDAT chunk's zlib stream of a PNG file (empty when not found).
std::string idat(const std::string& png) {
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t n = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                       uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    if (png.compare(at + 4, 4, "IDAT") == 0) return png.substr(at + 8, n);
    at += 12 + n;
  }
  return "";
}

struct Frame {
  std::vector<uint32_t> pixels;
  int width, height, stride;
};

// Pixels with every colour channel varied and noise in the alpha bits.
Frame pattern(int width, int height, int stride) {
  Frame f = {std::vector<uint32_t>(size_t(stride) * height), width, height, stride};
  uint32_t seed = 12345;
  for (uint32_t& p : f.pixels) {
    seed = seed * 1103515245u + 12345u;
    p = seed;
  }
  return f;
}

// Decodes with stb_image and compares RGB with the frame's first width
// pixels of each row.
void expect_decodes_to(const std::string& path, const Frame& f) {
  const std::string png = read_file(path);
  int w = 0, h = 0, n = 0;
  uint8_t* rgb = stbi_load_from_memory(reinterpret_cast<const uint8_t*>(png.data()), int(png.size()), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, f.width);
  EXPECT_EQ(h, f.height);
  EXPECT_EQ(n, 3) << "RGB, no alpha";
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = f.pixels[size_t(y) * f.stride + x];
      const uint8_t* o = rgb + (size_t(y) * w + x) * 3;
      differ += o[0] != uint8_t(p >> 16) || o[1] != uint8_t(p >> 8) || o[2] != uint8_t(p);
    }
  EXPECT_EQ(differ, 0);
  stbi_image_free(rgb);
}

TEST(Png, FullFrameIsFourStoredBlocks) {
  const Frame f = pattern(320, 224, 320);
  const std::string path = user_file("full.png");
  ASSERT_EQ(png_write_argb(path.c_str(), f.pixels.data(), 320, 224, 320), 0);
  const std::string png = read_file(path);
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  EXPECT_EQ(png.compare(12, 4, "IHDR"), 0);
  EXPECT_EQ(png.substr(24, 5), std::string("\x08\x02\x00\x00\x00", 5)) << "8-bit RGB, no interlace";
  EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
  const std::string z = idat(png);
  ASSERT_GE(z.size(), 6u);
  EXPECT_EQ(uint8_t(z[0]), 0x78);
  EXPECT_EQ(uint8_t(z[1]), 0x01);
  std::vector<uint32_t> lengths;
  std::vector<int> finals;
  size_t at = 2;
  while (at + 5 <= z.size() - 4) {
    const uint32_t len = uint8_t(z[at + 1]) | uint32_t(uint8_t(z[at + 2])) << 8;
    const uint32_t nlen = uint8_t(z[at + 3]) | uint32_t(uint8_t(z[at + 4])) << 8;
    EXPECT_EQ(len ^ nlen, 0xFFFFu);
    finals.push_back(uint8_t(z[at]));
    lengths.push_back(len);
    at += 5 + len;
  }
  EXPECT_EQ(at, z.size() - 4) << "the Adler-32 follows the last block";
  EXPECT_EQ(lengths, (std::vector<uint32_t>{65535, 65535, 65535, 18659})) << "224 x 961 = 215264 bytes";
  EXPECT_EQ(finals, (std::vector<int>{0, 0, 0, 1}));
  expect_decodes_to(path, f);
}

TEST(Png, WiderStrideAndOddSizes) {
  const Frame wide = pattern(320, 224, 400);
  const std::string path = user_file("wide.png");
  ASSERT_EQ(png_write_argb(path.c_str(), wide.pixels.data(), 320, 224, 400), 0);
  expect_decodes_to(path, wide);
  const Frame one = pattern(1, 1, 1);
  ASSERT_EQ(png_write_argb(path.c_str(), one.pixels.data(), 1, 1, 1), 0);
  expect_decodes_to(path, one);
  const Frame exact = pattern(21845, 1, 21845);  // one row of 65536 bytes: two blocks
  ASSERT_EQ(png_write_argb(path.c_str(), exact.pixels.data(), 21845, 1, 21845), 0);
  expect_decodes_to(path, exact);
  EXPECT_EQ(png_write_argb(path.c_str(), one.pixels.data(), 2, 1, 1), -1) << "stride below width";
  EXPECT_EQ(png_write_argb(path.c_str(), one.pixels.data(), 0, 1, 1), -1);
}

TEST(Png, ScreenshotComposesGameOverlaysOnlyForExactlyOne) {
  Frame f = pattern(320, 224, 512);
  const std::vector<uint32_t> original = f.pixels;
  runner_screenshot_source(f.pixels.data(), 320, 224, 512);
  s_ui_active = 1;
  struct Case {
    const char* value;  // null: unset
    bool composed;
  } cases[] = {{nullptr, false}, {"10", false}, {"yes", false}, {"0", false}, {"1", true}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("GENESIS_SCREENSHOT_HOST_UI", c.value, 1);
    else
      unsetenv("GENESIS_SCREENSHOT_HOST_UI");
    const std::string err = captured([] { EXPECT_EQ(runner_write_screenshot_file("shot.png"), 1); });
    const std::string path = user_file("shot.png");
    EXPECT_EQ(has(err, "[SCREENSHOT] game-owned host overlays composed on private copy\n"), c.composed) << err;
    EXPECT_TRUE(has(err, "[SCREENSHOT] wrote " + path + "\n")) << err;
    EXPECT_STREQ(notice(), "Screenshot saved");
    Frame expected = f;
    if (c.composed) {
      expected.pixels[0] = 0xFFFF0000u;
      expected.pixels[319] = 0xFF00FF00u;
    }
    expect_decodes_to(path, expected);
    EXPECT_EQ(f.pixels, original) << "the presented frame is never drawn on";
  }
  unsetenv("GENESIS_SCREENSHOT_HOST_UI");
  s_ui_active = 0;
}

TEST(Png, UnwritablePathFails) {
  const Frame f = pattern(4, 4, 4);
  runner_screenshot_source(f.pixels.data(), 4, 4, 4);
  const std::string err = captured([] { EXPECT_EQ(runner_write_screenshot_file("/nonexistent-folder/x.png"), 0); });
  EXPECT_EQ(err, "[SCREENSHOT] failed to write /nonexistent-folder/x.png\n");
  EXPECT_STREQ(notice(), "Screenshot failed: cannot write the file");
  EXPECT_EQ(png_write_argb("/nonexistent-folder/x.png", f.pixels.data(), 4, 4, 4), -1);
  EXPECT_FALSE(file_exists("/nonexistent-folder"));
}

TEST(Png, NoFrameYetIsSaid) {
  runner_screenshot_source(nullptr, 0, 0, 0);
  const std::string err = captured([] { EXPECT_EQ(runner_write_screenshot_file("early.png"), 0); });
  EXPECT_EQ(err, "[SCREENSHOT] failed to write " + user_file("early.png") + ": no frame yet\n");
  EXPECT_STREQ(notice(), "Screenshot failed: no frame yet");
  EXPECT_FALSE(file_exists(user_file("early.png")));
}

}  // namespace
