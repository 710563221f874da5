// The controller view in real windows under the test display (skipped
// without one), shot at 1100 x 780 and probed by pixel: the test
// cartridge's own launcher with player 1's pad type from settings.ini, and
// the tests' launcher host with the mouse, motion, 3D camera and Zapper
// panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/launcher/host_window_support.h"

namespace {

// A control face: a region of the control colour (or its hover), found on
// its top row (the pixels above both ends of the run are not a face) and
// measured 5 pixels lower, below its rounded corners and above its text.
// A face seen again lower down (a run restarting under a glyph's
// descender) counts once. The width of each face found, top to bottom.
std::vector<int> face_runs(const Picture& p, const LauncherTheme& th, int min_len, int max_len) {
  auto face = [&](int x, int y) {
    return x >= 0 && x < p.w && y >= 0 && y < p.h &&
           (near(p.at(x, y), th.control, 6) || near(p.at(x, y), th.control_hover, 6));
  };
  struct Found {
    int y, left, len;
  };
  std::vector<Found> found;
  for (int y = 1; y + 5 < p.h; ++y) {
    int x = 0;
    while (x < p.w) {
      if (!face(x, y)) {
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < p.w && face(x, y)) ++x;
      if (x - x0 < 14 || face(x0 + 6, y - 1) || face(x - 7, y - 1) || !face(x0, y + 5) || !face(x - 1, y + 5)) continue;
      int left = x0, right = x - 1;
      while (face(left - 1, y + 5)) --left;
      while (face(right + 1, y + 5)) ++right;
      const int len = right - left + 1;
      bool again = false;
      for (const Found& f : found) again |= y - f.y < 34 && std::abs(f.left - left) <= 2 && std::abs(f.len - len) <= 2;
      if (!again) found.push_back({y, left, len});
    }
  }
  std::vector<int> out;
  for (const Found& f : found)
    if (f.len >= min_len && f.len <= max_len) out.push_back(f.len);
  return out;
}

class ControllerWindow : public HostWindowTest {
 protected:
  ControllerWindow() : HostWindowTest(VASK_CONTROLLER_WINDOW_SHOT_DIR) {}
  void SetUp() override {
    HostWindowTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directory(work_ + "/empty-path");
  }
  // program with args on the controller view, shot as name.
  Picture shoot(const std::string& program, const std::vector<std::string>& args, const std::string& name,
               int w = 1100, int h = 780) {
    const std::string path = shots_ + "/" + name + ".png";
    std::filesystem::remove(path);
    const ChildResult r = run_child(program, args,
                                    {{"REZ_SCRIPT", "size:" + std::to_string(w) + "x" + std::to_string(h) +
                                                        ";wait:3;view:controller;wait:4;shot:" + path + ";quit"},
                                     {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                     {"GENESIS_USER_DIR", work_},
                                     {"SDL_AUDIODRIVER", "dummy"},
                                     {"REZ_FORCE_USABLE_BOUNDS", "1920x1080"},
                                     {"PATH", work_ + "/empty-path"}});
    Picture p = read(name);
    EXPECT_EQ(p.w, w) << r.output;
    EXPECT_EQ(p.h, h) << r.output;
    return p;
  }
};

// The binding buttons: 160 wide, their faces 156 inside the outline
// ("Reset to Defaults" is narrower).
int binding_buttons(const Picture& p, const LauncherTheme& th) {
  return int(face_runs(p, th, 153, 160).size());
}

TEST_F(ControllerWindow, GameProgramShowsOneButtonPerButtonOfThePadType) {
  struct Case {
    int pad_type;
    int buttons;
  };
  for (const Case& c : {Case{0, 8}, Case{1, 12}}) {
    SCOPED_TRACE(c.pad_type);
    {
      std::ofstream ini(work_ + "/settings.ini");
      ini << "[input.p1]\ndevice = 1\npad_type = " << c.pad_type << "\n";
    }
    const std::string name = "testcart_pad_type_" + std::to_string(c.pad_type);
    const Picture p = shoot(VASK_TESTCART, {}, name);
    if (p.w != 1100 || p.h != 780) continue;
    EXPECT_EQ(binding_buttons(p, theme_), c.buttons) << name;
  }
}

TEST_F(ControllerWindow, HostPanelsShowTheirControls) {
  const Picture base = shoot(host_, {}, "host_base");
  if (base.w != 1100) return;
  EXPECT_EQ(binding_buttons(base, theme_), 8);

  // The mouse panel: the three button combos, 200 wide (the sensitivity
  // slider's grab cuts its face).
  const Picture mouse = shoot(host_, {"--mouse"}, "host_mouse");
  EXPECT_GE(face_runs(mouse, theme_, 190, 201).size(), face_runs(base, theme_, 190, 201).size() + 3);

  // The motion panel: the gyro meter, 360 wide.
  const Picture motion = shoot(host_, {"--motion"}, "host_motion");
  EXPECT_EQ(face_runs(motion, theme_, 350, 361).size(), 1u);
  EXPECT_EQ(face_runs(base, theme_, 350, 361).size(), 0u);

  // The camera panel: twelve full-width key buttons of one length (a taller
  // window shows them all).
  const Picture camera = shoot(host_, {"--camera-feature"}, "host_camera", 1100, 1000);
  int same = 0;
  for (int len : face_runs(camera, theme_, 220, 400)) {
    int n = 0;
    for (int other : face_runs(camera, theme_, 220, 400)) n += std::abs(other - len) <= 2;
    same = std::max(same, n);
  }
  EXPECT_GE(same, 12);

  // The Zapper panel: two more checkboxes.
  const Picture zapper = shoot(host_, {"--zapper"}, "host_zapper");
  EXPECT_EQ(face_runs(zapper, theme_, 18, 34).size(), face_runs(base, theme_, 18, 34).size() + 2);

  // Hidden bindings: no binding buttons.
  const Picture hidden = shoot(host_, {"--hide-bindings"}, "host_hidden");
  EXPECT_EQ(binding_buttons(hidden, theme_), 0);
}

}  // namespace
