// The scripted capture of the launcher's own OpenGL window under the test
// display: the PNG has the drawable's size, RGB, rows top first. Skipped
// without a display.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_pickers.h"
#include "launcher/core/launcher_platform.h"
#include "tests/launcher/platform_fixture.h"
#include "tests/launcher/png_read.h"

namespace {

// Paints two flat colour bands straight into the launcher window's GL frame, then lets a debug
// script capture it and decodes the resulting PNG. The colours differ by half, so a vertically
// flipped image fails the pixel checks. Direct captures that must fail run last, while the window
// is still open.
LauncherModel s_model;

bool have_display() {
  const char* d = getenv("DISPLAY");
  if (!d || !d[0]) return false;
  // DISPLAY can be set yet unusable, so SDL's video start-up is tried too.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_Quit();
  return true;
}

TEST(Capture, ScriptShotOfTheGlFrame) {
  if (!have_display()) GTEST_SKIP() << "no display";
  LauncherPlatform p = {};
  ASSERT_TRUE(launcher_platform_open(&p, "capture", 320, 200));
  const int w = p.drawable_width, h = p.drawable_height;
  ASSERT_GT(w, 0);
  // Top half green, bottom half orange, in GL's lower-left coordinates.
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // glClear obeys the scissor box, not the viewport; h - h / 2 gives the upper band the spare row
  // of an odd height.
  glScissor(0, h / 2, w, h - h / 2);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  const std::string out = std::string(VASK_PLATFORM_FRAMES_DIR) + "/script_shot.png";
  launcher_model_init(&s_model, nullptr, nullptr, nullptr);
  {
    ScopedEnv env("REZ_SCRIPT", ("wait:2;shot:" + out + ";quit").c_str());
    launcher_debug_init();
  }
  testing::internal::CaptureStderr();
  int frames = 0;
  // The cap of 20 ends the loop if the script never requests a result.
  while (!s_model.result_request && frames < 20) {
    launcher_debug_step(&p, &s_model);
    ++frames;
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(frames, 5) << "wait, two skipped frames, shot, quit";
  EXPECT_NE(log.find("[dbg] shot -> " + out + " (" + std::to_string(w) + "x" + std::to_string(h) + ")\n"),
            std::string::npos)
      << log;
  int pw = 0, ph = 0, channels = 0;
  std::vector<uint8_t> px = read_png_rgba(out, &pw, &ph, &channels);
  ASSERT_EQ(pw, w);
  ASSERT_EQ(ph, h);
  EXPECT_EQ(channels, 3);
  auto at = [&](int x, int y) { return px.data() + (size_t(y) * pw + x) * 4; };
  for (int y : {0, h / 2 - 1}) {
    EXPECT_EQ(at(w / 2, y)[0], 0) << y;
    EXPECT_EQ(at(w / 2, y)[1], 255) << y;
  }
  // Starting at h / 2 + 1 suits odd heights: with h = 201, green fills rows 0 to 100 and orange
  // starts at 101.
  for (int y : {h / 2 + 1, h - 1}) {
    EXPECT_EQ(at(w / 2, y)[0], 255) << y;
    // 0.5 * 255 is 127.5, so either rounding passes.
    EXPECT_NEAR(at(w / 2, y)[1], 128, 1) << y;
    EXPECT_EQ(at(w / 2, y)[2], 0) << y;
  }
  testing::internal::CaptureStderr();
  EXPECT_FALSE(launcher_capture_png("/nonexistent-dir/shot.png", w, h));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dbg] shot FAILED -> /nonexistent-dir/shot.png\n");
  EXPECT_FALSE(launcher_capture_png(out.c_str(), 0, h));
  launcher_platform_close(&p);
  SDL_Quit();
}

}  // namespace
