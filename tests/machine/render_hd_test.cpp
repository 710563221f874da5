// What the renderer reports to the HD raster recorder: row geometry, the
// plane-wrap marker, one span per drawn tile and sprite column, operator
// pixels, and ineligibility when a host hook changes a row. A recording fake
// stands in for the recorder (its definitions keep the real one out of the
// link).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"
#include "tests/machine/render_fixture.h"

namespace {

// Replaces the recorder's entry points with fakes that append their arguments to s_rec, so tests
// can check what the renderer sent. A test builds a RenderFixture, renders or captures a row, then
// reads s_rec. The renderer calls begin_row first, and the flag set there decides whether spans
// follow; end_row or an ineligible report lowers it again. SetUp starts each test with an empty
// Recorder, and a test needing a second clean reading assigns another one.
struct Span {
  int layer, x, count;
  uint32_t pattern;
  int first, flip, base, priority, mask;
};
struct Op { int x, light, high; };
struct Begin { int row, width, start, active, backdrop, outside, display, sh; };

struct Recorder {
  bool capture = true;  // what begin_row makes of the capture flag
  std::vector<Begin> begins;
  std::vector<Span> spans;
  std::vector<Op> ops;
  int ends = 0, ineligible = 0, diagnostics = 0;
  uint32_t diag_on = 0, diag_phase = 0, diag_mask = 0;
} s_rec;

}  // namespace

// Defined outside the unnamed namespace, like the functions below, because the renderer's
// references need external linkage to resolve here.
int g_gvdp_hd_capture_active = 0;

void gvdp_hd_begin_row(const GenesisVdp*, int row, int width, int start, int active, int backdrop,
                       int outside, int display, int sh) {
  s_rec.begins.push_back({row, width, start, active, backdrop, outside, display, sh});
  g_gvdp_hd_capture_active = s_rec.capture ? 1 : 0;
}
// Keeps only the latest values; the counter tells a test whether the call came at all.
void gvdp_hd_set_diagnostic(int on, uint32_t phase, uint32_t mask) {
  ++s_rec.diagnostics;
  s_rec.diag_on = (uint32_t)on;
  s_rec.diag_phase = phase;
  s_rec.diag_mask = mask;
}
void gvdp_hd_emit(int layer, int x, int count, uint32_t pattern, int first, int flip, int base,
                  int priority, int mask) {
  s_rec.spans.push_back({layer, x, count, pattern, first, flip, base, priority, mask});
}
void gvdp_hd_operator(int x, int light, int high) { s_rec.ops.push_back({x, light, high}); }
void gvdp_hd_end_row(void) {
  ++s_rec.ends;
  g_gvdp_hd_capture_active = 0;
}
// Lowering the flag here also stops recording for the rest of the row.
void gvdp_hd_ineligible(void) {
  ++s_rec.ineligible;
  g_gvdp_hd_capture_active = 0;
}
void gvdp_hd_reset(void) {}

