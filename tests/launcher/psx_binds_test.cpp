// The PlayStation keybinds.ini in a temporary working folder: a table of
// files read into the tables and written back, the default file against a
// hand-written copy, another console's file kept aside before it is
// replaced, the two key slots of the setters, and writers killed mid-write.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "launcher/binds/fui_psx_binds.h"
#include "platform/files.h"
#include "tests/launcher/binds_test_support.h"

namespace {

bool g_refuse_copies = false;
bool g_die_at_copy = false;  // the process ends as the copy's first byte would be written

}  // namespace

extern "C" int __real__Z30platform_file_create_exclusivePKc(const char* path);
// Refuses to create the copies of a foreign file while g_refuse_copies is set.
extern "C" int __wrap__Z30platform_file_create_exclusivePKc(const char* path) {
  if (g_refuse_copies && strstr(path, ".bak")) {
    errno = EACCES;
    return -1;
  }
  const int fd = __real__Z30platform_file_create_exclusivePKc(path);
  if (g_die_at_copy && strstr(path, ".bak")) _exit(9);
  return fd;
}

namespace {

enum Input { UP = 0, TRIANGLE = 4, CIRCLE = 5, CROSS = 6, SQUARE = 7, L3 = 12, START = 14, RS_RIGHT = 23 };

const char* const kFile = "keybinds.ini";

struct Bind {
  int player, input, slot;
  int32_t code;
};

std::string defaults_file() { return read_file(VASK_BINDS_FIXTURES "/psx_keybinds_default.ini"); }

using PsxBinds = InTempFolder;

TEST_F(PsxBinds, FilesToTablesAndBack) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<Bind> binds;
    std::vector<std::string> written;  // lines the saved file holds
  };
  std::string all_none = "[player1]\n";
  for (int i = 0; i < FUI_PSX_INPUTS; ++i) all_none += std::string(kPsxKbKeyName[i]) + " = None\n";
  const std::vector<Case> cases = {
      {"two keys", "[player1]\ncross = X, Space\n", {{0, CROSS, 0, 27}, {0, CROSS, 1, 44}},
       {"cross     = X, Space"}},
      {"a mouse button", "[player1]\ncross = Z\nl3 = mouse3\n", {{0, L3, 0, 515}, {0, CROSS, 0, 29}},
       {"l3        = Mouse3", "cross     = Z"}},
      {"players 0 and 6 ignored, 2x is 2", "[player6]\ncross = Q\n[player0]\ncross = Q\n[player2x]\ncross = W\n",
       {{1, CROSS, 0, 26}, {0, CROSS, 0, 27}, {4, CROSS, 0, 27}}, {"cross     = W"}},
      {"an all-None player gets the defaults", all_none + "[player2]\ncross = C\n",
       {{0, CROSS, 0, 27}, {0, UP, 0, 82}, {0, RS_RIGHT, 0, 0}, {1, CROSS, 0, 6}}, {}},
      {"unknown names", "[player1]\ncross = Bogus, Nothing\ncircle = F13\n",
       {{0, CROSS, 0, 0}, {0, CROSS, 1, 0}, {0, CIRCLE, 0, 104}}, {"cross     = None", "circle    = F13"}},
      {"aliases", "[player3]\ncross = LMB, rmb\nsquare = ralt\ntriangle = Enter\ncircle = mouse6\n",
       {{2, CROSS, 0, 513}, {2, CROSS, 1, 515}, {2, SQUARE, 0, 230}, {2, TRIANGLE, 0, 40}, {2, CIRCLE, 0, 0}},
       {"cross     = Mouse1, Mouse3", "square    = Right Alt"}},
      {"names in any case, blanks, comments",
       "  ; c\n# cross = Q\n\t[player5] # five\n  CROSS\t=  space ,  TAB \r\n",
       {{4, CROSS, 0, 44}, {4, CROSS, 1, 43}}, {"cross     = Space, Tab"}},
      {"an empty primary with an alternative", "[player1]\ncross = , X\n", {{0, CROSS, 0, 0}, {0, CROSS, 1, 27}},
       {"cross     = None, X"}},
  };
  for (const Case& c : cases) {
    write_file(kFile, c.file);
    EXPECT_EQ(stderr_of([] { fui_psx_binds_init(kFile); }), "") << c.what;
    EXPECT_EQ(read_file(kFile), c.file) << c.what << ": a PlayStation file is not rewritten at load";
    for (const Bind& b : c.binds)
      EXPECT_EQ(fui_psx_binds_get_slot(kFile, b.player, b.input, b.slot), b.code)
          << c.what << ": player " << b.player << " input " << b.input << " slot " << b.slot;
    EXPECT_EQ(fui_psx_binds_save(kFile), 1) << c.what;
    const std::string text = read_file(kFile);
    for (const std::string& line : c.written) EXPECT_TRUE(has_line(text, line)) << c.what << ": " << line;
  }
}

