// Input scripts: the line rules over small files in the test's own user
// folder, and the tick against a fake guest memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/cpu/m68k_cpu.h"
#include "runtime/state/input_script.h"
#include "runtime/state/input_script_internal.h"
#include "tests/support/test_game.h"

namespace {

// Writes short scripts into the user folder, loads them and checks the parsed directives, the
// exact stderr text and what each tick does to pads, memory and pending requests. The loaded
// script is state of the module, not of a fixture: a successful load replaces the earlier script
// and a refused one leaves none, so a test loads before it ticks. InputScriptLoad covers the
// loader, and InputScriptTick drives the tick with callbacks over a 64 KB array. Requests such as
// screenshots stay pending after a tick until the matching take function fetches them once.
void entry(void) {}

}  // namespace

// These two stand outside the unnamed namespaces, because names in there could not be reached from
// other translation units.
const GameSpec g_game_spec = test_game_spec("InputScriptTest", entry);
const GameLayout g_game_layout = test_game_layout();

namespace {

// An unset and an empty variable both give "", so a single check in SetUp covers them.
std::string user_folder(void) {
  const char* dir = getenv("GENESIS_USER_DIR");
  return dir && dir[0] ? dir : "";
}

// Writes name in the user folder and loads it; the stderr text into *err.
int load_text(const std::string& text, std::string* err, const char* name = "s.txt") {
  {
    // The inner block closes the stream, so the whole text is in the file before the loader opens
    // it.
    std::ofstream out(user_folder() + "/" + name, std::ios::binary);
    out << text;
  }
  testing::internal::CaptureStderr();
  // Only the load runs under the capture, so *err holds the loader's messages and nothing else.
  // The result is 1 for an accepted script and 0 for a refused one.
  const int loaded = input_script_load(name);
  *err = testing::internal::GetCapturedStderr();
  return loaded;
}

// Copies the loader's records by the count it reports, so a test can check the size before it
// reads an element.
std::vector<InputScriptDirective> directives(void) {
  int32_t count = 0;
  const InputScriptDirective* ops = input_script_directives(&count);
  return std::vector<InputScriptDirective>(ops, ops + count);
}

// Tests of the loader alone; none of them runs a tick.
class InputScriptLoad : public ::testing::Test {
 protected:
  // Without the variable, load_text would write its file to the root of the file system, as
  // "/s.txt".
  void SetUp() override { ASSERT_FALSE(user_folder().empty()) << "the test runs with its own GENESIS_USER_DIR"; }
  std::string path(const char* name = "s.txt") const { return user_folder() + "/" + name; }
};

// Lines the loader refuses: the message names the line number, the file and
// the line as cleaned.
TEST_F(InputScriptLoad, RefusedLinesNameLineFileAndText) {
  // 6 + 250 + 1 characters. Cleaned of its comment and spaces it would be a valid "WAIT 1", so
  // only its raw length can get it refused.
  const std::string long_line = "WAIT 1" + std::string(250, ' ') + "#";  // 257 characters
  // The expected message is put together from line and shown. shown is the line without its
  // comment and outer blanks. Numbers follow the C prefixes where hex is not implied: 08 is
  // refused because 8 is no octal digit, and 4294967296 is 2^32, one more than 32 bits hold.
  struct Case {
    std::string text;
    int line;
    std::string shown;
  } cases[] = {
      {"PLAYER 7\n", 1, "PLAYER 7"},
      {"PLAYER 12\n", 1, "PLAYER 12"},
      {"PLAYER 0\n", 1, "PLAYER 0"},
      {"RESTART_GAME 0\n", 1, "RESTART_GAME 0"},
      {"WRITE_CPU_A7 FFFFFFF\n", 1, "WRITE_CPU_A7 FFFFFFF"},
      {"WRITE_CPU_A7 FF0001\n", 1, "WRITE_CPU_A7 FF0001"},  // a stack pointer is even
      {"RESTART_GAME 201\n", 1, "RESTART_GAME 201"},        // no instruction starts there
      {"RESTART_GAME 500000\n", 1, "RESTART_GAME 500000"},  // neither ROM nor work RAM
      {"WRITE_CPU_A7\n", 1, "WRITE_CPU_A7"},
      {"JUMP 10\n", 1, "JUMP 10"},
      {"HOLD X\n", 1, "HOLD X"},
      {"HOLD MODE\n", 1, "HOLD MODE"},
      {"PRESS A\n", 1, "PRESS A"},
      {"WAIT\n", 1, "WAIT"},
      {"SAVE_STATE\n", 1, "SAVE_STATE"},
      {"WAIT_RAM8 FF0000\n", 1, "WAIT_RAM8 FF0000"},
      // Comment-only and blank lines count.
      {"# first\n\n   \t\nHOLD A  # fine\nBOGUS 1 # no\n", 5, "BOGUS 1"},
      // Words beyond the directive's arguments.
      {"HOLD A B\n", 1, "HOLD A B"},
      {"WAIT 1 2\n", 1, "WAIT 1 2"},
      {"RELEASE A B\n", 1, "RELEASE A B"},
      {"EXIT 0 1\n", 1, "EXIT 0 1"},
      {"WRITE_RAM8 FF0000 1 2\n", 1, "WRITE_RAM8 FF0000 1 2"},
      // Number words that are not wholly numbers.
      {"ASSERT_RAM8 $FF0000 12\n", 1, "ASSERT_RAM8 $FF0000 12"},
      {"WAIT 12x\n", 1, "WAIT 12x"},
      {"WAIT -1\n", 1, "WAIT -1"},
      {"WAIT 08\n", 1, "WAIT 08"},
      {"WAIT 0x\n", 1, "WAIT 0x"},
      {"WAIT 4294967296\n", 1, "WAIT 4294967296"},
      {"PRESS A 1.5\n", 1, "PRESS A 1.5"},
      {"WRITE_RAM16 FF0000 0xG\n", 1, "WRITE_RAM16 FF0000 0xG"},
      // Addresses and values out of range.
      {"WRITE_RAM8 1000000 1\n", 1, "WRITE_RAM8 1000000 1"},
      {"WRITE_RAM8 FF0000 100\n", 1, "WRITE_RAM8 FF0000 100"},
      {"ASSERT_RAM16 FF0000 10000\n", 1, "ASSERT_RAM16 FF0000 10000"},
      {"WRITE_RAM32 FF0000 100000000\n", 1, "WRITE_RAM32 FF0000 100000000"},
      {"EXIT 256\n", 1, "EXIT 256"},
      // Paths that leave the user folder.
      {"SCREENSHOT /tmp/shot.png\n", 1, "SCREENSHOT /tmp/shot.png"},
      {"SAVE_STATE \\state.bin\n", 1, "SAVE_STATE \\state.bin"},
      {"LOAD_STATE C:state.bin\n", 1, "LOAD_STATE C:state.bin"},
      {"DUMP_RAM ../ram.bin\n", 1, "DUMP_RAM ../ram.bin"},
      {"DUMP_VRAM dumps\\..\\..\\vram.bin\n", 1, "DUMP_VRAM dumps\\..\\..\\vram.bin"},
      // Longer than the reader's 255 characters: refused, not read as two lines.
      {"HOLD A\n" + long_line + "\n", 2, "WAIT 1"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(load_text(c.text, &err), 0) << c.text;
    // The whole output is compared, so the loader must stop at the first bad line and print
    // nothing more.
    EXPECT_EQ(err, "input_script: parse error at line " + std::to_string(c.line) + " of " + path() + ": " + c.shown +
                       "\n")
        << c.text;
    // Some of these scripts have a good HOLD A ahead of the bad line. That part must not stay
    // loaded either.
    EXPECT_FALSE(input_script_active()) << c.text;
    EXPECT_FALSE(input_script_player_used(0)) << "a refused script names no player: " << c.text;
  }
}

TEST_F(InputScriptLoad, DirectivesAsWritten) {
  // 6 + 248 + 1 characters, the longest line accepted. The CR LF added in the table does not count
  // toward the limit.
  const std::string at_limit = "WAIT 3" + std::string(248, ' ') + "#";  // 255 characters
  struct Case {
    std::string text;
    InputScriptDirective op;  // path compared as text
  } cases[] = {
      {"wait 10\n", {ISK_WAIT, 10, 0, 0, 1, ""}},
      {"WAIT 0x10\n", {ISK_WAIT, 16, 0, 0, 1, ""}},
      {"WAIT 010\n", {ISK_WAIT, 8, 0, 0, 1, ""}},
      {"WAIT 0\n", {ISK_WAIT, 0, 0, 0, 1, ""}},
      {at_limit + "\r\n", {ISK_WAIT, 3, 0, 0, 1, ""}},
      {"  HOLD start\t# comment\r\n", {ISK_HOLD, 0, 0, 0x80, 1, ""}},
      {"player 2\nhold a\n", {ISK_HOLD, 1, 0, 0x40, 2, ""}},
      {"PLAYER 6\nPRESS Up 3\n", {ISK_PRESS, 5, 3, 0x01, 2, ""}},
      {"PRESS c 0\n", {ISK_PRESS, 0, 0, 0x20, 1, ""}},
      {"RELEASE\n", {ISK_RELEASE, 0, 0, 0xFF, 1, ""}},
      {"RELEASE Down\n", {ISK_RELEASE, 0, 0, 0x02, 1, ""}},
      {"ASSERT_RAM8 FF0000 12\n", {ISK_ASSERT_RAM8, 0xFF0000, 0x12, 0, 1, ""}},
      {"wait_ram16 0xff0006 0x00A2\n", {ISK_WAIT_RAM16, 0xFF0006, 0xA2, 0, 1, ""}},
      {"WRITE_RAM32 FF0000 DEADBEEF\n", {ISK_WRITE_RAM32, 0xFF0000, 0xDEADBEEF, 0, 1, ""}},
      {"WRITE_CPU_A7 0\n", {ISK_WRITE_CPU_A7, 0, 0, 0, 1, ""}},
      {"WRITE_CPU_A7 0xFFFFFE\n", {ISK_WRITE_CPU_A7, 0xFFFFFE, 0, 0, 1, ""}},
      {"RESTART_GAME 200\n", {ISK_RESTART_GAME, 0x200, 0, 0, 1, ""}},
      {"SCREENSHOT\n", {ISK_SCREENSHOT, 0, 0, 0, 1, "screenshot.png"}},
      {"SCREENSHOT shots/a.png\n", {ISK_SCREENSHOT, 0, 0, 0, 1, "shots/a.png"}},
      {"SAVE_STATE a..b.bin\n", {ISK_SAVE_STATE, 0, 0, 0, 1, "a..b.bin"}},
      {"DUMP_VRAM vram.bin\n", {ISK_DUMP_VRAM, 0, 0, 0, 1, "vram.bin"}},
      {"EXIT\n", {ISK_EXIT, 0, 0, 0, 1, ""}},
      {"exit 255", {ISK_EXIT, 255, 0, 0, 1, ""}},  // no line ending at the end of the file
  };
  for (const Case& c : cases) {
    std::string err;
    ASSERT_EQ(load_text(c.text, &err), 1) << c.text << err;
    EXPECT_EQ(err, "input_script: loaded 1 directives from " + path() + "\n");
    EXPECT_TRUE(input_script_active());
    const std::vector<InputScriptDirective> ops = directives();
    // Fatal, because the checks below read element 0.
    ASSERT_EQ(ops.size(), 1u) << c.text;
    // Compared field by field, since path has to be compared as text.
    EXPECT_EQ(ops[0].kind, c.op.kind) << c.text;
    EXPECT_EQ(ops[0].arg0, c.op.arg0) << c.text;
    EXPECT_EQ(ops[0].arg1, c.op.arg1) << c.text;
    EXPECT_EQ(ops[0].buttons, c.op.buttons) << c.text;
    EXPECT_EQ(ops[0].line, c.op.line) << c.text;
    EXPECT_STREQ(ops[0].path, c.op.path) << c.text;
  }
}

TEST_F(InputScriptLoad, PlayersNamedAndStateWrites) {
  std::string err;
  // WAIT concerns no player, so player 1 can only be marked as used by the PLAYER line itself. The
  // indexes asked for below start at 0.
  ASSERT_EQ(load_text("PLAYER 3\nRELEASE\nPLAYER 2\nHOLD B\nPLAYER 1\nWAIT 1\n", &err), 1) << err;
  EXPECT_TRUE(input_script_player_used(0));  // PLAYER 1
  EXPECT_TRUE(input_script_player_used(1));
  EXPECT_TRUE(input_script_player_used(2));
  EXPECT_FALSE(input_script_player_used(3));
  // An index outside the six players is answered with false, below zero as well.
  EXPECT_FALSE(input_script_player_used(6));
  EXPECT_FALSE(input_script_player_used(-1));
  EXPECT_FALSE(input_script_mutates_state());

  ASSERT_EQ(load_text("PRESS A 1\n", &err), 1);
  EXPECT_TRUE(input_script_player_used(0)) << "PRESS names the player";
  EXPECT_FALSE(input_script_player_used(2)) << "a load clears the earlier script's players";

  // SAVE_STATE is in this list too, although it makes a file and the others change the machine.
  const char* writes[] = {"WRITE_RAM8 FF0000 1", "WRITE_RAM16 FF0000 1", "WRITE_RAM32 FF0000 1", "WRITE_CPU_A7 FF8000",
                          "RESTART_GAME 200",    "SAVE_STATE s.bin",     "LOAD_STATE s.bin"};
  for (const char* line : writes) {
    // The WAIT in front makes sure that the whole script is looked at and not just its first
    // directive.
    ASSERT_EQ(load_text(std::string("WAIT 1\n") + line + "\n", &err), 1) << line;
    EXPECT_TRUE(input_script_mutates_state()) << line;
  }
  // Screenshots, dumps and assertions only read, so a script made of them does not count.
  ASSERT_EQ(load_text("SCREENSHOT\nDUMP_RAM r.bin\nASSERT_RAM8 FF0000 0\n", &err), 1);
  EXPECT_FALSE(input_script_mutates_state());
}

TEST_F(InputScriptLoad, DirectiveLimit) {
  std::string full;
  for (int i = 0; i < INPUT_SCRIPT_MAX_DIRECTIVES; ++i) full += "WAIT 1\n";
  std::string err;
  // The script holds exactly the limit in directives. The PLAYER and comment lines on top of them
  // must not push it over.
  EXPECT_EQ(load_text("PLAYER 2\n# counted as nothing\n" + full, &err), 1);
  EXPECT_EQ(err, "input_script: loaded 4096 directives from " + path() + "\n");

  // Once the limit is reached, blank and comment lines still pass, but the next real line is
  // refused, even a PLAYER line, which would add no directive. The 4096 in the expected texts has
  // to follow INPUT_SCRIPT_MAX_DIRECTIVES if that changes.
  const char* extra[] = {"WAIT 1\n", "PLAYER 1\n"};
  for (const char* line : extra) {
    EXPECT_EQ(load_text(full + "\n# blank and comment lines pass\n" + line, &err), 0) << line;
    EXPECT_EQ(err, "input_script: too many directives (>4096)\n") << line;
    EXPECT_FALSE(input_script_active());
  }
}

TEST_F(InputScriptLoad, FilesOutsideTheUserFolderOrMissing) {
  std::string err;
  // Leaves a readable s.txt in the user folder, so the absolute path to it below is refused for
  // its form and not because the file is missing.
  load_text("WAIT 1\n", &err);
  // An absolute path is refused as absolute, even one that names a file in
  // the user folder.
  const std::string inside = path("s.txt");
  // A leading backslash and a drive letter count as absolute on this platform as well.
  // "sub/../../s.txt" starts inside the folder, but its second ".." climbs out.
  const struct {
    std::string name;
    const char* why;
  } outside[] = {{"/etc/passwd", "is absolute; name it relative to the user folder"},
                 {inside, "is absolute; name it relative to the user folder"},
                 {"\\s.txt", "is absolute; name it relative to the user folder"},
                 {"C:s.txt", "is absolute; name it relative to the user folder"},
                 {"../s.txt", "is outside the user folder"},
                 {"sub/../../s.txt", "is outside the user folder"}};
  for (const auto& c : outside) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(input_script_load(c.name.c_str()), 0) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "input_script: '" + c.name + "' " + c.why + "\n");
    EXPECT_FALSE(input_script_active());
  }
  // Only a regular file is opened: the folder itself, or a FIFO nothing
  // writes to, is refused at once with the reason.
  ASSERT_EQ(mkfifo(path("pipe.txt").c_str(), 0600), 0);
  // Opening a FIFO for reading would normally block until a writer appears, so the kind of the
  // file has to be known before the open.
  struct Case {
    const char* name;
    bool irregular;
  } missing[] = {{"missing.txt", false}, {".", true}, {"pipe.txt", true}};
  for (const Case& c : missing) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(input_script_load(c.name), 0);
    // A file of the wrong kind gets two lines, the reason and then the common "cannot open". A
    // missing file gets only the second.
    const std::string reason = c.irregular ? "input_script: '" + path(c.name) + "' is not a regular file\n" : "";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), reason + "input_script: cannot open '" + path(c.name) + "'\n");
    EXPECT_FALSE(input_script_active());
  }
}

