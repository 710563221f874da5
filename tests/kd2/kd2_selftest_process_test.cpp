// The achievement list self-test in a real window: the synthetic game-2
// program over the runner's main (kd2_synth_run) under the X display the
// tests run under, with VASK_ACHIEVEMENT_UI_TEST set. The runner's game modal
// holds the machine while the list shows and turns the pushed keys into list
// actions; the run ends normally at its frame limit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "games/features/achievement_ui_internal.h"
#include "tests/support/child_process.h"
#include "tests/support/text_file.h"
#include "tests/support/test_work_dir.h"

namespace {

TEST(Kd2ListSelfTest, PassesInARealWindowAndLeavesTheProfileAsItWas) {
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
  const std::string dir = test_work_dir(VASK_KD2_TEST_DIR) + "/selftest";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string profile = dir + "/vaskorin-achievements-kd2.txt";
  const std::string bmp = dir + "/list.bmp";
  const std::string kept = "VASK_ACHIEVEMENTS 1 2\n2000001 1700000000\n";
  std::ofstream(profile, std::ios::binary) << kept;

  std::vector<std::pair<std::string, std::string>> env = {
      {"GENESIS_USER_DIR", dir}, {"VASK_ACHIEVEMENT_UI_TEST", bmp}, {"SDL_AUDIODRIVER", "dummy"}};
#ifdef VASK_SANITIZED
  // The X11, D-Bus and Mesa libraries keep allocations past exit.
  env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
#endif
  unsetenv("SDL_VIDEODRIVER");
  // The list's frame at the native size: the wide view off.
  const ChildResult r =
      run_child(VASK_KD2_SYNTH_RUNNER, {"--widescreen", "off", "--max-frames", "90", VASK_KD2_SYNTH_IMAGE}, env);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const size_t presented = r.output.find("[achievement-ui-test] PASS 6 modal presentations; CPU/RAM/VDP unchanged\n");
  const size_t closed = r.output.find("[achievement-ui-test] PASS real SDL Back event closed modal\n");
  ASSERT_NE(presented, std::string::npos) << r.output;
  ASSERT_NE(closed, std::string::npos) << r.output;
  EXPECT_LT(presented, closed);
  EXPECT_EQ(r.output.find("FAIL"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[session] loop ended: running=0 frame=90\n"), std::string::npos) << r.output;
  EXPECT_EQ(slurp(profile), kept);

  // The frame's size, entry 4 selected: the third row of entries 2 to 4.
  SDL_Surface* loaded = SDL_LoadBMP(bmp.c_str());
  ASSERT_NE(loaded, nullptr) << SDL_GetError();
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->w, 320);
  EXPECT_EQ(picture->h, 224);
  auto rgb = [&](int x, int y) {
    return static_cast<const uint32_t*>(picture->pixels)[size_t(y) * size_t(picture->pitch / 4) + size_t(x)] &
           0xFFFFFFu;
  };
  for (int k = 0; k < 3; ++k) {
    const uint32_t want = k == 2 ? vask_achievement_ui::HIGHLIGHT : vask_achievement_ui::LIST_FILL;
    EXPECT_EQ(rgb(16, 48 + 36 * k + 17), want & 0xFFFFFFu) << "row " << k;
  }
  SDL_FreeSurface(picture);
}

}  // namespace
