// The launcher entry over a scripted run loop, attached to a host's renderer
// on SDL's dummy video driver: each end code to the result, the out path, the
// relaunch program, the settings record and the host's settings file; the
// host's abort; an attached host's window-size file; the picker self-test and
// the netplay hand-off before any window; the boot-timing marks; the sweep
// of ended runs' temporaries at the start of a run.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_settings.h"
#include "tests/launcher/entry_backend.h"
#include "tests/launcher/entry_support.h"
#include "tests/support/killed_writers.h"

namespace {

// A host window with its software renderer on the dummy driver.
struct HostWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  HostWindow() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("host", 0, 0, 640, 448, 0);
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  ~HostWindow() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    g_entry_backend = EntryBackend{};
    ASSERT_NE(host_.renderer, nullptr) << SDL_GetError();
    dir_ = entry_case_dir();
    std::filesystem::create_directories(dir_);
    config_ = dir_ + "/config.ini";
    put(config_, "[Graphics]\nWindowScale=2\n");
    in_.system_name = "SUPER NINTENDO";
    in_.theme = "vask";
    in_.settings_path = config_.c_str();
    binds_ = dir_ + "/keybinds.ini";
    in_.binds_path = binds_.c_str();
    // Files the launcher names without a folder land in the case's folder,
    // not in the build tree.
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    in_.sdl_window = host_.window;
    in_.sdl_renderer = host_.renderer;
    settings_.WindowScale = 2;
    std::memset(settings_.netplay_match, 0xAB, sizeof settings_.netplay_match);
  }
  void TearDown() override {
    g_entry_backend = EntryBackend{};
    EXPECT_EQ(chdir(cwd_), 0);
  }

  HostWindow host_;
  char cwd_[4096] = {};
  std::string dir_, config_, binds_;
  FerroxLauncherCIntegration in_ = {};
  FerroxLauncherCSettings settings_ = {};
};

int match_bytes(const FerroxLauncherCSettings& s, uint8_t value) {
  int n = 0;
  for (uint8_t b : s.netplay_match) n += b == value;
  return n;
}

TEST_F(Entry, EndCodesToResultsOutPathRelaunchAndSettings) {
  const std::string relaunch = "/opt/vaskorin/game/" + std::string(400, 'r');
  struct Case {
    const char* name;
    int end;
    const char* effective;  // the prepared patched ROM
    const char* selected;
    const char* default_rom;
    std::string relaunch;
    int result;
    const char* out;  // null: untouched
    bool match_kept;  // the session's match, else cleared
  } cases[] = {
      {"play: the patched ROM", 1, "/roms/patched.bin", "/roms/game.bin", "/roms/default.bin", "", 0,
       "/roms/patched.bin", true},
      {"play: the selected ROM", 1, "", "/roms/game.bin", "/roms/default.bin", "", 0, "/roms/game.bin", true},
      {"play: the default ROM", 1, "", "", "/roms/default.bin", "", 0, "/roms/default.bin", true},
      {"play: nothing", 1, "", "", nullptr, "", 0, "", true},
      {"relaunch", 3, "", "/roms/game.bin", nullptr, relaunch, 3, "/roms/game.bin", true},
      {"relaunch without a program", 3, "", "", "/roms/default.bin", "", 3, "/roms/default.bin", true},
      {"return to title", 4, "", "/roms/game.bin", nullptr, "", 5, nullptr, false},
      {"closed", 0, "", "/roms/game.bin", nullptr, "", 1, nullptr, false},
      {"quit", 2, "", "/roms/game.bin", nullptr, "", 1, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(config_, "[Graphics]\nWindowScale=2\n");
    settings_.WindowScale = 2;
    std::memset(settings_.netplay_match, 0xCD, sizeof settings_.netplay_match);
    g_entry_backend.end = c.end;
    g_entry_backend.act = [&c](LauncherPlatform*, LauncherModel* m) {
      snprintf(m->effective_rom_path, sizeof m->effective_rom_path, "%s", c.effective);
      snprintf(m->rom_path, sizeof m->rom_path, "%s", c.selected);
      snprintf(m->relaunch_path, sizeof m->relaunch_path, "%s", c.relaunch.c_str());
      m->settings.WindowScale = 5;
      // A match the session settled.
      std::memset(m->settings.netplay_match, 0xAB, sizeof m->settings.netplay_match);
    };
    char out[64];
    std::memset(out, '#', sizeof out);
    out[sizeof out - 1] = 0;
    const int result = ferrox_launcher_run_window("Test", &settings_, &in_, "assets", c.default_rom, out, sizeof out);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(out), c.out ? c.out : std::string(sizeof out - 1, '#'));
    char exe[600] = "x";
    EXPECT_EQ(ferrox_launcher_relaunch_exe(exe, sizeof exe), c.relaunch.empty() ? 0 : 1);
    if (!c.relaunch.empty()) {
      EXPECT_EQ(std::string(exe), c.relaunch);
    }
    EXPECT_EQ(match_bytes(settings_, c.match_kept ? 0xAB : 0), int(sizeof settings_.netplay_match));
    // Committed and saved on every end: the record and the host's file.
    EXPECT_EQ(settings_.WindowScale, 5);
    FerroxLauncherCSettings reread = {};
    launcher_settings_load(&reread, &in_);
    EXPECT_EQ(reread.WindowScale, 5) << slurp(config_);
    EXPECT_TRUE(g_entry_backend.attached);
    EXPECT_EQ(g_entry_backend.snes_host, 1);
  }
}

