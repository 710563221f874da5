// Password-screen replay on a synthetic image and synthetic RAM and
// registers: a transition table for both games (program counters with the
// RAM and registers before each, and frame steps, to the state after each),
// the button sequence, the writes into RAM and registers, and the texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "games/features/progress_internal.h"
#include "games/features/progress_replay.h"
#include "tests/features/guest_ram.h"
#include "tests/features/progress_test_image.h"

namespace {

// Every register starts with a distinct value whose upper half is a marker, such as 0xD0D00004 in
// D4, so a write that touches too many bits or the wrong register shows up in a comparison.
struct Regs {
  uint32_t d[8];
  uint32_t a[8];
  Regs() {
    for (uint32_t i = 0; i < 8; ++i) d[i] = 0xD0D00000u | i, a[i] = 0xA0A00000u | i;
  }
};

using Poke = std::function<void(GuestRam&, Regs&, std::vector<uint8_t>&)>;

// pc 0: one frame step instead of the hook.
struct Step {
  uint32_t pc;
  // Runs before the hook or frame call of its step, and may edit the image as well as RAM and
  // registers. What it changes stays in place for the later steps of the row.
  Poke poke;
  int32_t state;  // after the step
};

// The steps start from state 1, because run() has already made the request when the first one
// executes.
struct Transition {
  std::string what;
  uint32_t game;
  // For game 2, 106 is mode 1, stage 6 and 310 is mode 3, stage 10.
  int index;  // game 1: level index; game 2: mode * 100 + stage
  std::vector<Step> steps;
};

constexpr uint32_t kFrame = 0;

// Leaves things as the previous step left them, so a confirm byte set earlier in the row is still
// 1.
Poke none() {
  return [](GuestRam&, Regs&, std::vector<uint8_t>&) {};
}
// Keeps the upper half of D4, so d4(5) turns 0xD0D00004 into 0xD0D00005 and a comparison on the
// full register would give a different result.
Poke d4(uint32_t low) {
  return [=](GuestRam&, Regs& g, std::vector<uint8_t>&) { g.d[4] = (g.d[4] & 0xFFFF0000u) | low; };
}
// Confirm byte 0, 1 or 2 ($FF0028 A, $FF0029 B, $FF002A C) set to 1, D4.w 0.
Poke confirm(int which) {
  return [=](GuestRam& r, Regs& g, std::vector<uint8_t>&) {
    r.put8(0xFF0028 + uint32_t(which), 1);
    // D4.w 0 lets the write go ahead. A row that wants another value has to put d4() after this
    // poke.
    g.d[4] &= 0xFFFF0000u;
  };
}
// The game's word and record pointer of level index i.
Poke level(int index) {
  return [=](GuestRam& r, Regs&, std::vector<uint8_t>&) {
    r.put16(0xFF0034, uint32_t(index));
    r.put32(0xFF002E, KD1_RECORD_BASE + KD1_RECORD_SIZE * uint32_t(index));
  };
}
Poke ram8(uint32_t address, uint32_t value) {
  return [=](GuestRam& r, Regs&, std::vector<uint8_t>&) { r.put8(address, value); };
}
// Replaces the full registers, unlike d4(), because the check at $006F9A also looks at the upper
// half of D0.
Poke d01(uint32_t d0, uint32_t d1) {
  return [=](GuestRam&, Regs& g, std::vector<uint8_t>&) {
    g.d[0] = d0;
    g.d[1] = d1;
  };
}
// Runs a and then b, so b wins where they overlap: both(confirm(0), d4(5)) leaves D4.w at 5. The
// pokes are captured by value, since the arguments are usually temporaries.
Poke both(Poke a, Poke b) {
  return [=](GuestRam& r, Regs& g, std::vector<uint8_t>& image) {
    a(r, g, image);
    b(r, g, image);
  };
}
// XOR with a nonzero mask changes the byte whatever it held, so the row does not depend on the
// contents of the synthetic table.
Poke table_byte(uint32_t offset, uint8_t xor_mask) {
  return [=](GuestRam&, Regs&, std::vector<uint8_t>& image) { image[offset] ^= xor_mask; };
}

ProgressEntry requested_row(const std::vector<uint8_t>& image, uint32_t game, int index) {
  return game == 1 ? test_kd1_row(image, index, 0) : test_kd2_row(image, index / 100, index % 100, 0);
}

// The image sits beside the replay because the replay goes on reading it after init: a byte
// changed after the request still alters the outcome. It must live as long as the replay and must
// not be resized.
struct ReplayRun {
  std::vector<uint8_t> image = synthetic_image();
  GuestRam ram;
  Regs regs;
  ProgressReplay replay;
};

// Works on the caller's ReplayRun so that a test can inspect RAM, registers and replay afterwards.
// A failing ASSERT returns from this function but not from the calling test, so a table loop goes
// on with its next row.
void run(const Transition& t, ReplayRun& r) {
  ASSERT_EQ(vask_progress_replay_init(&r.replay, t.game, r.image.data(), r.image.size()), 1);
  ProgressEntry row = requested_row(r.image, t.game, t.index);
  ASSERT_EQ(vask_progress_replay_request(&r.replay, &row), 1) << t.what;
  for (size_t i = 0; i < t.steps.size(); ++i) {
    const Step& s = t.steps[i];
    s.poke(r.ram, r.regs, r.image);
    if (s.pc == kFrame) {
      // The outputs are not compared here; the button sequence test checks them.
      int override = -1;
      uint32_t buttons = 99;
      vask_progress_replay_frame(&r.replay, &override, &buttons);
    } else {
      vask_progress_replay_before(&r.replay, s.pc, r.ram.data(), r.ram.size(), r.regs.d, r.regs.a);
    }
    // Stops at the first wrong state, because later steps build on it.
    ASSERT_EQ(r.replay.state, s.state) << t.what << ", step " << i;
  }
}

}  // namespace

