// Achievement detectors over synthetic work RAM: scenario tables of program
// counters, RAM changes before each and A2, to the ids reported in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "games/features/achievement_events.h"
#include "games/features/achievement_events_internal.h"
#include "tests/features/guest_ram.h"

namespace {

using Ram = GuestRam;

// One big-endian store into guest RAM, described as data so that scenarios can be written as
// tables.
struct Poke {
  uint32_t address;
  int size;  // 1, 2 or 4 bytes
  uint32_t value;
};

// One observed instruction. The defaults let a step that changes nothing be written as {pc}.
struct Step {
  uint32_t pc;
  std::vector<Poke> pokes = {};  // applied before the program counter is observed
  // Passed on by run_kd1 alone; the detector of game 2 takes no register.
  uint32_t a2 = 0;
};

// A battle told as data. ids must match in order and number, so an empty list means that nothing
// may be reported.
struct Scenario {
  std::string what;
  // May be left empty, in which case the runner starts from RAM as GuestRam makes it.
  std::function<void(Ram&)> setup;
  // Needs at least one step for run_kd1, which looks at the last one.
  std::vector<Step> steps;
  std::vector<uint32_t> ids;
};

// Stores in list order, so a later poke to the same address wins. Sizes other than 1 and 2 are
// stored as 4 bytes.
void poke_all(Ram& ram, const std::vector<Poke>& pokes) {
  for (const Poke& p : pokes) {
    if (p.size == 1) ram.put8(p.address, p.value);
    else if (p.size == 2) ram.put16(p.address, p.value);
    else ram.put32(p.address, p.value);
  }
}

// The reporting callback; user is the vector of ids that the runner passes along with it.
void collect(void* user, uint32_t id) { static_cast<std::vector<uint32_t>*>(user)->push_back(id); }

// Joins two step lists, so that a battle reads as a sum of its parts. The left one is taken by
// value and extended, which leaves the callers' lists untouched.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --- game 2 ---

const uint8_t* kd2_maps(int mode) {
  // The expected map bytes come from the detector's own tables, indexed by stage - 1. Mode 2 and
  // unknown modes have none, and kd2_stage then writes 0.
  switch (mode) {
    case 0: return maps_0;
    case 1: return maps_1;
    case 3: return maps_3;
    case 4: return maps_4;
    case 5: return maps_5;
    case 6: return maps_6;
    default: return nullptr;
  }
}

// Must agree with the lengths of the tables above, since kd2_stage uses it as the bound for
// indexing them.
int kd2_stages(int mode) { return mode == 0 ? 8 : mode == 1 ? 45 : mode >= 3 && mode <= 6 ? 10 : 0; }

// A consistent stage record for mode and stage (map byte 0 where the mode
// has no such stage).
std::function<void(Ram&)> kd2_stage(int mode, int stage) {
  // Captures by value: the function runs later, when mode and stage of this call are gone.
  return [=](Ram& r) {
    r.put8(0xFF027C, mode);
    r.put8(0xFF027D, stage);
    // Points at the record that follows. The record repeats mode and stage, and scenarios break
    // one of the two copies to see that the detector compares them.
    r.put32(0xFF0278, 0x00FF0292);
    r.put8(0xFF0292, mode);
    r.put8(0xFF0293, stage);
    // The byte is $FF at the last stage of a mode and 0 before it: story stage 45 gets $FF, stage
    // 44 gets 0.
    r.put8(0xFF0294, stage == kd2_stages(mode) ? 0xFF : 0x00);
    const uint8_t* maps = kd2_maps(mode);
    // The range test keeps stage 0 and stages past the end from indexing outside the table; stage
    // 11 of mode 3 gets map byte 0.
    r.put8(0xFF0295, maps && stage >= 1 && stage <= kd2_stages(mode) ? maps[stage - 1] : 0);
  };
}

// The result byte of a battle, which scenarios set together with the counter at which it is to be
// seen.
const Poke kWon = {0xFF9C86, 1, 1};
const Poke kLost = {0xFF9C86, 1, 0};

// The shortest battle that reports: $003BB0 arms, $003BB4 sees the won byte, and $003CB2 reports.
// Most scenarios below are this sequence with one thing changed.
std::vector<Step> kd2_battle() { return {{0x003BB0}, {0x003BB4, {kWon}}, {0x003CB2}}; }

// Plays a scenario on fresh RAM and a zeroed state, so that nothing carries over from the one
// before.
void run_kd2(const Scenario& s) {
  Ram ram;
  if (s.setup) s.setup(ram);
  Kd2AchievementEvents state{};
  std::vector<uint32_t> got;
  for (const Step& step : s.steps) {
    // Before the observation, because the detector reads RAM as it stands when the counter is
    // reached.
    poke_all(ram, step.pokes);
    kd2_achievement_events_observe(&state, step.pc, ram.bytes.data(), ram.bytes.size(), 1, collect, &got);
  }
  // Checked after the last step: ids that are missing, extra or in another order all fail, with
  // the scenario's text as the message.
  EXPECT_EQ(got, s.ids) << s.what;
}

}  // namespace

