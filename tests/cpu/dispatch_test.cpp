// The whole-function dispatch runtime on the flat test memory (interp_flat.h):
// tail frames and the drain loop with hand-written routines over a five-row
// dispatch table, work-RAM stubs and code, the dispatch-miss floor with the
// routines of fixtures/dispatch_floor.s run by the interpreter, the reports
// and their evidence, the lookups, a restarted game fiber, and the fatal
// exits with their messages and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/cpu/glue_internal.h"
#include "runtime/state/runtime_evidence.h"
#include "tests/cpu/interp_flat.h"

// ---- This program's generated tables --------------------------------------------
// Five routines at $1000-$1040 stand in for generated code: each runs the body
// the test gives it. Cycle rows for game_insn_cost; no hook sites.

namespace {

// Set by a test, usually to a lambda that captures the test's locals by reference, so it must be
// cleared before those locals could be used again. While it is empty the five routines do nothing.
std::function<void(uint32_t entry)> g_body;

void run_body(uint32_t entry) {
  if (g_body) g_body(entry);
}

}  // namespace

// Each routine passes its own entry address, so a single body can tell the five apart and log the
// order they ran in.
void func_001000(void) { run_body(0x001000); }
void func_001010(void) { run_body(0x001010); }
void func_001020(void) { run_body(0x001020); }
void func_001030(void) { run_body(0x001030); }
void func_001040(void) { run_body(0x001040); }

// Rows ascend by address and sit 16 bytes apart, which leaves addresses such as $001004 inside a
// routine but without a row for the miss tests.
const DispatchEntry s_dispatch_table[] = {
    {0x001000, func_001000}, {0x001010, func_001010}, {0x001020, func_001020},
    {0x001030, func_001030}, {0x001040, func_001040},
};
uint32_t game_dispatch_table_size(void) { return 5; }
// A row past the end gives 0, not a read outside the table.
uint32_t game_dispatch_table_addr(uint32_t row) { return row < 5 ? s_dispatch_table[row].entry : 0; }
int game_instruction_hook_site(uint32_t) { return 0; }

// Address and cycle count. $001004 has no row, which the lookup test relies on. The count below is
// kept by hand and must follow any row added here.
const InsnCost g_game_insn_costs[] = {{0x001000, 34}, {0x001002, 8}, {0x001010, 20}};
const uint64_t g_game_insn_cost_count = 3;

namespace {

enum : uint32_t {
  // Tests place OUTER_RETURN at STACK - 4 and the call's own return address at STACK - 8.
  STACK = 0xFF8000,
  RETURN = 0x000A00,      // return address the call site pushes
  OUTER_RETURN = 0x000ABC,  // its caller's, one long further up
  // Word counters in work RAM that the fixture's routines raise when they run. The fixture clears
  // work RAM before each test, so they start at 0.
  RUNS = 0xFF9000,
  CALLEE_RUNS = 0xFF9002,
  SCRATCH = 0xFF9010,
  BEYOND_RUNS = 0xFF9030,
  MARK = 0x5EED,          // g_m68ki_insn_count while the interpreter has not run
};

// Read once from the assembled fixture by Env, then copied into g_rom for each test, so a test
// that changes g_rom doesn't affect the next.
std::vector<uint8_t> g_image;

uint32_t be16(uint32_t a) { return glue_peek16(a); }
void put_words(uint32_t a, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) {
    glue_poke16(a, w);
    a += 2;
  }
}

// A tail transfer as generated code makes it: known function, or by address.
void tail_to(FerroxFunction function, uint32_t target) {
  // Without a known function the transfer goes through ferrox_tail_call, which takes the address
  // alone and needs an active frame: without one it ends the program.
  if (!function) {
    ferrox_tail_call(target);
    return;
  }
  // The caller must be running inside a drain, because the head frame is written without a null
  // check. Setting pending is what makes the drain loop run another routine once this one returns.
  TailFrame* head = g_ferrox_native_frame;
  head->function = function;
  head->pending = 1;
  head->target = target;
}

// The entry line of an address in an evidence file, "" when it is not there.
std::string evidence_line(const char* stem, uint32_t address) {
  // Flushed first, so that the file read below contains what the test has just caused to be
  // recorded.
  runtime_evidence_flush();
  const char* dir = getenv("GENESIS_USER_DIR");
  std::string path = std::string(dir ? dir : ".") + "/" + stem + ".toml";
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  char key[16];
  // Six hex digits and the comma match a whole address field, never the start of a longer number.
  snprintf(key, sizeof key, "0x%06X,", address);
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  // If the last line has no newline, find returns npos and substr simply stops at the end of the
  // text.
  return text.substr(at, text.find('\n', at) - at);
}

// Set up once, before the first test. The evidence therefore lasts for the whole run while the
// fixture resets the rest, so tests use addresses of their own or compare counts with a value
// taken beforehand.
class Env : public ::testing::Environment {
 public:
  void SetUp() override {
    FILE* f = fopen(VASK_DISPATCH_FLOOR_BIN, "rb");
    ASSERT_NE(f, nullptr) << VASK_DISPATCH_FLOOR_BIN;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) g_image.insert(g_image.end(), buf, buf + n);
    fclose(f);
    runtime_evidence_init("DispatchTest", "Dispatch test", g_image.data(), g_image.size());
  }
};
// Registered during static initialization, before the tests run. GoogleTest owns the object and
// deletes it.
[[maybe_unused]] const auto* const s_env = ::testing::AddGlobalTestEnvironment(new Env);

