// The host configuration file in a temporary working folder: the key writer
// as a table of file texts before and after, its refusal to replace a file
// it cannot read, a folder that cannot be synced and its killed writers, the [KeyMap] hotkeys and assist
// keys, and the SNES pad map and controller profiles.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/binds/launcher_ini.h"
#include "launcher/core/launcher_model.h"
#include "tests/launcher/binds_test_support.h"
#include "tests/launcher/read_fault.h"
#include "tests/support/folder_sync_fault.h"

namespace {

// Drives the functions that read and write the launcher's ini file, mostly by putting a small text
// into settings.ini, making one call and comparing the whole file or the model with what is
// expected. One fixture serves all suites: IniWriter, KeyMap and SnesPadMap are other names for
// ConfigFile, so each test starts with the same path and a fresh model. The key writer gets its
// path as an argument, while the hotkey, assist key and pad functions find the file through
// g_launcher_config_path, which has to be set before they are called. Larger tests loop over a
// table of cases in one folder, so they remove the file between cases.
const char* const kFile = "settings.ini";

// Owns the model and the profile it points to. Values that no real read would give, "-" and 1000 +
// j, fill the model so that a test can tell an untouched entry from one set to "(unbound)" or 0.
class ConfigFile : public InTempFolder {
 protected:
  void SetUp() override {
    // The base comes first because settings.ini is a relative path and must resolve inside the
    // temporary folder.
    InTempFolder::SetUp();
    g_launcher_config_path = kFile;
    fresh_model();
  }
  void TearDown() override {
    // These are globals shared by every test in the process, so a path or read fault left set
    // would reach the next test.
    g_launcher_config_path = nullptr;
    g_read_fault = false;
    InTempFolder::TearDown();
  }
  // A model of the "psx" platform with four assist keys, every hotkey text
  // "-" and assist key j 1000 + j.
  void fresh_model() {
    // The new model is value-initialised, so fields not set here start at zero;
    // DefaultAssistKeysForPsxBelowTheCount relies on that for the fourth default key.
    model_ = std::make_unique<LauncherModel>();
    profile_ = LauncherSystemProfile{};
    profile_.platform = "psx";
    // The model keeps a pointer to the member, so a test that later changes profile_.platform
    // changes what the model sees without setting the pointer again.
    model_->profile = &profile_;
    model_->assist_count = 4;
    for (auto& text : model_->hotkey_text) strcpy(text, "-");
    for (int j = 0; j < 4; ++j) model_->settings.assist_keys[j] = 1000 + j;
  }