TEST(Kd2AchievementEvents, Scenarios) {
  // The expected id is 2000000 + 100 * mode + stage: mode 6, stage 10 gives 2000610, and mode 0,
  // stage 8 gives 2000008. The scenarios with an empty list each spoil one condition, at arming,
  // at the win or at the report.
  const std::vector<Scenario> scenarios = {
      {"Story stage 1 won", kd2_stage(1, 1), kd2_battle(), {2000101}},
      {"Practice stage 8, the mode's last", kd2_stage(0, 8), kd2_battle(), {2000008}},
      {"Original IV stage 10", kd2_stage(6, 10), kd2_battle(), {2000610}},
      {"Original II stage 3", kd2_stage(4, 3), kd2_battle(), {2000403}},
      {"Story stage 45 with $FF at $FF0294", kd2_stage(1, 45), kd2_battle(), {2000145}},
      {"Story stage 45 without $FF", kd2_stage(1, 45),
       {{0x003BB0, {{0xFF0294, 1, 0}}}, {0x003BB4, {kWon}}, {0x003CB2, {{0xFF0294, 1, 0xFF}}}}, {}},
      {"Story stage 44 with $FF at $FF0294 resets", kd2_stage(1, 44),
       {{0x003BB0}, {0x003BB4, {kWon, {0xFF0294, 1, 0xFF}}}, {0x003CB2, {{0xFF0294, 1, 0}}}}, {}},
      {"mode 2", kd2_stage(2, 1), kd2_battle(), {}},
      {"mode 7", kd2_stage(7, 1), kd2_battle(), {}},
      {"stage 0", kd2_stage(1, 0), kd2_battle(), {}},
      {"stage 11 of a ten-stage mode", kd2_stage(3, 11), kd2_battle(), {}},
      {"another map byte", kd2_stage(1, 5), {{0x003BB0, {{0xFF0295, 1, 99}}}, {0x003BB4, {kWon}}, {0x003CB2}}, {}},
      {"record pointer moved", kd2_stage(1, 5), {{0x003BB0}, {0x003BB4, {kWon}}, {0x003CB2, {{0xFF0278, 4, 0}}}},
       {}},
      {"record copy of the stage differs", kd2_stage(1, 5), {{0x003BB0, {{0xFF0293, 1, 6}}}, {0x003BB4, {kWon}},
       {0x003CB2}}, {}},
      {"$003CB2 after a lost $003BB4", kd2_stage(1, 1), {{0x003BB0}, {0x003BB4, {kLost}}, {0x003CB2, {kWon}}}, {}},
      {"$003CB2 without $003BB4", kd2_stage(1, 1), {{0x003BB0}, {0x003CB2, {kWon}}}, {}},
      {"won, then lost by $003CB2", kd2_stage(1, 1), {{0x003BB0}, {0x003BB4, {kWon}}, {0x003CB2, {kLost}}}, {}},
      {"not armed", kd2_stage(1, 1), {{0x003BB4, {kWon}}, {0x003CB2}}, {}},
      {"the suppression long", kd2_stage(1, 1),
       {{0x003BB0}, {0x003BB4, {kWon}}, {0x003CB2, {{0xFF04C2, 4, 0x5548596F}}}}, {}},
      {"the suppression long at an unwatched counter", kd2_stage(1, 1),
       {{0x003BB0}, {0x003BB4, {kWon}}, {0x001000, {{0xFF04C2, 4, 0x5548596F}}}, {0x003CB2, {{0xFF04C2, 4, 0}}}},
       {}},
      {"another stage by $003CB2", kd2_stage(1, 1),
       {{0x003BB0}, {0x003BB4, {kWon}}, {0x003CB2, {{0xFF027D, 1, 2}, {0xFF0293, 1, 2}, {0xFF0295, 1, 21}}}}, {}},
      {"$003A38 disarms", kd2_stage(1, 1), {{0x003BB0}, {0x003BB4, {kWon}}, {0x003A38}, {0x003CB2}}, {}},
      {"$003B1E disarms", kd2_stage(1, 1), {{0x003BB0}, {0x003B1E}, {0x003BB4, {kWon}}, {0x003CB2}}, {}},
      {"$006F9A disarms", kd2_stage(1, 1), {{0x003BB0}, {0x003BB4, {kWon}}, {0x006F9A}, {0x003CB2}}, {}},
      {"$003C70 disarms", kd2_stage(1, 1), {{0x003BB0}, {0x003BB4, {kWon}}, {0x003C70}, {0x003CB2}}, {}},
      {"unwatched counters and game 1's change nothing", kd2_stage(1, 1),
       {{0x003BB0}, {0x001C40}, {0x003BB4, {kWon}}, {0x001C44}, {0x003CB2}}, {2000101}},
      {"counters compared on 24 bits", kd2_stage(1, 1), {{0xFF003BB0}, {0x01003BB4, {kWon}}, {0x80003CB2}},
       {2000101}},
      {"re-armed by a second $003BB0", kd2_stage(1, 1), {{0x003BB0}, {0x003BB4, {kWon}}, {0x003BB0}, {0x003CB2}},
       {}},
  };
  for (const Scenario& s : scenarios) run_kd2(s);
}