TEST_F(Entry, OutputsAreCutToTheirBuffers) {
  g_entry_backend.end = 3;
  g_entry_backend.act = [](LauncherPlatform*, LauncherModel* m) {
    snprintf(m->rom_path, sizeof m->rom_path, "/roms/game.bin");
    snprintf(m->relaunch_path, sizeof m->relaunch_path, "/opt/Vaskorin2AOT");
  };
  char out[6];
  EXPECT_EQ(ferrox_launcher_run_window(nullptr, &settings_, &in_, nullptr, nullptr, out, sizeof out), 3);
  EXPECT_STREQ(out, "/roms");
  char exe[5] = "";
  EXPECT_EQ(ferrox_launcher_relaunch_exe(exe, sizeof exe), 1);
  EXPECT_STREQ(exe, "/opt");
  EXPECT_EQ(ferrox_launcher_relaunch_exe(nullptr, 8), 0);
  EXPECT_EQ(ferrox_launcher_relaunch_exe(exe, 0), 0);

  // The next call forgets the program, whatever it ends with.
  g_entry_backend.end = 1;
  g_entry_backend.act = nullptr;
  EXPECT_EQ(ferrox_launcher_run_window(nullptr, &settings_, &in_, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(ferrox_launcher_relaunch_exe(exe, sizeof exe), 0);
}

TEST_F(Entry, HostAbortCommitsAndSavesNothing) {
  const FerroxLauncherCSettings given = settings_;
  const std::string file = slurp(config_);
  g_entry_backend.end = 1;
  g_entry_backend.act = [](LauncherPlatform*, LauncherModel* m) {
    m->settings.WindowScale = 6;
    snprintf(m->rom_path, sizeof m->rom_path, "/roms/game.bin");
    m->host_abort = 1;
  };
  char out[32] = "untouched";
  EXPECT_EQ(ferrox_launcher_run_window("Test", &settings_, &in_, nullptr, "/roms/default.bin", out, sizeof out), 4);
  EXPECT_EQ(std::memcmp(&given, &settings_, sizeof given), 0) << "the settings as the host gave them";
  EXPECT_EQ(slurp(config_), file);
  EXPECT_STREQ(out, "untouched");
}

TEST_F(Entry, AttachedHostNeverGetsItsWindowSizeFileRewritten) {
  const std::string ini = dir_ + "/launcher-window.ini";
  put(ini, "logical_width=1300\nlogical_height=900\n");
  in_.system_name = "SEGA GENESIS";
  in_.in_game = 1;
  g_entry_backend.end = 1;
  EXPECT_EQ(ferrox_launcher_run_window("Test", &settings_, &in_, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(g_entry_backend.attached);
  EXPECT_EQ(g_entry_backend.in_game, 1);
  EXPECT_EQ(g_entry_backend.snes_host, 0);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(host_.renderer, &w, &h);
  EXPECT_EQ(g_entry_backend.logical_width, w) << "the host's window, not the file's size";
  EXPECT_EQ(g_entry_backend.logical_height, h);
  EXPECT_EQ(slurp(ini), "logical_width=1300\nlogical_height=900\n");
  LauncherTheme vask;
  launcher_theme_by_name(&vask, "vask");
  EXPECT_EQ(std::memcmp(&g_entry_backend.theme, &vask, sizeof vask), 0);
}

TEST_F(Entry, AttachFailureGivesFailedAndLoadsNothing) {
  in_.sdl_renderer = nullptr;  // a window without its renderer
  EXPECT_EQ(ferrox_launcher_run_window("Test", &settings_, &in_, nullptr, nullptr, nullptr, 0), 2);
  EXPECT_EQ(g_entry_backend.calls, 0);
}

TEST_F(Entry, PickerSelfTestReturnsFailedBeforeAnyWindow) {
  const std::string empty = dir_ + "/bin";
  std::filesystem::create_directories(empty);
  EntryEnv path("PATH", empty.c_str());  // no dialog program
  EntryEnv selftest("FERROX_UI_PICKER_SELFTEST", "1");
  char out[16] = "untouched";
  EXPECT_EQ(ferrox_launcher_run_window("Test", &settings_, &in_, nullptr, "/roms/d.bin", out, sizeof out), 2);
  EXPECT_EQ(g_entry_backend.calls, 0);
  EXPECT_STREQ(out, "untouched");
}

TEST_F(Entry, HandOffAnswersWithoutAWindowAndOnlyOnce) {
  const std::string record = dir_ + "/launch.json";
  put(record, "{}");
  setenv("FERROX_NETPLAY_LAUNCH", record.c_str(), 1);
  EntryStderr err;
  // No netplay client: refused, with the reason in the status reply.
  EXPECT_EQ(ferrox_launcher_run_window("Test", &settings_, &in_, nullptr, nullptr, nullptr, 0), 1);
  const std::string log = err.text();
  EXPECT_EQ(g_entry_backend.calls, 0);
  EXPECT_EQ(log.find("fui:run_window:enter"), std::string::npos) << log;
  EXPECT_NE(slurp(record + ".status").find("\"ok\":false"), std::string::npos);
  EXPECT_EQ(getenv("FERROX_NETPLAY_LAUNCH"), nullptr);

  EXPECT_EQ(ferrox_launcher_run_window("Test", &settings_, &in_, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(g_entry_backend.calls, 1) << "the second call shows the launcher";
}

// Boot timing is on for this program (REZ_BOOT_TIMING in its environment).
TEST_F(Entry, MarksTheSessionsSteps) {
  EntryStderr err;
  ASSERT_EQ(ferrox_launcher_run_window("Test", &settings_, &in_, nullptr, nullptr, nullptr, 0), 0);
  const std::string log = err.text();
  const size_t enter = log.find("ms  fui:run_window:enter\n");
  const size_t ready = log.find("ms  fui:model+binds_ready\n");
  const size_t closed = log.find("ms  fui:platform_closed\n");
  ASSERT_NE(enter, std::string::npos) << log;
  ASSERT_NE(ready, std::string::npos) << log;
  ASSERT_NE(closed, std::string::npos) << log;
  EXPECT_LT(enter, ready);
  EXPECT_LT(ready, closed);
}

// A run starts by removing what killed runs left in the folders it writes
// into (here the host's settings folder); a running process's temporary
// stays.
TEST_F(Entry, ARunSweepsTheTemporariesOfEndedRuns) {
  const pid_t ended = ended_process_id();
  ASSERT_GT(ended, 0);
  const std::string dead = config_ + ".tmp-" + std::to_string(ended) + "-0x55d0e1f2a2b0-0";
  const std::string live = binds_ + ".tmp-" + std::to_string(getpid()) + "-0x55d0e1f2a2b0-0";
  put(dead, "killed");
  put(live, "being written");
  EntryStderr err;
  ASSERT_EQ(ferrox_launcher_run_window("Test", &settings_, &in_, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(live));
  // The settings folder is also the working folder here: one sweep, named by
  // whichever of the two came first.
  const std::string text = err.text();  // the capture can be read once
  EXPECT_NE(text.find("[launcher] removed 1 stale temporary file of ended runs from "), std::string::npos) << text;
  EXPECT_EQ(text.find("removed", text.find("removed") + 1), std::string::npos) << text;
}

}  // namespace
