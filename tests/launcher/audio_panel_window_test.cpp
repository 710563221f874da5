// The audio, input and hotkeys panels in real windows under the test
// display: the test cartridge's launcher and the tests' launcher host shot
// at 1100 x 620 (1100 x 900 for the stacked PlayStation panels), probed by
// pixel, and the audio buffer reset by a scripted click through the host's
// low-latency audio provider; a hotkey the file did not take, marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/launcher/host_window_support.h"

namespace {

// A caption run: rows of a band of the picture holding the heading colour.
struct CaptionRun {
  int top, bottom;
};

class AudioWindow : public HostWindowTest {
 protected:
  AudioWindow() : HostWindowTest(VASK_AUDIO_SHOT_DIR) {}
  ChildResult shoot(const std::string& program, const std::vector<std::string>& args, const std::string& size,
                    const std::string& name, const std::string& clicks = "") {
    std::filesystem::remove(shots_ + "/" + name + ".png");
    std::filesystem::create_directory(work_ + "/empty-path");
    return run_child(program, args,
                     {{"REZ_SCRIPT", "size:" + size + ";wait:3;view:settings;wait:3;" + clicks + shot(name) + ";quit"},
                      {"LIBGL_ALWAYS_SOFTWARE", "1"},
                      {"GENESIS_USER_DIR", work_},
                      {"SDL_AUDIODRIVER", "dummy"},
                      {"REZ_FORCE_USABLE_BOUNDS", "1920x1080"},
                      {"PATH", work_ + "/empty-path"}});
  }
  // The caption runs between x0 and x1 below the header's rule.
  std::vector<CaptionRun> captions(const Picture& p, int x0, int x1) const {
    std::vector<CaptionRun> runs;
    for (int y = 90; y < p.h - 90; ++y) {
      bool hit = false;
      for (int x = x0; x < x1 && !hit; ++x) hit = near(p.at(x, y), theme_.highlight, 10);
      if (!hit) continue;
      if (!runs.empty() && runs.back().bottom >= y - 2)
        runs.back().bottom = y;
      else
        runs.push_back({y, y});
    }
    return runs;
  }
  bool control_at(const Picture& p, int x, int y) const { return near(p.at(x, y), theme_.control, 8); }
};

TEST_F(AudioWindow, GameProgramShowsTheAudioRowsInTheRightColumn) {
  struct Case {
    const char* name;
    std::string program;
  };
  const Case cases[] = {{"audio_testcart", VASK_TESTCART}, {"audio_host", host_}};
  for (const Case& c : cases) {
    const ChildResult r = shoot(c.program, {}, "1100x620", c.name);
    const Picture p = read(c.name);
    ASSERT_EQ(p.w, 1100) << c.name << r.output;
    ASSERT_EQ(p.h, 620) << c.name;
    // One caption ("AUDIO") at the right column's top, level with the left
    // column's ("DISPLAY").
    const std::vector<CaptionRun> right = captions(p, 575, 700), left = captions(p, 40, 160);
    ASSERT_EQ(right.size(), 1u) << c.name;
    ASSERT_EQ(left.size(), 1u) << c.name;
    EXPECT_EQ(right[0].top, left[0].top) << c.name;
    // "Sample rate": the cycle button ending at the column's right edge.
    EXPECT_TRUE(control_at(p, 1040, 174)) << c.name;
    // "Volume": "-", the value's slot, "+".
    EXPECT_TRUE(control_at(p, 908, 216)) << c.name;
    EXPECT_FALSE(control_at(p, 944, 216)) << c.name;
    EXPECT_TRUE(control_at(p, 1046, 216)) << c.name;
    // The labels' text left in the column, muted.
    int label = 0;
    for (int y = 170; y < 232; ++y)
      for (int x = 580; x < 680; ++x) label += near(p.at(x, y), theme_.text_muted, 40) ? 1 : 0;
    EXPECT_GT(label, 40) << c.name;
  }
}

TEST_F(AudioWindow, PlayStationStacksInputAndHotkeysUnderAudio) {
  const ChildResult r = shoot(host_, {"--system", "PLAYSTATION", "--profile-hotkeys", "--players", "4"}, "1100x900",
                              "audio_psx_panels");
  const Picture p = read("audio_psx_panels");
  ASSERT_EQ(p.w, 1100) << r.output;
  // Right column: AUDIO, INPUT, HOTKEYS top to bottom; left: DISPLAY only.
  const std::vector<CaptionRun> right = captions(p, 565, 700), left = captions(p, 40, 160);
  ASSERT_EQ(right.size(), 3u) << r.output;
  EXPECT_EQ(left.size(), 1u);
  EXPECT_EQ(right[0].top, left[0].top);
  // The multitap switches between INPUT and HOTKEYS, the hotkey buttons
  // below HOTKEYS.
  auto control_rows = [&](int x0, int x1, int y0, int y1) {
    int rows = 0;
    for (int y = y0; y < y1; ++y) {
      bool hit = false;
      for (int x = x0; x < x1 && !hit; ++x) hit = control_at(p, x, y);
      rows += hit ? 1 : 0;
    }
    return rows;
  };
  EXPECT_GT(control_rows(570, 610, right[1].bottom, right[2].top), 40);
  EXPECT_GT(control_rows(700, 900, right[2].bottom, p.h - 130), 60);
  EXPECT_EQ(control_rows(700, 900, right[1].bottom, right[2].top), 0);
}

// A hotkey the configuration file did not take (a folder stands at its
// path): the new chord shows, in the warning colour and marked " *", and the
// failure is told.
TEST_F(AudioWindow, AHotkeyTheFileDidNotTakeIsMarked) {
  const std::string script = "click:786,666;wait:3;key:G;wait:5;";
  struct Case {
    const char* name;
    bool file_refuses;
  } cases[] = {{"hotkey_saved", false}, {"hotkey_not_saved", true}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(work_ + "/fui_host.ini");
    if (c.file_refuses) std::filesystem::create_directory(work_ + "/fui_host.ini");
    const ChildResult r =
        shoot(host_, {"--system", "PLAYSTATION", "--profile-hotkeys", "--players", "4"}, "1100x900", c.name, script);
    const Picture p = read(c.name);
    ASSERT_EQ(p.w, 1100) << r.output;
    // The fast-forward row's button, right of its label.
    int warn = 0;
    for (int y = 654; y < 680; ++y)
      for (int x = 724; x < 850; ++x) warn += near(p.at(x, y), theme_.warn, 30) ? 1 : 0;
    const bool told = r.output.find("fui_host.ini not saved: ") != std::string::npos;
    EXPECT_EQ(told, c.file_refuses) << r.output;
    if (c.file_refuses)
      EXPECT_GT(warn, 8) << c.name;  // the thin glyphs of "G *"
    else
      EXPECT_EQ(warn, 0) << c.name;
  }
}

TEST_F(AudioWindow, BufferResetReachesTheProvider) {
  // Genesis at 1100 x 620: "Reset to Defaults" below the buffer's row at
  // the column's left.
  const ChildResult r = shoot(host_, {"--low-latency-audio"}, "1100x620", "audio_buffer", "click:640,298;wait:3;");
  EXPECT_NE(r.output.find("[fake-audio] target_ms=70\n"), std::string::npos) << r.output;
  // Without the provider nothing is stored.
  const ChildResult plain = shoot(host_, {}, "1100x620", "audio_plain", "click:640,298;wait:3;");
  EXPECT_EQ(plain.output.find("[fake-audio]"), std::string::npos) << plain.output;
}

}  // namespace