// The common entry rule: no state, no RAM, short RAM or enabled 0.
TEST(Kd2AchievementEvents, EntryRule) {
  Ram ram;
  kd2_stage(1, 1)(ram);
  // Set once here, as the observations below come without pokes of their own.
  ram.put8(0xFF9C86, 1);
  std::vector<uint32_t> got;
  // A null state must be accepted by both entry points; that the call reports nothing is covered
  // by the check of got further down.
  kd2_achievement_events_observe(nullptr, 0x003BB0, ram.bytes.data(), 0x10000, 1, collect, &got);
  kd2_achievement_events_reset(nullptr);
  // Each case is wrong in a single argument. 65,535 bytes is one short of the 64 KiB that the
  // valid calls pass.
  const struct Case {
    const char* what;
    const uint8_t* ram;
    size_t size;
    int enabled;
  } cases[] = {{"no RAM", nullptr, 0x10000, 1}, {"65,535 bytes", ram.bytes.data(), 0xFFFF, 1},
               {"enabled 0", ram.bytes.data(), 0x10000, 0}};
  for (const Case& c : cases) {
    // The state is first brought to armed and won with valid calls, because a zeroed state could
    // not show that the bad call clears it.
    Kd2AchievementEvents state{};
    kd2_achievement_events_observe(&state, 0x003BB0, ram.bytes.data(), 0x10000, 1, collect, &got);
    kd2_achievement_events_observe(&state, 0x003BB4, ram.bytes.data(), 0x10000, 1, collect, &got);
    ASSERT_EQ(state.won, 1) << c.what;
    // With valid arguments this counter would report the stage, so the case shows both that no id
    // comes out and that the battle is dropped.
    kd2_achievement_events_observe(&state, 0x003CB2, c.ram, c.size, c.enabled, collect, &got);
    // The OR of the fields is 0 exactly when all of them are 0.
    EXPECT_EQ(state.armed | state.won | state.mode | state.stage, 0) << c.what;
  }
  EXPECT_TRUE(got.empty());
  Kd2AchievementEvents state{};
  kd2_achievement_events_observe(&state, 0x003BB0, ram.bytes.data(), 0x10000, 1, collect, &got);
  kd2_achievement_events_observe(&state, 0x003BB4, ram.bytes.data(), 0x10000, 1, collect, &got);
  kd2_achievement_events_observe(&state, 0x003CB2, ram.bytes.data(), 0x10000, 1, nullptr, nullptr);
  EXPECT_EQ(state.armed, 0);  // no callback: nothing reported, still disarmed
}