// Gives each test the same machine: the fixture image in ROM, empty work RAM, cleared registers,
// no frame, no hooks and fresh miss records. The frame count and the evidence are not reset.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole ROM area is cleared before the copy, so nothing a previous test left beyond the
    // image survives.
    memset(g_rom, 0, GLUE_ROM_SIZE);
    memcpy(g_rom, g_image.data(), g_image.size());
    memset(g_ram, 0, sizeof g_ram);
    g_cpu = M68kCpu{};
    // Supervisor mode with interrupt mask 7.
    g_cpu.sr = 0x2700;
    g_cpu.a[7] = STACK;
    g_ferrox_native_frame = nullptr;
    *g_rte_pending_ptr = 0;
    g_body = nullptr;
    flat::dispatch_miss = nullptr;
    flat::instruction_hook = nullptr;
    // Must come before the switch is set: the reset also makes the next miss read the environment
    // again, which would undo the line below.
    ferrox_miss_reset();
    s_floor_switch = 0;  // the switch's reading has a test of its own
  }
  void TearDown() override {
    // The body may capture locals of the test that has just ended, so it is dropped here.
    g_body = nullptr;
    *g_rte_pending_ptr = 0;
  }

  // A generated JSR to a target: its caller's return address, then its own,
  // then the call by address. What the run printed.
  std::string call_missing(uint32_t target) {
    // Leaves the stack as a generated call would: OUTER_RETURN at $FF7FFC, RETURN at $FF7FF8, and
    // A7 and slot on the latter. A routine that pops one return address too many would come out at
    // OUTER_RETURN.
    g_cpu.a[7] = STACK - 4;
    m68k_write32(g_cpu.a[7], OUTER_RETURN);
    ferrox_push_return(RETURN);
    // The call site pops its own return address, so A7 must be back at this value after a call
    // that worked and after one that was skipped.
    slot = g_cpu.a[7];
    ::testing::internal::CaptureStderr();
    ferrox_call_addr(target);
    return ::testing::internal::GetCapturedStderr();
  }
  uint32_t slot = 0;
};

// The count as the messages print it. It is read at the moment of the call, so build the expected
// text while the count is still the one in force for the miss.
std::string frame_text(void) { return std::to_string((unsigned long long)g_frame_count); }

// ---- Frames and the drain loop ------------------------------------------------------

TEST_F(Dispatch, TailChainOfThousandsRunsAtConstantHostStackDepth) {
  // $1000 and $1010 hand control to each other 6,000 times, half by known
  // function, half by address through the table.
  std::vector<uint32_t> log;
  uintptr_t lowest = UINTPTR_MAX, highest = 0;
  // 6,000 transfers make 6,001 runs. Even positions in the log are $001000 and odd ones $001010,
  // hence the two entries checked below.
  int left = 6000;
  g_body = [&](uint32_t entry) {
    // The address of a local stands for the host stack depth; volatile keeps the variable in
    // memory. The lowest and highest seen give the spread over the chain.
    volatile char here = 0;
    const uintptr_t at = (uintptr_t)&here;
    lowest = std::min(lowest, at);
    highest = std::max(highest, at);
    log.push_back(entry);
    // Returning without setting a transfer is what ends the chain.
    if (left-- <= 0) return;
    if (entry == 0x001000) tail_to(func_001010, 0x001010);
    else tail_to(nullptr, 0x001000);
  };
  EXPECT_EQ(ferrox_call_addr(0x001000), nullptr);
  ASSERT_EQ(log.size(), 6001u);
  EXPECT_EQ(log[5999], 0x001010u);
  EXPECT_EQ(log[6000], 0x001000u);
  // If each transfer nested a host call, 6,000 levels would spread far beyond 256 bytes.
  EXPECT_LT(highest - lowest, 256u) << "the host stack grew with the chain";
  EXPECT_EQ(g_ferrox_native_frame, nullptr);
  EXPECT_EQ(g_miss_count_any, 0u);
}

TEST_F(Dispatch, TransferSetInsideADrainedRoutineRunsInTheSameDrain) {
  std::vector<uint32_t> log;
  g_body = [&](uint32_t entry) {
    log.push_back(entry);
    // $001020 passes control by known function and $001030 by address, so the chain uses both
    // kinds of transfer in one drain.
    if (entry == 0x001020) tail_to(func_001030, 0x001030);
    if (entry == 0x001030) tail_to(nullptr, 0x001040);
  };
  const std::vector<uint32_t> want = {0x001020, 0x001030, 0x001040};
  ferrox_call_addr(0x001020);
  EXPECT_EQ(log, want);
  log.clear();
  ferrox_call_func(func_001020);  // the function's own transfer, drained by its frame
  EXPECT_EQ(log, want);
  EXPECT_EQ(g_ferrox_native_frame, nullptr);
  // A null function is ignored: the log must not change.
  ferrox_call_func(nullptr);
  EXPECT_EQ(log, want);
}

