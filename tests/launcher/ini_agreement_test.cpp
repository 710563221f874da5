// The INI key writer against every reader of the files it changes, as one
// table: hand-edited shapes (duplicate sections and keys, a section in
// another case, unclosed and blank-padded headers, line ends) crossed with
// the readers ([KeyMap], the SNES pad map, the SNES controller profiles, the
// NES keybinds.ini, the Game Boy preferences and the SNES host settings). A
// change always reads back, twice in a row, in a temporary working folder.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/binds/fui_gb_binds.h"
#include "launcher/binds/fui_nes_binds.h"
#include "launcher/binds/launcher_ini.h"
#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_settings.h"
#include "tests/launcher/binds_test_support.h"

namespace {

const char* const kConfig = "config.ini";

// One reader of a file and the change that goes through the writer.
struct Reader {
  const char* what;
  const char* file;
  const char* section;  // as the module writes it
  const char* key;
  std::function<void(int round)> change;  // round 0 and 1 store different values
  std::function<std::string(int round)> wanted;
  std::function<std::string()> read;      // a fresh load of the file
};

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

// The shapes of hand-edited files, with S the section as written and K the
// key; U is S in another case.
const struct Shape {
  const char* what;
  const char* text;
} kShapes[] = {
    {"plain", "[S]\nK = old1\n"},
    {"duplicate sections", "[S]\nK = old1\n[S]\nK = old2\n"},
    {"duplicate keys", "[S]\nK = old1\nx = 1\nK = old2\n"},
    {"the other case first", "[U]\nK = old1\n[S]\nK = old2\n"},
    {"the other case last", "[S]\nK = old1\n[U]\nK = old2\n"},
    {"only the other case", "[U]\nK = old1\n"},
    {"an unclosed header first", "[S\nK = old1\n[S]\nK = old2\n"},
    {"an unclosed header last", "[S]\nK = old1\n[S\nK = old2\n"},
    {"only an unclosed header", "[S\nK = old1\n"},
    {"a padded header first", "[ S ]\nK = old1\n[S]\nK = old2\n"},
    {"a padded header last", "[S]\nK = old1\n[ S ]\nK = old2\n"},
    {"only a padded header", "[ S ]\nK = old1\n"},
    {"the key in another case with blanks", "[S]\n  k\t= old1\n"},
    {"the key only commented out", "[S]\n# K = old1\n"},
    {"no section yet", "[other]\nK = old1\n"},
    {"CRLF and duplicates", "[S]\r\nK = old1\r\n[S]\r\nK = old2\r\n"},
};

std::string shaped(const char* text, const Reader& r) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == 'S' && (p[-1] == '[' || p[-1] == ' '))
      out += r.section;
    else if (*p == 'U' && p[-1] == '[')
      out += upper(r.section) == r.section ? std::string(r.section) + "x" : upper(r.section);
    else if (*p == 'K' && (p == text || p[-1] == '\n' || p[-1] == ' '))
      out += r.key;
    else if (*p == 'k' && p[-1] == ' ')
      out += upper(r.key) == r.key ? std::string(r.key) : std::string(1, char(r.key[0] ^ 0x20)) + (r.key + 1);
    else
      out += *p;
  }
  return out;
}