// --- game 1 ---

namespace {

// Address of the first battle record; the records are 74 bytes apart, and a stage index is turned
// into a pointer with that step.
constexpr uint32_t kRecords = 0xFFADDE;

// A battle of stage index m ready to arm: the record pointer, the record's
// first byte, the stage word and a kill counter of 0.
std::function<void(Ram&)> kd1_stage(int m) {
  return [=](Ram& r) {
    // Index 20 gives 0xFFADDE + 1480 = 0xFFB3A6.
    uint32_t p = kRecords + 74 * uint32_t(m);
    r.put32(0xFF002E, p);
    // The record's first byte is a stage number counted from 1. Index 7 gives 8; from 8 to 79 it
    // restarts at each multiple of 20, so 25 and 45 both give 6; from 80 on it is 0.
    r.put8(p, m < 8 ? m + 1 : m < 80 ? m % 20 + 1 : 0);
    r.put16(0xFF0034, uint32_t(m));
    // Kill counting needs a start at 0: a scenario that arms with 1 here gets no id for its 100
    // kills.
    r.put16(0xFF258E, 0);
  };
}

// Start of a battle: the detector takes in the record and the stage here, so scenarios that spoil
// these add their pokes to this step.
const Step kArm = {0x001C40};
// The stage is cleared: the counter and the byte at $FF003D belong together, and the same counter
// with 0 there takes the clear back.
const Step kClear = {0x0028AE, {{0xFF003D, 1, 1}}};
// End of the battle, where the stage ids come out and the state is reset.
const Step kReturn = {0x001C44};

// Wraps the steps of a battle in an arm, a clear and a return, so that what is in the middle is
// the one difference between scenarios.
std::vector<Step> won(const std::vector<Step>& middle = {}) {
  return std::vector<Step>{kArm} + middle + std::vector<Step>{kClear, kReturn};
}

// n single steps of the kill counter from `from`.
std::vector<Step> kills(int n, int from = 0) {
  std::vector<Step> out;
  // The stored values start at from + 1: kills(100, 52) writes 53 to 152. It therefore has to
  // continue from the value the counter already has, or the first step would be a jump.
  for (int i = 1; i <= n; ++i) out.push_back({0x00D37A, {{0xFF258E, 2, uint32_t(from + i)}}});
  return out;
}

// The same counter n times without touching RAM: used for events that are counted by themselves,
// and for kill checks that find the counter unchanged.
std::vector<Step> repeat(uint32_t pc, int n) { return std::vector<Step>(size_t(n), Step{pc}); }

// The three commands that together earn 205018. $012224 is also the first step of surf().
std::vector<Step> commands() { return {{0x011FF6}, {0x012224}, {0x012194}}; }

// The long at $FF7BB4 goes from 1 to 0 while the byte at $FF7BC9 is 0, and then that byte becomes
// $FF. Scenarios swap the steps or start with the byte at 1 to see that the sequence is refused.
std::vector<Step> timeout() {
  return {{0x00A10E, {{0xFF7BB4, 4, 1}, {0xFF7BC9, 1, 0}}},
          {0x00A13C, {{0xFF7BB4, 4, 0}}},
          {0x00A162, {{0xFF7BC9, 1, 0xFF}}}};
}

// The three counters in the order that reports 193205. $014070 in between breaks the sequence.
std::vector<Step> surf() { return {{0x012224}, {0x01429E}, {0x014566}}; }

// An actor slot k after $FF5F34 holding a candidate: kind byte, form byte.
uint32_t actor(int k) { return 0xFF5F34 + 16 * uint32_t(k); }
std::vector<Poke> actor_bytes(uint32_t a, uint32_t kind = 0x33, uint32_t form = 0x00, uint32_t last = 4) {
  // The defaults describe an actor the detector accepts as a candidate; scenarios replace one byte
  // at a time. Offsets 0, 14 and 15 lie within one 16-byte slot.
  return {{a, 1, kind}, {a + 14, 1, form}, {a + 15, 1, last}};
}
// The King Tyranno sequence for the actor at a: a candidate at $00C7A6, then
// its form byte $4B at $00C7B8.
std::vector<Step> king(uint32_t a, uint32_t a2_at_check = 0) {
  // The second step takes the same actor unless a2_at_check names another one. 0 stands for "the
  // same", so a check with A2 at 0 cannot be written with this helper.
  return {{0x00C7A6, actor_bytes(a), a}, {0x00C7B8, {{a + 14, 1, 0x4B}}, a2_at_check ? a2_at_check : a}};
}

// Names the fields one by one, so a field added to the state has to be added here as well to be
// covered.
bool is_reset(const Kd1AchievementEvents& s) {
  return !(s.record | s.actor | s.stage_index | s.kill_word | s.armed | s.clear | s.timeout_step | s.timeout |
           s.kills | s.kills_valid | s.surf_step | s.surf_done | s.king_done | s.commands | s.rain);
}

void run_kd1(const Scenario& s) {
  Ram ram;
  if (s.setup) s.setup(ram);
  Kd1AchievementEvents state{};
  std::vector<uint32_t> got;
  for (const Step& step : s.steps) {
    poke_all(ram, step.pokes);
    // The form with A2: the King Tyranno check finds its actor through that register.
    kd1_achievement_events_observe_cpu(&state, step.pc, ram.bytes.data(), ram.bytes.size(), 1, step.a2, collect,
                                       &got);
  }
  EXPECT_EQ(got, s.ids) << s.what;
  // After the return the state must be empty again, whether or not an id was reported. The counter
  // is compared in full here, so the scenario that ends at 0xFF001C44 skips this check.
  if (s.steps.back().pc == 0x001C44) {
    EXPECT_TRUE(is_reset(state)) << s.what;
  }
}

}  // namespace