TEST_F(PsxBinds, NoFileGivesTheDefaultFile) {
  fui_psx_binds_init(kFile);
  EXPECT_EQ(read_file(kFile), defaults_file());
  for (int p = 0; p < FUI_PSX_PLAYERS; ++p) EXPECT_EQ(fui_psx_binds_get(kFile, p, CROSS), 27) << p;
  fui_psx_binds_init(nullptr);  // the default name is the same file
  EXPECT_EQ(list_folder("."), std::set<std::string>{kFile});
}

TEST_F(PsxBinds, AnotherConsolesFileIsKeptAsideThenReplaced) {
  const std::string foreign = "[player1]\nup = W\nstart = Space\n";
  write_file(kFile, foreign);
  EXPECT_EQ(stderr_of([] { fui_psx_binds_init(kFile); }),
            "[launcher] keybinds.ini is not a PlayStation keybinds file; kept as keybinds.ini.bak\n");
  EXPECT_EQ(read_file("keybinds.ini.bak"), foreign);
  EXPECT_EQ(read_file(kFile), defaults_file());
  EXPECT_EQ(fui_psx_binds_get(kFile, 0, UP), 82);
  EXPECT_EQ(fui_psx_binds_get(kFile, 0, START), 40);

  // A second one takes the next free name; the first copy stays.
  const std::string second = "[player1]\nselect = Tab\n";
  write_file(kFile, second);
  EXPECT_EQ(stderr_of([] { fui_psx_binds_init(kFile); }),
            "[launcher] keybinds.ini is not a PlayStation keybinds file; kept as keybinds.ini.bak.1\n");
  EXPECT_EQ(read_file("keybinds.ini.bak"), foreign);
  EXPECT_EQ(read_file("keybinds.ini.bak.1"), second);
  EXPECT_EQ(read_file(kFile), defaults_file());
}

// A launcher killed while copying a foreign file aside leaves no copy under
// the copy's name, cut or empty: the next start makes "keybinds.ini.bak".
TEST_F(PsxBinds, AKilledCopyLeavesNoEmptyCopy) {
  const std::string foreign = "[player1]\nup = W\nstart = Space\n";
  write_file(kFile, foreign);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    g_die_at_copy = true;
    fui_psx_binds_init(kFile);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
  EXPECT_FALSE(std::filesystem::exists("keybinds.ini.bak"));
  EXPECT_EQ(read_file(kFile), foreign);
  EXPECT_EQ(platform_atomic_sweep_stale("."), 1);
  EXPECT_EQ(stderr_of([] { fui_psx_binds_init(kFile); }),
            "[launcher] keybinds.ini is not a PlayStation keybinds file; kept as keybinds.ini.bak\n");
  EXPECT_EQ(read_file("keybinds.ini.bak"), foreign);
  EXPECT_EQ(list_folder("."), (std::set<std::string>{kFile, "keybinds.ini.bak"}));
}

