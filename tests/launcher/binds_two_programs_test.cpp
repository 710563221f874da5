// Two launchers open on one binding file, each changing a different player
// (or device): the second one's write keeps the first one's change, for every
// writer that rewrites its file whole. The second launcher is this process,
// which loaded the file before a forked child (the first launcher, with the
// same file loaded) changed and wrote it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "launcher/binds/ferroxui_keybinds.h"
#include "launcher/binds/fui_n64_binds.h"
#include "launcher/binds/fui_psx_binds.h"
#include "tests/launcher/binds_test_support.h"

namespace {

struct Writer {
  const char* name;
  const char* file;
  std::function<void()> load;
  // Change one of two entries (0: the child's, 1: this program's); true when written.
  std::function<bool(int which)> change;
  // The entry holds its change once the file is loaded afresh.
  std::function<bool(int which)> holds;
};

enum : int32_t { KEY_Q = 20, KEY_W = 26 };

const Writer kWriters[] = {
    {"PlayStation keybinds.ini", "keybinds.ini", [] { fui_psx_binds_init("keybinds.ini"); },
     [](int which) { return fui_psx_binds_set("keybinds.ini", which, 6, which ? KEY_W : KEY_Q) == 1; },
     [](int which) { return fui_psx_binds_get("keybinds.ini", which, 6) == (which ? KEY_W : KEY_Q); }},
    {"Nintendo 64 input.cfg", "input.cfg", [] { fui_n64_binds_init("input.cfg"); },
     [](int which) {
       return fui_n64_binds_set("input.cfg", which, 0, 0, which ? FUI_N64_BUTTON : FUI_N64_KEY,
                                which ? 7 : KEY_Q) == 1;
     },
     [](int which) {
       int32_t kind = 0, value = 0;
       fui_n64_binds_get("input.cfg", which, 0, 0, &kind, &value);
       return kind == (which ? FUI_N64_BUTTON : FUI_N64_KEY) && value == (which ? 7 : KEY_Q);
     }},
    {"generic keybinds.ini", "keybinds.ini", [] { ferroxui_keybinds_init("keybinds.ini"); },
     [](int which) {
       ferroxui_keybinds_set_button(which + 1, 0, which ? KEY_W : KEY_Q);
       return ferroxui_keybinds_save() == 1;
     },
     [](int which) { return ferroxui_keybinds_get_button(which + 1, 0) == (which ? KEY_W : KEY_Q); }},
};

using TwoPrograms = InTempFolder;

TEST_F(TwoPrograms, ChangesToDifferentPlayersAreBothKept) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    std::remove(w.file);
    w.load();
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) _exit(w.change(0) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(w.change(1));
    EXPECT_TRUE(w.holds(0)) << "the first program's change, in memory";
    w.load();
    EXPECT_TRUE(w.holds(0)) << read_file(w.file);
    EXPECT_TRUE(w.holds(1)) << read_file(w.file);
  }
}

}  // namespace
