// The canvases of kd1_video_test's whole-canvas groups (5, 6, 12 and 14),
// written as PNGs beside this test (video_tool/group<N>.png) for people who
// want to look at them, and read back: each file has its canvas's size and
// pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "tools/kd1_video_test/kd1_video_checks.h"

namespace {

// Installs a hook in the shared checks that copies the canvases they hand over into a map keyed by
// group number, then takes the listed groups through a PNG file and back. The hook has to be set
// before the checks run, because nothing else fills the map.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};
std::map<int, Shot> g_shots;  // the last canvas of each group

std::filesystem::path shot_path(int group) {
  return std::filesystem::path(VASK_KD1_TEST_DIR) / "video_tool" / ("group" + std::to_string(group) + ".png");
}

// Pitch counts pixels, not bytes, and may exceed w; the copy is packed without gaps. The top byte
// of a pixel is dropped and the rest stored as R, G, B: at w = 480, pixel (2, 1) lands at byte
// (480 + 2) * 3 = 1446.
void keep_canvas(int group, const uint32_t* pixels, int w, int h, int pitch) {
  Shot s;
  s.w = w;
  s.h = h;
  s.rgb.resize((size_t)w * (size_t)h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[(size_t)y * (size_t)pitch + (size_t)x];
      uint8_t* o = &s.rgb[((size_t)y * (size_t)w + (size_t)x) * 3];
      o[0] = (uint8_t)(p >> 16);
      o[1] = (uint8_t)(p >> 8);
      o[2] = (uint8_t)p;
    }
  g_shots[group] = std::move(s);
}

TEST(Kd1VideoCanvases, WrittenAsPngs) {
  kd1_video_checks_canvas = keep_canvas;
  ASSERT_EQ(kd1_video_checks_run(), 0);
  kd1_video_checks_canvas = nullptr;
  const struct {
    int group, w, h;
  } expected[] = {{5, 480, 270}, {6, 480, 270}, {12, 480, 270}, {14, 427, 240}};
  std::filesystem::create_directories(shot_path(5).parent_path());
  for (const auto& e : expected) {
    SCOPED_TRACE("group " + std::to_string(e.group));
    // Checked before the lookup, since operator[] would insert an empty Shot for an absent group.
    ASSERT_EQ(g_shots.count(e.group), 1u);
    const Shot& s = g_shots[e.group];
    ASSERT_EQ(s.w, e.w);
    ASSERT_EQ(s.h, e.h);
    ASSERT_TRUE(stbi_write_png(shot_path(e.group).c_str(), s.w, s.h, 3, s.rgb.data(), s.w * 3));
    int w = 0, h = 0, comp = 0;
    // Asking for 3 channels gives the bytes the layout of s.rgb, and PNG is lossless, so they must
    // match exactly.
    uint8_t* back = stbi_load(shot_path(e.group).c_str(), &w, &h, &comp, 3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, e.w);
    EXPECT_EQ(h, e.h);
    EXPECT_TRUE(std::equal(s.rgb.begin(), s.rgb.end(), back));
    stbi_image_free(back);
  }
}

}  // namespace
