// The end-to-end cartridge in its whole-function form (the units generated
// from its image, gamefunc): the game fiber restarted at the cartridge's entry
// runs the self-checks and the main loop as whole-function code, with the
// interrupts delivered natively, and the verdict is the step form's. In its
// frames 430-439 the main loop waits in a poll loop (TST of the flag the
// vertical interrupt sets, BEQ back to it), which yields on every pass. The
// same cartridge runs first as step code from the same cold machine: from
// frame 2 on the two forms' pictures at the sampled frames are the same, and
// so is their work RAM but for the bytes they write differently by design.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "tests/cart/e2e_cart.h"

namespace {

enum : uint32_t {
  ENTRY = 0x000200,              // _start
  RAM_PROBES = 0xFF001A,         // stack_probe's findings: one stack pointer, RTE back to its TRAP
  RAM_MOVE_SELFTEST = 0xFFF020,  // the self-checks' verdicts
  RAM_VDP_SELFTEST = 0xFFF000,
  RAM_ARITH_SELFTEST = 0xFFF050,
  RAM_IDLE_COUNT = 0xFF000C,     // passes of the busy wait
  FRAMES = 480,                  // past the mailbox-poll frames 400-419 and the poll loop's 430-439
};

// The frames whose picture and work RAM both forms must agree on.
constexpr uint32_t kSampled[] = {2, 3, 60, 300, 425, 480};

// Work-RAM bytes the two forms write differently by design, offsets into
// $FF0000 (first, last):
struct ByDesign {
  uint32_t first, last;
  const char* what;
};
constexpr ByDesign kByDesign[] = {
    {0x000C, 0x000F, "IDLE_COUNT: passes of the busy wait, each form at its own speed"},
    {0x001A, 0x001B, "SINGLE_SP and FUNC_FORM: the stack probe's findings"},
    {0xDFC0, 0xDFFF, "leftovers in the 64 bytes below the stack top $FFE000 (calls, interrupt entries)"},
    {0xF060, 0xF06F, "arith_selftest's MOVEP scratch: step 12, which the one-stack-pointer forms leave out"},
};

const char* by_design(uint32_t offset) {
  for (const ByDesign& b : kByDesign)
    if (offset >= b.first && offset <= b.last) return b.what;
  return nullptr;
}

struct Sample {
  uint64_t frame_hash = 0;
  std::vector<uint8_t> ram;
};

Sample sample(void) {
  Sample s;
  s.frame_hash = e2e_hashes().frame;
  s.ram.assign(g_ram, g_ram + sizeof g_ram);
  return s;
}

bool sampled(uint64_t n) {
  for (uint32_t f : kSampled)
    if (f == n) return true;
  return false;
}

// After each host frame, keyed by the cartridge's frame number.
struct FrameNote {
  uint32_t yield_site;
  uint32_t idle_count;
  uint16_t ram_calls;
};

struct FuncRun {
  std::string log;
  uint16_t verdict_60 = 0;
  uint16_t verdict_end = 0;
  uint32_t frame_counter = 0;
  uint32_t ram_calls = 0;
  uint64_t direct_calls = 0;
  uint64_t main_step_instructions = 0;
  uint64_t spans = 0;
  std::map<uint32_t, FrameNote> frames;
  std::map<uint64_t, Sample> step, func;  // by host frame
};

const FuncRun& func_run() {
  static FuncRun r;
  static bool done = false;
  if (done) return r;
  done = true;
  ::testing::internal::CaptureStderr();
  if (e2e_start(VASK_E2E_IMAGE) == 1) {
    // The cold machine, before the entry ran: the step form from it first.
    std::vector<uint8_t> cold(e2e_rb_save(nullptr, 0));
    const bool saved = !cold.empty() && e2e_rb_save(cold.data(), cold.size()) == cold.size();
    for (uint64_t n = 1; saved && n <= FRAMES; ++n) {
      e2e_run_frame(e2e_pad_script(n));
      if (sampled(n)) r.step[n] = sample();
    }
    if (saved && e2e_rb_load(cold.data(), cold.size()) == 1) {
      glue_restart_game_fiber(ENTRY);
      for (uint64_t n = 1; n <= FRAMES; ++n) {
        e2e_run_frame(e2e_pad_script(n));
        if (n == 60) r.verdict_60 = e2e_peek16(E2E_RAM_RESULT);
        if (sampled(n)) r.func[n] = sample();
        r.frames[e2e_peek32(E2E_RAM_FRAME_COUNT)] =
            FrameNote{glue_yield_site(), e2e_peek32(RAM_IDLE_COUNT), e2e_peek16(E2E_RAM_RAM_CALLS)};
      }
    }
  }
  r.log = ::testing::internal::GetCapturedStderr();
  r.verdict_end = e2e_peek16(E2E_RAM_RESULT);
  r.frame_counter = e2e_peek32(E2E_RAM_FRAME_COUNT);
  r.ram_calls = e2e_peek16(E2E_RAM_RAM_CALLS);
  r.direct_calls = g_native_direct_calls;
  r.spans = g_native_span_count;
  r.main_step_instructions = e2e_adapter_main_instructions();
  return r;
}

TEST(E2eFunc, TheUnitsHoldTheCartridgesRoutines) {
  ASSERT_GT(game_dispatch_table_size(), 0u);
  EXPECT_EQ(game_dispatch_table_addr(0), ENTRY);
  EXPECT_NE(ferrox_dispatch_lookup(ENTRY), nullptr);
  EXPECT_EQ(g_game_layout.resume_stack_top, 0xFFE000u);  // the generated layout, not e2e_layout.cpp's
}

TEST(E2eFunc, RestartedAtItsEntryTheCartridgePassesItsChecks) {
  const FuncRun& r = func_run();
  EXPECT_NE(r.log.find("[fiber] restarted game fiber at $000200"), std::string::npos) << r.log;
  EXPECT_EQ(r.main_step_instructions, 0u) << "the step main loop ran";
  EXPECT_GT(r.direct_calls, 0u);
  EXPECT_GT(r.spans, 0u);
  EXPECT_EQ(e2e_peek16(RAM_PROBES), 0xFFFFu);
  EXPECT_EQ(e2e_peek16(RAM_MOVE_SELFTEST), E2E_RESULT_PASS);
  EXPECT_EQ(e2e_peek16(RAM_VDP_SELFTEST), E2E_RESULT_PASS);
  EXPECT_EQ(e2e_peek16(RAM_ARITH_SELFTEST), E2E_RESULT_PASS);
  EXPECT_EQ(r.verdict_60, E2E_RESULT_PASS);
  EXPECT_EQ(r.verdict_end, E2E_RESULT_PASS);
  // Vertical interrupts delivered natively every frame; the work-RAM routine
  // run by the interpreter once a frame.
  EXPECT_GE(r.frame_counter, FRAMES - 2);
  EXPECT_GE(r.ram_calls, FRAMES - 4);
  EXPECT_EQ(r.log.find("JSR stack mismatch"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("dispatch miss"), std::string::npos) << r.log;
}

TEST(E2eFunc, PicturesAndWorkRamAreTheStepFormsAtTheSampledFrames) {
  const FuncRun& r = func_run();
  for (uint32_t f : kSampled) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(r.step.count(f) && r.func.count(f));
    const Sample& s = r.step.at(f);
    const Sample& w = r.func.at(f);
    EXPECT_EQ(w.frame_hash, s.frame_hash) << "the picture";
    int reported = 0;
    for (uint32_t offset = 0; offset < GLUE_RAM_SIZE; ++offset) {
      if (w.ram[offset] == s.ram[offset] || by_design(offset)) continue;
      ADD_FAILURE() << std::hex << "work RAM at $" << (0xFF0000 + offset) << ": whole-function " << int(w.ram[offset])
                    << ", step " << int(s.ram[offset]);
      if (++reported == 8) break;
    }
  }
}

// The poll loop hands every scanline back to the scheduler as soon as it
// polls, and ends once a frame when the vertical interrupt sets the flag: the
// work-RAM routine still runs once a frame while the busy wait stands still.
// The busy wait of the frames around it runs until the budget is spent.
TEST(E2eFunc, APollLoopYieldsAndFinishesEveryFrame) {
  const FuncRun& r = func_run();
  for (uint32_t frame = 431; frame < 439; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(r.frames.count(frame) && r.frames.count(frame + 1));
    const FrameNote& now = r.frames.at(frame);
    const FrameNote& next = r.frames.at(frame + 1);
    EXPECT_EQ(now.yield_site, (uint32_t)YIELD_IRQ_POLL);
    EXPECT_EQ(next.idle_count, now.idle_count);
    EXPECT_EQ((uint16_t)(next.ram_calls - now.ram_calls), 1u);
  }
  for (uint32_t frame : {425u, 445u}) {
    ASSERT_TRUE(r.frames.count(frame) && r.frames.count(frame + 1));
    EXPECT_EQ(r.frames.at(frame).yield_site, (uint32_t)YIELD_BUDGET) << frame;
    EXPECT_GT(r.frames.at(frame + 1).idle_count, r.frames.at(frame).idle_count) << frame;
  }
}

}  // namespace