// ---- The tick ---------------------------------------------------------------------

uint8_t g_mem[0x10000];
int g_writes;

// The low 16 bits choose the byte, so work RAM addresses such as FF0010 land in g_mem[0x10].
uint8_t read8(uint32_t a) { return g_mem[a & 0xFFFF]; }
// Big-endian, as on the 68000: the byte at the lower address is the high one. The second index is
// masked by itself, so a word at FFFF wraps to byte 0.
uint16_t read16(uint32_t a) { return uint16_t(g_mem[a & 0xFFFF] << 8 | g_mem[(a + 1) & 0xFFFF]); }
void write8(uint32_t a, uint8_t v) {
  ++g_writes;
  g_mem[a & 0xFFFF] = v;
}
void write16(uint32_t a, uint16_t v) {
  ++g_writes;
  g_mem[a & 0xFFFF] = uint8_t(v >> 8);
  g_mem[(a + 1) & 0xFFFF] = uint8_t(v);
}
// Two word writes, high word first, so 01020304 ends up in memory in the order 01 02 03 04.
void write32(uint32_t a, uint32_t v) {
  write16(a, uint16_t(v >> 16));
  write16(a + 2, uint16_t(v));
}

// The fake memory is global and shared by the tests of this fixture, so SetUp clears it for each
// one. A script left by an earlier test is not cleared here; load() replaces it.
class InputScriptTick : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(g_mem, 0, sizeof g_mem);
    g_writes = 0;
  }
  // The fatal check ends only this helper, not the test that called it. The message shows the
  // loader's reason.
  void load(const std::string& text) {
    std::string err;
    ASSERT_EQ(load_text(text, &err), 1) << err;
  }
  // The tick of frame; its stderr text.
  std::string tick(uint64_t frame) {
    testing::internal::CaptureStderr();
    // Hands over all readers and writers. Tests that leave some out call input_script_tick
    // themselves.
    input_script_tick(frame, read8, read16, write8, write16, write32);
    return testing::internal::GetCapturedStderr();
  }
  // Fetches the pending screenshot request and thereby clears it. An empty string means that none
  // was pending.
  std::string screenshot() {
    char path[INPUT_SCRIPT_PATH];
    return input_script_take_screenshot(path, sizeof path) ? path : "";
  }
};

