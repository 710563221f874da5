// The frame input: one table of sources (keys, forced keys, the input
// script, the start-up sequences, the block, the game's filter) to the
// frame's pad words, six-button flags and human mask; the start-up
// sequences frame by frame; the keyboard part and the player queries.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/host/input_map.h"
#include "runtime/host/input_map_internal.h"
#include "runtime/host/sim_step.h"
#include "tests/host/input_test_spec.h"

namespace {

// Scancodes of the default keys.
enum : int {
  // Sets up every input source by hand, collects one frame and compares the resulting SimInput.
  // The sources are globals: the fake key array, the forced keys, the script frames, the player
  // map and the test hooks. SetUp brings them to a known state, after which a case changes just
  // what it needs. Later tests step the frame number through the start-up sequences and call the
  // player queries directly.
  KEY_RIGHT = 79, KEY_LEFT = 80, KEY_Z = 29, KEY_A = 4, KEY_RETURN = 40, KEY_L = 15, KEY_U = 24, KEY_N = 17,
};

// Longer than the usual count of 512, so that a test can hold down scancode 512 itself.
uint8_t s_keys[600];
int s_key_count = 512;
bool s_no_keyboard;

// Only presses; keys stay down until SetUp clears the array.
void press(std::initializer_list<int> keys) {
  for (int k : keys) s_keys[k] = 1;
}

// Stands in for the keyboard source. The count pointer may be null, and s_no_keyboard makes it
// answer as if there were no keyboard.
const uint8_t* fake_keyboard(int* numkeys) {
  if (s_no_keyboard) return nullptr;
  if (numkeys) *numkeys = s_key_count;
  return s_keys;
}

class FrameInput : public ::testing::Test {
 protected:
  void SetUp() override {
    input_test_reset();
    input_map_init_defaults();
    memset(s_keys, 0, sizeof s_keys);
    s_key_count = 512;
    s_no_keyboard = false;
    input_map_set_keyboard_source(fake_keyboard);
    s_current_frame_for_input = 1;
    s_tcp_input_active = 0;
    s_tcp_input_keys = 0;
    // 0 switches a sequence off. It is not taken as frame 0, or the current frame 1 would already
    // press a button.
    s_script_start_frame = 0;
    s_script_right_frame = 0;
  }
  // Removes the fake source so that later tests do not read s_keys.
  void TearDown() override { input_map_set_keyboard_source(nullptr); }

