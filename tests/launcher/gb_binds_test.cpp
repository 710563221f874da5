// The Game Boy bindings in the runtime's preferences file, in a temporary
// working folder: a table of files read into the table and written back,
// keys moved between places, a file that cannot be read left alone, and
// writers killed mid-write.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "launcher/binds/fui_gb_binds.h"
#include "tests/launcher/binds_test_support.h"
#include "tests/launcher/read_fault.h"

namespace {

// The values are the action indexes handed to the binding calls, so the order must follow the
// table's: UP is 0 and SELECT is 7, which makes 8 the first index out of range.
enum Action { UP, DOWN, LEFT, RIGHT, A, B, START, SELECT };

// A bare name, resolved in the temporary working folder. It also appears word for word in the
// warnings checked further down.
const char* const kFile = "runtime_prefs.ini";

struct Place {
  int action, slot;
  int32_t code;
};

// The sixteen lines as written for the table's current state.
std::string binding_lines() {
  // The codes come from the getter, so a comparison with this text proves that file and table
  // agree, not that the values are right; tests check single values beside it.
  std::string text;
  for (int a = 0; a < FUI_GB_ACTIONS; ++a)
    for (int s = 0; s < FUI_GB_SLOTS; ++s) {
      const int32_t code = fui_gb_binds_get_slot(kFile, a, s);
      // Code 0 means unbound and is written as "none", never as "key:0".
      text += "keyboard." + std::string(kGbActionName[a]) + "." + std::to_string(s) +
              (code ? "=key:" + std::to_string(code) : std::string("=none")) + "\n";
    }
  return text;
}

class GbBinds : public InTempFolder {
 protected:
  // The fault flag is global. Clearing it here keeps a test that ends early from passing the fault
  // on to the next one.
  void TearDown() override {
    g_read_fault = false;
    InTempFolder::TearDown();
  }
};

TEST_F(GbBinds, FilesToTables) {
  struct Case {
    const char* what;
    const char* file;  // null: none
    std::vector<Place> places;
  };
  // Expected places mix file values with defaults. With "keyboard.a.0=key:82", A takes 82, UP slot
  // 0 falls to 0 because 82 was its default, and UP slot 1 keeps 26. Where a file gives one key
  // twice, slot 0 wins over slot 1, then the lower action wins. Conflicts are settled on the final
  // values: "keyboard.b.1" passes through 7 before ending at 60, so RIGHT slot 1 still has its
  // default 7.
  const Case cases[] = {
      {"no file", nullptr, {{UP, 0, 82}, {A, 1, 13}, {START, 1, 0}, {SELECT, 1, 229}}},
      {"a default key taken by another action", "keyboard.a.0=key:82\n", {{A, 0, 82}, {UP, 0, 0}, {UP, 1, 26}}},
      {"both the user's: the lower action keeps it", "keyboard.down.1=key:99\nkeyboard.a.1=key:99\n",
       {{DOWN, 1, 99}, {A, 1, 0}}},
      {"slot 0 beats slot 1", "keyboard.left.1=key:99\nkeyboard.right.0=key:99\n", {{RIGHT, 0, 99}, {LEFT, 1, 0}}},
      {"blanks around the sign", "  keyboard.up.0 \t=  key:5 \r\n", {{UP, 0, 5}}},
      {"no digits bind 0, other values leave the slot", "keyboard.up.0=key:\nkeyboard.up.1=off\nkeyboard.b.0=KEY:3\n",
       {{UP, 0, 0}, {UP, 1, 26}, {B, 0, 27}}},
      {"none clears, later lines win", "keyboard.start.0=none\nkeyboard.b.1=key:7\nkeyboard.b.1=key:60\n",
       {{START, 0, 0}, {B, 1, 60}, {RIGHT, 1, 7}}},
      {"keys exact and anywhere", "[x]\nKeyboard.up.0=key:5\n# keyboard.up.1=key:5\n; keyboard.a.0=key:5\n"
                                  "keyboard.up=key:5\nkeyboard.down.2=key:5\n[y]\nkeyboard.select.1=key:6\n",
       {{UP, 0, 82}, {UP, 1, 26}, {A, 0, 29}, {SELECT, 1, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the "no file" case could find a file from an earlier run of the loop.
    std::filesystem::remove(kFile);
    if (c.file) write_file(kFile, c.file);
    // Loading has to start again from the defaults, or keys moved by the previous case would show
    // up in this one.
    fui_gb_binds_init(kFile);
    for (const Place& p : c.places) EXPECT_EQ(fui_gb_binds_get_slot(kFile, p.action, p.slot), p.code) << p.action << "." << p.slot;
    EXPECT_EQ(file_exists(kFile), c.file != nullptr);  // loading writes nothing
  }
  // Action 8 and slot 2 are each one past the end; both read as unbound.
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, 8, 0), 0);
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, 0, 2), 0);
  // The last case put 6 into SELECT's slot 1, so 42 shows that the call without a slot reads slot
  // 0.
  EXPECT_EQ(fui_gb_binds_get(kFile, SELECT), 42);
}