// The full path is 1 requested, 2 code written, 3 code found in RAM at $01DCEC, 4 level accepted
// at $01DD90, 5 loading started at $001950. State 6 means a check failed and 7 that the game left
// the path.
TEST(ProgressReplay, Game1Transitions) {
  // An index other than KD1_ALIEN_16, so the write may happen at $01DB7E as well as at $01DB88.
  // Its table entry starts at 4 * 25 = 100 bytes into the password table.
  const int normal6 = 25;
  const uint32_t code0 = 0xFF0036;
  // The first rows pin down the write condition. A confirm byte must equal 1, otherwise the result
  // is 6. D4.w is compared unsigned: 0, 3 and 4 pass, while 5 and $FFFF leave state 1 so that a
  // later pass can try again.
  const std::vector<Transition> table = {
      {"to the level", 1, normal6,
       {{0x01DB7E, confirm(0), 2}, {0x01DCEC, none(), 3}, {0x01DD90, level(normal6), 4}, {0x001950, none(), 5}}},
      {"at $01DB88 too", 1, normal6, {{0x01DB88, confirm(1), 2}}},
      {"no confirm byte gives 6 at the first injection point", 1, normal6, {{0x01DB7E, d4(0), 6}}},
      {"a confirm byte of 2 does not count", 1, normal6, {{0x01DB7E, both(ram8(0xFF0028, 2), d4(0)), 6}}},
      {"D4.w 5 waits for a pass with 4", 1, normal6,
       {{0x01DB7E, both(confirm(0), d4(5)), 1}, {0x01DB7E, d4(4), 2}}},
      {"D4 compared on its low word", 1, normal6,
       {{0x01DB7E, both(confirm(0), [](GuestRam&, Regs& g, auto&) { g.d[4] = 0xFFFF0003; }), 2}}},
      {"D4.w $FFFF waits", 1, normal6, {{0x01DB7E, both(confirm(0), d4(0xFFFF)), 1}}},
      {"Alien 16 only at $01DB88", 1, KD1_ALIEN_16,
       {{0x01DB7E, confirm(2), 1}, {0x01DB88, none(), 2}, {0x01DCEC, none(), 3}}},
      {"the other injection and exit counters do nothing before the write", 1, normal6,
       {{0x01DCEC, none(), 1}, {0x01DD1A, none(), 1}, {0x01DD90, level(normal6), 1}, {0x01DCE4, none(), 1},
        {0x01C5A4, none(), 1}, {0x001950, none(), 1}}},
      {"$01DCEC with another code in RAM", 1, normal6,
       {{0x01DB7E, confirm(0), 2}, {0x01DCEC, ram8(code0 + 2, 0x77), 6}}},
      {"$01DD1A", 1, normal6, {{0x01DB7E, confirm(0), 2}, {0x01DCEC, none(), 3}, {0x01DD1A, none(), 6}}},
      {"$01DD90 with another level", 1, normal6,
       {{0x01DB7E, confirm(0), 2}, {0x01DCEC, none(), 3}, {0x01DD90, level(normal6 + 1), 6}}},
      {"$001950 only in state 4", 1, normal6,
       {{0x01DB7E, confirm(0), 2}, {0x001950, none(), 2}, {0x01DCEC, none(), 3}, {0x001950, none(), 3}}},
      {"$001950 in state 4 with another pointer", 1, normal6,
       {{0x01DB7E, confirm(0), 2}, {0x01DCEC, none(), 3}, {0x01DD90, level(normal6), 4},
        {0x001950, level(normal6 + 20), 6}}},
      {"$01DCE4 cancels", 1, normal6, {{0x01DB7E, confirm(0), 2}, {0x01DCE4, none(), 7}}},
      {"$01C5A4 cancels", 1, normal6,
       {{0x01DB7E, confirm(0), 2}, {0x01DCEC, none(), 3}, {0x01DD90, level(normal6), 4}, {0x01C5A4, none(), 7}}},
      {"a second injection pass changes nothing", 1, normal6,
       {{0x01DB7E, confirm(0), 2}, {0x01DB88, none(), 2}}},
      {"the table no longer matching the request", 1, normal6,
       {{0x01DB7E, table_byte(KD1_PASSWORD_TABLE + 4 * normal6, 1), 6}}},
      {"final states ignore the hook", 1, normal6,
       {{0x01DB7E, d4(0), 6}, {0x01DB88, confirm(0), 6}, {0x01DCEC, none(), 6}}},
      {"counters compared on 24 bits", 1, normal6, {{0x5501DB7E, confirm(0), 2}, {0xAA01DCEC, none(), 3}}},
      {"game 2's counters in game 1", 1, normal6, {{0x049708, confirm(0), 1}, {0x003A38, none(), 1}}},
  };
  for (const Transition& t : table) {
    // A fresh run for each row, since pokes edit the image and RAM and would otherwise leak into
    // the next row.
    ReplayRun r;
    run(t, r);
  }
}

