// Game 2's wide view end to end: the synthetic game-2 program over the
// runner's main (kd2_synth_run) in a real window under the X display the tests
// run under (Mesa's software renderer), SDL's dummy audio, 120 frames, and
// the screenshot written at exit (PNG, kept in this test's folder as an
// artefact). The wide picture is probed against a run with the view off;
// the program's battle mode (pad 1 holding Start and Right at frame 4)
// against the frame the producer builds in process from the same
// synthetic battle.
#include <gtest/gtest.h>

#include "tests/support/stb_png_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"
#include "tests/kd2/kd2_battle_scene.h"
#include "tests/support/child_process.h"
#include "tests/support/test_work_dir.h"

namespace {

struct Shot {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
};

class Kd2WideProcess : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    const char* display = getenv("DISPLAY");
    if (!display || !display[0]) GTEST_SKIP() << "no display (scripts/test runs CTest under xvfb-run)";
    dir = test_work_dir(VASK_KD2_TEST_DIR) + "/wide_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }

  // 120 frames of the program with the given view and window; the
  // screenshot at exit, or an empty picture.
  Shot run(const std::string& name, const std::string& view, const std::string& window, bool integer = false,
           const std::vector<std::string>& extra = {}, std::string* output = nullptr) {
    std::ofstream(dir + "/settings.ini") << "[video]\ninteger_scale = " << (integer ? 1 : 0) << "\n";
    const std::string png = dir + "/" + name + ".png";
    std::vector<std::pair<std::string, std::string>> env = {{"GENESIS_USER_DIR", dir},
                                                            {"SDL_AUDIODRIVER", "dummy"},
                                                            {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                                            {"GENESIS_SCREENSHOT_AT_EXIT", png},
                                                            {"VASK_KD2_VIDEO_TRACE", "1"}};
#ifdef VASK_SANITIZED
    env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});  // the X11 and Mesa libraries keep allocations
#endif
    unsetenv("SDL_VIDEODRIVER");
    std::vector<std::string> args = {"--no-launcher", "--window-size", window, "--widescreen", view, "--max-frames", "120"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(VASK_KD2_SYNTH_IMAGE);
    const ChildResult r = run_child(VASK_KD2_SYNTH_RUN, args, env);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    if (output) *output = r.output;
    EXPECT_NE(r.output.find("[SCREENSHOT] wrote "), std::string::npos) << r.output;
    Shot shot;
    int n = 0;
    uint8_t* rgb = stbi_load(png.c_str(), &shot.w, &shot.h, &n, 3);
    if (!rgb) return {};
    shot.rgb.resize(size_t(shot.w) * size_t(shot.h));
    for (size_t i = 0; i < shot.rgb.size(); ++i)
      shot.rgb[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    stbi_image_free(rgb);
    return shot;
  }
};

TEST_F(Kd2WideProcess, WideViewCentresTheNativePicture) {
  const Shot off = run("off", "off", "320x224");
  const Shot wide = run("wide", "16:9", "398x224");
  ASSERT_EQ(off.w, 320);
  ASSERT_EQ(off.h, 224);
  ASSERT_EQ(wide.w, 398);
  ASSERT_EQ(wide.h, 224);
  int differing_rows = 0;
  for (int y = 0; y < 224; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(wide.at(39 + x, y), off.at(x, y)) << x << "," << y;
    // The margins: the row's backdrop (the synthetic program's picture is its backdrop bands).
    for (int x : {0, 20, 38, 359, 397}) ASSERT_EQ(wide.at(x, y), off.at(0, y)) << x << "," << y;
    differing_rows += y > 0 && off.at(0, y) != off.at(0, y - 1);
  }
  EXPECT_GT(differing_rows, 4) << "the bands change down the picture";
}

TEST_F(Kd2WideProcess, IntegerCanvasInAFullHdWindow) {
  const Shot off = run("off", "off", "320x224");
  const Shot canvas = run("integer", "16:9", "1920x1080", true);
  ASSERT_EQ(canvas.w, 480);
  ASSERT_EQ(canvas.h, 270);
  const int top = 270 / 2 - 112, x0 = 480 / 2 - 160;
  for (int y = 0; y < 224; y += 7)
    for (int x = 0; x < 320; x += 9) ASSERT_EQ(canvas.at(x0 + x, top + y), off.at(x, y)) << x << "," << y;
}

// The battle mode loads the synthetic battle and calls the battle routine
// at $003BB0: the frames are accepted, and the last one, the screenshot, is
// the wide frame the producer composes from the same battle in process
// (free_hud on and visor offset 0, the program's defaults).
TEST_F(Kd2WideProcess, BattleModeShowsTheAcceptedWideFrame) {
  std::string output;
  const Shot shot = run("battle", "16:9", "398x224", false, {"--script-right", "2", "--script-start", "4"}, &output);
  EXPECT_NE(output.find("[kd2-video] accepted canvas=398x224 scene=battle terrain=B actors=3"), std::string::npos)
      << output;
  ASSERT_EQ(shot.w, 398);
  ASSERT_EQ(shot.h, 224);

  static Kd2BattleScene scene;
  ASSERT_EQ(scene.actors, 3u);
  memcpy(g_rom, scene.rom.rom.data(), scene.rom.rom.size());
  scene.battle.install_ram();
  unsetenv("VASK_KD2_VIDEO_TRACE");
  kd2_video_reset();
  kd2v::s.view = {1, 398, 0};
  kd2v::s.visor_offset = 0;
  kd2v::s.free_hud = 1;
  kd2v::s.world_scene = 1;
  const GenesisVdp* v = scene.battle.vdp.vdp;
  auto argb = [v](uint8_t index) {
    const int table = index >= GVDP_INDEX_HIGHLIGHT ? GENESIS_DAC_HIGHLIGHT
                      : index >= GVDP_INDEX_SHADOW  ? GENESIS_DAC_SHADOW
                                                    : GENESIS_DAC_NORMAL;
    return genesis_dac_colors[table][genesis_dac_index(v->cram[index & 0x3F])];
  };
  static uint32_t want[224][398], native[320];
  for (int y = 0; y < 224; ++y) {
    GvdpCapturedRow r = scene.battle.capture(y);
    uint8_t idx[GVDP_ROW_MAX];
    gvdp_compose_captured(&r, idx);
    for (int x = 0; x < 320; ++x) native[x] = argb(idx[r.left_bar + uint32_t(x)]);
    kd2_video.scanline(v, y, 320, want[y], 398, [](void* c) { return static_cast<const uint32_t*>(c); }, native, &r);
  }
  ASSERT_EQ(kd2v::s.ready, 1);
  ASSERT_EQ(kd2v::s.rejected, 0) << "reasons " << kd2v::s.frame_reasons;
  int differing = 0;
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 398; ++x)
      if (shot.at(x, y) != (want[y][x] & 0xFFFFFF) && differing++ < 5)
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shot.at(x, y) << " want " << want[y][x];
  EXPECT_EQ(differing, 0);
}

}  // namespace
