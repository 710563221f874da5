// fui_host, the tests' launcher host, over the launcher entry: its options,
// and under the test display both back ends (the own window on Mesa and
// --attach) ending a smoke run as a quit or, in game, as a resume after
// exactly three presents, and a scripted shot in the theme's background.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/platform_fixture.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"

namespace {

const std::string kHost = VASK_FUI_HOST;

bool have_display() {
  const char* d = std::getenv("DISPLAY");
  return d && d[0];
}

ChildResult host(const std::vector<std::string>& args, std::vector<std::pair<std::string, std::string>> env = {}) {
  env.emplace_back("LIBGL_ALWAYS_SOFTWARE", "1");
  return run_child(kHost, args, env);
}

TEST(FuiHost, UnknownOptionIsNamed) {
  for (const char* option : {"--bogus", "--system"}) {
    const ChildResult r = host({option});
    EXPECT_EQ(r.exit_code, 2) << option;
    EXPECT_NE(r.output.find(option), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("result="), std::string::npos) << r.output;
  }
}

TEST(FuiHost, SmokeRunQuitsOrResumesAfterThreePresents) {
  if (!have_display()) GTEST_SKIP() << "no display";
  struct Case {
    std::vector<std::string> args;
    const char* result;
  };
  const Case cases[] = {
      {{}, "result=1 "},
      {{"--in-game"}, "result=0 "},
      {{"--attach"}, "result=1 "},
      {{"--attach", "--in-game"}, "result=0 "},
  };
  for (const Case& c : cases) {
    std::string tag;
    for (const std::string& a : c.args) tag += a + " ";
    const ChildResult r = host(c.args, {{"REZ_SMOKE_FRAMES", "3"}});
    EXPECT_EQ(r.exit_code, 0) << tag << r.output;
    EXPECT_NE(r.output.find(c.result), std::string::npos) << tag << r.output;
    EXPECT_NE(r.output.find("presents=3\n"), std::string::npos) << tag << r.output;
  }
}

TEST(FuiHost, ShotCornersAreTheThemeBackground) {
  if (!have_display()) GTEST_SKIP() << "no display";
  for (bool attach : {false, true}) {
    for (const char* theme : {"vask", "genesis"}) {
      const std::string tag = std::string(attach ? "attach_" : "own_") + theme;
      const std::string shot = fixture_path("host_" + tag + ".png");
      std::vector<std::string> args = {"--theme", theme};
      if (attach) args.push_back("--attach");
      const ChildResult r = host(args, {{"REZ_SCRIPT", "wait:2;shot:" + shot + ";quit"}});
      EXPECT_EQ(r.exit_code, 0) << tag << r.output;
      EXPECT_NE(r.output.find("result=1 "), std::string::npos) << tag << r.output;
      int w = 0, h = 0;
      const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
      ASSERT_GT(w, 0) << tag << ": no shot\n" << r.output;
      save_frame(("host_" + tag + ".png").c_str(), w, h, px);
      LauncherTheme want{};
      launcher_theme_by_name(&want, theme);
      const float bg[3] = {want.bg.r * 255.0f, want.bg.g * 255.0f, want.bg.b * 255.0f};
      // On a theme with depth the window frame's backdrop lays its glow and
      // first scanline over the top edge: there only the bottom corners count.
      const int corners[4][2] = {{0, h - 1}, {w - 1, h - 1}, {0, 0}, {w - 1, 0}};
      for (const auto& c : corners) {
        if (!want.flat && c[1] == 0) continue;
        const uint8_t* p = px.data() + (size_t(c[1]) * w + c[0]) * 4;
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(float(p[k]), bg[k], 1.01f) << tag << " corner " << c[0] << "," << c[1] << " channel " << k;
      }
    }
  }
}

}  // namespace