TEST(Kd1AchievementEvents, StagesAndTheirRecords) {
  // Stage index 0 to 7 is Practice, and from 20 on Normal, Hard and Back have 20 each. A Hard
  // stage reports the id of the Normal stage 20 below it first: index 40 gives 183311, the id of
  // index 20, and then 183313.
  const std::vector<Scenario> scenarios = {
      {"Practice 1", kd1_stage(0), won(), {183303}},
      {"Practice 8", kd1_stage(7), won(), {183310}},
      {"Normal 1", kd1_stage(20), won(), {183311}},
      {"Normal 20", kd1_stage(39), won(), {183264}},
      {"Hard 1 reports Normal 1 then Hard 1", kd1_stage(40), won(), {183311, 183313}},
      {"Hard 20", kd1_stage(59), won(), {183264, 183282}},
      {"Back 1", kd1_stage(60), won(), {183283}},
      {"Back 20", kd1_stage(79), won(), {183302}},
      {"the battle behind one password", kd1_stage(92), won(), {193204}},
      {"the battle behind another", kd1_stage(87), won(), {205061}},
      {"another battle", kd1_stage(85), won(), {}},
      {"the last record", kd1_stage(96), won(), {}},
      {"an index without a stage", kd1_stage(12), won(), {}},
      {"a record pointer between records", kd1_stage(20),
       {{0x001C40, {{0xFF002E, 4, kRecords + 75}}}, kClear, kReturn}, {}},
      {"a record past the last", kd1_stage(20),
       won() + std::vector<Step>{{0x001C40, {{0xFF002E, 4, kRecords + 74 * 97}}}, kClear, kReturn}, {183311}},
      {"the record's first byte differs", kd1_stage(25), {{0x001C40, {{kRecords + 74 * 25, 1, 5}}}, kClear, kReturn},
       {}},
      {"the stage word differs", kd1_stage(25), {{0x001C40, {{0xFF0034, 2, 24}}}, kClear, kReturn}, {}},
      {"the stage word is not needed below 20", kd1_stage(3), {{0x001C40, {{0xFF0034, 2, 0}}}, kClear, kReturn},
       {183306}},
      {"the pointer moves during the battle", kd1_stage(20),
       {kArm, kClear, {0x001C44, {{0xFF002E, 4, kRecords + 74 * 21}, {kRecords + 74 * 21, 1, 2}}}}, {}},
      {"the record byte changes during the battle", kd1_stage(20),
       {kArm, {0x0028AE, {{0xFF003D, 1, 1}, {kRecords + 74 * 20, 1, 9}}}, {0x001C44, {{kRecords + 74 * 20, 1, 1}}}},
       {}},
      {"game 2's counters are not checked", kd1_stage(20),
       {kArm, kClear, {0x003A38, {{0xFF002E, 4, 0}}}, {0x001C44, {{0xFF002E, 4, kRecords + 74 * 20}}}}, {183311}},
      {"not cleared", kd1_stage(20), {kArm, kReturn}, {}},
      {"cleared, then $FF003D not 1 on return", kd1_stage(20), {kArm, kClear, {0x001C44, {{0xFF003D, 1, 2}}}}, {}},
      {"clear seen, then taken back", kd1_stage(20), {kArm, kClear, {0x0028AE, {{0xFF003D, 1, 0}}}, kReturn}, {}},
      {"return without arming", kd1_stage(20), {kClear, kReturn}, {}},
      {"counters compared on 24 bits", kd1_stage(0), {{0xAA001C40}, {0x010028AE, {{0xFF003D, 1, 1}}}, {0xFF001C44}},
       {183303}},
  };
  for (const Scenario& s : scenarios) run_kd1(s);
}

