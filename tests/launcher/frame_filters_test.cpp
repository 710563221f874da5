// The frame blend and the flash limiter on frames in memory, with padded
// pitches whose padding must never be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/ferrox_frame_filters.h"

namespace {

constexpr uint32_t kCanary = 0xDEADBEEF;
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// A frame of W x H pixels with pad spare pixels at the end of every row.
struct Frame {
  int32_t w, h, pad;
  std::vector<uint32_t> px;
  Frame(int32_t w_, int32_t h_, uint32_t colour, int32_t pad_ = 0)
      : w(w_), h(h_), pad(pad_), px(size_t((w + pad) * h)) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w + pad; ++x) px[size_t(y * (w + pad) + x)] = x < w ? colour : kCanary;
  }
  int32_t pitch() const { return (w + pad) * 4; }
  uint32_t& at(int32_t x, int32_t y) { return px[size_t(y * (w + pad) + x)]; }
  bool padding_intact() const {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = w; x < w + pad; ++x)
        if (px[size_t(y * (w + pad) + x)] != kCanary) return false;
    return true;
  }
  // The blue mean over every pixel.
  double blue() const {
    double sum = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) sum += px[size_t(y * (w + pad) + x)] & 0xFF;
    return sum / (w * h);
  }
};

int blend(FerroxFrameBlend* b, Frame& f) { return ferrox_frame_blend_apply(b, f.px.data(), f.w, f.h, f.pitch()); }
int hold(FerroxFrameBlend* b, Frame& f) {
  return ferrox_frame_blend_apply_holding(b, f.px.data(), f.w, f.h, f.pitch());
}
int guard(FerroxFlashGuard* g, Frame& f) { return ferrox_flash_guard_apply(g, f.px.data(), f.w, f.h, f.pitch()); }

