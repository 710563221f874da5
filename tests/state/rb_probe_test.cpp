// The rollback determinism probe. In process: the settings as read from the
// variables' texts, and the stack scan over a made-up stack. Its settings
// are read once per process, so everything else runs in children:
// TestcartAOT through the runner's frame loop (passes, the negative control,
// the self-test, the flags and the stack scan, when it stays unarmed, the
// final co-simulation line with and without the probe, the rewind test on the
// runner's history), and this program on the cartridge in a test loop around
// the simulation step with a rewind view of its own (below, in place of the
// module's) for the rewind test's phases and its failures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/host/sim_step.h"
#include "runtime/state/rb_probe.h"
#include "runtime/state/rb_probe_internal.h"
#include "runtime/state/rb_state.h"
#include "tests/cart/e2e_cart.h"
#include "tests/state/rb_probe_loop.h"
#include "tests/state/rb_test_util.h"
#include "tests/support/child_process.h"

// ---- A rewind view of the test's own -------------------------------------------
//
// A snapshot every 10 simulated frames, the newest 24 kept; selection 0 is the
// newest. Accept restores the selected snapshot and drops the newer ones, as
// the rewind history does; RB_PROBE_TEST_REFUSE_ACCEPT makes it refuse.

namespace {

struct Snapshot {
  int32_t tick;
  std::vector<uint8_t> blob;
};
std::vector<Snapshot> s_view;  // oldest first
int s_selection;
bool s_view_open;

void view_note_frame() {
  const int32_t tick = genesis_sim_tick_count();
  if (tick % 10 != 0) return;
  s_view.push_back({tick, rb_test_save()});
  if (s_view.size() > 24) s_view.erase(s_view.begin());
}

}  // namespace

int genesis_local_states_open_rewind(void) {
  if (s_view.size() < 2) return 0;
  s_view_open = true;
  s_selection = 0;
  return 1;
}

void genesis_local_states_move(int delta) {
  s_selection = std::clamp(s_selection - delta, 0, int(s_view.size()) - 1);
}

int genesis_local_states_selected_slot(void) { return s_selection + 1; }

int genesis_local_states_accept(void) {
  if (!s_view_open || getenv("RB_PROBE_TEST_REFUSE_ACCEPT")) return 0;
  const size_t at = s_view.size() - 1 - size_t(s_selection);
  if (!genesis_rb_load(s_view[at].blob.data(), s_view[at].blob.size())) return 0;
  s_view.resize(at + 1);
  s_view_open = false;
  s_selection = 0;
  return 1;
}