class IniAgreement : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    g_launcher_config_path = kConfig;
    model_ = std::make_unique<LauncherModel>();
    profile_ = LauncherSystemProfile{};
    profile_.platform = "snes";
    model_->profile = &profile_;
  }
  void TearDown() override {
    g_launcher_config_path = nullptr;
    InTempFolder::TearDown();
  }

  std::vector<Reader> readers() {
    LauncherModel* m = model_.get();
    std::vector<Reader> list;
    list.push_back({"[KeyMap] hotkeys", kConfig, "KeyMap", "Reset",
                    [m](int round) { launcher_binds_set_hotkey(m, 1, round ? SDLK_w : SDLK_q, 0); },
                    [](int round) { return std::string(round ? "W" : "Q"); },
                    [m] {
                      std::strcpy(m->hotkey_text[1], "-");
                      launcher_binds_read_keymap(m);
                      return std::string(m->hotkey_text[1]);
                    }});
    list.push_back({"[GamepadMap] pad map", kConfig, "GamepadMap", "Controls",
                    [](int round) {
                      char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY];
                      snes_gamepad_read_config_order(0, entries);
                      std::strcpy(entries[0], round ? "Y" : "X");
                      snes_gamepad_write_config_order(0, entries);
                    },
                    [](int round) { return std::string(round ? "Y" : "X"); },
                    [] {
                      char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY];
                      snes_gamepad_read_config_order(0, entries);
                      return std::string(entries[0]);
                    }});
    list.push_back({"[Controller.<key>] profiles", kConfig, "Controller.abc", "Name",
                    [](int round) {
                      launcher_ini_kv_write(launcher_config_path(), "Controller.abc", "Name", round ? "Two" : "One");
                    },
                    [](int round) { return std::string(round ? "Two" : "One"); },
                    [] {
                      char name[64];
                      snes_profile_get("abc", "Name", name, sizeof name);
                      return std::string(name);
                    }});
    list.push_back({"NES keybinds.ini", "keybinds.ini", "player1", "a",
                    [](int round) {
                      fui_nes_binds_init("keybinds.ini");
                      fui_nes_binds_set("keybinds.ini", 0, 4, round ? SDL_SCANCODE_W : SDL_SCANCODE_Q);
                    },
                    [](int round) { return std::to_string(round ? SDL_SCANCODE_W : SDL_SCANCODE_Q); },
                    [] {
                      fui_nes_binds_init("keybinds.ini");
                      return std::to_string(fui_nes_binds_get("keybinds.ini", 0, 4));
                    }});
    list.push_back({"SNES host settings", "snes.ini", "Graphics", "WindowScale",
                    [this](int round) {
                      FerroxLauncherCSettings start = {}, now = {};
                      now.WindowScale = round ? 5 : 3;
                      launcher_settings_save(&now, &start, &integration_);
                    },
                    [](int round) { return std::to_string(round ? 5 : 3); },
                    [this] {
                      FerroxLauncherCSettings s = {};
                      s.WindowScale = -1;
                      launcher_settings_load(&s, &integration_);
                      return std::to_string(s.WindowScale);
                    }});
    return list;
  }

  std::unique_ptr<LauncherModel> model_;
  LauncherSystemProfile profile_;
  FerroxLauncherCIntegration integration_ = [] {
    FerroxLauncherCIntegration in = {};
    in.system_name = "SUPER NINTENDO";
    in.settings_path = "snes.ini";
    return in;
  }();
};

TEST_F(IniAgreement, AChangeReadsBackWhateverTheFileLooksLike) {
  for (const Reader& r : readers()) {
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(std::string(r.what) + ", " + shape.what);
      for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
      const std::string before = shaped(shape.text, r);
      write_file(r.file, before);
      for (int round = 0; round < 2; ++round) {
        r.change(round);
        EXPECT_EQ(r.read(), r.wanted(round)) << "round " << round << " of\n" << before << "now\n" << read_file(r.file);
      }
    }
  }
}

// A header the reader ignores is never written into: its lines stay as they
// were, and the change lands in a section the reader takes.
TEST_F(IniAgreement, AHeaderTheReaderIgnoresIsNeverWrittenInto) {
  const struct {
    const char* what;
    size_t reader;
    const char* before;
    const char* starts;    // the file's text from its start after the change
    const char* contains;  // and the line that took it
  } cases[] = {
      {"NES: another case", 3, "[Player1]\na = Z\n", "[Player1]\na = Z\n", "\n[player1]\na = Q\n"},
      {"SNES settings: unclosed", 4, "[Graphics\nWindowScale = 2\n", "[Graphics\nWindowScale = 2\n\n[Graphics]\n",
       "\nWindowScale = 3\n"},
      {"SNES settings: padded, taken", 4, "[ graphics ]\nWindowScale = 2\n", "[ graphics ]\nWindowScale = 3\n",
       "\nWindowScale = 3\n"},
      {"[KeyMap]: padded", 0, "[ KeyMap ]\nReset = F1\n", "[ KeyMap ]\nReset = F1\n\n[KeyMap]\n", "\nReset = Q\n"},
  };
  const std::vector<Reader> list = readers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reader& r = list[c.reader];
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
    write_file(r.file, c.before);
    r.change(0);
    const std::string now = read_file(r.file);
    EXPECT_EQ(now.rfind(c.starts, 0), 0u) << now;
    EXPECT_NE(now.find(c.contains), std::string::npos) << now;
  }
}