TEST_F(Dispatch, RteStopsTheDrainAtOnceAndLeavesTheUnwindingToTheCallers) {
  std::vector<uint32_t> log;
  g_body = [&](uint32_t entry) {
    log.push_back(entry);
    // The routine asks for a transfer and then signals an RTE. The pending transfer must be
    // dropped, so $001040 never shows in the log.
    tail_to(func_001040, 0x001040);
    *g_rte_pending_ptr = 1;  // the routine's RTE
  };
  ferrox_call_addr(0x001020);
  EXPECT_EQ(log, std::vector<uint32_t>{0x001020});
  // The flag stays set because each generated caller further out has to see it and return as well.
  EXPECT_EQ(*g_rte_pending_ptr, 1u);
  EXPECT_EQ(g_ferrox_native_frame, nullptr);
}

TEST_F(Dispatch, FramesChainOutwardAndEachCallRestoresItsOuterFrame) {
  struct Seen {
    uint32_t pending, target;
  };
  std::vector<Seen> walk;
  TailFrame* outer_seen = nullptr;
  TailFrame* returned = nullptr;
  g_body = [&](uint32_t entry) {
    if (entry == 0x001000) {
      // Remembers the frame of the outer call. The nested call by address must return this
      // pointer, and the frame must be the current one again.
      outer_seen = g_ferrox_native_frame;
      returned = ferrox_call_addr(0x001010);
      ferrox_call_func(func_001020);
    } else if (entry == 0x001020) {
      // The lambda can't capture, as it is passed with a separate user pointer, so the vector
      // travels through that pointer.
      ferrox_tail_frame_walk([](uint32_t p, uint32_t t, void* u) { ((std::vector<Seen>*)u)->push_back({p, t}); },
                             &walk);
    }
  };
  ferrox_call_addr(0x01001000);  // masked to 24 bits
  EXPECT_NE(outer_seen, nullptr);
  EXPECT_EQ(returned, outer_seen);
  // The frame of the finished call to $001010 is already gone. What remains is call_func's frame
  // first, then the frame of the outer call: the walk goes from the innermost outward.
  ASSERT_EQ(walk.size(), 2u);
  EXPECT_EQ(walk[0].pending, 0u);  // ferrox_call_func's frame
  EXPECT_EQ(walk[0].target, 0u);
  EXPECT_EQ(walk[1].target, 0x001000u);  // the call by address, its transfer taken
  EXPECT_EQ(g_ferrox_native_frame, nullptr);
  // Without a callback and without frames the walk must do nothing.
  ferrox_tail_frame_walk(nullptr, nullptr);
}

TEST_F(Dispatch, PushReturnLowersA7ToTheResumeStackTopFirst) {
  struct Row {
    // The usual row only subtracts 4. $FFFFFF lies above the top and is lowered to $FFFFFE first,
    // giving $FFFFFA. $FFFFFFFE equals the top in its low 24 bits, so it is not lowered and keeps
    // its upper byte: $FFFFFFFA.
    uint32_t a7_in, a7_out;
  };
  // The layout's top is $FFFFFE; A7 is compared on the 24 bits the bus sees.
  const Row rows[] = {
      {0xFF8000, 0xFF7FFC},
      {0xFFFFFE, 0xFFFFFA},
      {0x00FFFFFF, 0xFFFFFA},  // above the top: lowered to it
      {0xFFFFFFFE, 0xFFFFFFFA},  // $FFFFFE on the bus: not above
  };
  for (const Row& r : rows) {
    g_cpu.a[7] = r.a7_in;
    // The return address is cut to 24 bits before it is stored, so $12ABCDEF reads back as
    // $00ABCDEF.
    ferrox_push_return(0x12ABCDEF);
    EXPECT_EQ(g_cpu.a[7], r.a7_out) << std::hex << r.a7_in;
    EXPECT_EQ(glue_peek32(g_cpu.a[7]), 0x00ABCDEFu) << std::hex << r.a7_in;
  }
}

TEST_F(Dispatch, ComputedJumpsAreCountedAndRunByAddress) {
  std::vector<uint32_t> log;
  g_body = [&](uint32_t entry) { log.push_back(entry); };
  // Both entry points, jump and call, reach the routine through the table and add to the same
  // total.
  hybrid_jmp_interpret(0x001040);
  hybrid_call_interpret(0x001030);
  EXPECT_EQ(log, (std::vector<uint32_t>{0x001040, 0x001030}));
  EXPECT_EQ(glue_interp_total_calls(), 2);
}

TEST_F(Dispatch, TheDescriptorsMissHookTakesTargetsItHandles) {
  std::vector<uint32_t> offered;
  // The hook is a lambda without captures, so the test's vector is reached through a static
  // pointer, set again on each run.
  static std::vector<uint32_t>* s_offered;
  s_offered = &offered;
  flat::dispatch_miss = [](uint32_t pc) {
    s_offered->push_back(pc);
    // A non-zero answer means that the hook dealt with the target. No miss is counted for $002000,
    // while $002002 goes on to the normal report.
    return pc == 0x002000 ? 1 : 0;
  };
  call_missing(0x002000);
  EXPECT_EQ(g_miss_count_any, 0u);
  const std::string err = call_missing(0x002002);
  EXPECT_EQ(g_miss_count_any, 1u);
  EXPECT_EQ(offered, (std::vector<uint32_t>{0x002000, 0x002002}));
  EXPECT_NE(err.find("miss: $002002"), std::string::npos) << err;
}