TEST(Kd1AchievementEvents, BattleFeats) {
  // The first slot that counts, at 0xFF5F44; slot 0 is refused by the detector.
  const uint32_t a1 = actor(1);
  // In these lists the ids of feats come before those of the stage. At Practice stages and from
  // index 80 on, kills and time-out earn nothing while commands and Rain still do; the limits are
  // tried from both sides, such as 99 and 100 kills or the counter running past 999.
  const std::vector<Scenario> scenarios = {
      {"100 kills", kd1_stage(20), won(kills(100)), {193202, 183311}},
      {"99 kills", kd1_stage(20), won(kills(99)), {183311}},
      {"101 kills count 100", kd1_stage(20), won(kills(101)), {193202, 183311}},
      {"an unchanged counter is no kill", kd1_stage(20), won(kills(99) + repeat(0x00D37A, 5)), {183311}},
      {"a jump of 2 ends counting", kd1_stage(20),
       won(kills(50) + std::vector<Step>{{0x00D37A, {{0xFF258E, 2, 52}}}} + kills(100, 52)), {183311}},
      {"a counter not 0 at the start", kd1_stage(20),
       std::vector<Step>{{0x001C40, {{0xFF258E, 2, 1}}}} + kills(100, 1) + std::vector<Step>{kClear, kReturn},
       {183311}},
      {"the counter past 999 ends counting", kd1_stage(20), won(kills(1000)), {183311}},
      {"Rain 99 times", kd1_stage(20), won(repeat(0x011EF4, 99)), {183311}},
      {"Rain 100 times", kd1_stage(20), won(repeat(0x011EF4, 100)), {193201, 183311}},
      {"Rain 300 times", kd1_stage(20), won(repeat(0x011EF4, 300)), {193201, 183311}},
      {"the three commands", kd1_stage(20), won(commands()), {205018, 183311}},
      {"two of the commands", kd1_stage(20), won({{0x011FF6}, {0x012194}}), {183311}},
      {"time-out", kd1_stage(20), won(timeout()), {193203, 183311}},
      {"time-out sequence out of order", kd1_stage(20),
       won({{0x00A13C, {{0xFF7BB4, 4, 0}}},
            {0x00A10E, {{0xFF7BB4, 4, 1}}},
            {0x00A162, {{0xFF7BB4, 4, 0}, {0xFF7BC9, 1, 0xFF}}}}),
       {183311}},
      {"time-out with the timer byte set at the start", kd1_stage(20),
       won({{0x00A10E, {{0xFF7BB4, 4, 1}, {0xFF7BC9, 1, 1}}}, {0x00A13C, {{0xFF7BB4, 4, 0}, {0xFF7BC9, 1, 0}}},
            {0x00A162, {{0xFF7BC9, 1, 0xFF}}}}),
       {183311}},
      {"the battle-won order on a Hard stage", kd1_stage(45),
       won(kills(100) + commands() + repeat(0x011EF4, 100) + timeout()),
       {193202, 205018, 193201, 193203, 183250, 183268}},
      {"Practice: commands and Rain only", kd1_stage(2),
       won(kills(100) + commands() + repeat(0x011EF4, 100) + timeout()),
       {205018, 193201, 183305}},
      {"no kills, time-out or King at m 80", kd1_stage(80),
       won(kills(100) + timeout() + king(a1) + commands() + repeat(0x011EF4, 100)), {205018, 193201}},
      {"password battle with everything", kd1_stage(92), won(kills(100) + timeout() + king(a1)), {193204}},
  };
  for (const Scenario& s : scenarios) run_kd1(s);
}