// Each reader's header rules, as the one header parser gives them to the
// reader and to the writer of its file alike.
TEST(IniHeaders, EachReaderFindsItsSectionsByItsOwnRules) {
  const struct {
    const char* line;
    LauncherIniReader reader;
    bool header, opens;
    const char* name;
  } cases[] = {
      {"[KeyMap]", LAUNCHER_INI_CONFIG, true, true, "KeyMap"},
      {"  [KeyMap", LAUNCHER_INI_CONFIG, true, true, "KeyMap"},
      {"[ KeyMap ]", LAUNCHER_INI_CONFIG, true, true, " KeyMap "},
      {"\v[KeyMap]", LAUNCHER_INI_CONFIG, false, false, ""},
      {"KeyMap]", LAUNCHER_INI_CONFIG, false, false, ""},
      {"[ Graphics ]\r", LAUNCHER_INI_SNES_SETTINGS, true, true, "Graphics"},
      {"\f[Graphics]", LAUNCHER_INI_SNES_SETTINGS, true, true, "Graphics"},
      {"[Graphics", LAUNCHER_INI_SNES_SETTINGS, true, false, ""},
      {"[player3", LAUNCHER_INI_KEYBINDS, true, true, "player3"},
      {"[ player3 ]", LAUNCHER_INI_KEYBINDS, true, true, " player3 "},
      {"\t[input.p1]\r\n", LAUNCHER_INI_GENESIS, true, true, "input.p1"},
      {"[input.p1", LAUNCHER_INI_GENESIS, false, false, ""},
      {"[camera\r", LAUNCHER_INI_NES, true, true, "camera"},
      {"\v[mapping.ABC", LAUNCHER_INI_PAD_STORE, true, true, "mapping.ABC"},
      {"[player2] x", LAUNCHER_INI_PSX, true, true, "player2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const LauncherIniHeader h = launcher_ini_header(c.line, c.reader);
    EXPECT_EQ(h.header, c.header);
    EXPECT_EQ(h.opens, c.opens);
    EXPECT_EQ(h.name, c.name);
  }
  // Names are cut where the reader's buffer ends, and compared in the
  // reader's case rule.
  EXPECT_EQ(launcher_ini_header("[" + std::string(120, 'm') + "]", LAUNCHER_INI_PAD_STORE).name.size(), 95u);
  EXPECT_EQ(launcher_ini_header("[" + std::string(80, 'g') + "]", LAUNCHER_INI_SNES_SETTINGS).name.size(),
            size_t(LAUNCHER_SETTINGS_SECTION_MAX));
  EXPECT_TRUE(launcher_ini_header_is(launcher_ini_header("[keymap]", LAUNCHER_INI_CONFIG), "KeyMap",
                                     LAUNCHER_INI_CONFIG));
  EXPECT_FALSE(launcher_ini_header_is(launcher_ini_header("[Camera]", LAUNCHER_INI_NES), "camera", LAUNCHER_INI_NES));
  EXPECT_FALSE(launcher_ini_header_is(launcher_ini_header("[Graphics", LAUNCHER_INI_SNES_SETTINGS), "Graphics",
                                      LAUNCHER_INI_SNES_SETTINGS));
}

// The Game Boy lines have no sections: every duplicate of a key takes the
// change, as the reader lets the last one win.
TEST_F(IniAgreement, GameBoyDuplicatesAllTakeTheChange) {
  const char* const shapes[] = {
      "keyboard.a.0=key:4\nkeyboard.a.0=key:5\n",
      "#keyboard.a.0=key:9\nkeyboard.a.0=key:4\n",
      "[x]\nkeyboard.a.0=key:4\n[y]\n  keyboard.a.0 = key:5\n",
  };
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    write_file("runtime_prefs.ini", shape);
    for (int32_t code : {SDL_SCANCODE_Q, SDL_SCANCODE_R}) {
      fui_gb_binds_init("runtime_prefs.ini");
      ASSERT_EQ(fui_gb_binds_set_slot("runtime_prefs.ini", 4, 0, code), 1);
      fui_gb_binds_init("runtime_prefs.ini");
      EXPECT_EQ(fui_gb_binds_get_slot("runtime_prefs.ini", 4, 0), code) << read_file("runtime_prefs.ini");
    }
  }
}

}  // namespace
