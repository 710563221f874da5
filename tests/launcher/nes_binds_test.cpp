// The NES keybinds.ini in a temporary working folder: a table of files read
// into the tables and the files they leave, the single-line changes, a file
// that cannot be read left alone, and writers killed mid-write.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "launcher/binds/fui_nes_binds.h"
#include "tests/launcher/binds_test_support.h"
#include "tests/launcher/read_fault.h"

namespace {

// The values are the indexes passed to fui_nes_binds_get and fui_nes_binds_set, so their order
// must match the tables there: UP is 0, SELECT is 7, and 8 is the first index out of range.
enum Button { UP, DOWN, LEFT, RIGHT, A, B, START, SELECT };

const char* const kFile = "keybinds.ini";

std::string defaults_file() { return read_file(VASK_BINDS_FIXTURES "/nes_keybinds_default.ini"); }

// The camera section as created, after its header and comment.
std::string camera_lines() {
  const std::string all = defaults_file();
  const size_t begin = all.find("look_up = ");
  // The + 1 keeps the last line's own newline and drops the blank line after it. Should no blank
  // line follow, npos + 1 wraps to 0 and the length becomes huge, so substr takes the rest of the
  // file.
  return all.substr(begin, all.find("\n\n", begin) + 1 - begin);
}

struct Bind {
  int player, button;
  int32_t code;
};

class NesBinds : public InTempFolder {
 protected:
  void TearDown() override {
    // The flag is global and outlives the test. A test that ended early with it set would
    // otherwise hand failing reads to the next one.
    g_read_fault = false;
    InTempFolder::TearDown();
  }
};

TEST_F(NesBinds, FilesToTablesAndFiles) {
  // binds and camera list only the entries worth checking. Players count from 0, so [player2] is
  // player 1 here. A camera pair is a key index, from 0 for look_up to 11 for toggle, and its
  // scancode.
  struct Case {
    const char* what;
    bool exists;
    std::string before;
    std::vector<Bind> binds;
    int mouse, crosshair;
    std::vector<std::pair<int, int32_t>> camera;
    std::string after;  // the file after the load
  };
  const std::string lines = camera_lines();
  const std::string camera = "[camera]\n" + lines;
  // The camera lines from look_down up to toggle.
  const std::string middle = lines.substr(lines.find("look_down"), lines.find("toggle") - lines.find("look_down"));
  // Marks the cases where a load must leave the file byte for byte as it was. Those texts already
  // hold a full [camera] section, since a load adds the camera lines that are missing.
  const auto as_is = [](const std::string& text) { return text; };
  // Yes, 1 and TRUE read as on, but the word on does not: it gives 0, like no and false.
  const std::string zapper_yes = "[zapper]\nmouse = Yes\ncrosshair = no\n" + camera;
  const std::string zapper_1 = "[zapper]\nmouse = 1\ncrosshair = TRUE\n" + camera;
  const std::string zapper_on = "[zapper]\nmouse = on\ncrosshair = false\n" + camera;
  // Section names are case-sensitive, so the first Q is not taken and player 0 keeps the default
  // 29 for A.
  const std::string capital = "[Player1]\na = Q\n[player5]\na = Q\n" + camera;
  const std::string names =
      "[player2]\nb = NoSuchKey\nstart = ESC\nselect = LShift\nup =\nA = space\ndown = keypad 5\n" + camera;
  const std::string ignored =
      "a = Q\n[player1]\n; a = Q\n# b = Q\n  \t\n[gamepad1]\na = a,b\nup = W\n" + camera;
  const std::string crlf = "[player1]\r\n  up  =  W  \r\n" + camera;
  const std::vector<Case> cases = {
      {"no file creates it", false, "",
       {{0, A, 29}, {0, SELECT, 49}, {1, START, 49}, {1, SELECT, 229}, {2, UP, 0}, {3, A, 0}}, 1, 1,
       {{0, 96}, {11, 98}}, defaults_file()},
      {"no camera section gains one", true, "[player1]\na = Q\n", {{0, A, 20}, {0, B, 27}}, 1, 1, {{6, 87}},
       "[player1]\na = Q\n\n" + camera},
      {"only toggle missing", true, "# mine\n[camera]\nlook_up = F1\n" + middle + "\n[zapper]\nmouse = true\n", {},
       1, 1, {{0, 58}, {11, 98}},
       "# mine\n[camera]\nlook_up = F1\n" + middle + "toggle = Keypad 0\n\n[zapper]\nmouse = true\n"},
      {"mouse Yes", true, zapper_yes, {}, 1, 0, {}, as_is(zapper_yes)},
      {"mouse 1", true, zapper_1, {}, 1, 1, {}, as_is(zapper_1)},
      {"mouse on", true, zapper_on, {}, 0, 0, {}, as_is(zapper_on)},
      {"[Player1] is no player section", true, capital, {{0, A, 29}}, 1, 1, {}, as_is(capital)},
      {"unknown names load unbound, aliases known", true, names,
       {{1, B, 0}, {1, START, 41}, {1, SELECT, 225}, {1, UP, 0}, {1, A, 44}, {1, DOWN, 93}}, 1, 1, {}, as_is(names)},
      {"comments, lines before a section and gamepad sections ignored", true, ignored,
       {{0, A, 29}, {0, B, 27}, {0, UP, 82}}, 1, 1, {}, as_is(ignored)},
      {"CRLF lines", true, crlf, {{0, UP, 26}}, 1, 1, {}, as_is(crlf)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(kFile);
    if (c.exists) write_file(kFile, c.before);
    // Each load starts again from the defaults: the second case leaves player 0's A at 20, yet the
    // later [Player1] case expects 29.
    fui_nes_binds_init(kFile);
    for (const Bind& b : c.binds)
      EXPECT_EQ(fui_nes_binds_get(kFile, b.player, b.button), b.code) << b.player << " " << b.button;
    int mouse = -1, crosshair = -1;
    fui_nes_zapper_get(kFile, &mouse, &crosshair);
    EXPECT_EQ(mouse, c.mouse);
    EXPECT_EQ(crosshair, c.crosshair);
    for (const auto& [key, code] : c.camera) EXPECT_EQ(fui_nes_camera_bind_get(kFile, key), code) << key;
    EXPECT_EQ(read_file(kFile), c.after);
  }
  // Each index is one past the end, and the getters answer 0, the same as for an unbound key.
  EXPECT_EQ(fui_nes_binds_get(kFile, 4, A), 0);
  EXPECT_EQ(fui_nes_binds_get(kFile, 0, 8), 0);
  EXPECT_EQ(fui_nes_camera_bind_get(kFile, 12), 0);
}

TEST_F(NesBinds, TheGamepadSectionsAreWrittenOnceOnly) {
  fui_nes_binds_init(kFile);
  std::string text = read_file(kFile);
  // 18 is the length of the text searched for: 10 for the header, 1 for the newline and 7 for the
  // key line. After this edit, a second load that wrote the section again would show.
  text.replace(text.find("[gamepad2]\na = a,b"), 18, "[gamepad2]\na = y");
  write_file(kFile, text);
  fui_nes_binds_init(kFile);
  EXPECT_EQ(read_file(kFile), text);
}

TEST_F(NesBinds, SingleChangesKeepTheOtherLines) {
  fui_nes_binds_init(kFile);
  std::string expected = defaults_file();
  // Changes the first match only, so the text given must occur first in the line meant. A failed
  // ASSERT leaves just this lambda, and the test goes on.
  auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };

  EXPECT_EQ(fui_nes_binds_set(kFile, 0, START, 44), 1);
  replace("start = Return", "start = Space");
  EXPECT_EQ(fui_nes_binds_set(kFile, 1, UP, 0), 1);
  replace("up = W", "up = None");
  EXPECT_EQ(fui_nes_binds_set(kFile, 2, START, 40), 1);
  expected += "[player3]\nstart = Return\n";
  EXPECT_EQ(fui_nes_binds_reset(kFile, 3), 1);
  expected += "\n[player4]\nup = None\ndown = None\nleft = None\nright = None\na = None\nb = None\nstart = None\n"
              "select = None\n";
  EXPECT_EQ(fui_nes_binds_reset(kFile, 0), 1);
  replace("start = Space", "start = Return");
  // A crosshair value of 5 counts as on: the crosshair line stays as it was and reads back as 1,
  // so only the mouse line changes.
  EXPECT_EQ(fui_nes_zapper_set(kFile, 0, 5), 1);
  replace("mouse = true", "mouse = false");
  EXPECT_EQ(fui_nes_camera_bind_set(kFile, 11, 41), 1);
  replace("toggle = Keypad 0", "toggle = Escape");
  EXPECT_EQ(read_file(kFile), expected);

  EXPECT_EQ(fui_nes_binds_get(kFile, 0, START), 40);
  EXPECT_EQ(fui_nes_binds_get(kFile, 2, START), 40);
  EXPECT_EQ(fui_nes_camera_bind_get(kFile, 11), 41);
  int mouse = -1, crosshair = -1;
  fui_nes_zapper_get(kFile, &mouse, &crosshair);
  EXPECT_EQ(mouse, 0);
  EXPECT_EQ(crosshair, 1);
  EXPECT_EQ(fui_nes_camera_bind_reset(kFile), 1);
  replace("toggle = Escape", "toggle = Keypad 0");
  EXPECT_EQ(read_file(kFile), expected);

  // Read back, the file gives the tables it was written from.
  fui_nes_binds_init(kFile);
  EXPECT_EQ(fui_nes_binds_get(kFile, 1, UP), 0);
  EXPECT_EQ(fui_nes_binds_get(kFile, 2, START), 40);
  fui_nes_zapper_get(kFile, &mouse, nullptr);
  EXPECT_EQ(mouse, 0);

  // Indexes out of range are refused with 0 and write nothing, so the file still equals expected.
  EXPECT_EQ(fui_nes_binds_set(kFile, 4, A, 20), 0);
  EXPECT_EQ(fui_nes_binds_set(kFile, 0, -1, 20), 0);
  EXPECT_EQ(fui_nes_binds_reset(kFile, 4), 0);
  EXPECT_EQ(fui_nes_camera_bind_set(kFile, 12, 20), 0);
  EXPECT_EQ(read_file(kFile), expected);
}

TEST_F(NesBinds, KeyNames) {
  const std::pair<const char*, int32_t> cases[] = {
      {"Z", 29},       {"right shift", 229}, {"\\", 49},       {"Keypad 8", 96}, {"Enter", 40}, {"RETURN", 40},
      {"tab", 43},     {"Space", 44},        {"lshift", 225},  {"RShift", 229},  {"lctrl", 224}, {"rctrl", 228},
      {"backslash", 49}, {"escape", 41},     {"Esc", 41},      {"backspace", 42}, {"None", 0},   {"", 0},
      {nullptr, 0},    {"nosuchkey", 0},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(nes_kb_name_to_scancode(name), code) << (name ? name : "(null)");
}

TEST_F(NesBinds, AnUnreadableFileIsLeftAlone) {
  const std::string before = "[player1]\r\na = Q\r\n[gamepad1]\na = x";
  write_file(kFile, before);
  g_read_fault = true;
  const std::string err = stderr_of([] {
    fui_nes_binds_init(kFile);
    EXPECT_EQ(fui_nes_binds_set(kFile, 0, A, 27), 0);
    // The mouse and crosshair lines are written separately, so this single call gives two of the
    // four messages below.
    EXPECT_EQ(fui_nes_zapper_set(kFile, 1, 1), 0);
  });
  g_read_fault = false;
  EXPECT_EQ(err,
            "[launcher] could not read keybinds.ini; bindings not written\n"
            "[launcher] could not read keybinds.ini; a not written\n"
            "[launcher] could not read keybinds.ini; mouse not written\n"
            "[launcher] could not read keybinds.ini; crosshair not written\n");
  EXPECT_EQ(read_file(kFile), before);
  EXPECT_EQ(list_folder("."), std::set<std::string>{kFile});
}

TEST_F(NesBinds, KilledWritersLeaveAWholeFile) {
  fui_nes_binds_init(kFile);
  ASSERT_EQ(fui_nes_binds_set(kFile, 0, A, 20), 1);
  const std::string a = read_file(kFile);
  ASSERT_EQ(fui_nes_binds_set(kFile, 0, A, 29), 1);
  const std::string b = read_file(kFile);
  expect_killed_writers_leave_whole_files(kFile, a, b, [] {
    // The loop has no end; only the kill stops it. Whenever that happens, the file has to equal a
    // or b.
    for (int i = 0;; ++i) fui_nes_binds_set(kFile, 0, A, i % 2 ? 20 : 29);
  });
}

}  // namespace