TEST(Kd1AchievementEvents, SurfAndKingTyranno) {
  // Shared by most King scenarios, so that the byte under test is what differs between them and
  // not the slot.
  const uint32_t a1 = actor(1);
  // Surf is reported as soon as its third step is seen, so it counts without a win and at Practice
  // stages, once in each battle. King needs a valid candidate at $00C7A6 and the same actor with
  // form $4B at $00C7B8. Slots 1 and 127 are accepted; 0, 128 and an address between two slots are
  // not.
  const std::vector<Scenario> scenarios = {
      // 193205 comes at once; $012224 also counts as a command.
      {"surf", kd1_stage(20), won(surf()), {193205, 183311}},
      {"surf broken by $014070", kd1_stage(20),
       won({{0x012224}, {0x014070}, {0x01429E}, {0x014566}}), {183311}},
      {"surf broken after the second step", kd1_stage(20),
       won({{0x012224}, {0x01429E}, {0x014070}, {0x014566}}), {183311}},
      {"surf out of order", kd1_stage(20), won({{0x01429E}, {0x012224}, {0x014566}}), {183311}},
      {"surf twice in one battle", kd1_stage(20), won(surf() + surf()), {193205, 183311}},
      {"surf in two battles", kd1_stage(20), won(surf()) + won(surf()), {193205, 183311, 193205, 183311}},
      {"surf at a Practice stage", kd1_stage(0), won(surf()), {193205, 183303}},
      {"surf without winning", kd1_stage(20), std::vector<Step>{kArm} + surf() + std::vector<Step>{kReturn},
       {193205}},
      {"King at actor 1", kd1_stage(20), won(king(a1)), {205017, 183311}},
      {"King at actor 127", kd1_stage(20), won(king(actor(127))), {205017, 183311}},
      {"King at actor 0", kd1_stage(20), won(king(actor(0))), {183311}},
      {"King at actor 128", kd1_stage(20), won(king(actor(128))), {183311}},
      {"King at a misaligned actor", kd1_stage(20), won(king(a1 + 8)), {183311}},
      {"King at Back 20", kd1_stage(79), won(king(a1)), {205017, 183302}},
      {"King with another A2 at the check", kd1_stage(20), won(king(a1, actor(2))), {183311}},
      {"King once per battle", kd1_stage(20), won(king(a1) + king(actor(3))), {205017, 183311}},
      {"an actor already King", kd1_stage(20),
       won({{0x00C7A6, actor_bytes(a1, 0x33, 0x4B), a1}, {0x00C7B8, {}, a1}}), {183311}},
      {"an actor of form $6B", kd1_stage(20),
       won({{0x00C7A6, actor_bytes(a1, 0x33, 0x6B), a1}, {0x00C7B8, {{a1 + 14, 1, 0x4B}}, a1}}), {183311}},
      {"an actor kind $23", kd1_stage(20),
       won({{0x00C7A6, actor_bytes(a1, 0x23), a1}, {0x00C7B8, {{a1 + 14, 1, 0x4B}}, a1}}), {183311}},
      {"an actor kind $34", kd1_stage(20),
       won({{0x00C7A6, actor_bytes(a1, 0x34), a1}, {0x00C7B8, {{a1 + 14, 1, 0x4B}}, a1}}), {183311}},
      {"an actor whose last byte is not 4", kd1_stage(20),
       won({{0x00C7A6, actor_bytes(a1, 0x33, 0, 5), a1}, {0x00C7B8, {{a1 + 14, 1, 0x4B}, {a1 + 15, 1, 4}}, a1}}),
       {183311}},
      {"a King check without a candidate", kd1_stage(20), won({{0x00C7B8, actor_bytes(a1, 0x33, 0x4B), a1}}),
       {183311}},
      {"A2 compared on 24 bits", kd1_stage(20),
       won({{0x00C7A6, actor_bytes(a1), 0x55000000 | a1}, {0x00C7B8, {{a1 + 14, 1, 0x4B}}, 0xAA000000 | a1}}),
       {205017, 183311}},
  };
  for (const Scenario& s : scenarios) run_kd1(s);
}