namespace {

// ---- Settings ---------------------------------------------------------------------

TEST(RbProbeSettings, PeriodAndDepth) {
  struct Case {
    const char* value;
    int32_t period, depth;
  };
  const Case cases[] = {
      {"60", 60, 8},     {"100:100", 100, 64}, {"60:100", 60, 59}, {"4:8", 4, 3},   {"1", 1, 1},
      {"2", 2, 1},       {"2:64", 2, 1},       {"30:12", 30, 12},  {"60:", 60, 8},  {"60:0", 60, 1},
      {"60:-3", 60, 1},  {"60:x", 60, 1},      {"0", 0, 8},        {"0:4", 0, 8},   {"-5", 0, 8},
      {"x", 0, 8},       {"x:4", 0, 8},        {"", 0, 8},         {nullptr, 0, 8}, {" 60", 60, 8},
  };
  for (const Case& c : cases) {
    const RbProbeSettings s = rb_probe_parse_settings(c.value, nullptr, nullptr, nullptr, nullptr);
    const std::string what = c.value ? c.value : "(unset)";
    EXPECT_EQ(s.period, c.period) << what;
    EXPECT_EQ(s.depth, c.depth) << what;
  }
}

TEST(RbProbeSettings, FramesAndFlags) {
  struct Case {
    const char* text;
    int64_t frame;  // GENESIS_RB_REWIND_TEST / GENESIS_RB_SELFTEST
    int32_t flag;   // GENESIS_RB_PROBE_STACKSCAN / GENESIS_RB_PROBE_STATICS
  };
  const Case cases[] = {
      {nullptr, -1, 0}, {"", -1, 0}, {"0", 0, 0}, {"100", 100, 1}, {"x", 0, 0}, {"2x", 2, 1}, {"-1", -1, 1},
  };
  for (const Case& c : cases) {
    const std::string what = c.text ? c.text : "(unset)";
    const RbProbeSettings s = rb_probe_parse_settings("60", c.text, c.text, c.text, c.text);
    EXPECT_EQ(s.rewind_frame, c.frame) << what;
    EXPECT_EQ(s.selftest_frame, c.frame) << what;
    EXPECT_EQ(s.stackscan, c.flag) << what;
    EXPECT_EQ(s.statics, c.flag) << what;
  }
  const RbProbeSettings apart = rb_probe_parse_settings(nullptr, "7", "9", "1", "0");
  EXPECT_EQ(apart.period, 0);
  EXPECT_EQ(apart.rewind_frame, 7);
  EXPECT_EQ(apart.selftest_frame, 9);
  EXPECT_EQ(apart.stackscan, 1);
  EXPECT_EQ(apart.statics, 0);
}

// ---- Stack scan -------------------------------------------------------------------------

TEST(RbProbeStackScan, LeadingZerosRangeAndDistance) {
  const uintptr_t probe = uintptr_t(0x500000000ull);
  uintptr_t stack[64] = {};
  const uintptr_t* low = stack;
  const uintptr_t* high = stack + 64;
  // Words 0-9 stay zero; the scan starts at 10.
  const struct {
    size_t at;
    uintptr_t value;
    bool heap;
  } words[] = {
      {10, probe, true},
      {11, 0, false},  // a zero after the first non-zero word is scanned, not counted
      {12, reinterpret_cast<uintptr_t>(&stack[40]), false},  // inside the stack
      {13, probe + 0x3FFFFFFF, true},
      {14, probe + 0x40000000, false},
      {15, probe - 0x3FFFFFFF, true},
      {16, probe - 0x40000000, false},
      {17, 0x10000, false},
      {63, probe + 64, true},
  };
  for (const auto& w : words) stack[w.at] = w.value;
  RbStackScan scan = rb_probe_scan_stack(low, high, probe);
  EXPECT_EQ(scan.words, 54u);
  EXPECT_EQ(scan.heap_refs, 4u);
  ASSERT_EQ(scan.shown, 4u);
  size_t k = 0;
  for (const auto& w : words) {
    if (!w.heap) continue;
    EXPECT_EQ(scan.offset[k], w.at * sizeof(uintptr_t)) << w.at;
    EXPECT_EQ(scan.value[k], w.value) << w.at;
    ++k;
  }

  // Small values: only those above 0x10000 count, however near the probe.
  std::memset(stack, 0, sizeof stack);
  stack[0] = 0x10000;
  stack[1] = 0x10001;
  scan = rb_probe_scan_stack(low, high, 0x20000);
  EXPECT_EQ(scan.words, 64u);
  EXPECT_EQ(scan.heap_refs, 1u);
  EXPECT_EQ(scan.value[0], 0x10001u);

  // Sixteen are shown, all are counted.
  for (size_t i = 0; i < 64; ++i) stack[i] = i >= 30 && i < 50 ? probe + i : 0;
  scan = rb_probe_scan_stack(low, high, probe);
  EXPECT_EQ(scan.words, 34u);
  EXPECT_EQ(scan.heap_refs, 20u);
  EXPECT_EQ(scan.shown, size_t(RB_PROBE_STACK_SHOWN));
  EXPECT_EQ(scan.offset[15], 45 * sizeof(uintptr_t));

  std::memset(stack, 0, sizeof stack);
  scan = rb_probe_scan_stack(low, high, probe);
  EXPECT_EQ(scan.words, 0u);
  EXPECT_EQ(scan.heap_refs, 0u);
}

// ---- TestcartAOT through the runner's frame loop ----------------------------------

using Env = std::vector<std::pair<std::string, std::string>>;

// TestcartAOT for frames frames in a fresh per-user folder of its own.
ChildResult testcart(const Env& extra, int frames) {
  std::string dir = std::string(getenv("GENESIS_USER_DIR")) + "/run.XXXXXX";
  if (!mkdtemp(dir.data())) return {-1, "mkdtemp failed"};
  Env env = {{"GENESIS_USER_DIR", dir}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
  env.insert(env.end(), extra.begin(), extra.end());
  return run_child(VASK_TESTCART, {"--max-frames", std::to_string(frames), VASK_E2E_IMAGE}, env);
}

// The lines of text that start with prefix, in order.
std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

TEST(RbProbeProgram, PassesEveryPeriodWithCostsAndSummary) {
  const ChildResult r = testcart({{"GENESIS_RB_PROBE", "60"}}, 400);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::vector<std::string> probe = lines_with(r.output, "rb_probe: ");
  ASSERT_EQ(probe.size(), 1u + 6 + 4 + 2) << r.output;
  EXPECT_EQ(probe[0], "rb_probe: armed period=60 depth=8 statics=0 stackscan=0");
  for (int k = 1; k <= 6; ++k)
    EXPECT_EQ(probe[size_t(k)], "rb_probe: pass=" + std::to_string(k) + " tick=" + std::to_string(60 * k) +
                                    " depth=8 OK");
  const char* names[] = {"save  ", "load  ", "digest", "resim "};
  const int counts[] = {6, 6, 6, 48};
  const std::regex number("[0-9]+\\.[0-9]{3}ms");
  for (int s = 0; s < 4; ++s) {
    const std::string& line = probe[size_t(7 + s)];
    const std::string lead = std::string("rb_probe: cost ") + names[s] + " n=" + std::to_string(counts[s]) + " p50=";
    EXPECT_EQ(line.compare(0, lead.size(), lead), 0) << line;
    EXPECT_TRUE(std::regex_search(line, number)) << line;
  }
  const std::regex sizes("rb_probe: snapshot bytes min=([0-9]+) max=([0-9]+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(probe[11], m, sizes)) << probe[11];
  EXPECT_GT(std::stoul(m[1]), 65536u + 90648u) << "work RAM and the machine at least";
  EXPECT_LE(std::stoul(m[1]), std::stoul(m[2]));
  EXPECT_EQ(probe[12], "rb_probe: summary passes=6 divergences=0 asymmetric=0 period=60 depth=8");
}

// Work RAM left unrestored: every restore is told apart from its save, and
// the re-simulation diverges at its first step.
TEST(RbProbeProgram, NegativeControlOfRamIsAsymmetricAndDiverges) {
  const ChildResult r = testcart({{"GENESIS_RB_PROBE", "60"}, {"GENESIS_RB_NEGCTL_SKIP", "ram"}}, 130);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(lines_with(r.output, "rb_probe: ASYMMETRIC "),
            (std::vector<std::string>{"rb_probe: ASYMMETRIC pass=1 tick=60 restore digest differs in ram",
                                      "rb_probe: ASYMMETRIC pass=2 tick=120 restore digest differs in ram"}));
  const std::vector<std::string> diverge = lines_with(r.output, "rb_probe: DIVERGE ");
  ASSERT_EQ(diverge.size(), 2u) << r.output;
  const std::regex line("rb_probe: DIVERGE pass=([12]) tick=([0-9]+) step=1/8 parts=([a-z0-9,]+) "
                        "live=([0-9a-f]{16}) replay=([0-9a-f]{16})");
  for (size_t k = 0; k < 2; ++k) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(diverge[k], m, line)) << diverge[k];
    EXPECT_EQ(m[1], std::to_string(k + 1));
    EXPECT_EQ(m[2], std::to_string(60 * (k + 1)));
    EXPECT_NE(("," + m[3].str() + ",").find(",ram,"), std::string::npos) << diverge[k];
    EXPECT_NE(m[4], m[5]);
  }
  EXPECT_TRUE(lines_with(r.output, "rb_probe: pass=").empty()) << r.output;
  EXPECT_EQ(lines_with(r.output, "rb_probe: summary"),
            std::vector<std::string>{"rb_probe: summary passes=2 divergences=2 asymmetric=2 period=60 depth=8"});
}

TEST(RbProbeProgram, SelfTestAtItsFrameWithoutPasses) {
  const ChildResult r = testcart({{"GENESIS_RB_SELFTEST", "30"}}, 40);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(lines_with(r.output, "rb_probe: "), std::vector<std::string>{"rb_probe: selftest at tick 30"});
  const size_t at = r.output.find("rb_probe: selftest at tick 30\n");
  const size_t pass = r.output.find("[rb_selftest] PASS (0 failure(s))\n");
  ASSERT_NE(pass, std::string::npos) << r.output;
  EXPECT_LT(at, pass);
}

// The armed line carries both flags; the stack scan follows each restore.
TEST(RbProbeProgram, FlagsAndStackScan) {
  const ChildResult r = testcart(
      {{"GENESIS_RB_PROBE", "4:8"}, {"GENESIS_RB_PROBE_STATICS", "1"}, {"GENESIS_RB_PROBE_STACKSCAN", "2"}}, 10);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("rb_probe: armed period=4 depth=3 statics=1 stackscan=1\n"), std::string::npos)
      << r.output;
  const std::vector<std::string> scans = lines_with(r.output, "rb_probe: stackscan ");
  ASSERT_EQ(scans.size(), 1u) << r.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(scans[0], m, std::regex("rb_probe: stackscan pass=1 words=([0-9]+) heap_refs=([0-9]+)")))
      << scans[0];
  EXPECT_GT(std::stoul(m[1]), 0u) << "the suspended game fiber has frames";
  const size_t refs = std::stoul(m[2]);
  const std::vector<std::string> shown = lines_with(r.output, "rb_probe:   stack+");
  EXPECT_EQ(shown.size(), std::min<size_t>(refs, 16)) << r.output;
  for (const std::string& s : shown)
    EXPECT_TRUE(std::regex_match(s, std::regex("rb_probe:   stack\\+0x[0-9a-f]+ -> 0x[0-9a-f]+ \\(heap\\?\\)"))) << s;
  const size_t scan_at = r.output.find("rb_probe: stackscan ");
  EXPECT_LT(scan_at, r.output.find("rb_probe: pass=1 tick=4 depth=3 OK\n"));
  EXPECT_NE(r.output.find("rb_probe: summary passes=1 divergences=0 asymmetric=0 period=4 depth=3\n"),
            std::string::npos);
}