// Game 2 goes from 1 straight to 3 at $049708, without state 2, as there is no confirm button to
// replay. State 4 then needs the accepted entry at $049908, and state 5 the mode in D0 and the
// stage in D1 at $006F9A.
TEST(ProgressReplay, Game2Transitions) {
  const int story6 = 106;  // mode 1, stage 6: table entry 13
  // The entry is stored plus one, so entry 13 is the byte 14, next to a result byte of 2.
  auto accepted = [](uint32_t entry) { return both(ram8(0xFFE463, 2), ram8(0xFFE464, entry + 1)); };
  const std::vector<Transition> table = {
      {"to the level", 2, story6,
       {{0x049708, none(), 3}, {0x049908, accepted(13), 4}, {0x006F9A, d01(1, 6), 5}}},
      {"the exit and check counters do nothing before the write", 2, story6,
       {{0x049926, none(), 1}, {0x049908, accepted(13), 1}, {0x006F9A, d01(1, 6), 1}, {0x003A38, none(), 1}}},
      {"$049926", 2, story6, {{0x049708, none(), 3}, {0x049926, none(), 6}}},
      {"$049908 with another entry", 2, story6, {{0x049708, none(), 3}, {0x049908, accepted(14), 6}}},
      {"$049908 with another result byte", 2, story6,
       {{0x049708, none(), 3}, {0x049908, both(accepted(13), ram8(0xFFE463, 1)), 6}}},
      {"$006F9A only in state 4", 2, story6, {{0x049708, none(), 3}, {0x006F9A, d01(1, 6), 3}}},
      {"$006F9A with another stage", 2, story6,
       {{0x049708, none(), 3}, {0x049908, accepted(13), 4}, {0x006F9A, d01(1, 7), 6}}},
      {"$006F9A compares the whole D0", 2, story6,
       {{0x049708, none(), 3}, {0x049908, accepted(13), 4}, {0x006F9A, d01(0x10001, 6), 6}}},
      {"$003A38 cancels", 2, story6, {{0x049708, none(), 3}, {0x049908, accepted(13), 4}, {0x003A38, none(), 7}}},
      {"a second $049708 changes nothing", 2, story6,
       {{0x049708, none(), 3}, {0x049708, ram8(0xFFE458, 'z'), 3}}},
      {"the table no longer matching the request", 2, 310,
       {{0x049708, [](GuestRam&, Regs&, std::vector<uint8_t>& image) {
          // The request was accepted before this poke runs, so the stored row and the image now
          // differ by one bit. The hook has to compare them again before writing.
          image[test_kd2_string(image, vask_progress_kd2_entry(3, 10))] ^= 0x20;
        }, 6}}},
      {"game 1's counters in game 2", 2, story6, {{0x01DB7E, confirm(0), 1}, {0x01DCE4, none(), 1}}},
  };
  for (const Transition& t : table) {
    ReplayRun r;
    run(t, r);
  }
}