  std::unique_ptr<LauncherModel> model_;
  LauncherSystemProfile profile_;
};

using IniWriter = ConfigFile;

// Each case makes a single write and compares the complete file, so a change to a neighbouring
// line, a blank line or a line ending fails as surely as a wrong value.
TEST_F(IniWriter, FileTextsBeforeAndAfter) {
  struct Case {
    const char* what;
    // Null and "" differ: null leaves no file at all, "" creates an empty one, and the writer has
    // to cope with both.
    const char* before;  // null: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  // The rows fix an order of choice. Live lines of the key in any section of that name are all
  // rewritten; failing that, a commented line of the key turns live; failing that, the key goes in
  // after the section's last non-blank line; failing that, a new section is appended. In the
  // duplicate row, [G] holds k twice and [g] once, so three lines become "k = new" while the one
  // under [x] stays 3, because section names ignore case.
  const Case cases[] = {
      {"Name never matches NameCustom", "[Controller.abc]\nNameCustom = 1\n\n[Other]\nName = x\n", "Controller.abc",
       "Name", "Pad", "[Controller.abc]\nNameCustom = 1\nName = Pad\n\n[Other]\nName = x\n"},
      {"a commented key turns live", "[S]\n# a note\n#  Deadzone = 10\nx = 1\n", "S", "Deadzone", "20",
       "[S]\n# a note\nDeadzone = 20\nx = 1\n"},
      {"a live key wins over its comment", "[S]\n#k = old\nk = live\n", "S", "k", "new", "[S]\n#k = old\nk = new\n"},
      {"a missing section after an empty line", "[A]\nx = 1\n", "B", "k", "v", "[A]\nx = 1\n\n[B]\nk = v\n"},
      {"no second empty line", "[A]\nx = 1\n\n", "B", "k", "v", "[A]\nx = 1\n\n[B]\nk = v\n"},
      {"a blank line counts as not empty", "[A]\n  \n", "B", "k", "v", "[A]\n  \n\n[B]\nk = v\n"},
      {"CRLF written back with LF", "[A]\r\nx = 1\r\n; c\r\n", "A", "y", "2", "[A]\nx = 1\n; c\ny = 2\n"},
      {"a later section of the name holding the key", "[G]\na = 1\n[G]\nk = old\n", "G", "k", "new",
       "[G]\na = 1\n[G]\nk = new\n"},
      {"every duplicate line of the key", "[G]\nk = 1\nk = 2\n[x]\nk = 3\n[g]\n k= 4\n", "G", "k", "new",
       "[G]\nk = new\nk = new\n[x]\nk = 3\n[g]\nk = new\n"},
      {"lower case names the section", "[GamepadMap]\nDeadzone = 5\n", "gamepadmap", "Controls", "A",
       "[GamepadMap]\nDeadzone = 5\nControls = A\n"},
      {"capitals name the section", "  [GamepadMap] ; x\nControls = B\n", "GAMEPADMAP", "controls", "A",
       "  [GamepadMap] ; x\ncontrols = A\n"},
      {"blanks inside the brackets do not", "[ GamepadMap ]\nControls = B\n", "GamepadMap", "Controls", "A",
       "[ GamepadMap ]\nControls = B\n\n[GamepadMap]\nControls = A\n"},
      {"no final line feed", "[A]\nx = 1", "A", "y", "2", "[A]\nx = 1\ny = 2\n"},
      {"an empty file", "", "A", "k", "v", "[A]\nk = v\n"},
      {"no file", nullptr, "KeyMap", "Reset", "Ctrl+R", "[KeyMap]\nReset = Ctrl+R\n"},
      {"no blanks around the sign", "[A]\nk=old\nkey=2\n", "A", "k", "new", "[A]\nk = new\nkey=2\n"},
      {"blanks before the sign, case ignored", "[A]\n\t  K \t= old\n", "A", "k", "new", "[A]\nk = new\n"},
      {"a null value", "[A]\n", "A", "k", nullptr, "[A]\nk = \n"},
      {"after the last non-blank line", "[A]\nx = 1\n\n \n[B]\n", "A", "k", "v", "[A]\nx = 1\nk = v\n\n \n[B]\n"},
      {"right after the header of a blank body", "top\n[A]\n\n  \n[B]\n", "A", "k", "v",
       "top\n[A]\nk = v\n\n  \n[B]\n"},
      {"lines before any section kept", "; head\nx = 1\n", "A", "k", "v", "; head\nx = 1\n\n[A]\nk = v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a file that does not exist is no error, so this also works in the first pass.
    std::filesystem::remove(kFile);
    if (c.before) write_file(kFile, c.before);
    EXPECT_EQ(launcher_ini_kv_write(kFile, c.section, c.key, c.value), 1);
    EXPECT_EQ(read_file(kFile), c.after);
  }
}

// The text mixes CRLF with LF and lacks a final line feed. A completed write would even these out,
// so the byte comparison also catches a rewrite that kept the values.
TEST_F(IniWriter, AnUnreadableFileKeepsEveryByte) {
  const std::string before = "[Video]\nscale = 2\r\n[KeyMap]\nReset = Ctrl+R";
  write_file(kFile, before);
  g_read_fault = true;
  const std::string err = stderr_of([] { EXPECT_EQ(launcher_ini_kv_write(kFile, "KeyMap", "Reset", "F1"), 0); });
  // The fault covers only the call under test and is switched off before the file is read back for
  // the checks.
  g_read_fault = false;
  EXPECT_EQ(err, "[launcher] could not read settings.ini; Reset not written\n");
  EXPECT_EQ(read_file(kFile), before);
  // The folder listing shows that no temporary file is left behind either.
  EXPECT_EQ(list_folder("."), std::set<std::string>{kFile});
}

// The folder's entry cannot be committed after the rename (fsync of a folder
// wrapped): the key is in the file, so the write counts, and the line says
// what it may not survive.
TEST_F(IniWriter, AFolderThatCannotBeSyncedStillTakesTheKey) {
  write_file(kFile, "[KeyMap]\nReset = F1\n");
  // The variable holds the errno value the wrapped fsync reports, and 0 turns the fault off again.
  // The expected message takes its text from strerror for the same value, so it does not depend on
  // the platform's wording.
  g_folder_sync_fault = EIO;
  const std::string err = stderr_of([] { EXPECT_EQ(launcher_ini_kv_write(kFile, "KeyMap", "Reset", "F2"), 1); });
  g_folder_sync_fault = 0;
  EXPECT_EQ(err, std::string("[launcher] settings.ini written, but its folder could not be synced: ") +
                     std::strerror(EIO) + "; it may not survive a power cut\n");
  EXPECT_EQ(read_file(kFile), "[KeyMap]\nReset = F2\n");
  EXPECT_EQ(list_folder("."), std::set<std::string>{kFile});
}

// A null or empty path or key and a null section are refused. A null value is not among them: the
// table above writes it as an empty one.
TEST_F(IniWriter, BadArgumentsWriteNothing) {
  EXPECT_EQ(launcher_ini_kv_write(nullptr, "A", "k", "v"), 0);
  EXPECT_EQ(launcher_ini_kv_write("", "A", "k", "v"), 0);
  EXPECT_EQ(launcher_ini_kv_write(kFile, nullptr, "k", "v"), 0);
  EXPECT_EQ(launcher_ini_kv_write(kFile, "A", nullptr, "v"), 0);
  EXPECT_EQ(launcher_ini_kv_write(kFile, "A", "", "v"), 0);
  EXPECT_FALSE(file_exists(kFile));
  // A missing parent folder makes the write fail; the writer does not create it.
  EXPECT_EQ(launcher_ini_kv_write("no-such-folder/settings.ini", "A", "k", "v"), 0);
}

TEST_F(IniWriter, KilledWritersLeaveAWholeFile) {
  // The long line makes every write large, which gives a kill more chance to land in the middle of
  // one.
  const std::string padding = "[Video]\n" + std::string(200000, 'x') + "\n";
  const std::string a = padding + "\n[KeyMap]\nReset = F1\n";
  const std::string b = padding + "\n[KeyMap]\nReset = F2\n";
  write_file(kFile, a);
  expect_killed_writers_leave_whole_files(kFile, a, b, [] {
    // The loop has no end of its own and runs until the process is killed. It starts with F2
    // because the file already holds F1, then alternates, so a and b are the only complete texts
    // it can leave.
    for (int i = 0;; ++i) launcher_ini_kv_write(kFile, "KeyMap", "Reset", i % 2 ? "F1" : "F2");
  });
}

// Null and an empty string both mean the default name. The pad reset then shows that a real write
// follows the same rule: config.ini appears and settings.ini does not.
TEST_F(ConfigFile, ThePathDefaultsToConfigIni) {
  g_launcher_config_path = nullptr;
  EXPECT_STREQ(launcher_config_path(), "config.ini");
  g_launcher_config_path = "";
  EXPECT_STREQ(launcher_config_path(), "config.ini");
  EXPECT_EQ(snes_gamepad_reset_player(0), 1);
  EXPECT_TRUE(file_exists("config.ini"));
  EXPECT_FALSE(file_exists(kFile));
}

using KeyMap = ConfigFile;

// One pass over [KeyMap] fills two tables: the hotkey text as written, and for some names also an
// assist key as a scancode. Entries without a line in the file must keep their "-" or 1000 + j.
TEST_F(KeyMap, ReadOverTheHotkeysAndAssistKeys) {
  struct Case {
    const char* what;
    const char* file;
    const char* platform;
    int assists;
    std::vector<std::pair<int, const char*>> hotkeys;  // index, text after the read
    std::vector<std::pair<int, int32_t>> assist;       // index, key after the read
  };
  // Rewind is hotkey 14 and assist key 0, Turbo is 4 and 2, TurboToggle is 17 and 3. Only a single
  // key name gives a scancode, so "f1" becomes 58, while "Ctrl+Tab" and "F1,F2" give 0 although
  // the chord still shows as hotkey text. With an assist count of 2, Turbo's index 2 is out of
  // reach and keeps 1002, while Rewind at index 0 becomes 59.
  const std::vector<Case> cases = {
      {"none in lower case", "[KeyMap]\nfullscreen = none\n", "psx", 4, {{0, "(unbound)"}, {1, "-"}}, {}},
      {"empty and (unbound)", "[keymap]\nReset =\nPause = (UNBOUND)\n", "psx", 4, {{1, "(unbound)"}, {2, "(unbound)"}}, {}},
      {"a comment after the value", "[KeyMap]\nPause = Shift+P # comment\n", "psx", 4, {{2, "Shift+P"}}, {}},
      {"a chord is no assist key", "[KeyMap]\nTurbo = Ctrl+Tab\n", "psx", 4, {{4, "Ctrl+Tab"}}, {{2, 0}, {0, 1000}}},
      {"a list is no assist key", "[KeyMap]\nRewind = F1,F2\n", "psx", 4, {}, {{0, 0}}},
      {"a scancode name", "[KeyMap]\nREWIND = f1\nTurboToggle = None\n", "psx", 4, {{14, "f1"}, {17, "(unbound)"}},
       {{0, 58}, {3, 0}}},
      {"later lines win", "[KeyMap]\nReset = Ctrl+A\n[Other]\nReset = X\n[KeyMap]\nReset = Ctrl+B\n", "psx", 4,
       {{1, "Ctrl+B"}}, {}},
      {"other sections and comments", "Reset = A\n[KeyMapX]\nReset = B\n[KeyMap]\n# Reset = C\n", "psx", 4,
       {{1, "-"}}, {}},
      {"keys over their whole length", "[KeyMap]\nPauseD = X\nRese = Y\n", "psx", 4, {{2, "-"}, {1, "-"}}, {}},
      {"cut to 31 characters", "[KeyMap]\nReset = Ctrl+Alt+Shift+Keypad MemSubtract!!\n", "psx", 4,
       {{1, "Ctrl+Alt+Shift+Keypad MemSubtra"}}, {}},
      {"assist keys for psx only", "[KeyMap]\nRewind = F1\n", "genesis", 4, {{14, "F1"}}, {{0, 1000}}},
      {"only below the assist count", "[KeyMap]\nTurbo = F1\nRewind = F2\n", "psx", 2, {{4, "F1"}},
       {{2, 1002}, {0, 59}}},
      {"no file", nullptr, "psx", 4, {{0, "-"}}, {{0, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This must come before the platform and count are set, since it puts both back to "psx" and
    // 4.
    fresh_model();
    profile_.platform = c.platform;
    model_->assist_count = c.assists;
    if (c.file) write_file(kFile, c.file);
    launcher_binds_read_keymap(model_.get());
    for (const auto& [index, text] : c.hotkeys) EXPECT_STREQ(model_->hotkey_text[index], text) << index;
    for (const auto& [index, key] : c.assist) EXPECT_EQ(model_->settings.assist_keys[index], key) << index;
    // Clearing up at the end of the pass is what leaves the last case, "no file", without one.
    std::filesystem::remove(kFile);
  }
}

// With a count of 3 the first three keys become F8, F7 and Tab (65, 64, 43) in both the settings
// and the defaults table. The fourth entry stays at 1003 in one and 0 in the other, so nothing is
// written at or past the count.
TEST_F(KeyMap, DefaultAssistKeysForPsxBelowTheCount) {
  model_->assist_count = 3;
  launcher_binds_default_assist_keys(model_.get());
  EXPECT_EQ(std::vector<int32_t>(model_->settings.assist_keys, model_->settings.assist_keys + 4),
            (std::vector<int32_t>{65, 64, 43, 1003}));
  EXPECT_EQ(std::vector<int32_t>(model_->assist_default_keys, model_->assist_default_keys + 4),
            (std::vector<int32_t>{65, 64, 43, 0}));
  profile_.platform = "genesis";
  // A value other than the default 65, so that a default set for the wrong platform would show.
  model_->settings.assist_keys[0] = 7;
  launcher_binds_default_assist_keys(model_.get());
  EXPECT_EQ(model_->settings.assist_keys[0], 7);
}

// Reset already has a line and is replaced in place; the other three are added at the end of the
// section in the order of the calls. Left and right modifiers give the same name, and the names
// come out as Ctrl, Alt, Shift whatever the order of the flags.
TEST_F(KeyMap, SetHotkeyKeepsTheOtherLines) {
  write_file(kFile, "[Video]\nscale = 2\n[KeyMap]\nReset = Ctrl+R\n");
  // Key code 0 unbinds. The file then says None while the model shows "(unbound)", and the reader
  // turns the one back into the other further down.
  EXPECT_EQ(launcher_binds_set_hotkey(model_.get(), 1, 0, KMOD_LCTRL), 1);
  EXPECT_STREQ(model_->hotkey_text[1], "(unbound)");
  EXPECT_EQ(launcher_binds_set_hotkey(model_.get(), 2, SDLK_p, KMOD_RSHIFT | KMOD_LCTRL), 1);
  EXPECT_STREQ(model_->hotkey_text[2], "Ctrl+Shift+P");
  EXPECT_EQ(launcher_binds_set_hotkey(model_.get(), 19, SDLK_F5, KMOD_SHIFT | KMOD_ALT | KMOD_CTRL), 1);
  EXPECT_STREQ(model_->hotkey_text[19], "Ctrl+Alt+Shift+F5");
  EXPECT_EQ(launcher_binds_set_hotkey(model_.get(), 0, SDLK_RETURN, KMOD_RALT), 1);
  EXPECT_EQ(read_file(kFile),
            "[Video]\nscale = 2\n[KeyMap]\nReset = None\nPause = Ctrl+Shift+P\nQuickLoad = Ctrl+Alt+Shift+F5\n"
            "Fullscreen = Alt+Return\n");
  // Valid hotkey indices run from 0 to 19, so 20 and -1 are refused.
  EXPECT_EQ(launcher_binds_set_hotkey(model_.get(), 20, SDLK_p, 0), 0);
  EXPECT_EQ(launcher_binds_set_hotkey(model_.get(), -1, SDLK_p, 0), 0);

  // Read back, the written texts show as they were set.
  for (auto& text : model_->hotkey_text) strcpy(text, "-");
  // The texts were put back to "-" just before, so what is checked next can only have come from
  // the file.
  launcher_binds_read_keymap(model_.get());
  EXPECT_STREQ(model_->hotkey_text[1], "(unbound)");
  EXPECT_STREQ(model_->hotkey_text[2], "Ctrl+Shift+P");
  EXPECT_STREQ(model_->hotkey_text[0], "Alt+Return");
}

// A scancode is written by its key name, 62 as F5, and 0 as None. An index at or above the assist
// count, or a platform other than "psx", returns 0 and leaves the file as it was.
TEST_F(KeyMap, SetAssistKey) {
  EXPECT_EQ(launcher_binds_set_assist_key(model_.get(), 1, 62), 1);
  EXPECT_EQ(model_->settings.assist_keys[1], 62);
  EXPECT_EQ(launcher_binds_set_assist_key(model_.get(), 3, 0), 1);
  EXPECT_EQ(model_->settings.assist_keys[3], 0);
  EXPECT_EQ(read_file(kFile), "[KeyMap]\nSaveStateMenu = F5\nTurboToggle = None\n");
  model_->assist_count = 3;
  EXPECT_EQ(launcher_binds_set_assist_key(model_.get(), 3, 62), 0);
  EXPECT_EQ(launcher_binds_set_assist_key(model_.get(), 4, 62), 0);
  profile_.platform = "snes";
  EXPECT_EQ(launcher_binds_set_assist_key(model_.get(), 0, 62), 0);
  EXPECT_EQ(model_->settings.assist_keys[0], 1000);
  EXPECT_EQ(read_file(kFile), "[KeyMap]\nSaveStateMenu = F5\nTurboToggle = None\n");
}

using SnesPadMap = ConfigFile;

// Gives a player's twelve entries as read from the current configuration path.
std::vector<std::string> entries_of(int player) {
  char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY];
  // With this filling, a slot the reader skips cannot pass for an empty entry. The reader has to
  // end each slot with a zero, because the strings below are built up to it.
  memset(entries, '?', sizeof entries);
  snes_gamepad_read_config_order(player, entries);
  return std::vector<std::string>(entries, entries + SNES_PAD_SLOTS);
}

// Builds the expected entries from the default list, so a case names only the slots that differ.
// Slots follow the order of the file's list, from DpadUp at 0 to Rb at 11.
std::vector<std::string> defaults_with(std::vector<std::pair<int, std::string>> changes) {
  std::vector<std::string> entries(kSnesGamepadDefaultControls, kSnesGamepadDefaultControls + SNES_PAD_SLOTS);
  for (const auto& [slot, name] : changes) entries[slot] = name;
  return entries;
}

// A list fills slots from 0 on, and slots beyond its end keep their defaults. An empty piece still
// takes its slot, so ", X, ,Y" gives "", X, "", Y and an empty list clears slot 0 alone. Unlike
// the hotkey reader, where later lines win, the first line of a key counts here. Player index 0
// uses Controls, and index 7 uses ControlsP8.
TEST_F(SnesPadMap, ListsReadOverTheDefaults) {
  struct Case {
    const char* what;
    const char* file;
    int player;
    std::vector<std::pair<int, std::string>> changes;
  };
  const std::string long_name(60, 'n');
  const std::vector<Case> cases = {
      {"two names", "[GamepadMap]\nControls = A, B\n", 0, {{0, "A"}, {1, "B"}}},
      {"an empty list", "[GamepadMap]\nControls =\n", 0, {{0, ""}}},
      {"empty pieces", "[GamepadMap]\nControls = ,\tX\t, ,Y\r\n", 0, {{0, ""}, {1, "X"}, {2, ""}, {3, "Y"}}},
      {"cut at the comment", "[GamepadMap]\nControls = A # B, C\n", 0, {{0, "A"}}},
      {"a second section only for a key the first lacks",
       "[GamepadMap]\nControls = X\n[GamepadMap]\nControls = Y\nControlsP2 = Start\n", 1, {{0, "Start"}}},
      {"the first of two", "[GamepadMap]\nControls = X\n[GamepadMap]\nControls = Y\n", 0, {{0, "X"}}},
      {"player 8", "[gamepadmap]\ncontrolsp8 = Guide\n", 7, {{0, "Guide"}}},
      {"player 2 does not read player 1's", "[GamepadMap]\nControls = X\n", 1, {}},
      {"blanks in the header", "[ GamepadMap ]\nControls = X\n", 0, {}},
      {"pieces beyond twelve ignored", "[GamepadMap]\nControls = 1,2,3,4,5,6,7,8,9,10,11,12,13\n", 0,
       {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}, {4, "5"}, {5, "6"}, {6, "7"}, {7, "8"}, {8, "9"}, {9, "10"},
        {10, "11"}, {11, "12"}}},
      {"cut to 47 characters", nullptr, 0, {{0, long_name.substr(0, 47)}}},
      {"no file", nullptr, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(kFile);
    if (c.file) write_file(kFile, c.file);
    // A null file text stands for two cases told apart by the player: index 0 gets the name of 60
    // characters, index 3 really has no file.
    if (!c.file && c.player == 0) write_file(kFile, "[GamepadMap]\nControls = " + long_name + "\n");
    EXPECT_EQ(entries_of(c.player), defaults_with(c.changes));
  }
  EXPECT_EQ(entries_of(8), defaults_with({}));
}

// Resetting writes the full default list instead of removing the key. Player 0's line is replaced
// in place beside Deadzone, index 2 gains a ControlsP3 line, and index 8 is refused.
TEST_F(SnesPadMap, WriteAndReset) {
  write_file(kFile, "[GamepadMap]\nDeadzone = 25\nControls = X\n");
  EXPECT_EQ(snes_gamepad_reset_player(0), 1);
  EXPECT_EQ(snes_gamepad_reset_player(2), 1);
  EXPECT_EQ(snes_gamepad_reset_player(8), 0);
  const std::string list = "DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb";
  EXPECT_EQ(read_file(kFile), "[GamepadMap]\nDeadzone = 25\nControls = " + list + "\nControlsP3 = " + list + "\n");
}

// Type 0 clears a row, 1 is a button and 2 an axis. An accepted input updates both the file and
// the row's text in the model; a refused one returns 0, creates no file and leaves the text at
// "-".
TEST_F(SnesPadMap, CapturedInputs) {
  struct Case {
    const char* what;
    int player, row, type;
    int32_t code, sign;
    int written;
    std::vector<std::pair<int, std::string>> changes;  // the player's entries after
    // Null where the player or row is out of range, as the model then has no text to compare.
    const char* label;                                // the row's pad text after
  };
  // Rows and file slots are ordered differently: row 4 lands in slot 6, row 8 in slot 10 and row
  // 11 in slot 4. Of the axes tried, the two triggers are taken with sign 0 or 1, but a negative
  // sign or a stick axis is refused. The file and the screen also use different names, so shoulder
  // button 9 is stored as Lb and shown as L1.
  const std::vector<Case> cases = {
      {"row 4 (A) to button 1", 0, 4, 1, 1, 0, 1, {{6, "B"}}, "B"},
      {"row 4 (A) to button 0", 0, 4, 1, 0, 0, 1, {{6, "A"}}, "A"},
      {"row 8 (L) to the left trigger, negative", 0, 8, 2, 4, -1, 0, {}, "-"},
      {"row 8 (L) to the left trigger", 0, 8, 2, 4, 1, 1, {{10, "L2"}}, "L2"},
      {"row 9 (R) to the right trigger", 1, 9, 2, 5, 0, 1, {{11, "R2"}}, "R2"},
      {"row 0 to a stick axis", 0, 0, 2, 0, 1, 0, {}, "-"},
      {"row 11 (Select) cleared", 7, 11, 0, 0, 0, 1, {{4, ""}}, "(unbound)"},
      {"row 10 (Start) to the shoulder", 0, 10, 1, 9, 0, 1, {{5, "Lb"}}, "L1"},
      {"row 1 to the d-pad", 0, 1, 1, 14, 0, 1, {{1, "DpadRight"}}, "D-Pad Right"},
      {"button 15", 0, 0, 1, 15, 0, 0, {}, "-"},
      {"button -1", 0, 0, 1, -1, 0, 0, {}, "-"},
      {"type 3", 0, 0, 3, 1, 0, 0, {}, "-"},
      {"row 12", 0, 12, 1, 1, 0, 0, {}, nullptr},
      {"player 8", 8, 0, 1, 1, 0, 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(kFile);
    // The mask and the row check keep this write inside the array for the out-of-range cases:
    // player 8 becomes 0 and row 12 becomes 0.
    strcpy(model_->pad_text[c.player & 7][c.row < SNES_PAD_SLOTS ? c.row : 0], "-");
    EXPECT_EQ(snes_gamepad_set_button(model_.get(), c.player, c.row, c.type, c.code, c.sign), c.written);
    EXPECT_EQ(file_exists(kFile), c.written == 1);
    if (c.player < 8) {
      EXPECT_EQ(entries_of(c.player), defaults_with(c.changes));
    }
    if (c.label) {
      EXPECT_STREQ(model_->pad_text[c.player][c.row], c.label);
    }
  }
}

// Known names match in any case and get a fixed label. Others pass through unchanged, such as
// Misc1, and null or empty text reads "(unbound)".
TEST_F(SnesPadMap, Labels) {
  const std::pair<const char*, const char*> cases[] = {
      {"Lb", "L1"},          {"l1", "L1"},       {"RB", "R1"},       {"r1", "R1"},
      {"l2", "L2"},          {"r3", "R3"},       {"back", "Back"},   {"GUIDE", "Guide"},
      {"start", "Start"},    {"dpadup", "D-Pad Up"}, {"DPADDOWN", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"},
      {"Misc1", "Misc1"},    {"", "(unbound)"},  {nullptr, "(unbound)"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"},
  };
  for (const auto& [entry, label] : cases) {
    char text[32] = "?";
    snes_gamepad_label(entry, text, sizeof text);
    EXPECT_STREQ(text, label) << (entry ? entry : "(null)");
  }
  char small[4];
  // The capacity includes the terminating zero, so 4 bytes hold three characters of "D-Pad Up".
  snes_gamepad_label("DpadUp", small, sizeof small);
  EXPECT_STREQ(small, "D-P");
}

// Finds one value for a pad, ignoring case in both the section and the key and skipping commented
// lines.
TEST_F(SnesPadMap, ProfileValues) {
  // The value of Name keeps its "# one", unlike a Controls list, and loses only the blank and
  // carriage return at the end. The empty Deadzone in the first section settles that key, so the
  // 30 further down is not used. NameCustom is missing from the first section and is therefore
  // taken from the second.
  write_file(kFile,
             "[Controller.030000005e04]\n; Name = no\n# Name = no\nName = My Pad # one \r\nDeadzone =\n"
             "[controller.030000005E04]\nDeadzone = 30\nNameCustom = 1\n");
  struct Case {
    const char* pad;
    const char* key;
    size_t capacity;
    int found;
    const char* value;
  };
  const Case cases[] = {
      {"030000005e04", "name", 64, 1, "My Pad # one"},
      {"030000005e04", "Name", 4, 1, "My "},
      {"030000005e04", "Deadzone", 64, 0, ""},
      {"030000005e04", "NameCustom", 64, 1, "1"},
      {"030000005e04", "Missing", 64, 0, ""},
      {"ffff", "Name", 64, 0, ""},
      {"", "Name", 64, 0, ""},
  };
  for (const Case& c : cases) {
    char value[64];
    // The mark shows that a failed lookup empties the buffer instead of leaving it alone.
    strcpy(value, "?");
    EXPECT_EQ(snes_profile_get(c.pad, c.key, value, c.capacity), c.found) << c.pad << " " << c.key;
    EXPECT_STREQ(value, c.value) << c.pad << " " << c.key;
  }
  // With a null pad and no buffer, the call has to return 0 without writing anything.
  EXPECT_EQ(snes_profile_get(nullptr, "Name", nullptr, 0), 0);
}

}  // namespace