// The rewind test on TestcartAOT's own rewind history (a snapshot every 6
// frames, 60 kept): each phase restores through the view, and the probe's
// passes around the restores find no divergence.
TEST(RbProbeProgram, RewindTestOnTheRunnersHistory) {
  const ChildResult r = testcart({{"GENESIS_RB_PROBE", "60"}, {"GENESIS_RB_REWIND_TEST", "100"}}, 3400);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(lines_with(r.output, "rb_probe: rewind test "),
            (std::vector<std::string>{"rb_probe: rewind test phase=0 selected=16 before=100 after=6 OK",
                                      "rb_probe: rewind test phase=1 selected=31 before=1606 after=1422 OK",
                                      "rb_probe: rewind test phase=2 selected=1 before=3022 after=3018 OK"}))
      << r.output;
  EXPECT_NE(r.output.find("rb_probe: summary passes=56 divergences=0 asymmetric=0 period=60 depth=8\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("[rewind] shutdown: 60 snapshots retained, "), std::string::npos) << r.output;
}

// Unarmed, the probe says nothing at all; the rewind test alone does not arm it.
TEST(RbProbeProgram, UnarmedIsSilent) {
  const Env cases[] = {
      {{"GENESIS_RB_REWIND_TEST", "5"}},
      {{"GENESIS_RB_PROBE", "0"}, {"GENESIS_RB_REWIND_TEST", "5"}},
      {{"GENESIS_RB_PROBE", "x"}},
      {{"GENESIS_RB_PROBE", ""}, {"GENESIS_RB_SELFTEST", ""}, {"GENESIS_RB_PROBE_STACKSCAN", "1"}},
  };
  for (const Env& env : cases) {
    const ChildResult r = testcart(env, 30);
    EXPECT_EQ(r.exit_code, 0) << env[0].second << "\n" << r.output;
    EXPECT_EQ(r.output.find("rb_probe"), std::string::npos) << env[0].second << "\n" << r.output;
  }
}

// The run's final co-simulation line: equal across processes, and equal with
// the probe restoring and re-simulating along the way.
TEST(RbProbeProgram, RunDoneLineIsTheSameWithAndWithoutTheProbe) {
  const std::regex line("RUN_DONE frames=150 state=[0-9a-f]{16}");
  std::vector<std::string> done;
  for (const Env& env : {Env{{"GENESIS_RUN_DONE", "1"}}, Env{{"GENESIS_RUN_DONE", "1"}},
                         Env{{"GENESIS_RUN_DONE", "1"}, {"GENESIS_RB_PROBE", "25:10"}}}) {
    const ChildResult r = testcart(env, 150);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<std::string> found = lines_with(r.output, "RUN_DONE ");
    ASSERT_EQ(found.size(), 1u) << r.output;
    EXPECT_TRUE(std::regex_match(found[0], line)) << found[0];
    done.push_back(found[0]);
  }
  EXPECT_EQ(done[1], done[0]);
  EXPECT_EQ(done[2], done[0]) << "the probe left the machine where it found it";
  const ChildResult quiet = testcart({{"GENESIS_RUN_DONE", "0"}}, 5);
  EXPECT_EQ(quiet.output.find("RUN_DONE"), std::string::npos);
}

// ---- The rewind test, in a test loop with the view above -------------------------------

// Run only by RbProbeRewind below, in a child with the probe's variables set:
// RB_PROBE_TEST_FRAMES frames of the cartridge, then the summary.
TEST(RbProbeRewindChild, DISABLED_Loop) {
  const char* frames = getenv("RB_PROBE_TEST_FRAMES");
  ASSERT_NE(frames, nullptr);
  ASSERT_EQ(e2e_start(VASK_E2E_IMAGE), 1);
  for (uint64_t n = 1, last = std::stoull(frames); n <= last; ++n) {
    ASSERT_EQ(rb_probe_loop_frame(e2e_pad_script(n)), 1u) << n;
    view_note_frame();
  }
  rb_probe_summary();
  glue_shutdown();
}

ChildResult rewind_child(Env env, int frames) {
  env.push_back({"RB_PROBE_TEST_FRAMES", std::to_string(frames)});
  return run_child("/proc/self/exe", {"--gtest_also_run_disabled_tests", "--gtest_filter=RbProbeRewindChild.*"},
                   env);
}

// Phases at frames seen 100, 1700 and 3300 (whatever the rewinds did to the
// machine's own count): to the oldest snapshot, 30 back (here the oldest of
// 24), the newest. The passes around them stay clean.
TEST(RbProbeRewind, ThreePhases) {
  const ChildResult r = rewind_child({{"GENESIS_RB_PROBE", "60"}, {"GENESIS_RB_REWIND_TEST", "100"}}, 3400);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(lines_with(r.output, "rb_probe: rewind test "),
            (std::vector<std::string>{"rb_probe: rewind test phase=0 selected=10 before=100 after=10 OK",
                                      "rb_probe: rewind test phase=1 selected=24 before=1610 after=1380 OK",
                                      "rb_probe: rewind test phase=2 selected=1 before=2980 after=2980 OK"}));
  EXPECT_NE(r.output.find("rb_probe: summary passes=56 divergences=0 asymmetric=0 period=60 depth=8\n"),
            std::string::npos)
      << r.output;
}

// Either failure ends the process at once with status 1: nothing after it.
TEST(RbProbeRewind, FailuresEndTheProcess) {
  struct Case {
    const char* what;
    Env env;
    const char* line;
  };
  const Case cases[] = {
      {"restore refused",
       {{"GENESIS_RB_PROBE", "60"}, {"GENESIS_RB_REWIND_TEST", "100"}, {"RB_PROBE_TEST_REFUSE_ACCEPT", "1"}},
       "rb_probe: rewind test restore FAIL\n"},
      // Armed by the self-test alone; no snapshot yet at frame 5.
      {"open refused", {{"GENESIS_RB_SELFTEST", "50"}, {"GENESIS_RB_REWIND_TEST", "5"}},
       "rb_probe: rewind test open FAIL\n"},
  };
  for (const Case& c : cases) {
    const ChildResult r = rewind_child(c.env, 200);
    EXPECT_EQ(r.exit_code, 1) << c.what << "\n" << r.output;
    const size_t at = r.output.find(c.line);
    ASSERT_NE(at, std::string::npos) << c.what << "\n" << r.output;
    EXPECT_EQ(r.output.size(), at + std::strlen(c.line)) << c.what << ": the last line\n" << r.output;
    EXPECT_EQ(r.output.find("rb_probe: rewind test phase"), std::string::npos) << c.what;
  }
}

}  // namespace