namespace {

class RenderHd : public ::testing::Test {
 protected:
  void SetUp() override { s_rec = Recorder(); }
  // The fixture's constructor does not reset these two hooks, so one left set would reach the next
  // test.
  void TearDown() override {
    gvdp_set_host_sprites(nullptr, nullptr);
    gvdp_set_ext_tiles(nullptr);
  }
  std::vector<Span> layer(int l) const {
    std::vector<Span> out;
    for (const auto& s : s_rec.spans)
      if (s.layer == l) out.push_back(s);
    return out;
  }
};

TEST_F(RenderHd, RowGeometryAndDiagnostic) {
  RenderFixture f;
  f.reg(7, 0x15);
  f.reg(12, 0x89);
  f.hscroll(0, 0, 37);
  // Must follow the construction of f, which sets canvas, bar and diagnostic back to 0.
  gvdp_set_ws_canvas(340);
  gvdp_set_ws_bar_black(1);
  gvdp_set_bgdiag(1);
  f.render(0);
  ASSERT_EQ(s_rec.begins.size(), 1u);
  const Begin& b = s_rec.begins[0];
  EXPECT_EQ(b.width, 340);
  // The 320 active pixels are centred in the canvas: (340 - 320) / 2 = 10.
  EXPECT_EQ(b.start, 10);
  EXPECT_EQ(b.active, 320);
  EXPECT_EQ(b.backdrop, 0x15);
  EXPECT_EQ(b.outside, 192);
  EXPECT_EQ(b.display, 1);
  EXPECT_EQ(b.sh, 1);
  EXPECT_EQ(s_rec.diagnostics, 1);
  EXPECT_EQ(s_rec.diag_on, 1u);
  // Plane B's scroll of 37 plus the 10-pixel left margin. The mask below is the plane width less
  // one: 64 cells * 8 - 1 = 511.
  EXPECT_EQ(s_rec.diag_phase, 37u + 10u);
  EXPECT_EQ(s_rec.diag_mask, 511u);
  EXPECT_EQ(s_rec.ends, 1);

  s_rec = Recorder();
  f.reg(1, 0x04);  // display off: geometry only
  f.render(1);
  ASSERT_EQ(s_rec.begins.size(), 1u);
  EXPECT_EQ(s_rec.begins[0].display, 0);
  EXPECT_EQ(s_rec.diagnostics, 0);
  EXPECT_TRUE(s_rec.spans.empty());
  EXPECT_EQ(s_rec.ends, 1);
}

TEST_F(RenderHd, PlaneSpansTileTheRow) {
  RenderFixture f;
  f.pattern_fill(1, 0x12345678);
  f.fill_plane(Plane::B, tile(1, 2, true, true));
  // A scroll of 3 moves the plane right, so x 0 shows plane pixel -3 & 511 = 509, and 509 & 7 = 5.
  // Three pixels of that tile remain.
  f.hscroll(0, 0, 3);  // plane B starts 5 pixels into a tile
  f.render(0);
  auto b = layer(1);
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b[0].x, 0);
  EXPECT_EQ(b[0].first, 5);
  EXPECT_EQ(b[0].count, 3);
  // The pattern arrives unflipped, with the flip reported beside it. Base is palette 2 * 16 = 32.
  EXPECT_EQ(b[0].pattern, 0x12345678u);
  EXPECT_EQ(b[0].flip, 1);
  EXPECT_EQ(b[0].base, 32);
  EXPECT_EQ(b[0].priority, 1);
  // The mask covers all eight pattern pixels, even though this span draws only three.
  EXPECT_EQ(b[0].mask, 0xFF);
  // Spans must join without gap or overlap and stay inside one tile: 3 pixels, then 39 full tiles,
  // then 5, which makes 320.
  int next = 0;
  for (const auto& s : b) {
    ASSERT_EQ(s.x, next);
    ASSERT_GE(s.count, 1);
    ASSERT_LE(s.first + s.count, 8);
    next += s.count;
  }
  EXPECT_EQ(next, 320);
  // Plane A holds only blank pattern 0 here, so transparent tiles are reported too.
  EXPECT_EQ(layer(0).size(), 40u) << "plane A, unscrolled: one span per tile";

  s_rec = Recorder();
  // Set after the reset, which would put it back to true.
  s_rec.capture = false;  // not recording: no spans produced
  f.render(0);
  EXPECT_TRUE(s_rec.spans.empty());
}

TEST_F(RenderHd, SpriteColumnsAndOperators) {
  RenderFixture f;
  f.reg(12, 0x89);
  f.pattern_fill(1, 0x10203040);
  f.pattern_fill(2, 0xEEFF0000);
  // Link 1 leads on to the next sprite, whose link 0 ends the list.
  f.sprite(0, -4, 0, 2, 1, 1, tile(1, 1, true));  // columns at -4 and 4
  f.sprite(1, 100, 0, 1, 1, 0, tile(2, 3));        // operators
  f.render(0);
  auto s = layer(2);
  ASSERT_EQ(s.size(), 3u);
  // Column 0: clipped to x 0, pixels 4-7 of the pattern: 3 0 4 0.
  EXPECT_EQ(s[0].x, 0);
  EXPECT_EQ(s[0].count, 4);
  EXPECT_EQ(s[0].first, 4);
  // Bit 0 is the first drawn pixel, so 3 0 4 0 sets bits 0 and 2. Unlike a plane span's mask, this
  // one is cut to the visible pixels.
  EXPECT_EQ(s[0].mask, 0x5);
  EXPECT_EQ(s[0].base, 16);
  EXPECT_EQ(s[0].priority, 1);
  // Column 1 is pattern 2 (one cell tall): colours 14 14 15 15, palette 1,
  // so colours, not operators.
  EXPECT_EQ(s[1].x, 4);
  EXPECT_EQ(s[1].count, 8);
  EXPECT_EQ(s[1].first, 0);
  EXPECT_EQ(s[1].pattern, 0xEEFF0000u);
  EXPECT_EQ(s[1].mask, 0x0F);
  // The operator sprite draws no colour: an empty mask, four operator pixels.
  EXPECT_EQ(s[2].x, 100);
  EXPECT_EQ(s[2].mask, 0);
  // With palette 3 and shadow/highlight on, colour 14 lightens x 100 and 101, and colour 15
  // darkens 102 and 103.
  ASSERT_EQ(s_rec.ops.size(), 4u);
  EXPECT_EQ(s_rec.ops[0].x, 100);
  EXPECT_EQ(s_rec.ops[0].light, 1);
  EXPECT_EQ(s_rec.ops[2].x, 102);
  EXPECT_EQ(s_rec.ops[2].light, 0);
  EXPECT_EQ(s_rec.ops[2].high, 0);
}