// The writes: the code into RAM, and only the low words of D2, D3 and D4.
TEST(ProgressReplay, WritesIntoRamAndRegisters) {
  // The two indexes expect different values in D2 and D3. The step uses $01DB88 because both are
  // written there.
  for (int index : {25, int(KD1_ALIEN_16)}) {
    ReplayRun r;
    Transition t{"game 1 write", 1, index, {{0x01DB88, confirm(1), 2}}};
    Regs before = r.regs;
    run(t, r);
    ProgressEntry row = test_kd1_row(r.image, index);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(r.ram.get8(0xFF0036 + k), row.code[k]);
    bool three = index == KD1_ALIEN_16;
    // confirm() has set D4.w to 0 before the hook runs, so the 4 comes from the hook and not from
    // the starting value 0xD0D00004.
    EXPECT_EQ(r.regs.d[4], (before.d[4] & 0xFFFF0000u) | 4);
    EXPECT_EQ(r.regs.d[2], (before.d[2] & 0xFFFF0000u) | (three ? 6 : 0));
    EXPECT_EQ(r.regs.d[3], (before.d[3] & 0xFFFF0000u) | (three ? 3 : 0));
    for (int i : {0, 1, 5, 6, 7}) EXPECT_EQ(r.regs.d[i], before.d[i]);
    EXPECT_EQ(memcmp(r.regs.a, before.a, sizeof before.a), 0);
    // The mask follows the confirm byte that was set: $FF0029 gives 2 here, and $FF002A gives 4 in
    // the button sequence test.
    EXPECT_EQ(r.replay.button_mask, 2u) << "B";
    EXPECT_EQ(r.replay.written, 1);
  }

  ReplayRun r;
  // Marks eight bytes: six for the code, one for its length at $FFE45E and one beyond. Zero
  // padding can then be told from untouched memory.
  for (uint32_t i = 0; i < 8; ++i) r.ram.put8(0xFFE458 + i, 0xCC);
  Transition t{"game 2 write", 2, 303, {{0x049708, none(), 3}}};
  Regs before = r.regs;
  run(t, r);
  ProgressEntry row = test_kd2_row(r.image, 3, 3);
  // A code shorter than six is needed here, or the loop below would check no padding.
  ASSERT_LT(row.length, 6);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(r.ram.get8(0xFFE458 + k), k < row.length ? row.code[k] : 0) << k;
  EXPECT_EQ(r.ram.get8(0xFFE45E), row.length);
  // The marker just past the length must survive, which shows where the write ends.
  EXPECT_EQ(r.ram.get8(0xFFE45F), 0xCC);
  EXPECT_EQ(memcmp(r.regs.d, before.d, sizeof before.d), 0);
  EXPECT_EQ(memcmp(r.regs.a, before.a, sizeof before.a), 0);
}