// Player 1's held mask after each tick of a script started at frame 1.
TEST_F(InputScriptTick, HeldMasksFrameByFrame) {
  // The bits are Up 01, Down 02, Left 04, Right 08, B 10, C 20, A 40 and Start 80, so A, Up and C
  // together give 61. PRESS A 3 in the tick of frame 1 holds the button after ticks 1 to 3 and
  // lets go in tick 4. In the restart case, the first PRESS B 2 would end in tick 3, but the
  // second, made in tick 2, moves the end to tick 4.
  struct Case {
    const char* name;
    const char* script;
    std::vector<uint8_t> after;  // the mask after the ticks of frames 1, 2, ...
  } cases[] = {
      // Pressed for the input of frame 2, released by the tick of frame 2.
      {"press A 1", "PRESS A 1\n", {0x40, 0x00, 0x00}},
      {"press A 3", "PRESS A 3\n", {0x40, 0x40, 0x40, 0x00}},
      {"press Start 0 releases at once", "HOLD START\nHOLD A\nWAIT 1\nPRESS START 0\n", {0xC0, 0x40, 0x40}},
      {"hold cancels a timer", "PRESS B 1\nHOLD B\n", {0x10, 0x10, 0x10}},
      {"a second press restarts the timer", "PRESS B 2\nWAIT 1\nPRESS B 2\n", {0x10, 0x10, 0x10, 0x00}},
      {"release one button", "HOLD A\nHOLD B\nWAIT 1\nRELEASE A\n", {0x50, 0x10, 0x10}},
      {"release all", "HOLD A\nHOLD UP\nPRESS C 5\nWAIT 1\nRELEASE\n", {0x61, 0x00, 0x00}},
      {"release cancels a timer", "PRESS A 2\nRELEASE A\nHOLD A\n", {0x40, 0x40, 0x40, 0x40}},
      {"wait 0 goes on", "WAIT 0\nHOLD LEFT\n", {0x04, 0x04}},
      // Resumes at the tick of frame 1 + 10.
      {"wait 10", "WAIT 10\nHOLD RIGHT\n",
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08}},
      {"other player", "PLAYER 2\nHOLD DOWN\n", {0x00, 0x00}},
  };
  for (const Case& c : cases) {
    // A load has to drop the buttons and timers of the case before it. The frame numbers also
    // start again at 1.
    load(c.script);
    for (size_t i = 0; i < c.after.size(); ++i) {
      tick(i + 1);
      EXPECT_EQ(input_script_player_mask(0), c.after[i]) << c.name << ", after the tick of frame " << i + 1;
      // The call without a player must agree with player 1's mask.
      EXPECT_EQ(input_script_held_mask(), input_script_player_mask(0));
    }
  }
}

