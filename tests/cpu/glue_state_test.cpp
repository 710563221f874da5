// GlueState, the rollback sections "exec" and "sched", and the exec digest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/cpu/glue_internal.h"
#include "runtime/cpu/step_cpu.h"
#include "runtime/host/host_services.h"
#include "runtime/machine/machine.h"
#include "tests/cpu/glue_fake.h"

namespace {

// Two hex digits make one byte in text order, so "0427" gives 04 27. A single digit left at the
// end is dropped silently, and std::stoul throws on a pair that holds no hex digit.
std::vector<uint8_t> unhex(const char* text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2) out.push_back((uint8_t)std::stoul(std::string(text + i, 2), nullptr, 16));
  return out;
}

// A failed start is fatal in SetUp, so GoogleTest skips the test body instead of running it
// without a game fiber; TearDown runs either way.
class GlueState : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(gt::start(), 1); }
  void TearDown() override { gt::stop(); }
};

// ---- GlueState ------------------------------------------------------------------

void set_cpu_fields(void) {
  // The register number shows in the value (D3 is $40000003, A7 below is $FF000710), so registers
  // stored in the wrong order would not match the golden bytes.
  for (uint32_t i = 0; i < 8; ++i) g_cpu.d[i] = 0x10000000u * (i + 1) + i;
  for (uint32_t i = 0; i < 8; ++i) g_cpu.a[i] = 0xFF000010u + 0x100u * i;
  g_cpu.sr = 0x2704;
  g_cpu.pc = 0x123456;
  g_cpu.usp = 0xFFF000;
  g_frame_count = 0x0102030405060708ull;
  g_cycle_accumulator = 0xCAFEBABE;
  g_vblank_threshold = 109312;
  s_own_vint_latched = 1;
  s_own_hint_latched = 1;
}

// 94 little-endian bytes: D0-D7 at 0, A0-A7 at 32, SR at 64, PC at 68, USP at 72, the 8-byte frame
// count at 76, the cycle accumulator at 84, the vblank threshold at 88, the vint and hint latches
// at 92 and 93. The threshold 109312 is $0001AB00 and so reads 00ab0100. Tests below patch the
// image at these offsets.
const char kGlueStateGolden[] =
    "0000001001000020020000300300004004000050050000600600007007000080"
    "100000ff100100ff100200ff100300ff100400ff100500ff100600ff100700ff"
    "042700005634120000f0ff000807060504030201bebafeca00ab01000101";

std::vector<uint8_t> file_bytes(FILE* f) {
  std::vector<uint8_t> out;
  // After a save the position is at the end, and C requires a reposition between writing and
  // reading one stream. The loop ends at end of file again, so a caller must rewind before
  // loading.
  rewind(f);
  int ch;
  while ((ch = fgetc(f)) != EOF) out.push_back((uint8_t)ch);
  return out;
}

TEST_F(GlueState, GlueStateGoldenBytesAndRoundTrip) {
  set_cpu_fields();
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(glue_save_state(f), 1);
  EXPECT_EQ(file_bytes(f), unhex(kGlueStateGolden));

  const M68kCpu saved = g_cpu;
  // The saved fields are changed first, so the comparisons after the load cannot pass on values
  // left over from set_cpu_fields.
  memset(&g_cpu, 0, sizeof g_cpu);
  g_frame_count = 0;
  g_cycle_accumulator = 0;
  g_vblank_threshold = 1;
  s_own_vint_latched = s_own_hint_latched = 0;
  rewind(f);
  ASSERT_EQ(glue_load_state(f), 1);
  EXPECT_EQ(memcmp(&g_cpu, &saved, sizeof saved), 0);
  EXPECT_EQ(g_frame_count, 0x0102030405060708ull);
  EXPECT_EQ(g_cycle_accumulator, 0xCAFEBABEu);
  EXPECT_EQ(g_vblank_threshold, 109312u);
  EXPECT_EQ(s_own_vint_latched, 1u);
  EXPECT_EQ(s_own_hint_latched, 1u);
  EXPECT_EQ(gt::hd_resets, 1);
  fclose(f);
}