TEST(FrameBlend, AveragesWithThePreviousSourceFrame) {
  FerroxFrameBlend* b = ferrox_frame_blend_create();
  ASSERT_NE(b, nullptr);
  Frame first(5, 3, 0xFF0000FF, 3), second(5, 3, 0xFF00FF00, 3);
  Frame third(5, 3, 0x01010101, 3), fourth(5, 3, 0x02020202, 3);
  EXPECT_EQ(blend(b, first), 0);  // stored, unchanged
  EXPECT_EQ(first.at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(blend(b, second), 1);
  EXPECT_EQ(second.at(4, 2), 0xFF007F7Fu);
  // The stored frame is the second as it came, not as shown.
  EXPECT_EQ(blend(b, third), 1);
  EXPECT_EQ(third.at(2, 1), 0x80008000u);
  EXPECT_EQ(blend(b, fourth), 1);
  EXPECT_EQ(fourth.at(3, 0), 0x01010101u);  // 0x01 with 0x02 rounds down
  for (const Frame* f : {&first, &second, &third, &fourth}) EXPECT_TRUE(f->padding_intact());
  // A size change starts over.
  Frame wide(6, 3, kWhite);
  EXPECT_EQ(blend(b, wide), 0);
  EXPECT_EQ(wide.at(0, 0), kWhite);
  ferrox_frame_blend_reset(b);
  Frame again(6, 3, kBlack);
  EXPECT_EQ(blend(b, again), 0);
  ferrox_frame_blend_destroy(b);
}

TEST(FrameBlend, HoldingMixesWithTheStoredFrameOnly) {
  FerroxFrameBlend* b = ferrox_frame_blend_create();
  Frame white(4, 4, kWhite, 1);
  EXPECT_EQ(hold(b, white), 0);  // nothing stored yet: never blends
  EXPECT_EQ(hold(b, white), 0);
  Frame black(4, 4, kBlack, 1);
  EXPECT_EQ(blend(b, black), 0);
  for (int i = 0; i < 3; ++i) {
    Frame w(4, 4, kWhite, 1);
    EXPECT_EQ(hold(b, w), 1);
    EXPECT_EQ(w.at(1, 1), 0xFF7F7F7Fu) << "every frame mixes with the one stored by apply";
    EXPECT_TRUE(w.padding_intact());
  }
  Frame other(3, 4, kWhite);
  EXPECT_EQ(hold(b, other), 0);  // a new size: grown, nothing stored
  EXPECT_EQ(hold(b, other), 0);
  ferrox_frame_blend_destroy(b);
}

TEST(FrameFilters, RefuseBadFramesAndNulls) {
  FerroxFrameBlend* b = ferrox_frame_blend_create();
  FerroxFlashGuard* g = ferrox_flash_guard_create();
  Frame f(4, 2, kWhite);
  struct Case {
    uint32_t* px;
    int32_t w, h, pitch;
  } cases[] = {{nullptr, 4, 2, 16}, {f.px.data(), 0, 2, 16}, {f.px.data(), 4, -1, 16}, {f.px.data(), 4, 2, 15}};
  for (const Case& c : cases) {
    EXPECT_EQ(ferrox_frame_blend_apply(b, c.px, c.w, c.h, c.pitch), 0);
    EXPECT_EQ(ferrox_frame_blend_apply_holding(b, c.px, c.w, c.h, c.pitch), 0);
    EXPECT_EQ(ferrox_flash_guard_apply(g, c.px, c.w, c.h, c.pitch), 0);
  }
  EXPECT_EQ(b->frame, nullptr) << "a refused frame allocates nothing";
  EXPECT_EQ(g->frames, 0u);
  EXPECT_EQ(ferrox_frame_blend_apply(nullptr, f.px.data(), 4, 2, 16), 0);
  EXPECT_EQ(ferrox_flash_guard_apply(nullptr, f.px.data(), 4, 2, 16), 0);
  ferrox_frame_blend_reset(nullptr);
  ferrox_frame_blend_destroy(nullptr);
  ferrox_flash_guard_reset(nullptr);
  ferrox_flash_guard_destroy(nullptr);
  ferrox_flash_guard_set_limit(nullptr, 5);
  EXPECT_EQ(ferrox_flash_guard_get_limit(nullptr), 0);
  FerroxFlashGuardStats s{};
  s.frames = 9;
  ferrox_flash_guard_get_stats(nullptr, &s);
  EXPECT_EQ(s.frames, 0u);
  ferrox_flash_guard_get_stats(g, nullptr);
  ferrox_frame_blend_destroy(b);
  ferrox_flash_guard_destroy(g);
}

// A sequence of black (B) and white (W) frames through a guard, with the
// frame's blue mean after each call and whether it was changed.
struct Step {
  int changed;
  double blue;
};

std::vector<Step> run_guard(FerroxFlashGuard* g, const std::string& sequence, int32_t w, int32_t h, int32_t pad) {
  std::vector<Step> steps;
  for (char c : sequence) {
    Frame f(w, h, c == 'W' ? kWhite : kBlack, pad);
    const int changed = guard(g, f);
    EXPECT_TRUE(f.padding_intact());
    steps.push_back({changed, f.blue()});
  }
  return steps;
}

TEST(FlashGuard, SoftensACutForTwoFrames) {
  // A few sizes and pitches: the weight rule does not depend on them.
  struct Size {
    int32_t w, h, pad;
  } sizes[] = {{8, 6, 0}, {13, 7, 3}, {320, 224, 0}};
  for (const Size& z : sizes) {
    FerroxFlashGuard* g = ferrox_flash_guard_create();
    ASSERT_EQ(ferrox_flash_guard_get_limit(g), 12);
    const std::vector<Step> s = run_guard(g, "BWWW", z.w, z.h, z.pad);
    EXPECT_EQ(s[0].changed, 0);
    // Weight 12 * 256 / 255 = 12: about 5 % of the way to white.
    EXPECT_EQ(s[1].changed, 1);
    EXPECT_NEAR(s[1].blue, 255.0 * 12 / 256, 1.0) << z.w;
    EXPECT_EQ(s[2].changed, 1) << "the second limited frame of the run";
    EXPECT_GT(s[2].blue, s[1].blue);
    EXPECT_LT(s[2].blue, 30.0);
    EXPECT_EQ(s[3].changed, 0) << "no reversal: the third white passes";
    EXPECT_EQ(s[3].blue, 255.0);
    FerroxFlashGuardStats st;
    ferrox_flash_guard_get_stats(g, &st);
    EXPECT_EQ(st.frames, 4u);
    EXPECT_EQ(st.limited, 2u);
    EXPECT_EQ(st.flashes, 0u);
    EXPECT_EQ(st.max_change, 255u);
    EXPECT_EQ(st.holding, 0u);
    ferrox_flash_guard_destroy(g);
  }
}

TEST(FlashGuard, HoldsAlternationDownUntilItStops) {
  FerroxFlashGuard* g = ferrox_flash_guard_create();
  std::string alternation;
  for (int i = 0; i < 20; ++i) alternation += "BW";
  const std::vector<Step> s = run_guard(g, alternation, 16, 10, 2);
  for (size_t i = 1; i < s.size(); ++i) {
    if (alternation[i] == 'W') {
      EXPECT_EQ(s[i].changed, 1) << i;
      EXPECT_LT(s[i].blue, 255.0 * 0.06) << "white frame " << i << " stays near black";
    } else {
      EXPECT_EQ(s[i].changed, 0) << "black frame " << i << " is close to what was shown";
    }
  }
  FerroxFlashGuardStats st;
  ferrox_flash_guard_get_stats(g, &st);
  EXPECT_EQ(st.flashes, 1u) << "one episode";
  EXPECT_EQ(st.holding, 1u);
  // It stops on white: brightened by about the limit a frame while the hold
  // lasts (44 frames from the last reversal, on the last black frame).
  const std::vector<Step> after = run_guard(g, std::string(60, 'W'), 16, 10, 2);
  double last = s.back().blue;
  int limited = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i].changed) {
      ++limited;
      EXPECT_GT(after[i].blue, last);
      EXPECT_LE(after[i].blue - last, 13.0) << "step " << i;
    }
    last = after[i].blue;
  }
  EXPECT_GE(limited, 19) << "the hold keeps easing until white is reached";
  EXPECT_EQ(after.back().blue, 255.0);
  // Past the hold, a cut that is no reversal is limited for two frames
  // again: down to black in steps below the limit, then a cut to white.
  for (int level = 245; level >= 0; level -= 10) {
    const uint32_t grey = 0xFF000000u | uint32_t(level) * 0x010101u;
    Frame f(16, 10, grey, 2);
    EXPECT_EQ(guard(g, f), 0) << level;
  }
  const std::vector<Step> cut = run_guard(g, "WWWW", 16, 10, 2);
  EXPECT_EQ(cut[0].changed, 1);
  EXPECT_EQ(cut[1].changed, 1);
  EXPECT_EQ(cut[2].changed, 0);
  EXPECT_EQ(cut[3].changed, 0);
  ferrox_flash_guard_get_stats(g, &st);
  EXPECT_EQ(st.flashes, 1u);
  EXPECT_EQ(st.holding, 0u);
  ferrox_flash_guard_destroy(g);
}