TEST_F(Dispatch, TheRunawayCountStartsAgainWithEveryGuestFrame) {
  // 2.5 million transfers, but a guest frame ends every 400,000.
  const uint64_t frames = g_frame_count;
  // The count of transfers reaches 2,500,000, but no more than 400,000 fall within one guest
  // frame.
  uint32_t count = 0;
  g_body = [&](uint32_t) {
    if (++count % 400000 == 0) g_frame_count += 1;
    if (count < 2500000) tail_to(func_001000, 0x001000);
  };
  ferrox_call_addr(0x001000);
  EXPECT_EQ(count, 2500000u);
  // SetUp doesn't reset the frame count, so the test puts it back itself.
  g_frame_count = frames;
}

// ---- Work RAM ---------------------------------------------------------------------------

TEST_F(Dispatch, RamStubsResolveToTheirTargets) {
  struct Row {
    const char* what;
    uint32_t address;
    // Each entry is an address in work RAM and the words to put there.
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> ram;
    uint32_t want;
  };
  // Short addresses are sign-extended: $8000 becomes $FFFF8000, which is $FF8000 on 24 bits.
  // Resolving stops after four hops, so the chain $FF0200, $0210, $0220, $0230, $0240 ends at
  // $FF0240 although a fifth stub stands there. The same limit brings a stub that jumps to itself
  // to an end.
  const std::vector<Row> rows = {
      {"JMP $012345", 0xFF0100, {{0xFF0100, {0x4EF9, 0x0001, 0x2345}}}, 0x012345},
      {"JSR $012345 reads as the JMP", 0xFF0100, {{0xFF0100, {0x4EB9, 0x0001, 0x2345}}}, 0x012345},
      {"JMP $1234.W", 0xFF0100, {{0xFF0100, {0x4EF8, 0x1234}}}, 0x001234},
      {"JMP $8000.W is work RAM", 0xFF0100, {{0xFF0100, {0x4EF8, 0x8000}}}, 0xFF8000},
      {"a stub that jumps to itself", 0xFF0130, {{0xFF0130, {0x4EF9, 0x00FF, 0x0130}}}, 0xFF0130},
      {"five stubs: four hops, then the fifth stub's address",
       0xFF0200,
       {{0xFF0200, {0x4EF9, 0x00FF, 0x0210}},
        {0xFF0210, {0x4EF9, 0x00FF, 0x0220}},
        {0xFF0220, {0x4EF9, 0x00FF, 0x0230}},
        {0xFF0230, {0x4EF9, 0x00FF, 0x0240}},
        {0xFF0240, {0x4EF9, 0x0001, 0x2345}}},
       0xFF0240},
      {"a short stub into work RAM, a long one into ROM",
       0xFF0200,
       {{0xFF0200, {0x4EF8, 0x8210}}, {0xFF8210, {0x4EF9, 0x0001, 0x2345}}},
       0x012345},
      {"not a stub", 0xFF0300, {{0xFF0300, {0x4E75}}}, 0xFF0300},
      {"outside work RAM", 0x012345, {}, 0x012345},
      {"masked to 24 bits first", 0x7FFF0100, {{0xFF0100, {0x4EF9, 0x0001, 0x2345}}}, 0x012345},
  };
  for (const Row& r : rows) {
    // Cleared for each row, so a stub from an earlier row can't be followed by accident.
    memset(g_ram, 0, sizeof g_ram);
    for (const auto& w : r.ram) {
      uint32_t a = w.first;
      for (uint16_t v : w.second) glue_poke16(a, v), a += 2;
    }
    EXPECT_EQ(ferrox_resolve_ram_trampoline(r.address), r.want) << r.what;
  }
}

TEST_F(Dispatch, WorkRamCodeRunsInTheInterpreterAndStubsLeadIntoTheTable) {
  put_words(0xFF0400, {0x7007, 0x4E75});          // MOVEQ #7,D0 / RTS
  put_words(0xFF0100, {0x4EF9, 0x00FF, 0x0400});  // JMP $FF0400
  put_words(0xFF0110, {0x4EF8, 0x1040});          // JMP $1040.W
  std::vector<uint32_t> log;
  g_body = [&](uint32_t entry) { log.push_back(entry); };

  // Two steps in one call: the stub at $FF0100 leads to $FF0400, and the code there runs in the
  // interpreter. The empty string shows that neither step counted as a miss.
  EXPECT_EQ(call_missing(0xFF0100), "");
  EXPECT_EQ(g_cpu.d[0], 7u);
  EXPECT_EQ(g_cpu.a[7], slot) << "the call site pops its own return address";
  EXPECT_EQ(call_missing(0xFF0110), "");
  // This stub leads out of work RAM to an address with a row, so the generated routine runs
  // instead of the interpreter.
  EXPECT_EQ(log, std::vector<uint32_t>{0x001040});
  EXPECT_EQ(g_miss_count_any, 0u);

  // An RTE met by the interpreter must set the same flag as one in a generated routine. TearDown
  // clears it.
  put_words(0xFF0600, {0x4E73});  // RTE: the generated callers unwind
  call_missing(0xFF0600);
  EXPECT_EQ(*g_rte_pending_ptr, 1u);
}