TEST(Kd1AchievementEvents, EntryRuleAndTheRegisterlessForm) {
  Ram ram;
  kd1_stage(0)(ram);
  // Preset to cleared, because the observations below change no RAM between them.
  ram.put8(0xFF003D, 1);
  std::vector<uint32_t> got;
  kd1_achievement_events_observe(nullptr, 0x001C40, ram.bytes.data(), 0x10000, 1, collect, &got);
  kd1_achievement_events_reset(nullptr);
  const struct Case {
    const char* what;
    const uint8_t* ram;
    size_t size;
    int enabled;
  } cases[] = {{"no RAM", nullptr, 0x10000, 1}, {"65,535 bytes", ram.bytes.data(), 0xFFFF, 1},
               {"enabled 0", ram.bytes.data(), 0x10000, 0}};
  for (const Case& c : cases) {
    Kd1AchievementEvents state{};
    // Armed and cleared by valid calls first, so that there is something for the bad call to wipe.
    kd1_achievement_events_observe(&state, 0x001C40, ram.bytes.data(), 0x10000, 1, collect, &got);
    kd1_achievement_events_observe(&state, 0x0028AE, ram.bytes.data(), 0x10000, 1, collect, &got);
    ASSERT_EQ(state.armed, 1) << c.what;
    // The counter is the clear step again: with valid arguments it would leave the battle armed,
    // so the zeros after it come from the entry rule.
    kd1_achievement_events_observe(&state, 0x0028AE, c.ram, c.size, c.enabled, collect, &got);
    EXPECT_EQ(state.armed | state.clear, 0) << c.what;
    // A valid return after the bad call must stay silent; an id here would mean that the battle
    // had survived it.
    kd1_achievement_events_observe(&state, 0x001C44, ram.bytes.data(), 0x10000, 1, collect, &got);
  }
  EXPECT_TRUE(got.empty());
  // Without a register A2 is 0: no actor ever becomes a candidate.
  Kd1AchievementEvents state{};
  uint32_t a1 = actor(1);
  // The actor in RAM is a valid candidate, which leaves the missing register as the one reason for
  // the first call to find nothing.
  poke_all(ram, actor_bytes(a1));
  kd1_achievement_events_observe(&state, 0x001C40, ram.bytes.data(), 0x10000, 1, collect, &got);
  kd1_achievement_events_observe(&state, 0x00C7A6, ram.bytes.data(), 0x10000, 1, collect, &got);
  EXPECT_EQ(state.actor, 0u);
  // The same counter and RAM as before, now with A2 given: the actor is stored, which shows that
  // the earlier 0 was due to the register alone.
  kd1_achievement_events_observe_cpu(&state, 0x00C7A6, ram.bytes.data(), 0x10000, 1, a1, collect, &got);
  EXPECT_EQ(state.actor, a1);
}
