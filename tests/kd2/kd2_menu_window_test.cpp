// The in-game menu of the synthetic game-2 program (kd2_synth_run) in a real
// window under the X display the tests run under, keys typed through
// xdotool's XTEST: Escape opens the runner's menu over game 2 as over any
// game, and Down, Down, Enter, Left on its Audio page take the volume from
// 100 to 95 in the program's settings.ini. Stop requests end it from each of
// its screens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/stop_requests.h"
#include "tests/support/text_file.h"
#include "tests/support/x_keys.h"
#include "tests/support/x_window.h"
#include "tests/support/test_work_dir.h"

namespace {

// A case that leaves a key held on the display fails.
class Kd2MenuWindow : public ::testing::Test {
 protected:
  void TearDown() override { expect_no_key_held(); }
};

TEST_F(Kd2MenuWindow, EscapeOpensTheRunnersMenuAndItsKeysChangeTheVolume) {
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
  if (access(kXdotool, X_OK) != 0) GTEST_SKIP() << "no xdotool (scripts/setup)";
  const std::string dir = test_work_dir(VASK_KD2_TEST_DIR) + "/menu_window";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string settings = dir + "/settings.ini", err = dir + "/stderr.txt";
  const std::vector<std::string> args = {VASK_KD2_SYNTH_RUNNER, "--window-size", "640x448", "--max-frames",
                                         "3000", VASK_KD2_SYNTH_IMAGE};
  const pid_t pid = start_child_logged(args, err, [&] {
    setenv("GENESIS_USER_DIR", dir.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    unsetenv("SDL_VIDEODRIVER");
  });
  ASSERT_GT(pid, 0);
  const auto alive = [&] { return waitpid(pid, nullptr, WNOHANG) == 0; };
  const std::string id = find_x_window({"--pid", std::to_string(pid)}, 1000, [&] {
    usleep(10000);
    return alive();
  });
  ASSERT_FALSE(id.empty()) << slurp(err);
  xdotool({"windowfocus", "--sync", id});
  usleep(500000);
  for (const char* key : {"Escape", "Down", "Down", "Return", "Left"}) {
    xdotool({"key", key});
    usleep(150000);
  }
  bool saved = false;
  for (int i = 0; i < 1000 && !saved && alive(); ++i) {
    saved = slurp(settings).find("\nvolume = 95\n") != std::string::npos;
    if (!saved) usleep(10000);
  }
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(saved) << slurp(settings) << slurp(err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(err);
}

// SIGTERM, SIGINT and SIGHUP end game 2's runner through its normal shutdown
// in play (also begun from the first launcher), in the first launcher, in the
// in-game launcher and in the Escape menu; closing the window inside the
// in-game launcher resumes the game.
TEST_F(Kd2MenuWindow, StopRequestsEndTheRunFromEveryScreen) {
  std::vector<StopCase> cases = stop_cases_each_signal({{"in play", StopScreen::PLAY},
                                                        {"in the first launcher", StopScreen::FIRST_LAUNCHER},
                                                        {"in the in-game launcher", StopScreen::IN_GAME_LAUNCHER}});
  cases.insert(cases.end(), {{"SIGINT in play begun from the first launcher", StopScreen::PLAY_AFTER_LAUNCHER, SIGINT, false},
                             {"SIGHUP in the Escape menu", StopScreen::ESCAPE_MENU, SIGHUP, false},
                             {"the in-game launcher's window closed", StopScreen::IN_GAME_LAUNCHER, 0, false}});
  expect_stop_requests_end_runs({VASK_KD2_SYNTH_RUNNER, VASK_KD2_SYNTH_IMAGE, "", 0, "[VIDEO] window", "Vaskorin2AOT"},
                                test_work_dir(VASK_KD2_TEST_DIR) + "/stop_requests", cases);
}

}  // namespace
