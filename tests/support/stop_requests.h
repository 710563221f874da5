// A game program ended by a stop request (SIGTERM, SIGINT, SIGHUP) on the
// screens a player meets, in a real window on the X display the tests run
// under: the program ends through its normal shutdown (exit status 0, or 4
// when the save cannot be written), with the cartridge save and settings.ini
// on disk and no process of its own left (a dialog program included). A
// closed window inside the in-game launcher still resumes the game.
//
// Each case runs in a folder of its own (the program's GENESIS_USER_DIR),
// with a PATH that holds no dialog program but the case's own stand-in.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/text_file.h"
#include "tests/support/x_close.h"
#include "tests/support/x_keys.h"
#include "tests/support/x_window.h"

// The game program under test.
struct StopGame {
  std::string program;
  std::string rom;
  std::string save;  // the cartridge save's file name in the user folder; empty without one
  size_t save_size = 0;
  // A line the program prints once it plays (with a save: once the game has
  // changed it).
  std::string playing = "[VIDEO] window";
  std::string exe_id;  // the program's name for its remembered ROM, "rom-<exe_id>.cfg"
};

enum class StopScreen {
  PLAY,
  FIRST_LAUNCHER,    // the launcher before play, in its own window
  PLAY_AFTER_LAUNCHER,  // play begun from the first launcher (Return on the remembered ROM)
  IN_GAME_LAUNCHER,  // the launcher inside the running game
  ESCAPE_MENU,       // the runner's menu over the game
  SLOT_GRID,         // F7
  REWIND_STRIP,      // F8
  ROM_DIALOG,        // the system's ROM dialog (no launcher, no ROM given)
};

struct StopCase {
  std::string what;
  StopScreen screen;
  int signal;          // 0: the window is closed instead
  bool save_blocked;   // a folder where the save file goes: it cannot be written
};