TEST_F(GbBinds, RewritesKeepTheOtherLines) {
  struct Case {
    const char* what;
    std::string before;
    Place set;
    std::string after_head;  // the lines before the appended binding lines
  };
  // In the first case no binding line exists, so sixteen are appended, after "scale=2" has been
  // given its missing line end. In the second the "up" slot 0 line stays where it was in normal
  // form, and the other fifteen follow the blank line.
  const std::vector<Case> cases = {
      {"other lines in order, CRLF back as LF", "# prefs\r\nvolume=3\r\n\r\n[video]\r\nscale=2", {START, 1, 82},
       "# prefs\nvolume=3\n\n[video]\nscale=2\n"},
      {"a binding line replaced in place, blanks dropped", "keyboard.up.0 = key:5\nother=1\n\n", {B, 1, 0},
       "keyboard.up.0=key:5\nother=1\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(kFile, c.before);
    fui_gb_binds_init(kFile);
    EXPECT_EQ(fui_gb_binds_set_slot(kFile, c.set.action, c.set.slot, c.set.code), 1);
    EXPECT_EQ(fui_gb_binds_get_slot(kFile, c.set.action, c.set.slot), c.set.code);
    // Taken after the change, so the expected lines already hold the new code.
    std::string lines = binding_lines();
    // The line for "up" slot 0 comes first in the generated text. Where the file already had it,
    // it is part of after_head and must not be expected a second time.
    if (c.before.find("keyboard.up.0") != std::string::npos) lines.erase(0, lines.find('\n') + 1);
    EXPECT_EQ(read_file(kFile), c.after_head + lines);
  }
  // Setting "start" slot 1 to "up" slot 0's default takes it from there.
  write_file(kFile, "x=1\n");
  fui_gb_binds_init(kFile);
  EXPECT_EQ(fui_gb_binds_set_slot(kFile, START, 1, 82), 1);
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, UP, 0), 0);
  // The slot that lost its key is written out as well, so the file shows both sides of the move.
  EXPECT_TRUE(has_line(read_file(kFile), "keyboard.up.0=none"));
  EXPECT_TRUE(has_line(read_file(kFile), "keyboard.start.1=key:82"));
}