TEST_F(PsxBinds, WithoutACopyTheForeignFileStays) {
  const std::string foreign = "[player1]\nup = W\n";
  write_file(kFile, foreign);
  g_refuse_copies = true;
  EXPECT_EQ(stderr_of([] { fui_psx_binds_init(kFile); }), "");
  g_refuse_copies = false;
  EXPECT_EQ(read_file(kFile), foreign);
  EXPECT_EQ(fui_psx_binds_get(kFile, 0, UP), 82);  // the defaults, in memory only
  EXPECT_EQ(list_folder("."), std::set<std::string>{kFile});
}

TEST_F(PsxBinds, SettersMoveAKeyBetweenTheSlots) {
  fui_psx_binds_init(kFile);
  EXPECT_EQ(fui_psx_binds_set_slot(kFile, 0, CROSS, 1, 27), 1);  // the primary's own key
  EXPECT_EQ(fui_psx_binds_get_slot(kFile, 0, CROSS, 0), 0);
  EXPECT_EQ(fui_psx_binds_get_slot(kFile, 0, CROSS, 1), 27);
  EXPECT_TRUE(has_line(read_file(kFile), "cross     = None, X"));
  EXPECT_EQ(fui_psx_binds_set_slot(kFile, 0, CROSS, 0, 27), 1);  // and back
  EXPECT_EQ(fui_psx_binds_get_slot(kFile, 0, CROSS, 1), 0);
  EXPECT_TRUE(has_line(read_file(kFile), "cross     = X"));
  EXPECT_EQ(fui_psx_binds_set_slot(kFile, 0, CROSS, 1, 0), 1);  // unbinding never clears the other slot
  EXPECT_EQ(fui_psx_binds_get_slot(kFile, 0, CROSS, 0), 27);
  EXPECT_EQ(fui_psx_binds_set(kFile, 1, SQUARE, 516), 1);
  EXPECT_TRUE(has_line(read_file(kFile), "square    = Mouse4"));
  EXPECT_EQ(fui_psx_binds_set_slot(kFile, 1, SQUARE, 1, 44), 1);
  EXPECT_EQ(fui_psx_binds_set(kFile, 1, SQUARE, 44), 1);  // the alternative's key moves to the primary
  EXPECT_EQ(fui_psx_binds_get_slot(kFile, 1, SQUARE, 1), 0);
  EXPECT_EQ(fui_psx_binds_reset(kFile, 1), 1);
  EXPECT_EQ(fui_psx_binds_get(kFile, 1, SQUARE), 29);
  EXPECT_EQ(read_file(kFile), defaults_file());

  // Out of range: nothing happens and nothing is written.
  const std::string before = read_file(kFile);
  EXPECT_EQ(fui_psx_binds_set_slot(kFile, 5, CROSS, 0, 4), 0);
  EXPECT_EQ(fui_psx_binds_set_slot(kFile, 0, 24, 0, 4), 0);
  EXPECT_EQ(fui_psx_binds_set(kFile, -1, CROSS, 4), 0);
  EXPECT_EQ(fui_psx_binds_reset(kFile, 5), 0);
  EXPECT_EQ(fui_psx_binds_get(kFile, 5, CROSS), 0);
  EXPECT_EQ(fui_psx_binds_get_slot(kFile, 0, -1, 1), 0);
  EXPECT_EQ(read_file(kFile), before);

  // A file that cannot be written: 0, and the change stays in memory.
  EXPECT_EQ(fui_psx_binds_set("missing/keybinds.ini", 0, CROSS, 5), 0);
  EXPECT_EQ(fui_psx_binds_get(kFile, 0, CROSS), 5);
}

TEST_F(PsxBinds, KilledWritersLeaveAWholeFile) {
  fui_psx_binds_init(kFile);
  ASSERT_EQ(fui_psx_binds_set(kFile, 0, CROSS, 44), 1);
  const std::string b = read_file(kFile);
  ASSERT_EQ(fui_psx_binds_set(kFile, 0, CROSS, 27), 1);
  const std::string a = read_file(kFile);
  expect_killed_writers_leave_whole_files(kFile, a, b, [] {
    for (;;) {
      fui_psx_binds_set(kFile, 0, CROSS, 44);
      fui_psx_binds_set(kFile, 0, CROSS, 27);
    }
  });
}

}  // namespace