TEST_F(Dispatch, UnrunnableRamCodeIsReportedOnceThenTakenAsAMiss) {
  // Four words, because the report quotes the four at the entry address.
  put_words(0xFF0500, {0x4AFC, 0x1111, 0x2222, 0x3333});  // ILLEGAL
  const std::string first = call_missing(0xFF0500);
  EXPECT_EQ(first,
            "[dispatch][RAM] unrunnable RAM code $FF0500 status=1 words=4AFC 1111 2222 3333 bad_pc=$FF0500 "
            "bad_op=$4AFC\n"
            "dispatch miss: $FF0500 (frame " +
                frame_text() + ") outside the ROM image; skipped\n");
  // Both lines are printed only the first time, but the miss itself is still counted, hence the
  // total of 2.
  EXPECT_EQ(call_missing(0xFF0500), "");
  EXPECT_EQ(g_miss_count_any, 2u);
  EXPECT_EQ(g_miss_last_addr, 0xFF0500u);
}

// ---- The floor ------------------------------------------------------------------------------

TEST_F(Dispatch, FloorSwitchIsReadAtTheFirstMiss) {
  struct Row {
    const char* value;  // null: unset
    const char* line;
    int on;
  };
  // 1, yes and On turn the floor on. Other set values, even true and the empty string, turn it off
  // with a line that says so; an unset variable prints nothing.
  const Row rows[] = {
      {"1", "[FLOOR] ENABLED via GENESIS_FLOOR=1\n", 1},
      {"yes", "[FLOOR] ENABLED via GENESIS_FLOOR=yes\n", 1},
      {"On", "[FLOOR] ENABLED via GENESIS_FLOOR=On\n", 1},
      {"0", "[FLOOR] DISABLED via GENESIS_FLOOR=0\n", 0},
      {"true", "[FLOOR] DISABLED via GENESIS_FLOOR=true\n", 0},
      {"", "[FLOOR] DISABLED via GENESIS_FLOOR=\n", 0},
      {nullptr, "", 0},  // the descriptor's default: off
  };
  for (const Row& r : rows) {
    // Makes the next miss read the variable again; without it the first row's answer would hold
    // for all of them.
    ferrox_miss_reset();
    if (r.value) setenv("GENESIS_FLOOR", r.value, 1);
    else unsetenv("GENESIS_FLOOR");
    // An odd target is never run, so even with the floor on this only reports and leaves the
    // machine as it was.
    const std::string first = call_missing(0x000203);  // odd: never run
    EXPECT_EQ(first.substr(0, strlen(r.line)), r.line) << (r.value ? r.value : "unset");
    EXPECT_EQ(s_floor_switch, r.on) << (r.value ? r.value : "unset");
    const std::string second = call_missing(0x000203);
    EXPECT_EQ(second, "") << "read once";
  }
  // The environment belongs to the whole process, so the variable is removed for the tests that
  // follow.
  unsetenv("GENESIS_FLOOR");
}

TEST_F(Dispatch, FloorRoutineReturningWhereExpectedStandsAndRunsAgain) {
  // Set directly, so the environment isn't read and no ENABLED line appears in the captured
  // output.
  s_floor_switch = 1;
  EXPECT_EQ(call_missing(0x000200), "");
  EXPECT_EQ(be16(RUNS), 1u);
  EXPECT_EQ(be16(CALLEE_RUNS), 1u);
  EXPECT_EQ(g_cpu.d[2], 0x11u) << "the registers as the routine left them";
  EXPECT_EQ(g_cpu.a[7], slot);
  EXPECT_EQ(s_floor_bl_count, 0);

  EXPECT_EQ(call_missing(0x000200), "");
  EXPECT_EQ(be16(RUNS), 2u) << "not blacklisted";
  // Each arrival at an address without a row counts in the total, but a routine that the floor ran
  // successfully doesn't join the list of unique misses.
  EXPECT_EQ(g_miss_count_any, 2u);
  EXPECT_EQ(g_miss_unique_count, 0);

  EXPECT_TRUE(runtime_evidence_has(RUNTIME_EVIDENCE_FLOOR_COVERAGE, 0x000200));
  EXPECT_FALSE(runtime_evidence_has(RUNTIME_EVIDENCE_DISPATCH_MISSES, 0x000200));
  // Covered code other than the entry itself names the entry it was reached from: $000240 was
  // called from the run that began at $000200. The entry's own line has no such note.
  EXPECT_NE(evidence_line("floor_coverage", 0x000240).find("floor_entry $000200"), std::string::npos)
      << evidence_line("floor_coverage", 0x000240);
  EXPECT_EQ(evidence_line("floor_coverage", 0x000200).find("floor_entry"), std::string::npos);
}

TEST_F(Dispatch, WorkRamMissStartsTheFloorAtItsStubsTarget) {
  s_floor_switch = 1;
  put_words(0xFF0100, {0x4EF8, 0x0240});  // JMP $0240.W (callee)
  g_cpu.a[7] = STACK - 4;
  ferrox_push_return(RETURN);
  // Calls the miss handler directly instead of going through ferrox_call_addr, so it is the
  // handler that has to follow the stub.
  genesis_log_dispatch_miss(0xFF0100);
  EXPECT_EQ(be16(CALLEE_RUNS), 1u);
  EXPECT_EQ(g_miss_unique_count, 0) << "it stood";

  put_words(0xFF0110, {0x4EF9, 0x0000, 0x0000});  // JMP $000000: not run
  // An untouched marker proves that the interpreter was not entered, since a run would have
  // changed the instruction count.
  g_m68ki_insn_count = MARK;
  ::testing::internal::CaptureStderr();
  genesis_log_dispatch_miss(0xFF0110);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_m68ki_insn_count, (uint64_t)MARK);
}

