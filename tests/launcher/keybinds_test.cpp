// The generic keybinds.ini in a temporary working folder: a table of files
// read into the table and written back with the lines they must show, the
// default file against a hand-written copy, player and button numbers out of
// range, the SNES report word, and where the file goes for a given path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/binds/ferroxui_keybinds.h"
#include "tests/launcher/binds_test_support.h"

namespace {

// A fresh working folder and the default table for every test.
class Keybinds : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    for (int p = 1; p <= FERROXUI_KEYBINDS_PLAYERS; ++p) ferroxui_keybinds_reset_player(p);
  }

  // Runs init and gives what it printed on standard output.
  std::string init(const char* path = nullptr) {
    testing::internal::CaptureStdout();
    ferroxui_keybinds_init(path);
    return testing::internal::GetCapturedStdout();
  }
  std::string save() {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ferroxui_keybinds_save(), 1);
    return testing::internal::GetCapturedStdout();
  }
};

enum Button { A, B, X, Y, L, R, START, SELECT, UP, DOWN, LEFT, RIGHT, L2, R2, L3, R3 };

struct Bind {
  int player, button;
  int32_t scancode;
};

TEST_F(Keybinds, FilesToTablesAndBack) {
  struct Case {
    const char* what;
    const char* file;
    std::vector<Bind> binds;
    std::vector<std::string> written;  // lines the saved file holds
    std::vector<std::string> absent;   // lines it must not hold
  };
  const std::vector<Case> cases = {
      {"enter alias", "[player1]\nstart = enter\n", {{1, START, 40}}, {"start   = Return"}, {}},
      {"SDL name", "[player1]\nstart = Return\n", {{1, START, 40}}, {}, {}},
      {"SDL name in other case", "[player2]\nselect = left shift\n", {{2, SELECT, 225}}, {"select  = Left Shift"}, {}},
      {"unknown name", "[player1]\nstart = Nothing\n", {{1, START, 0}}, {"start   = None"}, {}},
      {"empty value", "[player1]\na =\n", {{1, A, 0}}, {"a       = None"}, {}},
      {"aliases", "[player2]\na = esc\nb = BackSpace\nx = rctrl\ny = tab\n",
       {{2, A, 41}, {2, B, 42}, {2, X, 228}, {2, Y, 43}}, {}, {}},
      {"unbound player 5 named", "[player5]\na = None\nb = None\n", {{5, A, 0}},
       {"[player5]", "a       = None", "r3      = None"}, {"[player3]", "[player4]"}},
      {"bound player 7", "[player7]\nl3 = F1\n", {{7, L3, 58}, {7, A, 0}}, {"[player7]", "l3      = F1"},
       {"[player6]", "[player8]"}},
      {"capital section ignored", "[Player1]\na = Q\n", {{1, A, 27}}, {"a       = X"}, {}},
      {"player9 and player33 ignored", "[player9]\na = Q\n[player33]\na = Q\n", {{1, A, 27}}, {}, {"[player9]"}},
      {"lines outside a section", "a = Q\n[other]\nb = Q\n", {{1, A, 27}, {1, B, 29}}, {}, {}},
      {"later line wins", "[player2]\nx = A\nx = B\n", {{2, X, 5}, {1, X, 22}}, {"x       = B"}, {}},
      {"comments, blanks and case of names", "  ; note\n# [player2]\n\t[player2]  \n  Y  =  Space  \r\n",
       {{2, Y, 44}, {1, Y, 4}}, {"y       = Space"}, {}},
      {"text after the bracket", "[player2] tail\nup = W\n", {{2, UP, 26}}, {}, {}},
      {"unknown button", "[player1]\nturbo = Q\n", {{1, A, 27}}, {}, {"turbo   = Q"}},
      {"left-out buttons keep their value", "[player1]\nr3 = G\n", {{1, R3, 10}, {1, START, 40}},
       {"r3      = G", "start   = Return"}, {}},
  };
  for (const Case& c : cases) {
    for (int p = 1; p <= FERROXUI_KEYBINDS_PLAYERS; ++p) ferroxui_keybinds_reset_player(p);
    write_file("keybinds.ini", c.file);
    EXPECT_EQ(init(), "[Keybinds] Loaded keybinds.ini\n") << c.what;
    for (const Bind& b : c.binds)
      EXPECT_EQ(ferroxui_keybinds_get_button(b.player, b.button), b.scancode)
          << c.what << ": player " << b.player << " button " << b.button;
    EXPECT_EQ(save(), "[Keybinds] Wrote keybinds.ini\n") << c.what;
    const std::string text = read_file("keybinds.ini");
    for (const std::string& line : c.written) EXPECT_TRUE(has_line(text, line)) << c.what << ": " << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(has_line(text, line)) << c.what << ": " << line;
  }
}

TEST_F(Keybinds, FirstStartWritesTheDefaultsThenLoadsThem) {
  EXPECT_EQ(init(), "[Keybinds] Wrote keybinds.ini\n");
  const std::string text = read_file("keybinds.ini");
  EXPECT_EQ(text, read_file(VASK_BINDS_FIXTURES "/keybinds_default.ini"));
  EXPECT_TRUE(has_line(text, "a       = X"));
  EXPECT_EQ(init(), "[Keybinds] Loaded keybinds.ini\n");
  EXPECT_EQ(read_file("keybinds.ini"), text);
  EXPECT_EQ(list_folder("."), std::set<std::string>{"keybinds.ini"});
}