  static SimInput collect(void) {
    SimInput in;
    // Filled with a pattern first, so a field the collector forgets to write shows as garbage and
    // not as a lucky 0.
    memset(&in, 0xA5, sizeof in);
    collect_sim_input(&in);
    return in;
  }
};

struct SourceCase {
  const char* name;
  // A plain function pointer: the lambdas capture nothing and work on the globals alone.
  void (*arrange)(void);
  uint16_t pads[6];
  uint8_t six[2];
  // Bit p stands for player p + 1, so 0x05 means players 1 and 3.
  uint32_t human;
};

// Pad bits from different sources are combined: Right is 0x08 and Z gives 0x40, together 0x048.
// Each row starts from a fresh SetUp, so rows can be added or moved freely.
const SourceCase kSources[] = {
    {"nothing held: player 1 has a keyboard", [] {}, {0, 0, 0, 0, 0, 0}, {0, 0}, 0x01},
    {"Right and Z: Right and A (bit 6)", [] { press({KEY_RIGHT, KEY_Z}); },
     {0x048, 0, 0, 0, 0, 0}, {0, 0}, 0x01},
    {"forced keys reach player 1 only",
     [] {
       s_tcp_input_active = 1;
       s_tcp_input_keys = 0x11;
       // Player 2 is switched on so that its empty pad word proves the forced keys stay with
       // player 1, and is not just the result of a missing device.
       g_input_map[1].device = 1;
     },
     {0x011, 0, 0, 0, 0, 0}, {0, 0}, 0x03},
    {"forced keys without the active flag count for nothing", [] { s_tcp_input_keys = 0x11; },
     {0, 0, 0, 0, 0, 0}, {0, 0}, 0x01},
    {"blocked: no pad, even forced and scripted; the human mask stays",
     [] {
       // All the sources press something at once, so the zero pads show that the block overrides
       // each of them.
       input_set_gameplay_blocked(1);
       press({KEY_RIGHT});
       s_tcp_input_active = 1;
       s_tcp_input_keys = 0x08;
       s_script_right_frame = 1;
       g_fake_script.active = 1;
       g_fake_script.mask[0] = 0x80;
       g_fake_script.mask[2] = 0x01;
       // This alone adds player 3 to the mask: 0x01 | 0x04 = 0x05, block or not.
       g_fake_script.used[2] = 1;
     },
     {0, 0, 0, 0, 0, 0}, {0, 0}, 0x05},
    {"the X key on a three-button pad sets nothing", [] { press({KEY_A}); },
     {0, 0, 0, 0, 0, 0}, {0, 0}, 0x01},
    {"the X key on a six-button pad sets 0x100",
     [] {
       g_input_map[0].pad_type = 1;
       press({KEY_A});
     },
     {0x100, 0, 0, 0, 0, 0}, {1, 0}, 0x01},
    {"six-button bits never come from forced keys or the script",
     [] {
       // Even with both low bytes full, the result stops at 0x0FF and bit 0x100 stays clear.
       g_input_map[0].pad_type = 1;
       s_tcp_input_active = 1;
       s_tcp_input_keys = 0xFF;
       g_fake_script.active = 1;
       g_fake_script.mask[0] = 0xFF;
     },
     {0x0FF, 0, 0, 0, 0, 0}, {1, 0}, 0x01},
    {"player 2 switched on: its keys, six-button X",
     [] {
       g_input_map[1].device = 1;
       g_input_map[1].pad_type = 1;
       press({KEY_L, KEY_U});
     },
     {0, 0x108, 0, 0, 0, 0}, {0, 1}, 0x03},
    {"player 2 switched off: its keys count for nothing", [] { press({KEY_L, KEY_N}); },
     {0, 0, 0, 0, 0, 0}, {0, 0}, 0x01},
    {"a filter answering 0 for port 1 silences player 2 with its script presses",
     [] {
       // Player 1 keeps its Right key and its script press, 0x08 | 0x01 = 0x009. Player 2 loses
       // both sources but still counts as a person.
       g_input_hooks.silence_port = 1;
       g_input_map[1].device = 1;
       press({KEY_L, KEY_RIGHT});
       g_fake_script.active = 1;
       g_fake_script.mask[1] = 0x10;
       g_fake_script.mask[0] = 0x01;
     },
     {0x009, 0, 0, 0, 0, 0}, {0, 0}, 0x03},
    {"players 3 to 6: the script's low byte; named players count as people",
     [] {
       // Players 4 and 6 both get pad bits, but only player 4 is marked as used, so the mask is
       // 0x01 | 0x08 = 0x09.
       g_fake_script.active = 1;
       g_fake_script.mask[3] = 0x21;
       g_fake_script.used[3] = 1;
       g_fake_script.mask[5] = 0x80;
     },
     {0, 0, 0, 0x21, 0, 0x80}, {0, 0}, 0x09},
    {"device 1 is connected without keys; device 2 needs a controller",
     [] {
       g_input_map[2].device = 1;
       g_input_map[4].device = 2;
     },
     {0, 0, 0, 0, 0, 0}, {0, 0}, 0x05},
    {"a controller-only player 1 ignores the keyboard",
     [] {
       g_input_map[0].device = 2;
       press({KEY_RIGHT});
     },
     {0, 0, 0, 0, 0, 0}, {0, 0}, 0x00},
    {"keys 0 and 512 are unbound even with every scancode down",
     [] {
       memset(s_keys, 1, sizeof s_keys);
       // Raised to 600 so that scancode 512 lies inside the reported range; it must be ignored as
       // unbound, not because the array ends.
       s_key_count = int(sizeof s_keys);
       // Alternates the two unbound values over the buttons: 512 for even ones, 0 for odd ones.
       for (int i = 0; i < INPUT_BUTTONS; ++i) g_input_map[0].keys[i] = i % 2 ? 0 : 512;
     },
     {0, 0, 0, 0, 0, 0}, {0, 0}, 0x01},
};

TEST_F(FrameInput, SourcesToPadWords) {
  for (const SourceCase& c : kSources) {
    // The framework calls SetUp once per test, so it is called again here to keep one row's
    // changes out of the next.
    SetUp();
    c.arrange();
    const SimInput in = collect();
    for (int p = 0; p < 6; ++p) EXPECT_EQ(in.pad_words[p], c.pads[p]) << c.name << ", player " << p + 1;
    EXPECT_EQ(in.six_button[0], c.six[0]) << c.name;
    EXPECT_EQ(in.six_button[1], c.six[1]) << c.name;
    EXPECT_EQ(in.zero[0] | in.zero[1], 0) << c.name;
    EXPECT_EQ(in.human_mask, c.human) << c.name;
    // The filter is asked for both ports in every row, including the blocked one.
    EXPECT_EQ(g_input_hooks.filter_calls, 2) << c.name << ": ports 0 and 1 each frame";
  }
}

TEST_F(FrameInput, StartUpSequencesByFrame) {
  struct Row {
    uint32_t frame;
    uint16_t pad;
  };
  // Counted from frame 100, offsets 0 and 1 press 0x80. Offsets 700, 750 and 800 each begin a
  // press of 0x40, and each press lasts two frames.
  s_script_start_frame = 100;
  const Row start[] = {{99, 0},     {100, 0x80}, {101, 0x80}, {102, 0},    {699, 0},    {750, 0},
                       {799, 0},    {800, 0x40}, {801, 0x40}, {802, 0},    {849, 0},    {850, 0x40},
                       {851, 0x40}, {852, 0},    {900, 0x40}, {901, 0x40}, {902, 0},    {0, 0}};
  for (const Row& r : start) {
    s_current_frame_for_input = r.frame;
    EXPECT_EQ(collect().pad_words[0], r.pad) << "--script-start 100, frame " << r.frame;
  }
  // Unsigned frames: the start's next frame wraps to 0.
  s_script_start_frame = 0xFFFFFFFFu;
  // 0xFFFFFFFF + 1 wraps to 0, so this is the second frame of the first press.
  s_current_frame_for_input = 0;
  EXPECT_EQ(collect().pad_words[0], 0x80);

  // Switched off so that only the other sequence can set bits below.
  s_script_start_frame = 0;
  s_script_right_frame = 7;
  // Unlike the presses above, Right has no end: it holds from frame 7 up to the last frame number.
  const Row right[] = {{6, 0}, {7, 0x08}, {1000, 0x08}, {0xFFFFFFFFu, 0x08}};
  for (const Row& r : right) {
    s_current_frame_for_input = r.frame;
    const SimInput in = collect();
    EXPECT_EQ(in.pad_words[0], r.pad) << "--script-right 7, frame " << r.frame;
    EXPECT_EQ(in.pad_words[1], 0) << "no start-up sequences for player 2";
  }
}

TEST_F(FrameInput, KeyMaskIgnoresDeviceAndBlock) {
  press({KEY_RIGHT, KEY_RETURN});
  g_input_map[0].device = 0;
  input_set_gameplay_blocked(1);
  // Return gives 0x80 and Right 0x08. The raw key mask still reports them with the device off and
  // the block on, while input_current_mask gives 0.
  EXPECT_EQ(input_map_key_mask(0), 0x088);
  EXPECT_EQ(input_current_mask(0), 0);
  // Players are numbered 0 to 5; an index on either side gives 0.
  EXPECT_EQ(input_map_key_mask(6), 0);
  EXPECT_EQ(input_map_key_mask(-1), 0);
  s_no_keyboard = true;
  EXPECT_EQ(input_map_key_mask(0), 0);
}

// Enabled and connected are separate questions: player 3 is enabled by default but not connected
// until a controller is there. Index 6 is outside the range and answers 0 to both.
TEST_F(FrameInput, PlayerQueries) {
  EXPECT_EQ(input_player_enabled(0), 1);
  EXPECT_EQ(input_player_enabled(1), 0);
  EXPECT_EQ(input_player_enabled(2), 1);
  EXPECT_EQ(input_player_enabled(6), 0);
  EXPECT_EQ(input_player_connected(0), 1);
  EXPECT_EQ(input_player_connected(1), 0);
  EXPECT_EQ(input_player_connected(2), 0) << "a controller player without a controller";
  EXPECT_EQ(input_player_connected(6), 0);
  EXPECT_EQ(input_current_mask(6), 0);
  // The in-game menu's capture callback sets and clears the block.
  input_gameplay_capture_changed(nullptr, 5);
  // Any nonzero capture value counts as blocked, and the query returns 1, not the 5 passed in.
  EXPECT_EQ(input_gameplay_blocked(), 1);
  input_gameplay_capture_changed(nullptr, 0);
  EXPECT_EQ(input_gameplay_blocked(), 0);
}

}  // namespace