TEST_F(InputScriptTick, PlayersMasksAndTheirRange) {
  load("PLAYER 2\nHOLD DOWN\nPLAYER 6\nPRESS START 1\n");
  // Loading runs no directive; the first HOLD takes effect in the first tick.
  EXPECT_EQ(input_script_player_mask(1), 0) << "nothing before the first tick";
  tick(1);
  EXPECT_EQ(input_script_player_mask(0), 0);
  EXPECT_EQ(input_script_player_mask(1), 0x02);
  EXPECT_EQ(input_script_player_mask(5), 0x80);
  // Players 1 to 6 have the indexes 0 to 5, so 6 and -1 are just outside and read as no buttons.
  EXPECT_EQ(input_script_player_mask(6), 0);
  EXPECT_EQ(input_script_player_mask(-1), 0);
  tick(2);
  EXPECT_EQ(input_script_player_mask(5), 0);
  EXPECT_EQ(input_script_player_mask(1), 0x02) << "the pad stays as the script left it";
  // A failed load leaves no script, so no masks.
  std::string err;
  // HOLD without a button is refused, and the failed load also takes away the button that player 2
  // still held.
  EXPECT_EQ(load_text("HOLD\n", &err), 0);
  tick(3);
  EXPECT_EQ(input_script_player_mask(1), 0);
}