TEST_F(Keybinds, PlayersOutsideTwoToEightAreOne) {
  ferroxui_keybinds_set_button(0, A, 44);
  EXPECT_EQ(ferroxui_keybinds_get_button(1, A), 44);
  EXPECT_EQ(ferroxui_keybinds_get_button(9, A), 44);
  ferroxui_keybinds_set_button(9, B, 45);
  EXPECT_EQ(ferroxui_keybinds_get_button(-3, B), 45);
  EXPECT_EQ(ferroxui_keybinds_get_button(2, A), 27);  // player 2 untouched
  ferroxui_keybinds_set_button(8, A, 7);
  EXPECT_EQ(ferroxui_keybinds_get()[7][A], 7);
  ferroxui_keybinds_reset_player(0);
  EXPECT_EQ(ferroxui_keybinds_get_button(1, A), 27);
  EXPECT_EQ(ferroxui_keybinds_get_button(1, B), 29);
  ferroxui_keybinds_reset_player(8);
  EXPECT_EQ(ferroxui_keybinds_get_button(8, A), 0);
}

TEST_F(Keybinds, ButtonIndicesOutOfRange) {
  EXPECT_EQ(ferroxui_keybinds_button_count(), 16);
  EXPECT_STREQ(ferroxui_keybinds_button_name(0), "a");
  EXPECT_STREQ(ferroxui_keybinds_button_name(15), "r3");
  EXPECT_STREQ(ferroxui_keybinds_button_name(16), "?");
  EXPECT_STREQ(ferroxui_keybinds_button_name(-1), "?");
  ferroxui_keybinds_set_button(1, 16, 44);
  ferroxui_keybinds_set_button(1, -1, 44);
  EXPECT_EQ(ferroxui_keybinds_get_button(1, 16), 0);
  EXPECT_EQ(ferroxui_keybinds_get_button(1, -1), 0);
  EXPECT_EQ(ferroxui_keybinds_get_button(2, 0), 27);  // the row after player 1's stays
}

TEST_F(Keybinds, ReadPlayerGivesTheSnesReportBits) {
  std::vector<uint8_t> state(512, 0);
  EXPECT_EQ(ferroxui_keybinds_read_player(nullptr, 1), 0);
  EXPECT_EQ(ferroxui_keybinds_read_player(state.data(), 1), 0);
  state[29] = state[40] = 1;  // Z (b) and Return (start)
  EXPECT_EQ(ferroxui_keybinds_read_player(state.data(), 1), 0x900);
  state.assign(512, 1);  // everything held: the twelve report bits, no l2..r3
  EXPECT_EQ(ferroxui_keybinds_read_player(state.data(), 2), 0xFFF);
  EXPECT_EQ(ferroxui_keybinds_read_player(state.data(), 3), 0);  // unbound player
  // A mouse code past SDL's table is never looked up in the state.
  ferroxui_keybinds_set_button(3, A, 515);
  EXPECT_EQ(ferroxui_keybinds_read_player(state.data(), 3), 0);
}

TEST_F(Keybinds, TheFileGoesIntoTheFolderOfThePath) {
  std::filesystem::create_directory("cfg");
  const std::string folder = dir_.path() + "/cfg/";
  EXPECT_EQ(init((folder + "settings.ini").c_str()), "[Keybinds] Wrote " + folder + "keybinds.ini\n");
  EXPECT_TRUE(file_exists(folder + "keybinds.ini"));
  EXPECT_EQ(init("cfg\\settings.ini"), "[Keybinds] Wrote cfg\\keybinds.ini\n");  // a folder of the other kind
  EXPECT_EQ(init("settings.ini"), "[Keybinds] Wrote keybinds.ini\n");           // no folder: the working one
  EXPECT_TRUE(file_exists("keybinds.ini"));
  EXPECT_EQ(init((folder + "settings.ini").c_str()), "[Keybinds] Loaded " + folder + "keybinds.ini\n");
  // A folder too long for the path falls back to the working folder.
  const std::string long_path = "/" + std::string(500, 'd') + "/settings.ini";
  EXPECT_EQ(init(long_path.c_str()), "[Keybinds] Loaded keybinds.ini\n");
}

TEST_F(Keybinds, AFailedWriteIsToldAndAnUnreadableFileIsKept) {
  EXPECT_EQ(stderr_of([&] { EXPECT_EQ(init("missing/settings.ini"), ""); }),
            "[Keybinds] Could not write missing/keybinds.ini\n");
  ferroxui_keybinds_set_button(1, A, 44);
  EXPECT_EQ(stderr_of([] { EXPECT_EQ(ferroxui_keybinds_save(), 0); }),
            "[Keybinds] Could not write missing/keybinds.ini\n");
  EXPECT_EQ(ferroxui_keybinds_get_button(1, A), 44);  // the table keeps the change
  EXPECT_TRUE(list_folder(".").empty());

  // Something there that cannot be read is neither read nor written over.
  std::filesystem::create_directory("keybinds.ini");
  EXPECT_EQ(init(), "");
  EXPECT_TRUE(std::filesystem::is_directory("keybinds.ini"));
}

}  // namespace
