// Writers of the launcher's own files (and the whole-file binding writers) on
// a full file system and on a read-only one: the write reports failure, the
// status line (or the list's reason) says "<file> not saved: <reason>", the
// file keeps what it held, the change stays in memory, and once the file
// system takes writes again the next change stores it together with the one
// that failed.
#include <gtest/gtest.h>
#include <SDL.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "launcher/binds/fui_n64_binds.h"
#include "launcher/binds/fui_psx_binds.h"
#include "launcher/binds/launcher_ini.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay_basics.h"
#include "tests/support/small_fs.h"
#include "tests/support/text_file.h"

namespace fs = std::filesystem;

namespace {


LauncherModel s_model;
LauncherSystemProfile s_profile;

struct Writer {
  const char* name;
  const char* file;  // relative to the working folder
  // Makes change number round; true when the writer reported it stored.
  std::function<bool(int round)> change;
  // The status the page shows after a change ("" when none); null when the
  // binding model tells it.
  std::function<std::string()> status;
  // The change of round as the file holds it.
  std::function<bool(const std::string& text, int round)> holds;
};

const Writer kWriters[] = {
    {"moderation", "moderation.ini",
     [](int round) {
       ferrox_moderation_set(("acct-" + std::to_string(round)).c_str(), "Bob", FERROX_MODERATION_BLOCKED);
       return ferrox_moderation_unsaved() == nullptr;
     },
     [] {
       const char* reason = ferrox_moderation_unsaved();
       return reason ? std::string("moderation.ini not saved: ") + reason : std::string();
     },
     [](const std::string& text, int round) {
       return text.find("\nacct-" + std::to_string(round) + " = Bob\n") != std::string::npos;
     }},
    {"network settings", "saves/netplay/network settings",
     [](int round) {
       std::snprintf(s_model.np_lobby_url, sizeof s_model.np_lobby_url, "wss://lobby-%d", round);
       return np_save_network_settings(&s_model);
     },
     [] { return std::string(s_model.status_text); },
     [](const std::string& text, int round) {
       return text.find("lobby_url=wss://lobby-" + std::to_string(round) + "\n") != std::string::npos;
     }},
    {"hotkey", "config.ini",
     [](int round) { return launcher_binds_set_hotkey(&s_model, round, SDLK_a + round, 0) == 1; },
     [] { return std::string(s_model.status_text); },
     [](const std::string& text, int round) {
       return text.find(std::string(kHotkeyKey[round]) + " = " + SDL_GetKeyName(SDLK_a + round) + "\n") !=
              std::string::npos;
     }},
    {"assist key", "config.ini",
     [](int round) { return launcher_binds_set_assist_key(&s_model, round, SDL_SCANCODE_F1 + round) == 1; },
     [] { return std::string(s_model.status_text); },
     [](const std::string& text, int round) {
       return text.find(std::string(psx_keys[round]) + " = F" + std::to_string(round + 1) + "\n") !=
              std::string::npos;
     }},
    // The whole-file binding writers: the binding model tells their failures
    // ("Bindings not saved: ..."); a change they could not write goes with
    // the next one.
    {"PlayStation keybinds.ini", "keybinds.ini",
     [](int round) {
       if (round == 0) fui_psx_binds_init("keybinds.ini");
       return fui_psx_binds_set("keybinds.ini", round, 6, SDL_SCANCODE_A + round) == 1;
     },
     nullptr,
     [](const std::string& text, int round) {
       const size_t section = text.find("[player" + std::to_string(round + 1) + "]\n");
       return section != std::string::npos &&
              text.find(std::string("cross     = ") + char('A' + round) + "\n", section) < text.find("\n\n", section);
     }},
    {"Nintendo 64 input.cfg", "input.cfg",
     [](int round) {
       if (round == 0) fui_n64_binds_init("input.cfg");
       return fui_n64_binds_set("input.cfg", 0, round, 0, FUI_N64_KEY, 90 + round) == 1;
     },
     nullptr,
     [](const std::string& text, int round) {
       return text.find(std::string("kb.") + kN64InputKey[round] + ".0=key:" + std::to_string(90 + round) + "\n") !=
              std::string::npos;
     }},
};

enum Fault { FULL, READ_ONLY };

class UnsavedWrites : public ::testing::TestWithParam<Fault> {};

TEST_P(UnsavedWrites, FailureIsToldKeptAndWrittenWithTheNextChange) {
  SmallFs disk;
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const fs::path old = fs::current_path();
  const char* reason = GetParam() == FULL ? "No space left on device" : "Read-only file system";
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const fs::path dir = fs::path(disk.root()) / (std::string("case-") + std::to_string(&w - kWriters));
    fs::create_directories(dir);
    fs::current_path(dir);
    std::memset(&s_model, 0, sizeof s_model);
    s_profile = LauncherSystemProfile{};
    s_profile.platform = "psx";
    s_model.profile = &s_profile;
    s_model.assist_count = 4;
    g_launcher_config_path = "config.ini";
    ferrox_moderation_load(dir.c_str());

    ASSERT_TRUE(w.change(0));
    const std::string before = slurp(w.file);
    ASSERT_TRUE(w.holds(before, 0));
    if (w.status) {
      EXPECT_EQ(w.status(), "");
    }

    if (GetParam() == FULL)
      disk.fill();
    else
      ASSERT_TRUE(disk.read_only(true));
    EXPECT_FALSE(w.change(1));
    if (w.status) {
      EXPECT_EQ(w.status(), std::string(fs::path(w.file).filename().string()) + " not saved: " + reason);
    }
    EXPECT_EQ(slurp(w.file), before);
    if (GetParam() == FULL)
      disk.release();
    else
      ASSERT_TRUE(disk.read_only(false));

    ASSERT_TRUE(w.change(2));
    if (w.status) {
      EXPECT_EQ(w.status(), "") << "the status line no longer says it";
    }
    const std::string after = slurp(w.file);
    EXPECT_TRUE(w.holds(after, 2)) << after;
    EXPECT_TRUE(std::string(w.name) == "network settings" || w.holds(after, 1)) << after;
    EXPECT_TRUE(w.holds(after, 0) || std::string(w.name) == "network settings") << after;
    EXPECT_EQ(s_model.keymap_unsaved, 0u);
    EXPECT_EQ(ferrox_moderation_unsaved(), nullptr);
    fs::current_path(old);
  }
  g_launcher_config_path = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Faults, UnsavedWrites, ::testing::Values(FULL, READ_ONLY),
                         [](const auto& info) { return info.param == FULL ? "FullDisk" : "ReadOnly"; });

}  // namespace
