// The one-frame simulation step against recording fakes of the execution
// core, the machine, the mixer, the replay and the descriptor's frame hooks:
// the order of its steps for each hook table the runner uses, what it does
// with missing input, audio and hooks, and where a refusal stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/host/game_spec.h"
#include "runtime/host/sim_step.h"
#include "runtime/machine/machine.h"

namespace {

// Stands in for everything genesis_sim_step calls, so the step runs alone and its effects can be
// read back. Each fake adds its name to one global list, and some also store the arguments they
// got or return an answer the test chose beforehand. A test sets the answers, runs the step, then
// compares the list and the stored arguments. The step's own input record and tick count live
// outside this struct and outlast a test, so the fixture resets them together with it.
struct Fake {
  std::vector<std::string> calls;
  int replay_answer = 1;
  SimInput replay_input = {};  // what a playing replay puts in place of the input
  int replay_replaces = 0;
  uint32_t post_drain_answer = 1;
  int16_t* fm_out = nullptr;
  size_t fm_cap = 0;
  int16_t* psg_out = nullptr;
  size_t psg_cap = 0;
  size_t fm_produced = 7;
  size_t psg_produced = 11;
  uint16_t pads[2] = {};
  int pad_types[2] = {};
  uint32_t tick_seen = 0;
} g;

void note(const std::string& s) { g.calls.push_back(s); }

void frame_begin(uint32_t tick) {
  g.tick_seen = tick;
  note("frame_begin");
}
void frame_end(uint32_t) { note("frame_end"); }

// Starts from an all-zero table, so the step sees just these two frame hooks set and every other
// field null or zero.
GameSpec make_spec(void) {
  GameSpec s = {};
  s.frame_begin = frame_begin;
  s.frame_end = frame_end;
  return s;
}

// Only its address is used: the fakes compare the user pointer with it to tell which context they
// were handed.
int dummy_context;
// Its body can stay empty because the machine fake checks the sink for null and does not call it.
void row_sink(void*, int, const uint32_t*, int) {}
const GenesisRowPresentation kCustomRows = {nullptr, nullptr};

// The live table puts the context beside the row sink and leaves its fifth field null, and the
// expected text is the plain "pre_raster". A step that handed the sink's context to this hook
// would log "pre_raster(user)" and fail the comparison.
void pre_raster(void* user) { note(user == &dummy_context ? "pre_raster(user)" : "pre_raster"); }
uint32_t post_drain(void*) {
  note("post_drain");
  return g.post_drain_answer;
}

}  // namespace

const GameSpec g_game_spec = make_spec();

// ---- Fakes of the core, the machine, the mixer and the replay ----------------

void glue_reset_frame_sync(void) { note("reset_frame_sync"); }
void glue_run_game_frame(void) { note("run_game_frame"); }
void glue_sched_frame_begin(void) { note("sched_frame_begin"); }
void glue_service_vblank(void) { note("service_vblank"); }
void glue_end_of_wall_frame(void) { note("end_of_wall_frame"); }
// The index goes unchecked into a two-element array, so the step may pass just 0 or 1 here,
// although the input record carries six pad words.
void machine_set_pad(int index, uint16_t bits) {
  g.pads[index] = bits;
  note("set_pad(" + std::to_string(index) + ")");
}
void machine_set_pad_type(int index, int type) {
  g.pad_types[index] = type;
  note("set_pad_type(" + std::to_string(index) + ")");
}
// Turns null or set arguments into text, so one string comparison covers all three: the live table
// gives "run_frame(sink,ctx,rows)", an empty one "run_frame(-,-,-)".
void machine_run_frame_ex(GenesisRowSink sink, void* user, const GenesisRowPresentation* hooks) {
  note(std::string("run_frame(") + (sink ? "sink" : "-") + "," + (user == &dummy_context ? "ctx" : "-") + "," +
       (hooks ? "rows" : "-") + ")");
}
// Writes both counts without a null check, so the step has to pass pointers of its own when the
// caller gave none. No samples are written; the unequal counts 7 and 11 would expose FM and PSG
// being swapped.
void audio_mixer_drain(uint32_t frame, int16_t* fm, size_t fm_cap, size_t* fm_count, int16_t* psg, size_t psg_cap,
                       size_t* psg_count) {
  EXPECT_EQ(frame, 895780u);
  g.fm_out = fm;
  g.fm_cap = fm_cap;
  g.psg_out = psg;
  g.psg_cap = psg_cap;
  *fm_count = g.fm_produced;
  *psg_count = g.psg_produced;
  note("mixer_drain");
}
int genesis_replay_begin(SimInput* input) {
  note("replay_begin");
  if (g.replay_replaces) *input = g.replay_input;
  return g.replay_answer;
}
void genesis_replay_end(void) { note("replay_end"); }