TEST_F(GlueState, LatchBytesCountAsSetWhenNonZero) {
  std::vector<uint8_t> img = unhex(kGlueStateGolden);
  // $80 has bit 0 clear: a loader that masked the low bit would read 0, and one that copied the
  // byte would leave $80. The latch must come out as exactly 1.
  img[92] = 0x80;
  img[93] = 0x00;
  FILE* f = tmpfile();
  fwrite(img.data(), 1, img.size(), f);
  rewind(f);
  ASSERT_EQ(glue_load_state(f), 1);
  EXPECT_EQ(s_own_vint_latched, 1u);
  EXPECT_EQ(s_own_hint_latched, 0u);
  fclose(f);
}

TEST_F(GlueState, ShortGlueStateChangesNothing) {
  std::vector<uint8_t> img = unhex(kGlueStateGolden);
  // Nothing at all, a cut inside A2 (bytes 40 to 43), and one byte short of the full 94. The
  // values set below must survive, so the loader may not fill g_cpu while it is still reading.
  for (size_t len : {size_t(0), size_t(40), size_t(93)}) {
    g_cpu.d[0] = 0x77;
    g_frame_count = 9;
    FILE* f = tmpfile();
    fwrite(img.data(), 1, len, f);
    rewind(f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(glue_load_state(f), 0) << len;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "glue: CPU state is shorter than 94 bytes; not loaded\n");
    EXPECT_EQ(g_cpu.d[0], 0x77u);
    EXPECT_EQ(g_frame_count, 9u);
    fclose(f);
  }
}