TEST_F(Dispatch, FloorRoutineEndingElsewhereIsDeclinedRestoredAndBlacklisted) {
  s_floor_switch = 1;
  // Recognizable values, so that a register left over from the declined run stands out in the
  // comparison.
  g_cpu.d[0] = 0x0BADF00D;
  g_cpu.a[0] = 0x00FF1234;
  g_cpu.a[7] = STACK - 4;
  m68k_write32(g_cpu.a[7], OUTER_RETURN);
  ferrox_push_return(RETURN);
  // Both snapshots are taken after the return address is pushed and just before the call, since
  // that is the state a decline must bring back. This is why call_missing isn't used here: it
  // pushes and calls in one go.
  const M68kCpu cpu_before = g_cpu;
  std::vector<uint8_t> ram_before(g_ram, g_ram + sizeof g_ram);

  ::testing::internal::CaptureStderr();
  ferrox_call_addr(0x000280);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[FLOOR][UNSAFE] miss $000280 (ran $000280): capsule exit_pc != native loose-A7 return \xE2\x80\x94 "
            "exit_pc=$000ABC expected_ret=$000A00 A7=$FF7FFC frame=" +
                frame_text() + " \xE2\x80\x94 declined\ndispatch miss: $000280 (frame " + frame_text() + ")\n");
  EXPECT_EQ(memcmp(&g_cpu, &cpu_before, sizeof g_cpu), 0) << "registers restored";
  EXPECT_EQ(memcmp(g_ram, ram_before.data(), sizeof g_ram), 0) << "work RAM restored";
  EXPECT_EQ(s_floor_unsafe_count, 1u);
  ASSERT_EQ(s_floor_bl_count, 1);
  EXPECT_EQ(s_floor_bl[0], 0x000280u);
  // The evidence keeps the state the routine ended with, taken before the restore: D0 is $FFFFFFFF
  // here, not the $0BADF00D that is back in g_cpu.
  const std::string unsafe = evidence_line("floor_unsafe", 0x000280);
  EXPECT_NE(unsafe.find("run_at $000280 exit_pc $000ABC expected_ret $000A00 A7 $FF7FFC D0 $FFFFFFFF D1 "),
            std::string::npos)
      << unsafe;
  EXPECT_NE(unsafe.find("A0 $00FF9100"), std::string::npos) << unsafe;
  EXPECT_NE(evidence_line("dispatch_misses", 0x000280).find("sp_ret $000A00"), std::string::npos);

  g_m68ki_insn_count = MARK;
  EXPECT_EQ(call_missing(0x000280), "");
  // The address is on the blacklist now, so a second call is skipped without entering the
  // interpreter or printing.
  EXPECT_EQ(g_m68ki_insn_count, (uint64_t)MARK) << "never run again";
}

TEST_F(Dispatch, FloorRoutineTheInterpreterCannotFinishIsDeclinedAndRestored) {
  s_floor_switch = 1;
  g_cpu.d[0] = 1234;
  g_cpu.d[1] = 99;
  g_cpu.a[7] = STACK - 4;
  ferrox_push_return(RETURN);
  const M68kCpu cpu_before = g_cpu;
  std::vector<uint8_t> ram_before(g_ram, g_ram + sizeof g_ram);

  ::testing::internal::CaptureStderr();
  // $80C1 is DIVU.W D1,D0. The run stops there with status 1, and the message gives both the entry
  // and the place where it stopped.
  ferrox_call_addr(0x0002C0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[FLOOR] declined miss $0002C0 (ran $0002C0, status 1, opcode $80C1 at $0002CC) \xE2\x80\x94 target "
            "not runnable code; blacklisted\ndispatch miss: $0002C0 (frame " +
                frame_text() + ")\n");
  EXPECT_EQ(memcmp(&g_cpu, &cpu_before, sizeof g_cpu), 0);
  EXPECT_EQ(memcmp(g_ram, ram_before.data(), sizeof g_ram), 0);
  // A run that can't be finished is declined and blacklisted like one that ends elsewhere, but it
  // doesn't count as unsafe.
  EXPECT_EQ(s_floor_unsafe_count, 0u);

  g_m68ki_insn_count = MARK;
  EXPECT_EQ(call_missing(0x0002C0), "");
  EXPECT_EQ(g_m68ki_insn_count, (uint64_t)MARK);
}

TEST_F(Dispatch, FloorNeverRunsZeroOddOrOutsideRomAndWorkRam) {
  s_floor_switch = 1;
  struct Row {
    uint32_t miss;
    const char* line_tail;  // after "dispatch miss: $XXXXXX (frame N)"
  };
  // Zero and odd addresses get the plain line. Addresses past the ROM size get the longer one,
  // even $006000, where the fixture does hold code.
  const Row rows[] = {
      {0x000000, "\n"},
      {0x000201, "\n"},
      {0x006000, " outside the ROM image; skipped\n"},  // code there, past the ROM size
      {0x400000, " outside the ROM image; skipped\n"},
  };
  for (const Row& r : rows) {
    g_m68ki_insn_count = MARK;
    char head[64];
    snprintf(head, sizeof head, "dispatch miss: $%06X (frame %s)", r.miss, frame_text().c_str());
    // The whole text is compared, so any extra line from the floor would fail the test.
    EXPECT_EQ(call_missing(r.miss), std::string(head) + r.line_tail);
    EXPECT_EQ(g_m68ki_insn_count, (uint64_t)MARK) << std::hex << r.miss;
    EXPECT_EQ(g_cpu.a[7], slot) << "the transfer did nothing";
  }
  // The routine at $006000 would have raised this counter. Such targets leave no dispatch evidence
  // either.
  EXPECT_EQ(be16(BEYOND_RUNS), 0u);
  EXPECT_FALSE(runtime_evidence_has(RUNTIME_EVIDENCE_DISPATCH_MISSES, 0x006000));
}