namespace {

class SimStep : public ::testing::Test {
 protected:
  // Needed before each test because several of them step with a null input, which reuses whatever
  // record the previous step left.
  void SetUp() override {
    g = Fake{};
    SimInput zero = {};
    genesis_sim_input_restore(&zero);
    genesis_sim_set_tick_count(0);
  }
};

// Pads 2 to 5 get 0x200 to 0x500, all different, so a word read from the wrong slot shows up.
SimInput input_with(uint16_t p1, uint16_t p2, uint8_t six1 = 0, uint32_t humans = 1) {
  SimInput in = {};
  in.pad_words[0] = p1;
  in.pad_words[1] = p2;
  for (int i = 2; i < 6; ++i) in.pad_words[i] = uint16_t(0x100 * i);
  in.six_button[0] = six1;
  in.human_mask = humans;
  return in;
}

// The runner's three tables: normal frame, extra frame (the same shape with
// other functions) and the probe's re-simulation; and no table at all.
TEST_F(SimStep, StepsRunInOrderForEachHookTable) {
  const SimStepHooks live = {pre_raster, row_sink, &dummy_context, post_drain, nullptr, &kCustomRows};
  const SimStepHooks resim = {pre_raster, nullptr, nullptr, nullptr, nullptr, nullptr};
  // The game's frame code runs before the pads are written to the machine; moving either part
  // changes this list and fails all three cases.
  const std::vector<std::string> head = {"replay_begin", "frame_begin",      "reset_frame_sync", "run_game_frame",
                                         "set_pad_type(0)", "set_pad(0)",    "set_pad_type(1)",  "set_pad(1)"};
  const std::vector<std::string> tail = {"service_vblank", "end_of_wall_frame", "frame_end", "replay_end"};
  struct Case {
    const char* name;
    const SimStepHooks* hooks;
    std::vector<std::string> middle;
  } cases[] = {
      {"live", &live,
       {"pre_raster", "sched_frame_begin", "run_frame(sink,ctx,rows)", "mixer_drain", "post_drain"}},
      {"resim", &resim, {"pre_raster", "sched_frame_begin", "run_frame(-,-,-)", "mixer_drain"}},
      {"none", nullptr, {"sched_frame_begin", "run_frame(-,-,-)", "mixer_drain"}},
  };
  // The call list is cleared for each case but the tick count is not, so three completed steps
  // from 0 leave it at 3.
  for (const Case& c : cases) {
    g.calls.clear();
    const SimInput in = input_with(0x008, 0x040);
    EXPECT_EQ(genesis_sim_step(&in, nullptr, c.hooks), 1u) << c.name;
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(g.calls, expected) << c.name;
  }
  EXPECT_EQ(genesis_sim_tick_count(), 3);
}

TEST_F(SimStep, PadsAndSixButtonFlagsReachTheTwoPorts) {
  const SimInput in = input_with(0x0F1, 0x802, 1);
  ASSERT_EQ(genesis_sim_step(&in, nullptr, nullptr), 1u);
  EXPECT_EQ(g.pads[0], 0x0F1);
  EXPECT_EQ(g.pads[1], 0x802);
  EXPECT_EQ(g.pad_types[0], 1);
  EXPECT_EQ(g.pad_types[1], 0);
  for (uint32_t p = 0; p < 6; ++p) EXPECT_EQ(genesis_sim_pad(p), in.pad_words[p]) << p;
  // Index 6 is one past the last pad word and has to read as 0.
  EXPECT_EQ(genesis_sim_pad(6), 0);
  EXPECT_EQ(genesis_sim_human_mask(), 1u);
}

TEST_F(SimStep, NoInputRepeatsTheCurrentPads) {
  const SimInput in = input_with(0x001, 0x004, 1, 3);
  ASSERT_EQ(genesis_sim_step(&in, nullptr, nullptr), 1u);
  // Wiped so that the values checked below can come only from the second step writing the ports
  // again.
  g.pads[0] = g.pads[1] = 0;
  ASSERT_EQ(genesis_sim_step(nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(g.pads[0], 0x001);
  EXPECT_EQ(g.pads[1], 0x004);
  EXPECT_EQ(memcmp(genesis_sim_input(), &in, sizeof in), 0);
}

TEST_F(SimStep, PlayingReplayReplacesTheInput) {
  g.replay_replaces = 1;
  g.replay_input = input_with(0x080, 0x010);
  const SimInput in = input_with(0x001, 0x002);
  ASSERT_EQ(genesis_sim_step(&in, nullptr, nullptr), 1u);
  EXPECT_EQ(g.pads[0], 0x080);
  EXPECT_EQ(genesis_sim_pad(1), 0x010);
}

TEST_F(SimStep, AudioGoesToTheCallerOnlyWithBothBuffers) {
  // FM capacity counts stereo pairs, so 100 needs 200 values; PSG capacity counts single samples.
  static int16_t fm[2 * 100];
  static int16_t psg[200];
  struct Case {
    const char* name;
    int16_t* fm;
    int16_t* psg;
    bool counts_pointed;
    bool to_caller;
  } cases[] = {
      {"both", fm, psg, true, true},
      {"both, no count pointers", fm, psg, false, true},
      {"no PSG buffer", fm, nullptr, true, false},
      {"no FM buffer", nullptr, psg, true, false},
  };
  for (const Case& c : cases) {
    // 999 differs from the 7 and 11 the fake reports, so an untouched count can be told from a
    // written one.
    uint64_t fm_count = 999, psg_count = 999;
    const SimAudioOut out = {c.fm, 100, c.counts_pointed ? &fm_count : nullptr, c.psg, 200,
                             c.counts_pointed ? &psg_count : nullptr};
    ASSERT_EQ(genesis_sim_step(nullptr, &out, nullptr), 1u) << c.name;
    if (c.to_caller) {
      EXPECT_EQ(g.fm_out, fm) << c.name;
      EXPECT_EQ(g.fm_cap, 100u);
      EXPECT_EQ(g.psg_out, psg);
      EXPECT_EQ(g.psg_cap, 200u);
      if (c.counts_pointed) {
        EXPECT_EQ(fm_count, 7u);
        EXPECT_EQ(psg_count, 11u);
      }
    } else {
      EXPECT_NE(g.fm_out, fm) << c.name << ": the scratch buffers";
      EXPECT_NE(g.psg_out, psg);
      EXPECT_EQ(g.fm_cap, 4096u);
      EXPECT_EQ(g.psg_cap, 16384u);
      EXPECT_EQ(fm_count, 999u) << c.name << ": no counts reported";
      EXPECT_EQ(psg_count, 999u);
    }
  }
  // No record at all: the scratch buffers too.
  ASSERT_EQ(genesis_sim_step(nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(g.fm_cap, 4096u);
}

TEST_F(SimStep, StoppingPostDrainLeavesVerticalBlankAndTheTick) {
  // With the other hooks null, this shows that post_drain alone can stop the step.
  const SimStepHooks hooks = {nullptr, nullptr, nullptr, post_drain, nullptr, nullptr};
  genesis_sim_set_tick_count(41);
  g.post_drain_answer = 0;
  EXPECT_EQ(genesis_sim_step(nullptr, nullptr, &hooks), 0u);
  EXPECT_EQ(genesis_sim_tick_count(), 41);
  ASSERT_FALSE(g.calls.empty());
  EXPECT_EQ(g.calls.back(), "post_drain");
  for (const char* absent : {"service_vblank", "frame_end", "replay_end"})
    EXPECT_EQ(std::count(g.calls.begin(), g.calls.end(), absent), 0) << absent;
  g.post_drain_answer = 1;
  EXPECT_EQ(genesis_sim_step(nullptr, nullptr, &hooks), 1u);
  EXPECT_EQ(genesis_sim_tick_count(), 42);
  // The stopped step left the tick at 41, so the second one starts from 41 again and ends at 42.
  EXPECT_EQ(g.tick_seen, 41u) << "the hooks see the tick before it grows";
}

TEST_F(SimStep, RefusedReplayFrameChangesNothing) {
  const SimInput before = input_with(0x011, 0x022);
  genesis_sim_input_restore(&before);
  genesis_sim_set_tick_count(5);
  g.replay_answer = 0;
  const SimInput in = input_with(0x044, 0x088);
  EXPECT_EQ(genesis_sim_step(&in, nullptr, nullptr), 0u);
  // The whole list is a single entry: the refusal comes before the frame hook, the game code and
  // the pad writes.
  EXPECT_EQ(g.calls, std::vector<std::string>{"replay_begin"});
  EXPECT_EQ(memcmp(genesis_sim_input(), &before, sizeof before), 0);
  EXPECT_EQ(genesis_sim_tick_count(), 5);
}

TEST_F(SimStep, InputRestoreCopiesTheRecordAndNullChangesNothing) {
  const SimInput a = input_with(0x123, 0x456, 1, 0x21);
  genesis_sim_input_restore(&a);
  genesis_sim_input_restore(nullptr);
  EXPECT_EQ(memcmp(genesis_sim_input(), &a, sizeof a), 0);
  EXPECT_EQ(genesis_sim_human_mask(), 0x21u);
  // The raw bytes are the stored layout: pad words, flags, zeros, mask.
  uint8_t raw[20];
  memcpy(raw, genesis_sim_input(), sizeof raw);
  // Low byte first: 0x123 is stored as 0x23, 0x01. Six 16-bit words fill bytes 0 to 11, the flags
  // 12 and 13, and the mask starts at 16.
  EXPECT_EQ(raw[0] | raw[1] << 8, 0x123);
  EXPECT_EQ(raw[12], 1);
  EXPECT_EQ(raw[14] | raw[15], 0);
  EXPECT_EQ(raw[16], 0x21);
}

}  // namespace