// Registers the core cannot resume from are refused whole; strange ones it
// can run from load.
TEST_F(GlueState, UnrunnableRegistersAreRefused) {
  // The accepted PCs are even and lie below $400000 or from $E00000 up to $FFFFFF; the stack
  // pointer has only to be even, so 0 passes.
  struct Case {
    uint32_t pc, a7;
    const char* message;  // null: loads
  } cases[] = {
      {0x000201, 0x00FFFE00, "glue: CPU state refused: PC $00000201 is not an instruction of this program; not loaded\n"},
      {0x400000, 0x00FFFE00, "glue: CPU state refused: PC $00400000 is not an instruction of this program; not loaded\n"},
      {0xDFFFFE, 0x00FFFE00, "glue: CPU state refused: PC $00DFFFFE is not an instruction of this program; not loaded\n"},
      {0xC00000, 0x00FFFE00, "glue: CPU state refused: PC $00C00000 is not an instruction of this program; not loaded\n"},
      // A PC is 24 bits: one with its high byte set was never stored by the core.
      {0xFF000200, 0x00FFFE00,
       "glue: CPU state refused: PC $FF000200 is not an instruction of this program; not loaded\n"},
      {0x000200, 0x00FFFE01, "glue: CPU state refused: odd stack pointer $00FFFE01; not loaded\n"},
      {0x3FFFFE, 0x00FFFE00, nullptr},
      {0xE00000, 0x00FFFE00, nullptr},
      {0xFF8000, 0x00000000, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> img = unhex(kGlueStateGolden);
    // Offset 68 is the PC and 60 is A7 (32 + 7 * 4). The copy uses host byte order, which agrees
    // with the image on a little-endian host.
    memcpy(&img[68], &c.pc, 4);
    memcpy(&img[60], &c.a7, 4);
    g_cpu.d[0] = 0x77;
    g_frame_count = 9;
    FILE* f = tmpfile();
    fwrite(img.data(), 1, img.size(), f);
    rewind(f);
    testing::internal::CaptureStderr();
    const int loaded = glue_load_state(f);
    const std::string err = testing::internal::GetCapturedStderr();
    fclose(f);
    if (c.message) {
      EXPECT_EQ(loaded, 0) << std::hex << c.pc;
      EXPECT_EQ(err, c.message);
      EXPECT_EQ(g_cpu.d[0], 0x77u);
      EXPECT_EQ(g_frame_count, 9u);
    } else {
      EXPECT_EQ(loaded, 1) << std::hex << c.pc << ": " << err;
      EXPECT_EQ(g_cpu.pc, c.pc);
    }
  }
}

// With the program's code named, a PC must start one of its rows (or, under
// whole-function code, a routine); the address rules hold either way. The
// blob's own check keeps to the address rules (its cold machine has PC 0).
TEST_F(GlueState, ProgramCodeDecidesWhatIsAnInstruction) {
  // The first row is five words long and covers $200 to $209, so $202 and $208 fall inside it and
  // the next row starts at $20A. The test asks only about addresses, so what a row would execute
  // does not matter.
  static const StepOperation kRomRows[] = {
      {0x000200, {0x23FC, 0x1234, 0x5678, 0x00FF, 0x0000}, 5, 28, m68k_step_illegal},  // MOVE.L #imm,abs.l
      {0x00020A, {0x4E75}, 1, 16, m68k_step_illegal},
  };
  static const StepModule kRom = {"rom", 0, 0x400, 0, kRomRows, 2};
  static const StepOperation kRamRow = {0xFF8000, {0x4E71}, 1, 4, m68k_step_illegal};
  static const StepModule* const kModules[] = {&kRom};
  static const StepOperation* const kRows[] = {&kRamRow};
  static const GlueProgramCode kCode = {kModules, 1, kRows, 1, nullptr, 0};
  // without_code is the verdict of the address rules alone, with_code the verdict once kCode is
  // set. A PC that breaks the address rules is refused in both columns.
  struct Case {
    uint32_t pc;
    int without_code, with_code;
  } cases[] = {
      {0x000200, 1, 1},
      {0x00020A, 1, 1},
      {0x000202, 1, 0},    // inside the MOVE.L
      {0x000208, 1, 0},
      {0x000400, 1, 0},    // no row there
      {0xFF8000, 1, 1},    // the work-RAM row
      {0xFF8002, 1, 0},
      {0x000201, 0, 0},
      {0x400000, 0, 0},    // past the 4 MiB image (this descriptor names no size)
      {0xFF000200, 0, 0},  // high byte set
      {0x1000000, 0, 0},
  };
  for (const Case& c : cases) {
    glue_program_code_set(nullptr);
    EXPECT_EQ(glue_code_runnable(c.pc), c.without_code) << std::hex << c.pc;
    glue_program_code_set(&kCode);
    EXPECT_EQ(glue_code_runnable(c.pc), c.with_code) << std::hex << c.pc;
    // Asked while kCode is still set: glue_code_in_range, like glue_cpu_plausible below, must keep
    // giving the address-rule answer, where glue_code_runnable and glue_cpu_runnable follow the
    // rows.
    EXPECT_EQ(glue_code_in_range(c.pc), c.without_code) << std::hex << c.pc;
    // The zeroed registers leave A7 at 0, which is even, so the verdict depends on the PC alone.
    M68kCpu cpu = {};
    cpu.pc = c.pc;
    char why[96];
    EXPECT_EQ(glue_cpu_runnable(&cpu, why, sizeof why), c.with_code) << std::hex << c.pc;
    EXPECT_EQ(glue_cpu_plausible(&cpu, why, sizeof why), c.without_code) << std::hex << c.pc;
  }
  // The PC of the golden CPU state, $123456, starts no row of kCode, so a load of that image would
  // be refused with the descriptor still in force.
  glue_program_code_set(nullptr);
}

// ---- "sched" -----------------------------------------------------------------

const char kSchedGolden[] =
    "88776655443322110800005a0c00005a1000005a1400005a1800005a1c00005a"
    "c1c200002400005a2800005a2c00005a3000005a010000003800005a3c00005a"
    "4000005a4400005a4800005a4c00005a5000005a5400005a5800005a5c00005a"
    "6000005a6400005a6800005a6c00005a000000007400005a7800005a7c00005a"
    "8000005a8400005a8800005a8c00005a9000005a9400005a9800005a9c00005a"
    "a000005aa400005aa800005a0100000001000000010000000100000000000000";

// Every field set to 0x5A000000 | its offset (flags to 1), as in the golden image.
void set_sched_fields(void) {
  // A value names its own place: v(92) is $5A00005C and is stored as 5c00005a at byte 92, so a
  // swapped or shifted field can be read straight off a mismatch.
  auto v = [](uint32_t offset) { return 0x5A000000u | offset; };
  g_frame_count = 0x1122334455667788ull;
  g_cycle_accumulator = v(8);
  g_vblank_threshold = v(12);
  g_audio_cycle_counter = v(16);
  g_68k_stamp_rebase = v(20);
  g_hybrid_cycle_counter = v(24);
  g_ws_margin = v(28);
  g_controller1_buttons = 0xC1;
  g_controller2_buttons = 0xC2;
  s_vblank_fired_this_frame = v(36);
  s_vblank_executed_this_frame = v(40);
  s_rte_real = v(44);
  s_rte_dummy = v(48);
  // The pointer is not stored as an address. Word 52 holds 1 for s_rte_dummy and 0 for s_rte_real,
  // and a load turns it back into a pointer.
  g_rte_pending_ptr = &s_rte_dummy;
  g_early_return = v(56);
  s_irq_native_active = v(60);
  s_game_running = v(64);
  s_game_fiber_resume_pc = v(68);
  s_yield_site = v(72);
  s_main_cpu_clock = v(76);
  s_cycle_divisor = v(80);
  s_main_cpu_stalls = v(84);
  s_irq_in_progress = v(88);
  s_chunk_remaining = (int32_t)v(92);
  s_game_yielded_vblank = v(96);
  s_irq_cycle_debt = v(100);
  s_irq_cycle_debt_level = v(104);
  s_chunk_audio_mark = v(108);
  s_chunk_running = v(116);
  s_chunk_cycles = v(120);
  s_own_vint_latched = v(124);
  s_own_hint_latched = v(128);
  s_pending_irq = v(132);
  s_state_requested = v(136);
  s_state_parked = v(140);
  s_spin_addr = v(144);
  s_spin_count = v(148);
  s_z80poll_last_addr = v(152);
  s_z80poll_streak = v(156);
  s_in_floor = v(160);
  s_watchdog_counter = v(164);
  g_split_sp_popped = v(168);
  // These flags sit at 172, 176, 180 and 184 (s_native_vblank_completed at 180,
  // s_native_full_program at 184). They are 1 because the loader refuses a scope or
  // vblank-completed word above 1.
  s_native_pc_scope = 1;
  s_native_instruction_open = 1;
  s_native_vblank_completed = 1;
  s_native_full_program = 1;
}

std::vector<uint8_t> sched_bytes(void) {
  std::vector<uint8_t> out(GLUE_RB_SCHED_SIZE);
  EXPECT_EQ(glue_rb_sched_save(out.data(), out.size()), (size_t)GLUE_RB_SCHED_SIZE);
  return out;
}

TEST_F(GlueState, SchedGoldenBytesAndRoundTrip) {
  // A null buffer asks for the size; a buffer one byte too small gets 0.
  EXPECT_EQ(glue_rb_sched_save(nullptr, 0), (size_t)GLUE_RB_SCHED_SIZE);
  uint8_t small[191];
  EXPECT_EQ(glue_rb_sched_save(small, sizeof small), 0u);

  set_sched_fields();
  std::vector<uint8_t> image = sched_bytes();
  EXPECT_EQ(image, unhex(kSchedGolden));

  // Loads take only a running game fiber with no state boundary requested.
  const uint32_t running = 1, none = 0;
  // The golden image holds $5A000040, $5A000088 and $5A00008C in these words, which would be
  // refused.
  memcpy(&image[64], &running, 4);
  memcpy(&image[136], &none, 4);
  memcpy(&image[140], &none, 4);
  // Clears the scheduler state, so the comparison with the image below proves that the load put
  // the values back.
  gt::reset_all();
  EXPECT_EQ(g_rte_pending_ptr, &s_rte_real);
  ASSERT_EQ(glue_rb_sched_load(image.data(), image.size()), 1);
  EXPECT_EQ(g_rte_pending_ptr, &s_rte_dummy);
  EXPECT_EQ(sched_bytes(), image);
  EXPECT_EQ(s_chunk_remaining, (int32_t)0x5A00005C);
  EXPECT_EQ(g_controller2_buttons, 0xC2);

  // The two reserved words are written as zero and ignored on load.
  image[112] = 0xFF;
  image[188] = 0xFF;
  image[52] = 0;
  ASSERT_EQ(glue_rb_sched_load(image.data(), image.size()), 1);
  EXPECT_EQ(g_rte_pending_ptr, &s_rte_real);
  std::vector<uint8_t> again = sched_bytes();
  EXPECT_EQ(again[112], 0);
  EXPECT_EQ(again[188], 0);
}

// One altered load: size is the length passed to the loader, and offset and value name the one
// 32-bit word that is overwritten.
struct SchedRefusal {
  const char* name;
  size_t size;
  int offset;     // word to overwrite, -1 none
  int32_t value;
};

const SchedRefusal kRefusals[] = {
    {"one byte short", 191, -1, 0},
    {"one byte long", 193, -1, 0},
    {"empty", 0, -1, 0},
    {"scope word above 1", 192, 172, 2},
    {"scope word negative", 192, 172, -1},
    {"instruction open without a scope", 192, 176, 1},
    {"instruction open negative", 192, 176, -1},
    {"step ownership without a scope", 192, 184, 1},
    {"step ownership negative", 192, 184, -1},
    {"vblank-completed above 1", 192, 180, 2},
    {"game fiber not running", 192, 64, 0},
    {"game-running word 2", 192, 64, 2},
    {"state boundary requested", 192, 136, 1},
    {"parked at a state boundary", 192, 140, 1},
};

TEST_F(GlueState, RefusedSchedSectionsChangeNothing) {
  set_sched_fields();
  // The base image has no scope, so setting word 176 or 184 alone breaks the rule that an open
  // instruction or step ownership needs one. s_native_vblank_completed stays 1, which is accepted
  // without a scope.
  s_native_pc_scope = 0;
  s_native_instruction_open = 0;
  s_native_full_program = 0;
  s_game_running = 1;
  s_state_requested = 0;
  s_state_parked = 0;
  const std::vector<uint8_t> good = sched_bytes();
  std::vector<uint8_t> other = good;
  other[8] ^= 0xFF;  // a different accumulator, so a load would show
  for (const SchedRefusal& r : kRefusals) {
    std::vector<uint8_t> buf(other);
    // The buffer grows to 193 bytes for the overlong case and otherwise stays at 192; the short
    // cases only pass a smaller length.
    buf.resize(r.size > buf.size() ? r.size : buf.size());
    if (r.offset >= 0) memcpy(buf.data() + r.offset, &r.value, 4);
    EXPECT_EQ(glue_rb_sched_load(buf.data(), r.size), 0) << r.name;
    EXPECT_EQ(sched_bytes(), good) << r.name;
  }
  EXPECT_EQ(glue_rb_sched_load(nullptr, 192), 0);
  testing::internal::CaptureStderr();
  glue_rb_sched_load(other.data(), 191);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "glue: sched section of 191 bytes refused (expected 192)\n");
  // Shows that the refusals above came from the altered word or length and not from the base image
  // itself.
  EXPECT_EQ(glue_rb_sched_load(other.data(), 192), 1);  // the unmodified image loads
  EXPECT_EQ(sched_bytes(), other);
}