TEST_F(InputScriptTick, WaitRamRepeatsUntilTheValueMatches) {
  // Each HOLD serves as a marker: its button shows up only once the wait in front of it has been
  // passed.
  load("WAIT_RAM8 FF0010 5A\nHOLD A\nWAIT_RAM16 FF0020 1234\nHOLD B\n");
  tick(1);
  tick(2);
  EXPECT_EQ(input_script_player_mask(0), 0);
  g_mem[0x10] = 0x5A;
  // The match lets the same tick go on to HOLD A and up to the next wait.
  tick(3);
  EXPECT_EQ(input_script_player_mask(0), 0x40);
  // Only the high byte is in place, so the word does not match yet. The second byte, written
  // below, completes 1234.
  g_mem[0x20] = 0x12;
  tick(4);
  EXPECT_EQ(input_script_player_mask(0), 0x40) << "the word is $1200";
  g_mem[0x21] = 0x34;
  tick(5);
  EXPECT_EQ(input_script_player_mask(0), 0x50);
}

TEST_F(InputScriptTick, WritesAndTheirLines) {
  std::string err;
  EXPECT_EQ(load_text("WRITE_RAM8 FF0001 AB\nWRITE_RAM16 FF0002 BEEF\nWRITE_RAM32 FF0004 01020304\n"
                      "WRITE_CPU_A7 FF8000\nRESTART_GAME 0x200\nWAIT 1\nWRITE_RAM8 FF0001 CD\n",
                      &err),
            1);
  // Cleared first, so the value checked below can only come from the script.
  g_cpu.a[7] = 0;
  // All five directives run in one tick, up to the WAIT. Values are printed with the width of the
  // write: two, four or eight digits.
  EXPECT_EQ(tick(7), "[input_script] WRITE_RAM8 at frame 7 ($FF0001=$AB)\n"
                     "[input_script] WRITE_RAM16 at frame 7 ($FF0002=$BEEF)\n"
                     "[input_script] WRITE_RAM32 at frame 7 ($FF0004=$01020304)\n"
                     "[input_script] WRITE_CPU_A7 at frame 7 ($FF8000)\n"
                     "[input_script] RESTART_GAME requested at frame 7 (pc=$000200)\n");
  // Byte 0 has to stay untouched. The byte, the word and the long follow at offsets 1, 2 and 4,
  // with the high byte first.
  const uint8_t expected[] = {0x00, 0xAB, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(memcmp(g_mem, expected, sizeof expected), 0);
  EXPECT_EQ(g_cpu.a[7], 0xFF8000u);
  uint32_t pc = 0;
  // The tick only records the restart. The caller fetches the address here, and fetching it clears
  // the request.
  EXPECT_TRUE(input_script_take_restart_game(&pc));
  EXPECT_EQ(pc, 0x200u);
  EXPECT_FALSE(input_script_take_restart_game(&pc)) << "one-shot";

  // Without writers the writes are skipped.
  testing::internal::CaptureStderr();
  // Frame 8 is where WAIT 1 ends, so this tick reaches the write of CD. AB still being there
  // proves that it was skipped.
  input_script_tick(8, read8, read16, nullptr, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_mem[1], 0xAB);
}

TEST_F(InputScriptTick, AssertionThatHoldsGoesOn) {
  g_mem[0] = 0x12;
  g_mem[6] = 0x00;
  g_mem[7] = 0xA2;
  // HOLD A shows that both assertions were passed. The word value A2 means 00A2, which is why
  // bytes 6 and 7 are set to 00 and A2.
  load("ASSERT_RAM8 FF0000 12\nASSERT_RAM16 FF0006 A2\nHOLD A\n");
  tick(1);
  EXPECT_EQ(input_script_player_mask(0), 0x40);
  // Without readers every byte reads 0.
  load("ASSERT_RAM8 FF0000 0\nASSERT_RAM16 FF0006 0\nHOLD B\n");
  // g_mem[0] still holds 12 here, so the assertion of 0 could not hold if the memory were read.
  input_script_tick(1, nullptr, nullptr, write8, write16, write32);
  EXPECT_EQ(input_script_player_mask(0), 0x10);
}

TEST_F(InputScriptTick, PathRequestsAreOneShotAndTheLaterWins) {
  // Both screenshot requests are made in tick 1 before anyone fetches one, so the second replaces
  // the first. Requests of different kinds do not disturb each other.
  load("SCREENSHOT first.png\nSAVE_STATE s.bin\nSCREENSHOT\nLOAD_STATE l.bin\nDUMP_RAM r.bin\nDUMP_VRAM v.bin\n"
       "WAIT 1\nSCREENSHOT third.png\n");
  EXPECT_EQ(tick(1), "[input_script] SCREENSHOT requested at frame 1 (path=first.png)\n"
                     "[input_script] SAVE_STATE requested at frame 1 (path=s.bin)\n"
                     "[input_script] SCREENSHOT requested at frame 1 (path=screenshot.png)\n"
                     "[input_script] LOAD_STATE requested at frame 1 (path=l.bin)\n"
                     "[input_script] DUMP_RAM requested at frame 1 (path=r.bin)\n"
                     "[input_script] DUMP_VRAM requested at frame 1 (path=v.bin)\n");
  EXPECT_EQ(screenshot(), "screenshot.png");
  EXPECT_EQ(screenshot(), "");
  char path[INPUT_SCRIPT_PATH];
  EXPECT_TRUE(input_script_take_save_state(path, sizeof path));
  EXPECT_STREQ(path, "s.bin");
  EXPECT_TRUE(input_script_take_load_state(path, sizeof path));
  EXPECT_STREQ(path, "l.bin");
  EXPECT_TRUE(input_script_take_ram_dump(path, sizeof path));
  EXPECT_STREQ(path, "r.bin");
  // Room for three characters and the terminating zero. A path that does not fit still counts as
  // fetched.
  char small[4];
  EXPECT_TRUE(input_script_take_vram_dump(small, sizeof small));
  EXPECT_STREQ(small, "v.b") << "cut to the buffer";
  EXPECT_FALSE(input_script_take_save_state(path, sizeof path));
  EXPECT_FALSE(input_script_take_ram_dump(path, sizeof path));
  uint32_t pc = 0;
  EXPECT_FALSE(input_script_take_restart_game(&pc));
  // WAIT 1 ends in this tick, and the kind that was already fetched can be requested anew.
  tick(2);
  EXPECT_EQ(screenshot(), "third.png");
}

TEST_F(InputScriptTick, ExitEndsTheTick) {
  // EXIT stops the tick at once, but the script keeps its place, so another tick goes on with HOLD
  // B. The second EXIT, which has no number, then sets the code from 7 back to 0.
  load("HOLD A\nEXIT 7\nHOLD B\nEXIT\n");
  EXPECT_FALSE(input_script_should_exit());
  EXPECT_EQ(tick(3), "[input_script] EXIT 7 at frame 3\n");
  EXPECT_TRUE(input_script_should_exit());
  EXPECT_EQ(input_script_exit_code(), 7);
  EXPECT_EQ(input_script_player_mask(0), 0x40) << "HOLD B waits for the next tick";
  EXPECT_EQ(tick(4), "[input_script] EXIT 0 at frame 4\n");
  EXPECT_EQ(input_script_exit_code(), 0);
  EXPECT_EQ(input_script_player_mask(0), 0x50);
  EXPECT_EQ(tick(5), "") << "all directives ran";
}

// The line a failed request names is its own directive's, also when a
// later request of another kind was made in the same tick.
TEST_F(InputScriptTick, FailedRequestNamesItsLine) {
  load("WAIT 1\n# dumps\nDUMP_RAM r.bin\nLOAD_STATE l.bin\n");
  tick(1);
  tick(2);
  char path[INPUT_SCRIPT_PATH];
  // The requests are fetched in the opposite order to the script. Each failure must be reported
  // for the request fetched just before it, not for the last one the script made.
  ASSERT_TRUE(input_script_take_load_state(path, sizeof path));
  testing::internal::CaptureStderr();
  input_script_request_failed(2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "input_script: line 4: LOAD_STATE failed at frame 2\n");
  ASSERT_TRUE(input_script_take_ram_dump(path, sizeof path));
  testing::internal::CaptureStderr();
  input_script_request_failed(2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "input_script: line 3: DUMP_RAM failed at frame 2\n");
}

// Unfinished: a directive not run yet, a waiting WAIT_RAM among them; not
// after EXIT, nor once every directive ran.
TEST_F(InputScriptTick, UnfinishedNamesTheFirstDirectiveNotRun) {
  // Returns the answer and leaves the stderr text in *err, so each step can check both.
  auto unfinished = [](uint64_t frame, std::string* err) {
    testing::internal::CaptureStderr();
    const bool answer = input_script_unfinished(frame);
    *err = testing::internal::GetCapturedStderr();
    return answer;
  };
  std::string err;
  load("HOLD A\nWAIT_RAM8 FF0000 12\nWAIT 5\nEXIT 2\n");
  EXPECT_TRUE(unfinished(0, &err));
  EXPECT_EQ(err, "input_script: ended at frame 0 before line 1\n");
  tick(1);
  EXPECT_TRUE(unfinished(1, &err));
  EXPECT_EQ(err, "input_script: ended at frame 1 before line 2\n");
  g_mem[0] = 0x12;
  tick(2);
  EXPECT_TRUE(unfinished(3, &err));
  EXPECT_EQ(err, "input_script: ended at frame 3 before line 4\n");
  // Frames 3 to 6 are left out: the wait goes by the frame number and not by the count of ticks.
  tick(7);
  EXPECT_TRUE(input_script_should_exit());
  EXPECT_FALSE(unfinished(7, &err));
  EXPECT_EQ(err, "");
  load("HOLD A\nWAIT 3\n");
  tick(1);
  EXPECT_FALSE(unfinished(2, &err)) << "the last WAIT has run";
  EXPECT_EQ(err, "");
}

TEST_F(InputScriptTick, InactiveWithoutAScript) {
  std::string err;
  // EXIT takes one number, so this load is refused and replaces whatever script an earlier test
  // left.
  EXPECT_EQ(load_text("EXIT 1 2\n", &err), 0);
  EXPECT_EQ(tick(1), "");
  EXPECT_FALSE(input_script_should_exit());
  EXPECT_FALSE(input_script_unfinished(1));
}

// A failed assertion writes the crash report (stderr and last_error.log in
// the user folder) and ends the process with exit code 3.
TEST_F(InputScriptTick, FailedAssertionEndsWithCode3) {
  ASSERT_EQ(chdir(user_folder().c_str()), 0);
  struct Case {
    const char* script;
    const char* text;
  } cases[] = {
      {"WAIT 0\nASSERT_RAM8 FF0000 12\n", "input_script line 2: ASSERT_RAM8 $FF0000 expected $12 got $34"},
      {"ASSERT_RAM16 FF0006 A2\n", "input_script line 1: ASSERT_RAM16 $FF0006 expected $00A2 got $3400"},
  };
  g_mem[0] = 0x34;
  g_mem[6] = 0x34;
  for (const Case& c : cases) {
    load(c.script);
    // EXPECT_EXIT runs the tick in a child process, so the exit does not end the test program. The
    // pattern is searched in the child's stderr, and [12] accepts the line number of either case.
    EXPECT_EXIT(input_script_tick(9, read8, read16, write8, write16, write32), ::testing::ExitedWithCode(3),
                "CRASH REPORT  frame=9  reason: input_script line [12]: ASSERT_RAM")
        << c.script;
  }
  std::ifstream log(user_folder() + "/last_error.log");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // Both reports are looked for in the same log, so the second failure must not overwrite the
  // first.
  EXPECT_NE(text.find(cases[0].text), std::string::npos) << text;
  EXPECT_NE(text.find(cases[1].text), std::string::npos) << text;
}

}  // namespace