// ---- Reports --------------------------------------------------------------------------------

TEST_F(Dispatch, SecondMissAtOneAddressIsNeitherPrintedNorRecordedAgain) {
  // Earlier tests have left entries behind, so only the difference counts.
  const int32_t before = runtime_evidence_count(RUNTIME_EVIDENCE_DISPATCH_MISSES);
  EXPECT_EQ(call_missing(0x000204), "dispatch miss: $000204 (frame " + frame_text() + ")\n");
  EXPECT_EQ(g_cpu.a[7], slot) << "skipped: the caller goes on";
  // Silent the second time, although the total goes to 2 and the evidence grows by one entry only.
  EXPECT_EQ(call_missing(0x000204), "");
  EXPECT_EQ(g_miss_count_any, 2u);
  EXPECT_EQ(g_miss_last_addr, 0x000204u);
  EXPECT_EQ(g_miss_last_frame, g_frame_count);
  EXPECT_EQ(runtime_evidence_count(RUNTIME_EVIDENCE_DISPATCH_MISSES), before + 1);
  EXPECT_EQ(glue_miss_count_any(), 2u);
  EXPECT_EQ(glue_interp_seen_count(), 1);
  EXPECT_EQ(glue_interp_seen_addr(0), 0x000204u);
  // An index outside the list, on either side, gives 0.
  EXPECT_EQ(glue_interp_seen_addr(1), 0u);
  EXPECT_EQ(glue_interp_seen_addr(-1), 0u);
  EXPECT_EQ(genesis_write_dispatch_miss_evidence(), before + 1);
}

TEST_F(Dispatch, MissesInsideGeneratedRoutinesAreInteriorLabels) {
  struct Row {
    uint32_t miss;
    // The routine whose range holds the address. $001044 belongs to $001040 because the last row
    // has no upper neighbour to end it. $001024 lies inside $001020 too, but the BRA.W found there
    // makes it a plain miss.
    uint32_t inside;  // 0: a plain miss
  };
  const Row rows[] = {
      {0x001004, 0x001000},
      {0x001044, 0x001040},  // past the last row
      {0x001024, 0},         // a BRA.W there: a jump table's row
      {0x000FFE, 0},         // below the first row
  };
  for (const Row& r : rows) {
    const std::string err = call_missing(r.miss);
    char want[96];
    if (r.inside) {
      snprintf(want, sizeof want, "[dispatch] interior-label miss: $%06X inside func $%06X at frame %s \xE2\x80\x94 ",
               r.miss, r.inside, frame_text().c_str());
      // Only the part up to the dash is compared exactly; the rest is checked by searching for its
      // last sentence.
      EXPECT_EQ(err.substr(0, strlen(want)), want);
      EXPECT_NE(err.find("Vozazezori should emit an in-function switch, not call_by_address.\n"), std::string::npos);
    } else {
      snprintf(want, sizeof want, "dispatch miss: $%06X (frame %s)\n", r.miss, frame_text().c_str());
      EXPECT_EQ(err, want);
    }
    // Each miss goes into exactly one of the two evidence kinds, which these two lines check from
    // both sides.
    EXPECT_EQ(runtime_evidence_has(RUNTIME_EVIDENCE_INTERIOR_LABELS, r.miss), r.inside != 0) << std::hex << r.miss;
    EXPECT_EQ(runtime_evidence_has(RUNTIME_EVIDENCE_DISPATCH_MISSES, r.miss), r.inside == 0) << std::hex << r.miss;
    EXPECT_EQ(call_missing(r.miss), "") << "once";
  }
  EXPECT_EQ(evidence_line("interior_label_misses", 0x001004).find("sp_ret"), std::string::npos);
}

// ---- Lookups ----------------------------------------------------------------------------------

TEST_F(Dispatch, LookupsFindExactRowsOnly) {
  EXPECT_EQ(ferrox_dispatch_lookup(0x001000), &func_001000);
  EXPECT_EQ(ferrox_dispatch_lookup(0x001040), &func_001040);
  // An address inside, before or just after the table's range has no row and must give null, never
  // the nearest routine.
  EXPECT_EQ(ferrox_dispatch_lookup(0x001002), nullptr);
  EXPECT_EQ(ferrox_dispatch_lookup(0x000FFE), nullptr);
  EXPECT_EQ(ferrox_dispatch_lookup(0x001042), nullptr);
  EXPECT_EQ(game_insn_cost(0x001000), 34u);
  EXPECT_EQ(game_insn_cost(0x001010), 20u);
  // 0xFFFFFFFF means no row, which leaves 0 free as a cost. The two lookups after this one lie
  // below and above all rows.
  EXPECT_EQ(game_insn_cost(0x001004), 0xFFFFFFFFu);
  EXPECT_EQ(game_insn_cost(0x000000), 0xFFFFFFFFu);
  EXPECT_EQ(game_insn_cost(0xFFFFFF), 0xFFFFFFFFu);

  EXPECT_EQ(genesis_game_instruction_hook(0x001010), 0) << "no hook";
  static uint32_t s_asked;
  flat::instruction_hook = [](uint32_t pc) {
    s_asked = pc;
    return 7;
  };
  // The hook's result comes back unchanged, and s_asked shows that it was given the address
  // itself.
  EXPECT_EQ(genesis_game_instruction_hook(0x001010), 7);
  EXPECT_EQ(s_asked, 0x001010u);
}

