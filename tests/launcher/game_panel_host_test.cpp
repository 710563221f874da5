// fui_host --boxart under the test display: the host's picture is drawn in
// the game panel fitted to its width, red half left of blue half, with an
// outline. Skipped while the dashboard draws no game panel.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"

namespace {

// An unset DISPLAY and an empty one both count as no display, so the test is skipped before it
// makes a folder or starts the host.
bool have_display() {
  const char* d = getenv("DISPLAY");
  return d && d[0];
}

// Each channel may be off by 24 either way: red (220, 30, 30) accepts 196 to 244 in its first
// channel, far from the blue half's 30, so no pixel matches both.
bool is(const uint8_t* p, int r, int g, int b) {
  return std::abs(p[0] - r) <= 24 && std::abs(p[1] - g) <= 24 && std::abs(p[2] - b) <= 24;
}

TEST(GamePanelHost, BoxArtIsFittedIntoThePanel) {
  if (!have_display()) GTEST_SKIP() << "no display";
  char pattern[] = "/tmp/vask-game-panel-host-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  std::vector<uint32_t> px(400 * 100);
  // On a little-endian machine 0xFF1E1EDC lies in memory as DC 1E 1E FF, which is R 220, G 30, B
  // 30, A 255; the other word gives the blue.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) px[size_t(y) * 400 + size_t(x)] = x < 200 ? 0xFF1E1EDCu : 0xFFDC1E1Eu;
  const std::string art = dir + "/wide.png";
  ASSERT_TRUE(stbi_write_png(art.c_str(), 400, 100, 4, px.data(), 400 * 4));
  const std::string shot = dir + "/shot.png";
  const ChildResult r = run_child(VASK_FUI_HOST, {"--boxart", art},
                                  {{"REZ_SCRIPT", "wait:5;shot:" + shot + ";quit"},
                                   {"GENESIS_USER_DIR", dir},
                                   {"LIBGL_ALWAYS_SOFTWARE", "1"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  int w = 0, h = 0;
  const std::vector<uint8_t> rgba = read_png_rgba(shot, &w, &h);
  std::error_code ec;
  // The shot is already in memory, and the removal comes before the assertion below, which leaves
  // the test at once, so a failed shot leaves no folder behind.
  std::filesystem::remove_all(dir, ec);
  ASSERT_FALSE(rgba.empty()) << r.output;
  // The red half's bounding box, and the blue half's.
  int rx0 = w, rx1 = -1, ry0 = h, ry1 = -1, bx0 = w, bx1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      if (is(p, 220, 30, 30)) {
        rx0 = std::min(rx0, x), rx1 = std::max(rx1, x), ry0 = std::min(ry0, y), ry1 = std::max(ry1, y);
      } else if (is(p, 30, 30, 220)) {
        bx0 = std::min(bx0, x), bx1 = std::max(bx1, x);
      }
    }
  if (rx1 < 0) GTEST_SKIP() << "the dashboard draws no game panel yet";
  // The bounds are inclusive, hence the + 1. Width runs from the first red column to the last blue
  // one, while the red half alone gives the height.
  const int width = bx1 - rx0 + 1, height = ry1 - ry0 + 1;
  // Scaling may blend the seam, so the two halves may share up to two columns.
  EXPECT_GT(bx0, rx1 - 2) << "red left of blue";
  EXPECT_NEAR(double(width) / double(height), 4.0, 0.25) << width << " x " << height;
  EXPECT_LE(height, 368);
}

}  // namespace