// ---- "exec" through a real suspended game fiber ---------------------------------

uint64_t s_mirror;  // the guest loop's stack counter, as last seen

void counting_game(void) {
  // volatile forces a real load and store on each pass, so the count lives in stack memory that a
  // snapshot carries. s_mirror is a global outside the snapshot and just reports it. One chunk
  // makes one pass, because the loop yields after each count.
  volatile uint64_t on_stack = 0;  // lives on the game fiber's stack
  for (;;) {
    on_stack = on_stack + 1;
    s_mirror = on_stack;
    glue_yield_for_interrupt_poll();
  }
}

TEST_F(GlueState, ExecRoundTripResumesWhereTheFiberWas) {
  gt::entry = counting_game;
  for (int i = 0; i < 3; ++i) glue_run_game_chunk(488);
  ASSERT_EQ(s_mirror, 3u);

  TailFrame frame = {1, 0x012345, nullptr, nullptr};
  // The section stores the address of this frame and not its contents, so the frame has to stay
  // alive until the load below has put the head back.
  ferrox_tail_frame_set(&frame);
  size_t need = glue_rb_exec_save(nullptr, 0);
  ASSERT_GT(need, (size_t)GLUE_RB_EXEC_HEADER);
  std::vector<uint8_t> section(need);
  EXPECT_EQ(glue_rb_exec_save(section.data(), need - 1), 0u);
  ASSERT_EQ(glue_rb_exec_save(section.data(), section.size()), need);
  uint64_t head;
  uint32_t n;
  // The header holds the chain head's address in its first 8 bytes and the snapshot length in the
  // next 4; the snapshot follows it.
  memcpy(&head, section.data(), 8);
  memcpy(&n, section.data() + 8, 4);
  EXPECT_EQ(head, (uint64_t)(uintptr_t)&frame);
  EXPECT_EQ(n + (size_t)GLUE_RB_EXEC_HEADER, need);

  ferrox_tail_frame_set(nullptr);
  for (int i = 0; i < 2; ++i) glue_run_game_chunk(488);
  ASSERT_EQ(s_mirror, 5u);

  ASSERT_EQ(glue_rb_exec_load(section.data(), section.size()), 1);
  EXPECT_EQ(ferrox_tail_frame_get(), &frame);
  // Without the restored stack this pass would show 6, since s_mirror stood at 5 before the load.
  glue_run_game_chunk(488);
  EXPECT_EQ(s_mirror, 4u);  // continued from 3, the counter on its own stack
  glue_run_game_chunk(488);
  EXPECT_EQ(s_mirror, 5u);
  ferrox_tail_frame_set(nullptr);
}