TEST(FlashGuard, LimitsAndReset) {
  FerroxFlashGuard* g = ferrox_flash_guard_create();
  ferrox_flash_guard_set_limit(g, 300);
  EXPECT_EQ(ferrox_flash_guard_get_limit(g), 255);
  ferrox_flash_guard_set_limit(g, -5);
  EXPECT_EQ(ferrox_flash_guard_get_limit(g), 0);
  std::vector<Step> off = run_guard(g, "BWBW", 8, 4, 1);
  for (const Step& s : off) EXPECT_EQ(s.changed, 0) << "limit 0 is off";
  EXPECT_EQ(g->frames, 0u);
  ferrox_flash_guard_set_limit(g, 12);
  run_guard(g, "BWBW", 8, 4, 1);
  FerroxFlashGuardStats before;
  ferrox_flash_guard_get_stats(g, &before);
  ferrox_flash_guard_reset(g);
  FerroxFlashGuardStats after;
  ferrox_flash_guard_get_stats(g, &after);
  EXPECT_EQ(after.frames, before.frames);
  EXPECT_EQ(after.limited, before.limited);
  EXPECT_EQ(after.flashes, before.flashes);
  EXPECT_EQ(after.holding, 0u);
  // After a reset the next frame is the first again.
  const std::vector<Step> s = run_guard(g, "W", 8, 4, 1);
  EXPECT_EQ(s[0].changed, 0);
  // A limited frame replaces what was stored: the next comparison is against
  // the eased picture.
  const std::vector<Step> t = run_guard(g, "BB", 8, 4, 1);
  EXPECT_EQ(t[0].changed, 1);
  EXPECT_EQ(t[1].changed, 1);
  EXPECT_LT(t[1].blue, t[0].blue);
  ferrox_flash_guard_destroy(g);
}

}  // namespace