TEST_F(RenderHd, CaptureReportsWhatARenderReports) {
  RenderFixture f;
  f.reg(12, 0x89);
  f.pattern_fill(1, 0x12345678);
  f.pattern_fill(2, 0xEEFF0000);
  f.fill_plane(Plane::A, tile(1, 1));
  f.fill_plane(Plane::B, tile(1, 2, true, true));
  f.hscroll(0, 3, 5);
  f.sprite(0, 30, 0, 2, 1, 1, tile(1, 1, true));
  f.sprite(1, 100, 0, 1, 1, 0, tile(2, 3));  // operators
  f.render(0);
  // Copied before the reset so the capture's report can be compared span by span, in the same
  // order.
  Recorder rendered = s_rec;
  s_rec = Recorder();
  auto rec = std::make_unique<GvdpCapturedRow>();
  ASSERT_EQ(gvdp_capture_presented_scanline(f.vdp, 0, rec.get()), 320);
  ASSERT_EQ(s_rec.spans.size(), rendered.spans.size());
  ASSERT_FALSE(s_rec.spans.empty());
  for (size_t i = 0; i < s_rec.spans.size(); ++i) {
    const Span &c = s_rec.spans[i], &r = rendered.spans[i];
    EXPECT_TRUE(c.layer == r.layer && c.x == r.x && c.count == r.count && c.pattern == r.pattern &&
                c.first == r.first && c.flip == r.flip && c.base == r.base &&
                c.priority == r.priority && c.mask == r.mask)
        << "span " << i;
  }
  EXPECT_EQ(s_rec.ops.size(), rendered.ops.size());
  // Expected even though the fixture leaves the background diagnostic at 0.
  EXPECT_EQ(s_rec.diagnostics, 1);
  EXPECT_EQ(s_rec.ends, 1);
}

TEST_F(RenderHd, HostHooksMakeTheFrameIneligible) {
  RenderFixture f;
  gvdp_set_host_sprites([](void*, const GenesisVdp*, GvdpHostSpriteRow*) {}, nullptr);
  f.render(0);
  EXPECT_EQ(s_rec.ineligible, 0) << "a callback that changes nothing";
  // One changed pixel is enough to make the row ineligible, whereas the empty callback above was
  // not.
  gvdp_set_host_sprites([](void*, const GenesisVdp*, GvdpHostSpriteRow* r) { r->color[3] = 9; },
                        nullptr);
  f.render(0);
  EXPECT_EQ(s_rec.ineligible, 1);
  s_rec = Recorder();
  auto rec = std::make_unique<GvdpCapturedRow>();
  // Removed so that the tile hook alone accounts for the result below.
  gvdp_set_host_sprites(nullptr, nullptr);
  // Static because the hook keeps pointing here until TearDown, after the test body's locals are
  // gone.
  static uint8_t lines[2048];
  gvdp_set_ext_tiles(lines);
  ASSERT_EQ(gvdp_capture_presented_scanline(f.vdp, 0, rec.get()), 320);
  EXPECT_EQ(s_rec.ineligible, 1) << "a capture with any host hook set";
}

}  // namespace