TEST_F(GlueState, ExecRefusalsChangeNothing) {
  gt::entry = counting_game;
  glue_run_game_chunk(488);
  std::vector<uint8_t> section(glue_rb_exec_save(nullptr, 0));
  ASSERT_EQ(glue_rb_exec_save(section.data(), section.size()), section.size());
  glue_run_game_chunk(488);
  ASSERT_EQ(s_mirror, 2u);

  EXPECT_EQ(glue_rb_exec_load(nullptr, section.size()), 0);
  EXPECT_EQ(glue_rb_exec_load(section.data(), 11), 0);
  EXPECT_EQ(glue_rb_exec_load(section.data(), section.size() - 1), 0);
  std::vector<uint8_t> bad = section;
  // Flips a bit in the first byte after the header. Had a refused load put the stack back anyway,
  // the fiber would resume from 1 and the next chunk would show 2 instead of 3.
  bad[GLUE_RB_EXEC_HEADER] ^= 1;  // snapshot magic
  EXPECT_EQ(glue_rb_exec_load(bad.data(), bad.size()), 0);
  glue_run_game_chunk(488);
  EXPECT_EQ(s_mirror, 3u);  // the fiber ran on untouched

  // Without a snapshot only the chain head is restored.
  TailFrame frame = {0, 0, nullptr, nullptr};
  // The length word stays 0, so the load accepts the section, and the fiber goes on from 3 to 4
  // with no rollback.
  uint8_t head_only[GLUE_RB_EXEC_HEADER] = {};
  uint64_t at = (uint64_t)(uintptr_t)&frame;
  memcpy(head_only, &at, 8);
  ASSERT_EQ(glue_rb_exec_load(head_only, sizeof head_only), 1);
  EXPECT_EQ(ferrox_tail_frame_get(), &frame);
  glue_run_game_chunk(488);
  EXPECT_EQ(s_mirror, 4u);
  ferrox_tail_frame_set(nullptr);
}