TEST_F(GbBinds, SettersMoveKeysAndRefuseMouseCodes) {
  // No file exists yet, so the test starts from the defaults, with 26 in UP's slot 1.
  fui_gb_binds_init(kFile);
  EXPECT_EQ(fui_gb_binds_set(kFile, UP, 26), 1);  // its own slot 1 gives it up
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, UP, 0), 26);
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, UP, 1), 0);
  // START's slot 1 is unbound by default and stays so: 0 is not a key that one slot can take from
  // another, and several slots may hold it at once.
  EXPECT_EQ(fui_gb_binds_set_slot(kFile, A, 1, 0), 1);  // clearing moves nothing
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, START, 1), 0);
  const std::string written = read_file(kFile);
  // The setters created the file, so it holds the sixteen binding lines and nothing else.
  EXPECT_EQ(written, binding_lines());

  // The highest code accepted is 511, set further down; 512 is the first one refused. The other
  // places fail on the action or the slot, with a code that would be fine elsewhere.
  const Place refused[] = {{A, 0, 513}, {A, 0, 512}, {8, 0, 5}, {A, 2, 5}, {-1, 0, 5}};
  for (const Place& p : refused) EXPECT_EQ(fui_gb_binds_set_slot(kFile, p.action, p.slot, p.code), 0) << p.code;
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, A, 0), 29);
  // A refused call leaves the file as it was, byte for byte, and A's slot 0 keeps its default 29.
  EXPECT_EQ(read_file(kFile), written);
  EXPECT_EQ(fui_gb_binds_set_slot(kFile, A, 0, 511), 1);
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, A, 0), 511);

  EXPECT_EQ(fui_gb_binds_reset(kFile), 1);
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, A, 0), 29);
  EXPECT_EQ(fui_gb_binds_get_slot(kFile, UP, 1), 26);
  EXPECT_EQ(read_file(kFile), binding_lines());

  // Without a path the table changes and nothing is written.
  EXPECT_EQ(fui_gb_binds_set_slot(nullptr, B, 0, 5), 0);
  // The 0 returned above reports the missing write, not a refused binding: the table has the new
  // key.
  EXPECT_EQ(fui_gb_binds_get_slot(nullptr, B, 0), 5);
  EXPECT_EQ(fui_gb_binds_reset(nullptr), 0);
  // One entry means that no helper file stays behind after the writes and that the calls without a
  // path created nothing.
  EXPECT_EQ(list_folder("."), std::set<std::string>{kFile});
}

TEST_F(GbBinds, AnUnreadableFileIsLeftAlone) {
  // The CRLF and the missing last line end would both change in a rewrite, so even a rewrite that
  // kept the bindings would be noticed.
  const std::string before = "volume=3\r\nkeyboard.a.0=key:20\n# mine";
  write_file(kFile, before);
  fui_gb_binds_init(kFile);
  // Set after loading, so the fault meets the reading that a setter does before it rewrites the
  // file. Writing without that reading would lose the volume line and the comment.
  g_read_fault = true;
  const std::string err = stderr_of([] {
    EXPECT_EQ(fui_gb_binds_set_slot(kFile, A, 1, 44), 0);
    EXPECT_EQ(fui_gb_binds_reset(kFile), 0);
  });
  // Lifted before the test reads the file itself.
  g_read_fault = false;
  // One warning for the setter and one for the reset.
  EXPECT_EQ(err,
            "[launcher] could not read runtime_prefs.ini; bindings not written\n"
            "[launcher] could not read runtime_prefs.ini; bindings not written\n");
  EXPECT_EQ(read_file(kFile), before);
  EXPECT_EQ(list_folder("."), std::set<std::string>{kFile});
}

TEST_F(GbBinds, KilledWritersLeaveAWholeFile) {
  // The filler makes each rewrite more than 100,000 bytes long, which gives a kill more time to
  // land inside one.
  write_file(kFile, "[runtime]\n" + std::string(100000, 'p') + "\n");
  fui_gb_binds_init(kFile);
  ASSERT_EQ(fui_gb_binds_set_slot(kFile, A, 0, 20), 1);
  // The two texts taken here are the whole contents a killed writer may leave; they differ in the
  // key of A's slot 0.
  const std::string a = read_file(kFile);
  ASSERT_EQ(fui_gb_binds_set_slot(kFile, A, 0, 21), 1);
  const std::string b = read_file(kFile);
  expect_killed_writers_leave_whole_files(kFile, a, b, [] {
    // The loop has no end of its own and stops when the writer is killed. Even rounds write 21 and
    // odd ones 20, so each write changes the file.
    for (int i = 0;; ++i) fui_gb_binds_set_slot(kFile, A, 0, i % 2 ? 20 : 21);
  });
}

}  // namespace