// After the code is written the pad is empty for three frames, shows the
// confirm button for three, is empty for three, then is the player's.
TEST(ProgressReplay, Game1ButtonSequence) {
  ReplayRun r;
  run({"written", 1, 25, {{0x01DB7E, confirm(2), 2}}}, r);
  std::vector<int> overrides;
  std::vector<uint32_t> buttons;
  for (int i = 0; i < 12; ++i) {
    // -1 and 99 are not expected results, so an output the call fails to set is caught.
    int o = -1;
    uint32_t b = 99;
    vask_progress_replay_frame(&r.replay, &o, &b);
    overrides.push_back(o);
    buttons.push_back(b);
  }
  EXPECT_EQ(overrides, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
  // Frames 6 to 8 and 9 to 11 both report 0 buttons; the override tells a forced empty pad from
  // the player's own.
  EXPECT_EQ(buttons, (std::vector<uint32_t>{0, 0, 0, 4, 4, 4, 0, 0, 0, 0, 0, 0}));
  // Frames alone do not advance the state; that takes the hook at $01DCEC.
  EXPECT_EQ(r.replay.state, 2);

  // Before the write, and in game 2, the pad is the player's.
  ReplayRun q;
  run({"requested", 1, 25, {}}, q);
  ReplayRun g2;
  run({"game 2 written", 2, 106, {{0x049708, none(), 3}}}, g2);
  for (ProgressReplay* p : {&q.replay, &g2.replay}) {
    int o = -1;
    uint32_t b = 99;
    vask_progress_replay_frame(p, &o, &b);
    EXPECT_EQ(o, 0);
    EXPECT_EQ(b, 0u);
  }
  // Passes simply by returning: a null replay with null outputs is accepted.
  vask_progress_replay_frame(nullptr, nullptr, nullptr);
}

TEST(ProgressReplay, FrameLimitCancelRequestAndTexts) {
  for (uint32_t game : {1u, 2u}) {
    ReplayRun r;
    run({"requested", game, game == 1 ? 25 : 106, {}}, r);
    EXPECT_STREQ(vask_progress_replay_status_text(&r.replay),
                 game == 1 ? "Open the native Password screen" : "Open Password and submit to load the selected level");
    // Both outputs may be null. The state still has to be 1 after exactly 1800 frames, and the
    // next frame ends the request.
    for (int i = 0; i < 1800; ++i) vask_progress_replay_frame(&r.replay, nullptr, nullptr);
    EXPECT_EQ(r.replay.state, 1);
    int o = -1;
    vask_progress_replay_frame(&r.replay, &o, nullptr);
    EXPECT_EQ(r.replay.state, 6) << "frame 1801";
    EXPECT_EQ(o, 0);
    EXPECT_STREQ(vask_progress_replay_status_text(&r.replay), "Level loading stopped; use the native Password screen");
    EXPECT_EQ(r.replay.frames, 1801u);
    vask_progress_replay_frame(&r.replay, nullptr, nullptr);
    EXPECT_EQ(r.replay.frames, 1801u) << "final states count no frames";

    // A new request starts over from 1 whatever the state.
    ProgressEntry row = requested_row(r.image, game, game == 1 ? 0 : 1);
    // The value is not matched against the image: the row is still accepted and the new value is
    // carried into the stored request.
    row.value = 0x123;
    ASSERT_EQ(vask_progress_replay_request(&r.replay, &row), 1);
    EXPECT_EQ(r.replay.state, 1);
    EXPECT_EQ(r.replay.frames, 0u);
    EXPECT_EQ(r.replay.requested.value, 0x123u);
    ProgressEntry wrong = row;
    // One flipped bit makes the code differ from the image's table, so the request is refused and
    // the previous one stays in force.
    wrong.code[0] ^= 1;
    EXPECT_EQ(vask_progress_replay_request(&r.replay, &wrong), 0);
    EXPECT_EQ(r.replay.requested.code[0], row.code[0]) << "a refused row changes nothing";
  }

  // Canceling in state 5.
  ReplayRun r;
  run({"started", 1, 25,
       {{0x01DB7E, confirm(0), 2}, {0x01DCEC, none(), 3}, {0x01DD90, level(25), 4}, {0x001950, none(), 5}}},
      r);
  EXPECT_STREQ(vask_progress_replay_status_text(&r.replay), "Native level loading started");
  vask_progress_replay_cancel(&r.replay);
  EXPECT_EQ(r.replay.state, 7);
  // confirm(0) had selected a button during the write, and canceling must drop it.
  EXPECT_EQ(r.replay.button_mask, 0u);
  EXPECT_STREQ(vask_progress_replay_status_text(&r.replay), "Level loading canceled");

  const struct {
    int32_t state;
    const char* text;
  } texts[] = {{0, "No level selected"},
               {2, "Confirming the saved password"},
               {3, "Validating the native password"},
               {4, "Password accepted; loading level"},
               {8, "No level selected"},
               {-1, "No level selected"}};
  for (const auto& t : texts) {
    // Sets the state directly, as the text depends on it alone. 8 and -1 lie outside the known
    // states and fall back to the text of state 0.
    r.replay.state = t.state;
    EXPECT_STREQ(vask_progress_replay_status_text(&r.replay), t.text) << t.state;
  }
  EXPECT_STREQ(vask_progress_replay_status_text(nullptr), "No level selected");

  ProgressReplay p;
  // An unknown game number and a missing image are both refused, and the same object can still be
  // initialized afterwards.
  EXPECT_EQ(vask_progress_replay_init(&p, 3, r.image.data(), r.image.size()), 0);
  EXPECT_EQ(vask_progress_replay_init(&p, 1, nullptr, 0), 0);
  ASSERT_EQ(vask_progress_replay_init(&p, 1, r.image.data(), r.image.size()), 1);
  EXPECT_EQ(p.state, 0);
  ProgressEntry g2row = test_kd2_row(r.image, 1, 6);
  EXPECT_EQ(vask_progress_replay_request(&p, &g2row), 0) << "a game-2 row in game 1";
}