TEST_F(GlueState, ExecWithoutAGameFiber) {
  gt::stop();
  gt::reset_all();
  EXPECT_EQ(glue_rb_exec_save(nullptr, 0), (size_t)GLUE_RB_EXEC_HEADER);
  uint8_t buf[GLUE_RB_EXEC_HEADER];
  EXPECT_EQ(glue_rb_exec_save(buf, sizeof buf), (size_t)GLUE_RB_EXEC_HEADER);
  uint8_t with_snapshot[GLUE_RB_EXEC_HEADER + 4] = {};
  // Sets the length to 4, which agrees with the section's size, so the refusal is due to there
  // being no fiber to restore into.
  with_snapshot[8] = 4;
  EXPECT_EQ(glue_rb_exec_load(with_snapshot, sizeof with_snapshot), 0);
  void* lo = nullptr;
  EXPECT_EQ(glue_rb_fiber_stack_range(&lo, nullptr), -1);
  // The same query now succeeds, and TearDown again has a started glue to stop.
  ASSERT_EQ(gt::start(), 1);
  void* hi = nullptr;
  EXPECT_EQ(glue_rb_fiber_stack_range(&lo, &hi), 0);
  EXPECT_GE((uint8_t*)hi - (uint8_t*)lo, (ptrdiff_t)GLUE_GAME_STACK);
}

TEST_F(GlueState, ExecDigestCoversSchedulerWordsAndTailFrames) {
  TailFrame outer = {0, 0x000200, nullptr, nullptr};
  TailFrame inner = {1, 0xAB012345, &outer, nullptr};  // only the low 24 bits count
  s_yield_site = 2;
  s_game_running = 1;
  s_game_fiber_resume_pc = 0;
  ferrox_tail_frame_set(&inner);
  // The constant can hold from run to run only if no host address enters the digest, because the
  // two frames lie on the test's stack. With the chain removed and the scheduler words unchanged,
  // the digest must differ.
  EXPECT_EQ(glue_rb_exec_digest(0xcbf29ce484222325ull), 0x60a204ea9cb7bed8ull);
  ferrox_tail_frame_set(nullptr);
  EXPECT_NE(glue_rb_exec_digest(0xcbf29ce484222325ull), 0x60a204ea9cb7bed8ull);
}

}  // namespace