namespace stop_requests_detail {

// Every process whose environment names this user folder (the program and
// whatever it started); zombies have none.
inline std::vector<int> processes_of(const std::string& dir) {
  std::vector<int> found;
  const std::string mark = "GENESIS_USER_DIR=" + dir;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (const dirent* entry = readdir(proc)) {
    const int pid = atoi(entry->d_name);
    if (pid <= 0) continue;
    const std::string env = slurp("/proc/" + std::string(entry->d_name) + "/environ");
    for (size_t at = 0; at < env.size();) {
      const size_t end = env.find('\0', at);
      if (env.compare(at, (end == std::string::npos ? env.size() : end) - at, mark) == 0) found.push_back(pid);
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  closedir(proc);
  return found;
}

inline bool wait_text(const std::string& path, const std::string& text, pid_t pid, int seconds = 40) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (slurp(path).find(text) != std::string::npos) return true;
    if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
    usleep(10000);
  }
  return false;
}

// The exit status, 128 + the signal for an end by a signal, or -2 when the
// program still ran after seconds (it is then killed).
inline int end_within(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

}  // namespace stop_requests_detail

// The three stop signals on each of the screens (where: "in play").
inline std::vector<StopCase> stop_cases_each_signal(const std::vector<std::pair<std::string, StopScreen>>& screens) {
  std::vector<StopCase> cases;
  for (const auto& [where, screen] : screens)
    for (const auto& [name, number] : {std::pair{"SIGTERM ", SIGTERM}, {"SIGINT ", SIGINT}, {"SIGHUP ", SIGHUP}})
      cases.push_back({name + where, screen, number, false});
  return cases;
}

// Runs every case over game, each in a new folder under work (removed first).
inline void expect_stop_requests_end_runs(const StopGame& game, const std::string& work,
                                          const std::vector<StopCase>& cases) {
  namespace d = stop_requests_detail;
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
  if (access(kXdotool, X_OK) != 0) GTEST_SKIP() << "no xdotool (scripts/setup)";
  int index = 0;
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = work + "/stop-" + std::to_string(index++);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/bin");
    const std::string err = dir + "/stderr.txt", dialog_pid = dir + "/dialog.pid";
    // The dialog program's stand-in: it notes its pid and waits to be ended.
    write_file(dir + "/bin/zenity", "#!/bin/sh\necho $$ > '" + dialog_pid + "'\nexec /bin/sleep 600\n");
    chmod((dir + "/bin/zenity").c_str(), 0755);
    const bool in_game = c.screen != StopScreen::FIRST_LAUNCHER && c.screen != StopScreen::ROM_DIALOG;
    const bool rom_given = in_game && c.screen != StopScreen::PLAY_AFTER_LAUNCHER;
    // Remembered, the ROM is the first launcher's to play.
    if (c.screen == StopScreen::PLAY_AFTER_LAUNCHER)
      write_file(dir + "/rom-" + game.exe_id + ".cfg", game.rom + "\n");
    if (c.save_blocked) std::filesystem::create_directories(dir + "/" + game.save);
    if (c.screen == StopScreen::REWIND_STRIP) write_file(dir + "/settings.ini", "[rewind]\nenabled = 1\n");

    std::vector<std::string> args = {game.program};
    // Closed inside the launcher, the game goes on to its frame limit.
    if (c.signal == 0) args.insert(args.end(), {"--max-frames", "150"});
    if (rom_given) args.push_back(game.rom);
    const pid_t pid = start_child_logged(args, err, [&] {
      for (const char* name : {"SDL_VIDEODRIVER", "REZ_SCRIPT", "REZ_TEST_HIDDEN", "GENESIS_NO_LAUNCHER",
                               "GENESIS_HOST_SETTINGS_TEST", "REZ_SMOKE_FRAMES"})
        unsetenv(name);
      // As a terminal starts it: a shell's background job would inherit
      // SIGINT ignored, which the program rightly keeps.
      for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
      setenv("GENESIS_USER_DIR", dir.c_str(), 1);
      setenv("PATH", (dir + "/bin").c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      setenv("REZ_FORCE_USABLE_BOUNDS", "1920x1080", 1);
      setenv("REZ_BOOT_TIMING", "1", 1);  // "fui:first_swap": the launcher shows
      if (c.screen == StopScreen::IN_GAME_LAUNCHER) setenv("GENESIS_HOST_SETTINGS_TEST", "1", 1);
      if (c.screen == StopScreen::ROM_DIALOG) setenv("GENESIS_NO_LAUNCHER", "1", 1);
    });
    ASSERT_GT(pid, 0);

    bool shown = false;
    switch (c.screen) {
      case StopScreen::PLAY:
        shown = d::wait_text(err, game.playing, pid);
        usleep(700000);
        break;
      case StopScreen::FIRST_LAUNCHER:
      case StopScreen::IN_GAME_LAUNCHER:
        shown = d::wait_text(err, "fui:first_swap", pid);
        break;
      case StopScreen::PLAY_AFTER_LAUNCHER: {
        shown = d::wait_text(err, "fui:first_swap", pid);
        const std::string id = find_x_window({"--pid", std::to_string(pid)}, 500, [] {
          usleep(10000);
          return true;
        });
        if (shown && !id.empty()) {
          xdotool({"windowfocus", "--sync", id});
          xdotool({"key", "Return"});
        }
        shown = shown && d::wait_text(err, game.playing, pid);
        usleep(700000);
        break;
      }
      case StopScreen::ESCAPE_MENU:
      case StopScreen::SLOT_GRID:
      case StopScreen::REWIND_STRIP: {
        // The rewind strip opens once the history holds a snapshot.
        shown = d::wait_text(err, c.screen == StopScreen::REWIND_STRIP ? "[rewind] snapshot size" : game.playing, pid);
        const std::string id = find_x_window({"--pid", std::to_string(pid)}, 500, [] {
          usleep(10000);
          return true;
        });
        shown = shown && !id.empty();
        if (shown) {
          xdotool({"windowfocus", "--sync", id});
          usleep(700000);  // the cartridge has changed its save by then
          xdotool({"key", c.screen == StopScreen::ESCAPE_MENU ? "Escape"
                          : c.screen == StopScreen::SLOT_GRID ? "F7"
                                                              : "F8"});
          usleep(700000);
        }
        break;
      }
      case StopScreen::ROM_DIALOG:
        for (int i = 0; i < 3000 && !exists(dialog_pid); ++i) usleep(10000);
        shown = exists(dialog_pid);
        break;
    }
    EXPECT_TRUE(shown) << slurp(err);

    int code = -1;
    if (c.signal) {
      kill(pid, c.signal);
      code = d::end_within(pid, 30);
    } else {
      const std::string id = find_x_window({"--pid", std::to_string(pid)}, 500, [] {
        usleep(10000);
        return true;
      });
      EXPECT_TRUE(x_window_close_request(id)) << "window " << id;
      code = d::end_within(pid, 60);
    }
    const std::string out = slurp(err);
    EXPECT_EQ(code, c.save_blocked ? 4 : 0) << out;
    if (c.signal == 0) {
      EXPECT_NE(out.find("[session] loop ended: running=0 frame=150\n"), std::string::npos)
          << "the game resumes and runs to its limit: " << out;
    } else if (in_game) {
      EXPECT_EQ(out.find("[session] loop ended"), std::string::npos) << "ended at once: " << out;
    }
    if (in_game && !game.save.empty() && !c.save_blocked) {
      EXPECT_EQ(slurp(dir + "/" + game.save).size(), game.save_size) << "the cartridge save is written: " << out;
    }
    if (c.screen == StopScreen::FIRST_LAUNCHER || c.screen == StopScreen::IN_GAME_LAUNCHER) {
      EXPECT_TRUE(exists(dir + "/settings.ini")) << "the launcher's settings are written: " << out;
    }
    std::vector<int> left;
    for (int i = 0; i < 200 && !(left = d::processes_of(dir)).empty(); ++i) usleep(10000);
    for (int p : left) kill(p, SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front() << ": " << out;
    expect_no_key_held();
  }
}