// ---- A restarted game fiber -------------------------------------------------------------------

TEST_F(Dispatch, RestartedGameFiberRunsTheWholeFunctionCodeAtItsPc) {
  // The only test here that starts the full runtime, so it must end with glue_shutdown. ASSERT
  // leaves early if that start fails.
  ASSERT_EQ(glue_init(g_image.data(), g_image.size()), 1);
  uint32_t a7 = 0;
  bool framed = false;
  g_body = [&](uint32_t entry) {
    // Entries other than the restart address are ignored, so a7 and framed can only come from the
    // routine at $001030.
    if (entry != 0x001030) return;
    a7 = g_cpu.a[7];
    framed = g_ferrox_native_frame != nullptr;
  };
  ::testing::internal::CaptureStderr();
  glue_restart_game_fiber(0x001030);
  glue_run_game_chunk(488);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(a7, 0xFFFFFEu) << "the layout's resume stack top";
  // A frame must be active while the routine runs, or a tail transfer out of it would be fatal.
  EXPECT_TRUE(framed);
  // The routine simply returns, which game code isn't expected to do. The fiber reports it and
  // parks, and the call to glue_run_game_chunk comes back.
  EXPECT_NE(err.find("[GAME] InterpTest resume/dispatch returned unexpectedly!"), std::string::npos) << err;
  EXPECT_EQ(glue_yield_site(), (uint32_t)YIELD_PARKED);
  EXPECT_EQ(g_ferrox_native_frame, nullptr);
  glue_shutdown();
}

// ---- Fatal exits ------------------------------------------------------------------------------

using DispatchDeathTest = Dispatch;

// GoogleTest runs suites whose names end in DeathTest before the others. SetUp leaves no frame, so
// the first tail call is already the fatal one; the message shows $01123456 cut to 24 bits.
TEST_F(DispatchDeathTest, TailCallWithoutAFrameEndsWithExitCode2) {
  // In this style the child process starts the test binary afresh and runs this test up to the
  // fatal statement, instead of continuing from a fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ferrox_tail_call(0x01123456), ::testing::ExitedWithCode(2),
              "ferroxiled tail call without dispatch frame at \\$123456\n");
}

TEST_F(DispatchDeathTest, TailDispatchRunawayEndsWithExitCode2) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The two routines hand control to each other without end and never advance the frame count, so
  // the runaway count is never restarted. The body captures nothing.
  g_body = [](uint32_t entry) {
    if (entry == 0x001000) tail_to(nullptr, 0x001010);
    else tail_to(func_001000, 0x001000);
  };
  EXPECT_EXIT(ferrox_call_addr(0x001000), ::testing::ExitedWithCode(2),
              "ferroxiled tail-dispatch runaway at \\$001000\n");
}

// The line names the vector, the address and the word; the crash report
// follows, and the program ends with exit code 2 as for any fatal guest fault.
TEST_F(DispatchDeathTest, IllegalLineAAndLineFOpcodesEndTheProgramWithTheirVector) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    uint32_t pc, opcode;
    const char* trap;  // vector, address and word as the line and the report show them
  };
  // Vector 4 is for illegal instructions, 10 for line A and 11 for line F. $4E7B takes vector 4,
  // and its address $01002004 is printed as $002004.
  const Row rows[] = {
      {0x001234, 0x4AFC, "vec=4 pc=001234 opcode=4AFC"},
      {0x002000, 0xA123, "vec=10 pc=002000 opcode=A123"},
      {0x002002, 0xF000, "vec=11 pc=002002 opcode=F000"},
      {0x05E194, 0xFF10, "vec=11 pc=05E194 opcode=FF10"},
      {0x01002004, 0x4E7B, "vec=4 pc=002004 opcode=4E7B"},
  };
  // Builds a regular expression, so brackets are escaped. The same trap text must occur twice, in
  // the abort line and as the reason in the crash report.
  auto expected = [](const char* trap) {
    return std::string("\\[ILLEGAL\\] m68k trap ") + trap + " \xE2\x80\x94 abort\n.*CRASH REPORT .* reason: m68k trap " +
           trap + "\n";
  };
  for (const Row& r : rows)
    EXPECT_EXIT(m68k_illegal_trap(r.pc, r.opcode), ::testing::ExitedWithCode(2), expected(r.trap));
  // With only a vector number to go on, the address comes from g_cpu.pc and the opcode is shown as
  // 0000; 0x105 is reported as vector 5.
  g_cpu.pc = 0x00ABCD;
  EXPECT_EXIT(m68k_trap_vector(0x105), ::testing::ExitedWithCode(2), expected("vec=5 pc=00ABCD opcode=0000"));
}

}  // namespace
