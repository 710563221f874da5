// The Genesis key and pad lines of the runner's settings.ini in a temporary
// working folder: a file written by the runner's own writer, changed here
// and read back by the runner's reader; a table of file texts to tables and
// files; the snapshot; a read fault injected through the file layer; and
// writers killed mid-write.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/binds/fui_genesis_binds.h"
#include "runtime/host/app_config.h"
#include "runtime/host/input_map.h"
#include "tests/launcher/binds_test_support.h"
#include "tests/launcher/read_fault.h"

namespace {

// Positions in the twelve-button order listed below. C, X and Z are left out because no test names
// them, which is why the values are spelled out.
enum Button { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3, A = 4, B = 5, START = 7, Y = 9, MODE = 11 };

const char* const kFile = "settings.ini";

// The Genesis profile's defaults as the binding reference tables them, in
// the button order Up, Down, Left, Right, A, B, C, Start, X, Y, Z, Mode: SDL
// scancodes for players 1 and 2 (players 3 and 4 unbound), SDL controller
// buttons for every player (Genesis A on button 1, B on button 0).
const char* const kButtonName[12] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
// Indexed by Button: START is 7, so its default key is 40 for player 1 and 229 for player 2.
const int kKeyP1[12] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
const int kKeyP2[12] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
// B sits on button 0, so an index of 0 does not mean unbound; the kind tells that.
const int kPadButton[12] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

// The 24 lines of player p's section with its default values, some of them
// replaced by key ("key.Up", "pad.B" ...).
std::string section_lines(int p, const std::map<std::string, std::string>& values = {}) {
  // The tables above have twelve entries and are indexed up to FUI_GEN_BUTTONS, so a different
  // count has to stop the build here.
  static_assert(FUI_GEN_BUTTONS == 12, "twelve buttons");
  std::string text;
  // The twelve key lines come first, then the twelve pad lines. Missing lines are expected in this
  // order too.
  for (int kind = 0; kind < 2; ++kind) {
    for (int b = 0; b < FUI_GEN_BUTTONS; ++b) {
      const std::string key = std::string(kind ? "pad." : "key.") + kButtonName[b];
      std::string value;
      // p counts from 0. Players past the second have key 0 but the same pad buttons as everyone
      // else.
      if (kind == 0)
        value = std::to_string(p == 0 ? kKeyP1[b] : p == 1 ? kKeyP2[b] : 0);
      else
        value = "button:" + std::to_string(kPadButton[b]);
      // A name in values that matches no line is ignored, so a misspelled one leaves the default
      // in the expected text.
      const auto it = values.find(key);
      text += key + " = " + (it == values.end() ? value : it->second) + "\n";
    }
  }
  return text;
}

// The header counts players from 1: section(0) begins with "[input.p1]".
std::string section(int p, const std::map<std::string, std::string>& values = {}) {
  return "[input.p" + std::to_string(p + 1) + "]\n" + section_lines(p, values);
}

// text without the first copy of part.
std::string without(std::string text, const std::string& part) {
  // If part is not found, text comes back unchanged.
  const size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
  return text;
}

// Expects text with bare LF line ends; an existing CR would be doubled.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The state wanted for one button. Kind 0 is no pad binding, 1 a button and 2 an axis; sign is -1
// or 1 for an axis and 0 for a button.
struct Bind {
  int player, button;
  int32_t key, kind, index, sign;
};

void expect_bind(const Bind& want, const std::string& what) {
  // Starting from 9s shows whether the getter wrote its outputs. Places out of range must come
  // back as zeros, not untouched.
  PadBinding pad = {9, 9, 9};
  fui_genesis_binds_get_pad(kFile, want.player, want.button, &pad.kind, &pad.index, &pad.sign);
  const std::string where = what + ": player " + std::to_string(want.player) + " button " +
                            std::to_string(want.button);
  EXPECT_EQ(fui_genesis_binds_get_key(kFile, want.player, want.button), want.key) << where;
  EXPECT_EQ(pad.kind, want.kind) << where;
  EXPECT_EQ(pad.index, want.index) << where;
  EXPECT_EQ(pad.sign, want.sign) << where;
}

// The runner's reader over the file: the player's 24 bindings equal the
// table's.
void expect_runner_reads_the_table(int p, const std::string& what) {
  // The fill keeps older bindings from passing for values read from the file. A button whose line
  // is missing would keep the fill and fail the comparison, so this also checks that the player's
  // 24 lines are complete.
  memset(g_input_map, 0x5a, sizeof g_input_map);
  ASSERT_EQ(app_config_load(kFile), 1) << what;
  for (int b = 0; b < FUI_GEN_BUTTONS; ++b) {
    // Left unset because the getter writes all three fields for a player and button in range.
    PadBinding pad;
    fui_genesis_binds_get_pad(kFile, p, b, &pad.kind, &pad.index, &pad.sign);
    const PadBinding& read = g_input_map[p].pads[b];
    EXPECT_EQ(g_input_map[p].keys[b], fui_genesis_binds_get_key(kFile, p, b)) << what << ": button " << b;
    EXPECT_TRUE(read.kind == pad.kind && read.index == pad.index && read.sign == pad.sign)
        << what << ": button " << b << " reads " << read.kind << "/" << read.index << "/" << read.sign;
  }
}

// The runner's own snapshot contract over g_input_map.
int snapshot_of_input_map(int32_t player, int32_t button, int32_t* code, int32_t* kind, int32_t* index,
                          int32_t* sign) {
  // Out of range answers 0 and leaves the outputs alone, which tells the launcher to stay with its
  // defaults.
  if (player < 0 || player >= INPUT_PLAYERS || button < 0 || button >= INPUT_BUTTONS) return 0;
  const InputBinding& b = g_input_map[player];
  *code = b.keys[button];
  *kind = b.pads[button].kind;
  *index = b.pads[button].index;
  *sign = b.pads[button].sign;
  // 1 makes the launcher take the four values as the state beneath the file.
  return 1;
}

using GenesisBinds = InTempFolder;

// First in the program: nothing has loaded the tables yet.
TEST_F(GenesisBinds, TheFirstGetterLoadsTheFile) {
  write_file(kFile, "[input.p1]\nkey.Up = 7\n");
  // No init call comes before this, so the getter itself has to load the file.
  EXPECT_EQ(fui_genesis_binds_get_key(kFile, 0, UP), 7);
  ASSERT_EQ(fui_genesis_binds_set_key(kFile, 0, DOWN, 8), 1);
  // One change writes the section out in full: the 7 read from the file and the new 8 stand among
  // 22 defaults.
  EXPECT_EQ(read_file(kFile), section(0, {{"key.Up", "7"}, {"key.Down", "8"}}));
}

TEST_F(GenesisBinds, TheRunnersFileKeepsItsLinesAndReadsTheChange) {
  // The runner's file with bindings of its own, CRLF line ends and one
  // hand-edited line in player 2's section.
  input_map_init_defaults();
  // The values set next differ from the defaults, so a line lost in the rewrite would show when
  // the runner reads the file again.
  app_config_defaults();
  g_app_config.volume = 70;
  // The launcher's table has keys and pad bindings but no device or deadzone; those lines must
  // pass through untouched.
  g_input_map[1].device = 3;
  g_input_map[1].deadzone = 40;
  g_input_map[1].keys[UP] = 26;
  g_input_map[1].pads[Y] = PadBinding{2, 4, -1};
  // The fifth player is beyond the four the launcher handles, so this section must also survive as
  // it stands.
  g_input_map[4].keys[A] = 30;
  ASSERT_EQ(app_config_save(kFile), 1);
  const std::string written = read_file(kFile);
  // A copy is needed because g_input_map is cleared before the runner reads the file again.
  const InputBinding saved[INPUT_PLAYERS] = {g_input_map[0], g_input_map[1], g_input_map[2],
                                             g_input_map[3], g_input_map[4], g_input_map[5]};
  const AppConfig saved_config = g_app_config;
  std::string edited = written;
  // The search starts at player 2's header, since player 1's section has the same default line
  // earlier in the file.
  const size_t at = edited.find("pad.A = button:1\n", edited.find("[input.p2]"));
  ASSERT_NE(at, std::string::npos);
  // 16 is the length of "pad.A = button:1" without its line end, so the LF stays for crlf to work
  // on.
  edited.replace(at, 16, "pad.A=button:1 ; mine");
  write_file(kFile, crlf(edited));

  // The snapshot still has the values just saved, and the file, read over it, gives the same ones.
  fui_genesis_binds_init_snapshot(kFile, snapshot_of_input_map);
  expect_bind({1, UP, 26, 1, 11, 0}, "from the file");
  expect_bind({1, Y, 18, 2, 4, -1}, "from the file");
  ASSERT_EQ(fui_genesis_binds_set_key(kFile, 1, B, 5), 1);

  // Only player 2's key.B line and the hand-edited line differ; every
  // other line is the runner's, byte for byte.
  std::string want = written;
  // Searched from player 2's header, so a line in another section cannot be picked by mistake.
  const size_t b_line = want.find("key.B = 16\n", want.find("[input.p2]"));
  ASSERT_NE(b_line, std::string::npos);
  // Ten characters are "key.B = 16"; the line end after them stays.
  want.replace(b_line, 10, "key.B = 5");
  // The expected text grew from the runner's output, not from the edited one. So the hand-edited
  // line has to return to "pad.A = button:1" without its trailing comment, and the CRLF line ends
  // have to be gone.
  EXPECT_EQ(read_file(kFile), want);

  // The runner reads the change back and everything else as it wrote it.
  memset(g_input_map, 0, sizeof g_input_map);
  app_config_defaults();
  ASSERT_EQ(app_config_load(kFile), 1);
  // Comparing whole structures also covers settings that this test does not name.
  EXPECT_EQ(memcmp(&g_app_config, &saved_config, sizeof saved_config), 0);
  for (int p = 0; p < INPUT_PLAYERS; ++p) {
    InputBinding expected = saved[p];
    // The one difference allowed between what the runner saved and what it reads now.
    if (p == 1) expected.keys[B] = 5;
    EXPECT_EQ(memcmp(&g_input_map[p], &expected, sizeof expected), 0) << "player " << p;
  }
}

TEST_F(GenesisBinds, FileTextsToTablesAndFiles) {
  struct Case {
    const char* what;
    // No value means the file does not exist, which differs from an empty file.
    std::optional<std::string> file;  // none: no file
    int player, button;
    // In most cases this is the key the button already has, such as 40 for player 1's START. The
    // call then rewrites the file without changing a binding, and differences in the text come
    // from the rewrite alone.
    int32_t key;  // the set_key that rewrites the section
    std::vector<Bind> binds;  // read before it
    std::string after;
  };
  const std::string p1 = section(0), p2 = section(1), video = "[video]\nwindow_scale = 2\n";
  // Player 2's section with one line missing, to show where a rewrite puts it back.
  const std::string p2_no_mode = without(p2, "key.Mode = 56\n");
  // Numbers are read as far as their digits go: "7abc" gives 7, "x" gives 0 and "button:12x" gives
  // button 12, and the rewrite stores those results. For a repeated line the later value is read,
  // but a change goes into each copy: with 5 and then 6 in the file, setting 9 leaves two lines
  // with 9. When the section itself appears twice, the missing lines go into the first one.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, 0, START, 40, {{0, START, 40, 1, 6, 0}, {0, B, 27, 1, 0, 0}}, p1},
      {"an axis with its minus", section(0, {{"pad.Up", "axis:1:-"}}), 0, START, 40, {{0, UP, 82, 2, 1, -1}},
       section(0, {{"pad.Up", "axis:1:-"}})},
      {"an axis without a sign", section(0, {{"pad.Up", "axis:1"}}), 0, START, 40, {{0, UP, 82, 2, 1, 1}},
       section(0, {{"pad.Up", "axis:1:+"}})},
      {"none, a word, nothing", section(0, {{"pad.Up", "none"}, {"pad.Down", "dpad"}, {"pad.Left", ""}}), 0, START,
       40, {{0, UP, 82, 0, 0, 0}, {0, DOWN, 81, 0, 0, 0}, {0, LEFT, 80, 0, 0, 0}},
       section(0, {{"pad.Up", "none"}, {"pad.Down", "none"}, {"pad.Left", "none"}})},
      {"atoi values", section(0, {{"key.Up", "7abc"}, {"pad.Up", "button:12x"}, {"key.Down", "-3"}, {"key.Left", "x"}}),
       0, START, 40, {{0, UP, 7, 1, 12, 0}, {0, DOWN, -3, 1, 12, 0}, {0, LEFT, 0, 1, 13, 0}},
       section(0, {{"key.Up", "7"}, {"pad.Up", "button:12"}, {"key.Down", "-3"}, {"key.Left", "0"}})},
      {"other case and unknown names", p1 + "key.up = 5\nkey.Upper = 6\npad.up = button:3\nkey.Jump = 7\n", 0, START,
       40, {{0, UP, 82, 1, 11, 0}}, p1 + "key.up = 5\nkey.Upper = 6\npad.up = button:3\nkey.Jump = 7\n"},
      {"the later line wins", "[input.p1]\nkey.Up = 5\nkey.Up = 6\n", 0, UP, 9, {{0, UP, 6, 1, 11, 0}},
       "[input.p1]\nkey.Up = 9\n" + section_lines(0, {{"key.Up", "9"}})},
      {"a later section of the same name wins", "[input.p1]\nkey.Up = 5\n[video]\n[input.p1]\nkey.Up = 6\n", 0, UP, 9,
       {{0, UP, 6, 1, 11, 0}}, section(0, {{"key.Up", "9"}}) + "[video]\n[input.p1]\nkey.Up = 9\n"},
      {"a [ line without ] keeps the section", "[input.p1]\n[note\nkey.Up = 7\n", 0, START, 40,
       {{0, UP, 7, 1, 11, 0}}, "[input.p1]\n[note\n" + section_lines(0, {{"key.Up", "7"}})},
      {"another header ends it", "[input.p1]\n[video]\nkey.Up = 7\n", 0, START, 40, {{0, UP, 82, 1, 11, 0}},
       p1 + "[video]\nkey.Up = 7\n"},
      {"a comment after the header", "  [input.p1] ; first\nkey.Up = 7\n", 0, START, 40, {{0, UP, 7, 1, 11, 0}},
       "  [input.p1] ; first\n" + section_lines(0, {{"key.Up", "7"}})},
      {"a missing line after the last non-blank one", p1 + "\n" + p2_no_mode + "\n" + video, 1, START, 229,
       {{1, MODE, 56, 1, 4, 0}}, p1 + "\n" + p2_no_mode + "key.Mode = 56\n\n" + video},
      {"comments and blanks in the section stay", "[input.p2]\n# mine\n\nkey.Up = 12\n   \n\n" + video, 1, START,
       229, {{1, START, 229, 1, 6, 0}}, "[input.p2]\n# mine\n\n" + section_lines(1) + "   \n\n" + video},
      {"CRLF comes back LF", crlf(p1 + "\n" + p2 + "\n" + video), 1, START, 229, {}, p1 + "\n" + p2 + "\n" + video},
      {"one empty line before an appended section", video, 0, START, 40, {}, video + "\n" + p1},
      {"never two", video + "\n", 0, START, 40, {}, video + "\n" + p1},
      {"[input.p5] is neither read nor written", "[input.p5]\nkey.Up = 9\n", 0, START, 40, {{0, UP, 82, 1, 11, 0}},
       "[input.p5]\nkey.Up = 9\n\n" + p1},
      {"the fourth player", "[input.p4]\nkey.A = 4\n[input.p5]\nkey.A = 5\n", 3, START, 0, {{3, A, 4, 1, 1, 0}},
       "[input.p4]\nkey.A = 4\n" + without(section_lines(3), "key.A = 0\n") + "[input.p5]\nkey.A = 5\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(kFile);
    if (c.file) write_file(kFile, *c.file);
    // Resets the table to the defaults before reading, so the cases do not depend on their order.
    fui_genesis_binds_init(kFile);
    for (const Bind& b : c.binds) expect_bind(b, c.what);
    // Missing lines go after the last non-blank line of the section, which keeps the empty line
    // before "[video]" in place. A section that is missing altogether goes to the end of the file
    // behind one empty line, or directly behind an empty line already there.
    ASSERT_EQ(fui_genesis_binds_set_key(kFile, c.player, c.button, c.key), 1) << c.what;
    EXPECT_EQ(read_file(kFile), c.after) << c.what;
    // The expected text alone would not show that the runner understands it, so its own reader is
    // run over the result.
    expect_runner_reads_the_table(c.player, c.what);
  }
}

// A comment longer than any line buffer whose tail reads as a binding is a
// comment to the launcher and to the runner alike: the change reads back.
TEST_F(GenesisBinds, ALongCommentIsNoBinding) {
  // The "# " and 509 letters make 511 characters, as many as fgets takes into a 512-byte buffer. A
  // reader working in such pieces would meet "key.B = 6" as if it began a line.
  const std::string comment = "# " + std::string(509, 'x') + "key.B = 6";
  write_file(kFile, "[input.p1]\nkey.B = 16\n" + comment + "\n");
  fui_genesis_binds_init(kFile);
  EXPECT_EQ(fui_genesis_binds_get_key(kFile, 0, B), 16);
  ASSERT_EQ(fui_genesis_binds_set_key(kFile, 0, B, 5), 1);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix; the section's missing lines follow the comment.
  EXPECT_EQ(read_file(kFile).rfind("[input.p1]\nkey.B = 5\n" + comment + "\n", 0), 0u) << "the comment kept";
  // Loads again so that the 5 comes from the file and not from the table in memory.
  fui_genesis_binds_init(kFile);
  EXPECT_EQ(fui_genesis_binds_get_key(kFile, 0, B), 5);
  input_map_init_defaults();
  app_config_defaults();
  ASSERT_EQ(app_config_load(kFile), 1);
  EXPECT_EQ(g_input_map[0].keys[B], 5);
}

TEST_F(GenesisBinds, PadSettersResetAndOutOfRange) {
  fui_genesis_binds_init(kFile);
  struct Case {
    int32_t kind, index, sign;
    Bind want;
    const char* line;
  };
  // An axis sign is brought to 1 or -1, so 5 becomes 1 and -7 becomes -1, while other kinds get
  // sign 0. Kinds 0 and 7 stay in memory with their index but are written as "none", so the index
  // would not survive a reload.
  const std::vector<Case> cases = {
      {2, 3, 5, {2, UP, 0, 2, 3, 1}, "pad.Up = axis:3:+"},
      {2, 3, -7, {2, UP, 0, 2, 3, -1}, "pad.Up = axis:3:-"},
      {1, 8, -1, {2, UP, 0, 1, 8, 0}, "pad.Up = button:8"},
      {0, 4, 1, {2, UP, 0, 0, 4, 0}, "pad.Up = none"},
      {7, 2, 1, {2, UP, 0, 7, 2, 0}, "pad.Up = none"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(fui_genesis_binds_set_pad(kFile, 2, UP, c.kind, c.index, c.sign), 1);
    expect_bind(c.want, c.line);
    // The table was checked just before; this checks what was stored for the same call.
    EXPECT_TRUE(has_line(read_file(kFile), c.line)) << c.line;
  }

  // Reset: the player's defaults, no snapshot.
  ASSERT_EQ(fui_genesis_binds_set_key(kFile, 1, A, 99), 1);
  ASSERT_EQ(fui_genesis_binds_set_pad(kFile, 1, A, 2, 0, 1), 1);
  ASSERT_EQ(fui_genesis_binds_set_key(kFile, 2, A, 98), 1);
  input_map_init_defaults();
  // The snapshot offers 55 and 56, values found neither in the file nor in the defaults, so a
  // reset that fell back on the snapshot would show.
  g_input_map[1].keys[A] = 55;
  g_input_map[2].keys[A] = 56;
  fui_genesis_binds_init_snapshot(kFile, snapshot_of_input_map);
  // The file's 99 has replaced the snapshot's 55.
  expect_bind({1, A, 99, 2, 0, 1}, "before the reset");
  ASSERT_EQ(fui_genesis_binds_reset(kFile, 1), 1);
  ASSERT_EQ(fui_genesis_binds_reset(kFile, 2), 1);
  expect_bind({1, A, 17, 1, 1, 0}, "reset");
  expect_bind({2, A, 0, 1, 1, 0}, "reset");
  // Player 3's section stands first because the pad cases above created it before player 2 was
  // changed. A reset rewrites sections where they are and does not sort them.
  EXPECT_EQ(read_file(kFile), section(2) + "\n" + section(1));

  // Player 4, button 12: nothing read, nothing written.
  const std::string before = read_file(kFile);
  // The getter has to write zeros over the 9s that expect_bind starts with.
  expect_bind({4, A, 0, 0, 0, 0}, "player 4");
  expect_bind({0, 12, 0, 0, 0, 0}, "button 12");
  expect_bind({-1, A, 0, 0, 0, 0}, "player -1");
  // The three outputs are optional; the call has to cope with null for each.
  fui_genesis_binds_get_pad(kFile, 0, A, nullptr, nullptr, nullptr);
  EXPECT_EQ(fui_genesis_binds_set_key(kFile, 4, A, 1), 0);
  EXPECT_EQ(fui_genesis_binds_set_key(kFile, 0, 12, 1), 0);
  EXPECT_EQ(fui_genesis_binds_set_pad(kFile, 0, -1, 1, 1, 0), 0);
  EXPECT_EQ(fui_genesis_binds_reset(kFile, 4), 0);
  EXPECT_EQ(read_file(kFile), before);

  // A file that cannot be written: 0, the change stays in memory.
  EXPECT_EQ(fui_genesis_binds_set_key("missing/settings.ini", 0, A, 5), 0);
  // expect_bind asks with kFile although the change was made under another path: there is one
  // table in memory, whatever path is passed.
  expect_bind({0, A, 5, 1, 1, 0}, "kept in memory");
}

// What one snapshot call was given on entry, before the callback wrote its own values.
struct Call {
  int32_t player, button, code, kind, index, sign;
};
// Grows over successive loads, so the count checked below holds only if nothing was recorded
// earlier.
std::vector<Call> g_calls;
int g_answer = 0;

// Records what it was given, writes over it and answers g_answer.
int recording_snapshot(int32_t player, int32_t button, int32_t* code, int32_t* kind, int32_t* index,
                       int32_t* sign) {
  // Recorded before the outputs are overwritten, because the test checks what the launcher passed
  // in. The key written afterwards is different for each place: player 3 with MODE gives 100 + 36
  // + 11 = 147.
  g_calls.push_back({player, button, *code, *kind, *index, *sign});
  *code = 100 + player * 12 + button;
  *kind = 2;
  *index = button;
  *sign = -1;
  // The outputs are written even when the answer is 0, so the launcher has to go by the answer and
  // not by changed values.
  return g_answer;
}

TEST_F(GenesisBinds, TheSnapshotUnderTheFile) {
  // A null callback is allowed and leaves the defaults.
  fui_genesis_binds_init_snapshot(kFile, nullptr);
  expect_bind({0, START, 40, 1, 6, 0}, "no file, no snapshot");
  expect_bind({0, B, 27, 1, 0, 0}, "no file, no snapshot");
  // Loading creates no file.
  EXPECT_TRUE(list_folder(".").empty());

  // Answering 0: the defaults, whatever it wrote; it saw the defaults.
  g_answer = 0;
  fui_genesis_binds_init_snapshot(kFile, recording_snapshot);
  // Four players with twelve buttons make 48 calls, one for each place.
  ASSERT_EQ(g_calls.size(), 48u);
  for (size_t n = 0; n < g_calls.size(); ++n) {
    const Call& c = g_calls[n];
    // The calls go through the buttons of one player before the next: call 12 is player 1, button
    // 0.
    ASSERT_EQ(c.player, int32_t(n / 12));
    ASSERT_EQ(c.button, int32_t(n % 12));
    const int32_t key = c.player == 0 ? kKeyP1[c.button] : c.player == 1 ? kKeyP2[c.button] : 0;
    EXPECT_EQ(c.code, key);
    EXPECT_TRUE(c.kind == 1 && c.index == kPadButton[c.button] && c.sign == 0);
  }
  expect_bind({1, START, 229, 1, 6, 0}, "answered 0");
  expect_bind({3, MODE, 0, 1, 4, 0}, "answered 0");

  // Answering 1: taken, and the file read over it.
  g_answer = 1;
  // One key line and no pad line, so the check further down can tell which part the file replaces.
  write_file(kFile, "[input.p2]\nkey.Start = 44\n");
  fui_genesis_binds_init_snapshot(kFile, recording_snapshot);
  expect_bind({0, START, 107, 2, START, -1}, "answered 1");
  expect_bind({3, MODE, 147, 2, MODE, -1}, "answered 1");
  // The key is the file's 44, while the pad binding, absent from the file, is still the
  // snapshot's.
  expect_bind({1, START, 44, 2, START, -1}, "the file over the snapshot");
  // Each call starts again from the defaults.
  fui_genesis_binds_init(kFile);
  // Key 40 and not 107: nothing of the earlier snapshot is left.
  expect_bind({0, START, 40, 1, 6, 0}, "init again");
  // Emptied so that the count of 48 also holds when the test is repeated in the same process.
  g_calls.clear();
}

TEST_F(GenesisBinds, AFileThatCannotBeReadIsKept) {
  // A section of another kind stands before the bindings, so a rewrite started from nothing would
  // lose it visibly.
  const std::string text = "[video]\nwindow_scale = 3\n\n" + section(0, {{"key.Up", "7"}});
  write_file(kFile, text);
  fui_genesis_binds_init(kFile);
  // Set after loading, so the table has the file's 7 and the fault meets the reading done before a
  // write.
  g_read_fault = true;
  // -1 is neither success nor failure, so a result that was never assigned would not pass for a
  // refusal.
  int result = -1;
  const std::string err = stderr_of([&] { result = fui_genesis_binds_set_key(kFile, 0, UP, 9); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(err, "[launcher] could not read settings.ini; bindings not written\n");
  // Captured to keep the warnings out of the test output; the text was checked once above.
  stderr_of([&] {
    EXPECT_EQ(fui_genesis_binds_reset(kFile, 0), 0);
    EXPECT_EQ(fui_genesis_binds_set_pad(kFile, 0, UP, 1, 1, 0), 0);
  });
  // Loading under the fault keeps the defaults.
  fui_genesis_binds_init(kFile);
  // Lifted before the test reads the file itself.
  g_read_fault = false;
  EXPECT_EQ(read_file(kFile), text);
  // 82 is the default. Neither the file's 7 nor the 9 from the failed write is left after a load
  // that could not read.
  expect_bind({0, UP, 82, 1, 11, 0}, "loaded under the fault");
  EXPECT_EQ(list_folder("."), std::set<std::string>{kFile});
}

TEST_F(GenesisBinds, KilledWritersLeaveAWholeFileTheRunnerReads) {
  input_map_init_defaults();
  app_config_defaults();
  ASSERT_EQ(app_config_save(kFile), 1);
  fui_genesis_binds_init(kFile);
  // The first change brings the section to the launcher's form, so the two texts differ in this
  // one value. 44 gives b and 27, set last, gives a, so the file holds a when the writers start.
  ASSERT_EQ(fui_genesis_binds_set_key(kFile, 0, UP, 44), 1);
  const std::string b = read_file(kFile);
  ASSERT_EQ(fui_genesis_binds_set_key(kFile, 0, UP, 27), 1);
  const std::string a = read_file(kFile);
  expect_killed_writers_leave_whole_files(kFile, a, b, [] {
    // Runs until the writer is killed. Switching between the two keys makes each call change the
    // file.
    for (;;) {
      fui_genesis_binds_set_key(kFile, 0, UP, 44);
      fui_genesis_binds_set_key(kFile, 0, UP, 27);
    }
  });
  // Cleared first, so that 44 or 27 can only come from the file.
  g_input_map[0].keys[UP] = 0;
  ASSERT_EQ(app_config_load(kFile), 1);
  EXPECT_TRUE(g_input_map[0].keys[UP] == 44 || g_input_map[0].keys[UP] == 27);
  // The sixth player is not among those the launcher writes, and the runner's own deadzone is
  // still in place after the kills.
  EXPECT_EQ(g_input_map[5].deadzone, 25);
}

}  // namespace
