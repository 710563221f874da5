// HD raster recorder: its calls against the limits, publication and slot
// rotation with held readers, the interning caches, and the composition rule
// of the reference renderer on hand-built rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/machine/vdp_hd.h"
#include "runtime/machine/vdp_hd_internal.h"
#include "runtime/machine/vdp_render_internal.h"
#include "tests/machine/render_fixture.h"

namespace {

// ---- recorder calls ------------------------------------------------------------

constexpr int kRows = 224;  // the fixture's output height (H40, V28)
constexpr int kWidth = 320;

// Drives the recorder as the renderer and the row sink do; releases what it
// holds at the end.
struct Hd {
  RenderFixture f;
  uint32_t palette[256];
  std::vector<const HdRasterHeader*> held;

  Hd() {
    gvdp_hd_reset();
    EXPECT_EQ(gvdp_hd_enable(1), 1);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i;
  }
  ~Hd() {
    for (const HdRasterHeader* h : held) gvdp_hd_release(h);
    gvdp_hd_reset();
  }
  void begin(int row, int width = kWidth) {
    gvdp_hd_begin_row(f.vdp, row, width, 0, width, 1, 1, 1, 0);
  }
  // Rows [from, to): one plane-A span each, closed and given the palette.
  void rows(int from, int to) {
    for (int r = from; r < to; ++r) {
      begin(r);
      gvdp_hd_emit(0, 0, 8, 0x12345678u, 0, 0, 16, 0, 0xFF);
      gvdp_hd_end_row();
      gvdp_hd_bind_palette(r, palette, 256);
    }
  }
  void frame() { rows(0, kRows); }
  // Takes the published frame and keeps it until the end (null when none).
  const HdRasterHeader* hold() {
    const HdRasterHeader* h = gvdp_hd_acquire();
    if (h) held.push_back(h);
    return h;
  }
  void drop(const HdRasterHeader* h) {
    gvdp_hd_release(h);
    held.erase(std::find(held.begin(), held.end(), h));
  }
  // The published frame's serial, 0 when none is published.
  static uint64_t published_serial() {
    const HdRasterHeader* h = gvdp_hd_acquire();
    uint64_t s = h ? h->serial : 0;
    gvdp_hd_release(h);
    return s;
  }
};

struct ApiCase {
  const char* name;
  void (*run)(Hd& hd);
};

const ApiCase kApiCases[] = {
    {"PlaneSpansContinueSpriteSpansDoNot",
     [](Hd& hd) {
       constexpr uint32_t kP = 0xABCDEF01u, kQ = 0x55555555u;
       hd.begin(0);
       // (8, 3) + (11, 5) of one pattern row: one plane span, two sprite spans.
       gvdp_hd_emit(0, 8, 3, kP, 0, 0, 32, 1, 0xFF);
       gvdp_hd_emit(0, 11, 5, kP, 3, 0, 32, 1, 0xFF);
       gvdp_hd_emit(0, 16, 4, kP, 0, 0, 32, 1, 0xFF);  // 8 + 4 > 8: a new span
       gvdp_hd_emit(0, 20, 2, kP, 4, 1, 32, 1, 0xFF);  // flip differs
       gvdp_hd_emit(0, 22, 1, kP, 6, 1, 48, 1, 0xFF);  // palette differs
       gvdp_hd_emit(0, 23, 1, kQ, 7, 1, 48, 1, 0xFF);  // pattern row differs
       gvdp_hd_emit(0, 24, 2, kQ, 0, 1, 48, 1, 0xFF);  // first pixel differs
       gvdp_hd_emit(0, 26, 2, kQ, 2, 1, 48, 1, 0xFF);  // continues: count 4
       gvdp_hd_emit(0, 28, 2, kQ, 5, 1, 48, 1, 0xFF);  // first pixel differs
       gvdp_hd_emit(2, 8, 3, kP, 0, 0, 32, 1, 0x07);
       gvdp_hd_emit(2, 11, 5, kP, 3, 0, 32, 1, 0x1F);
       gvdp_hd_end_row();
       gvdp_hd_bind_palette(0, hd.palette, 256);
       hd.rows(1, kRows);
       const HdRasterHeader* h = hd.hold();
       ASSERT_NE(h, nullptr);
       const HdRasterRow& r = h->rows[0];
       struct Want {
         uint32_t x, count, first;
       };
       const Want want[] = {{8, 8, 0}, {16, 4, 0}, {20, 2, 4}, {22, 1, 6},
                            {23, 1, 7}, {24, 4, 0}, {28, 2, 5}};
       ASSERT_EQ(r.a_count, 7u);
       for (uint32_t i = 0; i < 7; ++i) {
         const HdSpan& a = h->spans[r.a_first + i];
         EXPECT_EQ(a.x, want[i].x) << i;
         EXPECT_EQ(hd_span_count(a), want[i].count) << i;
         EXPECT_EQ(hd_span_first(a), want[i].first) << i;
         EXPECT_EQ(hd_span_priority(a), 1u);
         EXPECT_EQ(h->patterns[a.pattern], i < 4 ? kP : kQ) << i;
       }
       EXPECT_EQ(hd_span_base(h->spans[r.a_first]), 32u);
       EXPECT_EQ(hd_span_flip(h->spans[r.a_first + 2]), 1u);
       EXPECT_EQ(hd_span_mask(h->spans[r.a_first]), 0xFFu);
       EXPECT_EQ(r.b_first, r.a_first + 7);
       EXPECT_EQ(r.b_count, 0u);
       ASSERT_EQ(r.s_count, 2u);
       EXPECT_EQ(r.s_first, r.b_first);
       EXPECT_EQ(hd_span_count(h->spans[r.s_first]), 3u);
       EXPECT_EQ(hd_span_mask(h->spans[r.s_first]), 0x07u);
       EXPECT_EQ(hd_span_first(h->spans[r.s_first + 1]), 3u);
       EXPECT_EQ(hd_span_mask(h->spans[r.s_first + 1]), 0x1Fu);
       // Pattern rows kP, kQ and the other rows' one, each listed once.
       EXPECT_EQ(h->pattern_count, 3u);
       EXPECT_EQ(h->span_total, 9u + (kRows - 1));
     }},
    {"SpriteSpansSortedByX",
     [](Hd& hd) {
       hd.begin(0);
       for (int x : {300, 5, 120, 5, 0}) gvdp_hd_emit(2, x, 8, (uint32_t)x, 0, 0, 0, 0, 0xFF);
       gvdp_hd_end_row();
       gvdp_hd_bind_palette(0, hd.palette, 256);
       hd.rows(1, kRows);
       const HdRasterHeader* h = hd.hold();
       ASSERT_NE(h, nullptr);
       const HdRasterRow& r = h->rows[0];
       ASSERT_EQ(r.s_count, 5u);
       uint32_t want[] = {0, 5, 5, 120, 300};
       for (uint32_t i = 0; i < 5; ++i) {
         EXPECT_EQ(h->spans[r.s_first + i].x, want[i]);
         EXPECT_EQ(h->patterns[h->spans[r.s_first + i].pattern], want[i]);
       }
     }},
    {"SpanLimitsPerLayerAndPerFrame",
     [](Hd& hd) {
       hd.frame();
       ASSERT_NE(Hd::published_serial(), 0u);
       // 584 sprite spans fit in a row; the 585th invalidates the frame and
       // withdraws the published one at once.
       hd.begin(0);
       for (int i = 0; i < 584; ++i) gvdp_hd_emit(2, 0, 1, 0, 0, 0, 0, 0, 1);
       EXPECT_EQ(g_gvdp_hd_capture_active, 1);
       EXPECT_NE(Hd::published_serial(), 0u);
       gvdp_hd_emit(2, 0, 1, 0, 0, 0, 0, 0, 1);
       EXPECT_EQ(g_gvdp_hd_capture_active, 0);
       EXPECT_EQ(Hd::published_serial(), 0u);
       gvdp_hd_end_row();
       hd.rows(1, kRows);
       EXPECT_EQ(Hd::published_serial(), 0u);
       // 584 spans on each layer of 160 rows are 280,320: the frame's limit.
       // One span more in a later row does not fit.
       for (int extra = 0; extra < 2; ++extra) {
         for (int r = 0; r < kRows; ++r) {
           hd.begin(r);
           for (int layer = 0; layer < 3 && r < 160; ++layer)
             for (int i = 0; i < 584; ++i) gvdp_hd_emit(layer, 0, 1, 0, 0, 0, 0, 0, 1);
           if (r == 200 && extra) gvdp_hd_emit(0, 0, 1, 0, 0, 0, 0, 0, 1);
           gvdp_hd_end_row();
           gvdp_hd_bind_palette(r, hd.palette, 256);
         }
         const HdRasterHeader* h = gvdp_hd_acquire();
         EXPECT_EQ(h != nullptr, extra == 0);
         if (h) {
           EXPECT_EQ(h->span_total, HD_FRAME_SPANS);
         }
         gvdp_hd_release(h);
       }
     }},
    {"RowAndSpanChecksInvalidate",
     [](Hd& hd) {
       struct Bad {
         int width, start, active, row;
       };
       const Bad rows[] = {{0, 0, 0, 1}, {513, 0, 513, 1}, {256, 0, 256, 1},
                           {320, 321, 0, 1}, {320, 10, 311, 1}, {320, 0, 320, kRows},
                           {320, -1, 320, 1}, {320, 0, -1, 1}};
       for (const Bad& b : rows) {
         hd.frame();
         hd.rows(0, 1);
         gvdp_hd_begin_row(hd.f.vdp, b.row, b.width, b.start, b.active, 0, 0, 1, 0);
         EXPECT_EQ(g_gvdp_hd_capture_active, 0) << b.width << " " << b.start << " " << b.active;
         hd.rows(1, kRows);
         EXPECT_EQ(Hd::published_serial(), 0u) << b.width << " " << b.start << " " << b.active;
       }
       struct BadSpan {
         int x, count, first;
       };
       const BadSpan spans[] = {{0, 9, 0}, {0, 4, 5}, {320, 1, 0}, {316, 5, 0}, {-1, 1, 0},
                                {0, 1, -1}, {0, -1, 0}};
       for (const BadSpan& s : spans) {
         hd.frame();
         hd.begin(0);
         gvdp_hd_emit(0, s.x, s.count, 1, s.first, 0, 0, 0, 0xFF);
         EXPECT_EQ(g_gvdp_hd_capture_active, 0) << s.x << " " << s.count << " " << s.first;
         gvdp_hd_end_row();
         hd.rows(1, kRows);
         EXPECT_EQ(Hd::published_serial(), 0u) << s.x << " " << s.count << " " << s.first;
       }
       // The widest and the last span that fit.
       hd.begin(0, 512);
       gvdp_hd_emit(0, 504, 8, 1, 0, 0, 0, 0, 0xFF);
       gvdp_hd_emit(1, 511, 1, 1, 7, 0, 0, 0, 0xFF);
       EXPECT_EQ(g_gvdp_hd_capture_active, 1);
     }},
    {"OutOfPlaceCallsChangeNothing",
     [](Hd& hd) {
       hd.begin(0);
       gvdp_hd_emit(3, 0, 8, 1, 0, 0, 0, 0, 0xFF);   // no such layer
       gvdp_hd_emit(-1, 0, 8, 1, 0, 0, 0, 0, 0xFF);
       gvdp_hd_emit(0, 0, 0, 1, 0, 0, 0, 0, 0xFF);   // count 0
       gvdp_hd_emit(2, 0, 8, 1, 0, 0, 0, 0, 0);      // mask 0
       gvdp_hd_operator(320, 1, 1);                  // beyond the width
       gvdp_hd_operator(-1, 1, 1);
       gvdp_hd_bind_palette(0, hd.palette, 256);     // row 0's spans are not stored yet
       gvdp_hd_end_row();
       gvdp_hd_emit(0, 0, 8, 1, 0, 0, 0, 0, 0xFF);   // no row open
       gvdp_hd_operator(0, 0, 0);
       gvdp_hd_set_diagnostic(1, 2, 3);
       gvdp_hd_bind_palette(kRows, hd.palette, 256);  // beyond the height
       gvdp_hd_bind_palette(0, nullptr, 256);
       gvdp_hd_bind_palette(0, hd.palette, 257);
       gvdp_hd_bind_palette(0, hd.palette, -1);
       gvdp_hd_release(nullptr);
       gvdp_hd_release(reinterpret_cast<const HdRasterHeader*>(hd.palette));
       EXPECT_EQ(Hd::published_serial(), 0u);
       // Row 0 got no palette above; the frame completes with it.
       gvdp_hd_bind_palette(0, hd.palette, 256);
       hd.rows(1, kRows);
       const HdRasterHeader* h = hd.hold();
       ASSERT_NE(h, nullptr);
       const HdRasterRow& r = h->rows[0];
       EXPECT_EQ(r.a_count + r.b_count + r.s_count, 0u);
       EXPECT_EQ(r.marker_on, 0u);
       for (uint32_t i = 0; i < HD_OPERATOR_WORDS; ++i) EXPECT_EQ(h->operators[i], 0u);
     }},
    {"OperatorsAccumulateAndMarkerIsStored",
     [](Hd& hd) {
       hd.begin(0);
       gvdp_hd_set_diagnostic(1, 77, 255);
       gvdp_hd_operator(9, 0, 0);
       gvdp_hd_operator(9, 1, 1);
       gvdp_hd_operator(319, 0, 1);
       gvdp_hd_end_row();
       gvdp_hd_bind_palette(0, hd.palette, 256);
       hd.rows(1, kRows);
       const HdRasterHeader* h = hd.hold();
       ASSERT_NE(h, nullptr);
       EXPECT_EQ(h->rows[0].op_first, 0u);
       EXPECT_EQ(h->rows[5].op_first, 5u * 64);
       EXPECT_EQ(h->operators[1], 0x20202u);  // pixel 9: shadow, highlight, high
       EXPECT_EQ(h->operators[39], 0x800080u);  // pixel 319: shadow with priority
       EXPECT_EQ(h->rows[0].marker_on, 1u);
       EXPECT_EQ(h->rows[0].marker_phase, 77u);
       EXPECT_EQ(h->rows[0].marker_mask, 255u);
       EXPECT_EQ(h->rows[1].marker_on, 0u);
     }},
    {"FrameCompletesOnTheLastOfSpansAndPalettes",
     [](Hd& hd) {
       // Last palette after the last row's spans.
       hd.rows(0, kRows - 1);
       hd.begin(kRows - 1);
       gvdp_hd_end_row();
       EXPECT_EQ(Hd::published_serial(), 0u);
       gvdp_hd_bind_palette(kRows - 1, hd.palette, 256);
       uint64_t first = Hd::published_serial();
       EXPECT_NE(first, 0u);
       // Rows' spans last: palettes of rows 1.. bound early, row 0's spans last.
       hd.begin(0);
       gvdp_hd_end_row();
       for (int r = 1; r < kRows; ++r) {
         hd.begin(r);
         gvdp_hd_end_row();
         gvdp_hd_bind_palette(r, hd.palette, 256);
       }
       EXPECT_EQ(Hd::published_serial(), first);
       gvdp_hd_bind_palette(0, hd.palette, 256);
       EXPECT_EQ(Hd::published_serial(), first + 1);
       // A palette given before its row's spans is ignored: never published.
       hd.rows(0, kRows - 1);
       gvdp_hd_bind_palette(kRows - 1, hd.palette, 256);
       hd.begin(kRows - 1);
       gvdp_hd_end_row();
       EXPECT_EQ(Hd::published_serial(), first + 1);
     }},
    {"PatternIdentitiesUpTo65536",
     [](Hd& hd) {
       // Distinct pattern rows over the frame's rows, as sprite spans (never
       // merged); `extra` more in the last row.
       auto frame_of = [&hd](uint32_t base, int extra) {
         uint32_t next = base;
         for (int r = 0; r < kRows; ++r) {
           hd.begin(r);
           int n = r < kRows - 1 ? 293 : 65536 - 293 * (kRows - 1) + extra;
           for (int i = 0; i < n; ++i) gvdp_hd_emit(2, i % 300, 8, next++, 0, 0, 0, 0, 1);
           gvdp_hd_end_row();
           gvdp_hd_bind_palette(r, hd.palette, 256);
         }
       };
       frame_of(0x10000000u, 0);
       const HdRasterHeader* h = hd.hold();
       ASSERT_NE(h, nullptr);
       EXPECT_EQ(h->pattern_count, 65536u);
       EXPECT_EQ(h->span_total, 65536u);
       // Every identity once, each naming its own value.
       std::vector<bool> seen(65536);
       for (uint32_t i = 0; i < h->pattern_count; ++i) {
         EXPECT_FALSE(seen[h->pattern_list[i]]);
         seen[h->pattern_list[i]] = true;
       }
       // Each span names its own value (rows are sorted by x, so by value
       // only as a set).
       std::vector<bool> value_seen(65536);
       for (uint32_t i = 0; i < h->span_total; ++i) {
         uint32_t v = h->patterns[h->spans[i].pattern] - 0x10000000u;
         ASSERT_LT(v, 65536u);
         EXPECT_FALSE(value_seen[v]);
         value_seen[v] = true;
       }
       hd.drop(h);
       frame_of(0x20000000u, 1);
       EXPECT_EQ(Hd::published_serial(), 0u);
       // The next frame reuses identities of the earlier frames.
       hd.frame();
       EXPECT_NE(Hd::published_serial(), 0u);
     }},
    {"PaletteIdentities",
     [](Hd& hd) {
       // Two palettes with one key: words 253 and 254 picked so that the
       // hash states after them agree in their high half (a birthday search),
       // and word 255 closes the low half.
       constexpr uint64_t kPrime = 0x100000001B3ull;
       uint32_t p1[256], p2[256];
       for (uint32_t i = 0; i < 256; ++i) p1[i] = p2[i] = 0xFF000000u | i * 0x010101u;
       uint64_t h = 0x14650FB0739D0383ull;
       for (int i = 0; i < 253; ++i) h = (h ^ p1[i]) * kPrime;
       std::mt19937 rng(1);
       std::vector<std::pair<uint32_t, uint32_t>> words(1u << 18);
       std::vector<std::pair<uint64_t, uint32_t>> states;
       for (uint32_t i = 0; i < words.size(); ++i) {
         words[i] = {(uint32_t)rng(), (uint32_t)rng()};
         states.push_back({((h ^ words[i].first) * kPrime ^ words[i].second) * kPrime, i});
       }
       std::sort(states.begin(), states.end());
       size_t k = 1;
       while (k < states.size() && states[k].first >> 32 != states[k - 1].first >> 32) ++k;
       ASSERT_LT(k, states.size());
       const auto [w1, w2] = std::pair{words[states[k - 1].second], words[states[k].second]};
       p1[253] = w1.first;
       p1[254] = w1.second;
       p1[255] = 0;
       p2[253] = w2.first;
       p2[254] = w2.second;
       p2[255] = (uint32_t)(states[k - 1].first ^ states[k].first);
       ASSERT_EQ(hd_palette_key(p1), hd_palette_key(p2));
       // A short palette equals the same palette padded with opaque black.
       uint32_t padded[256];
       for (uint32_t i = 0; i < 256; ++i) padded[i] = i < 16 ? p1[i] : 0xFF000000u;
       for (int r = 0; r < kRows; ++r) {
         hd.begin(r);
         gvdp_hd_end_row();
         if (r < 100) gvdp_hd_bind_palette(r, p1, 256);
         else if (r < 200) gvdp_hd_bind_palette(r, p2, 256);
         else if (r % 2) gvdp_hd_bind_palette(r, p1, 16);
         else gvdp_hd_bind_palette(r, padded, 256);
       }
       const HdRasterHeader* f = hd.hold();
       ASSERT_NE(f, nullptr);
       EXPECT_EQ(f->palette_count, 3u);
       uint32_t id1 = f->rows[0].palette, id2 = f->rows[100].palette, id3 = f->rows[200].palette;
       EXPECT_NE(id1, id2);
       EXPECT_NE(id3, id1);
       EXPECT_EQ(f->rows[201].palette, id3);
       EXPECT_EQ(f->palettes[id1][254], p1[254]);
       EXPECT_EQ(f->palettes[id2][254], p2[254]);
       EXPECT_EQ(f->palettes[id3][15], p1[15]);
       EXPECT_EQ(f->palettes[id3][16], 0xFF000000u);
     }},
    {"SlotsRotateAroundHeldReaders",
     [](Hd& hd) {
       hd.frame();
       const HdRasterHeader* held1 = hd.hold();
       ASSERT_NE(held1, nullptr);
       // While the published frame is held, frames go into the other two
       // slots in turn.
       const HdRasterHeader* seen[3];
       for (auto& s : seen) {
         hd.frame();
         s = gvdp_hd_acquire();
         ASSERT_NE(s, nullptr);
         EXPECT_NE(s, held1);
         gvdp_hd_release(s);
       }
       EXPECT_NE(seen[0], seen[1]);
       EXPECT_EQ(seen[2], seen[0]);
       // A second reader holds the published slot too: the third slot takes
       // the next frame, after which no slot is free.
       const HdRasterHeader* held2 = hd.hold();
       ASSERT_NE(held2, held1);
       hd.frame();
       uint64_t third = Hd::published_serial();
       EXPECT_GT(third, held2->serial);
       hd.begin(0);
       EXPECT_EQ(g_gvdp_hd_capture_active, 0);
       EXPECT_EQ(gvdp_hd_acquire(), nullptr);
       hd.rows(1, kRows);
       EXPECT_EQ(gvdp_hd_acquire(), nullptr);
       // Held frames keep their contents; a release frees a slot again.
       EXPECT_TRUE(held1->valid && held2->valid);
       hd.drop(held1);
       hd.frame();
       const HdRasterHeader* next = hd.hold();
       ASSERT_EQ(next, held1);
       EXPECT_EQ(next->serial, third + 1);  // the frame that found no slot took none
     }},
    {"ResetDropsTheFrameAndTheOwner",
     [](Hd& hd) {
       hd.frame();
       uint64_t before = Hd::published_serial();
       hd.rows(0, 100);
       gvdp_hd_reset();
       EXPECT_EQ(Hd::published_serial(), 0u);
       hd.rows(100, kRows);  // rows after a reset wait for row 0
       EXPECT_EQ(Hd::published_serial(), 0u);
       hd.frame();
       EXPECT_EQ(Hd::published_serial(), before + 2);
       // Another VDP's rows other than 0 do nothing to the owner's frame.
       RenderFixture other;
       hd.rows(0, 50);
       gvdp_hd_begin_row(other.vdp, 50, 256, 0, 256, 0, 0, 1, 0);
       EXPECT_EQ(g_gvdp_hd_capture_active, 0);
       gvdp_hd_end_row();
       hd.rows(50, kRows);
       EXPECT_EQ(Hd::published_serial(), before + 3);
     }},
    {"IneligibleAndEnableWithdraw",
     [](Hd& hd) {
       hd.frame();
       uint64_t s = Hd::published_serial();
       ASSERT_NE(s, 0u);
       hd.rows(0, 10);
       gvdp_hd_ineligible();
       EXPECT_EQ(Hd::published_serial(), 0u);
       hd.rows(10, kRows);
       EXPECT_EQ(Hd::published_serial(), 0u);
       hd.frame();
       EXPECT_EQ(Hd::published_serial(), s + 2);
       EXPECT_EQ(gvdp_hd_enable(0), 0);
       EXPECT_EQ(Hd::published_serial(), 0u);
       hd.frame();  // off: nothing recorded
       EXPECT_EQ(g_gvdp_hd_capture_active, 0);
       EXPECT_EQ(Hd::published_serial(), 0u);
       EXPECT_EQ(gvdp_hd_enable(1), 1);
       EXPECT_EQ(gvdp_hd_enable(1), 1);
       hd.frame();
       EXPECT_EQ(Hd::published_serial(), s + 3);
       // Switching on again while on keeps the published frame.
       EXPECT_EQ(gvdp_hd_enable(1), 1);
       EXPECT_EQ(Hd::published_serial(), s + 3);
     }},
};

class HdApi : public ::testing::TestWithParam<ApiCase> {};

TEST_P(HdApi, Case) {
  Hd hd;
  GetParam().run(hd);
}

INSTANTIATE_TEST_SUITE_P(Recorder, HdApi, ::testing::ValuesIn(kApiCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- interning caches --------------------------------------------------------------

struct SmallCache {
  static constexpr uint32_t kCapacity = 4, kSlots = 8;
  HdInternEntry entries[kCapacity] = {};
  uint32_t slots[kSlots] = {};
  uint32_t data[kCapacity] = {};
  HdInternCache c = {entries, slots, data, kCapacity, kSlots, 1, 0, 0};
};

TEST(HdIntern, IdentitiesFreshnessAndVictims) {
  SmallCache sc;
  struct Step {
    uint64_t serial, key;
    uint32_t value, id;
    bool fresh;
  };
  const Step steps[] = {
      {1, 10, 10, 0, true},  {1, 11, 11, 1, true}, {1, 10, 10, 0, false},
      {1, 10, 99, 2, true},  // same key, other value: a collision, not a hit
      {1, 12, 12, 3, true},  {1, 13, 13, HD_NO_IDENTITY, false},  // all used by frame 1
      {2, 11, 11, 1, true},  // fresh again for frame 2
      {2, 13, 13, 0, true},  // the hand takes entry 0, unused by frame 2
      {2, 10, 10, 2, true},  // entry 1 is frame 2's: skipped
      {2, 10, 99, 3, true},  {2, 13, 13, 0, false}, {2, 14, 14, HD_NO_IDENTITY, false},
      {3, 14, 14, 0, true},  {3, 11, 11, 1, true},  // a hit: fresh for frame 3
      {3, 13, 13, 2, true},  // entry 1 is frame 3's now: skipped
  };
  for (const Step& s : steps) {
    bool fresh = false;
    uint32_t id = cache_intern(&sc.c, s.key, &s.value, s.serial, &fresh);
    EXPECT_EQ(id, s.id) << "serial " << s.serial << " key " << s.key << " value " << s.value;
    if (id != HD_NO_IDENTITY) {
      EXPECT_EQ(fresh, s.fresh) << "serial " << s.serial << " key " << s.key;
      EXPECT_EQ(sc.data[id], s.value);
    }
  }
}

// Random traffic on a small cache against a plain model: identities stay
// stable within a frame, distinct values get distinct identities, nothing
// fails while free entries exist, the deleted count matches the table, and a
// rebuild keeps every entry findable.
TEST(HdIntern, TableStaysConsistentUnderTraffic) {
  SmallCache sc;
  const uint32_t mask = SmallCache::kSlots - 1;
  auto marks = [&sc] {
    uint32_t n = 0;
    for (uint32_t s : sc.slots) n += s == HD_SLOT_DELETED;
    return n;
  };
  // Entry i sits on its key's probe path before the first empty slot.
  auto findable = [&](uint32_t i) {
    uint32_t s = (uint32_t)hd_mix(sc.entries[i].key) & mask;
    for (uint32_t n = 0; n < SmallCache::kSlots && sc.slots[s] != 0; ++n, s = (s + 1) & mask)
      if (sc.slots[s] == i + 1) return true;
    return false;
  };
  std::mt19937 rng(7);
  int rebuilt = 0;
  for (uint64_t serial = 1; serial <= 3000; ++serial) {
    const uint32_t before = sc.c.deleted;
    cache_rehash(&sc.c);
    if (before >= SmallCache::kSlots / 4) {
      ASSERT_EQ(sc.c.deleted, 0u);
      rebuilt += 1;
    }
    ASSERT_EQ(marks(), sc.c.deleted);
    for (uint32_t i = 0; i < SmallCache::kCapacity; ++i)
      if (sc.entries[i].in_use) {
        ASSERT_TRUE(findable(i)) << "entry " << i << " serial " << serial;
      }
    std::map<std::pair<uint64_t, uint32_t>, uint32_t> used;  // (key, value) -> identity
    const int n = (int)(rng() % 7);
    for (int i = 0; i < n; ++i) {
      // Few keys, and values that sometimes differ under one key.
      const uint64_t key = rng() % 6;
      const uint32_t value = (uint32_t)key + (rng() % 4 == 0 ? 100 : 0);
      bool fresh = false;
      const uint32_t id = cache_intern(&sc.c, key, &value, serial, &fresh);
      auto it = used.find({key, value});
      if (it != used.end()) {
        ASSERT_EQ(id, it->second);
        ASSERT_FALSE(fresh);
      } else if (used.size() == SmallCache::kCapacity) {
        ASSERT_EQ(id, HD_NO_IDENTITY);
      } else {
        ASSERT_NE(id, HD_NO_IDENTITY);
        ASSERT_TRUE(fresh);
        for (const auto& u : used) ASSERT_NE(u.second, id);
        used[{key, value}] = id;
      }
      if (id != HD_NO_IDENTITY) {
        ASSERT_EQ(sc.data[id], value);
      }
      ASSERT_EQ(marks(), sc.c.deleted);
    }
  }
  EXPECT_GT(rebuilt, 0);
}

// ---- composition rule ---------------------------------------------------------------

// A one-row frame, 32 pixels wide, built by hand: what a case changes of the
// row, its spans and its operator pixels.
struct RowSet {
  uint32_t sh = 0, display = 1, start = 0, active = 32, backdrop = 5;
  uint32_t marker = 0, phase = 0, mask = 0;
};
struct SpanSet {
  int layer;  // 0 plane A, 1 plane B, 2 sprites (in x order)
  uint32_t x, pattern, base;
  bool priority;
  uint32_t count = 8, first = 0;
  bool flip = false;
  uint32_t mask = 0xFF;
};
struct OpSet {
  uint32_t x;
  bool light, high;
};

// Draws the row through a palette whose colour c has c in its low byte, and
// gives back the colour indices.
struct OneRow {
  std::unique_ptr<HdRasterHeader, void (*)(void*)> h{
      static_cast<HdRasterHeader*>(std::calloc(1, sizeof(HdRasterHeader))), std::free};

  explicit OneRow(const RowSet& set = {}) {
    h->valid = 1;
    h->width = 32;
    h->height = 1;
    HdRasterRow& r = h->rows[0];
    r.width = 32;
    r.active_start = set.start;
    r.active_width = set.active;
    r.backdrop = set.backdrop;
    r.outside = 6;
    r.display_on = set.display;
    r.shadow_highlight = set.sh;
    r.marker_on = set.marker;
    r.marker_phase = set.phase;
    r.marker_mask = set.mask;
    for (uint32_t c = 0; c < 256; ++c) h->palettes[0][c] = 0xFF000000u | c;
  }
  std::vector<uint32_t> draw(const std::vector<SpanSet>& spans, const std::vector<OpSet>& ops) {
    HdRasterRow& r = h->rows[0];
    uint32_t* firsts[3] = {&r.a_first, &r.b_first, &r.s_first};
    uint32_t* counts[3] = {&r.a_count, &r.b_count, &r.s_count};
    for (int layer = 0; layer < 3; ++layer) {
      *firsts[layer] = h->span_total;
      for (const SpanSet& s : spans) {
        if (s.layer != layer) continue;
        uint32_t id = h->pattern_count++;
        h->patterns[id] = s.pattern;
        h->spans[h->span_total++] = {s.x, id, s.count | s.first << 8 | (uint32_t)s.flip << 16,
                                     s.base | (uint32_t)s.priority << 8 | s.mask << 16};
      }
      *counts[layer] = h->span_total - *firsts[layer];
    }
    for (const OpSet& o : ops) {
      h->operators[o.x / 8] |= (o.light ? 0x100u : 1u) << (o.x & 7);
      if (o.high) h->operators[o.x / 8] |= 0x10000u << (o.x & 7);
    }
    std::vector<uint32_t> px(h->width + 1, 0xDEADBEEFu);
    EXPECT_EQ(gvdp_hd_render_argb(h.get(), px.data(), (int)h->width), 1);
    EXPECT_EQ(px[h->width], 0xDEADBEEFu);
    px.resize(h->width);
    for (uint32_t& p : px) p &= 0xFF;
    return px;
  }
};

constexpr uint32_t kSolid7 = 0x77777777u, kSolid3 = 0x33333333u;
constexpr uint32_t kSolid14 = 0xEEEEEEEEu, kClear = 0;
const RowSet kSh{.sh = 1};
const RowSet kMarker{.marker = 1, .phase = 10, .mask = 15};

struct RuleCase {
  const char* name;
  RowSet row;
  std::vector<SpanSet> spans;
  std::vector<OpSet> ops;
  uint32_t x, index;  // the pixel and its expected colour index
};

// Plane A colours 16 + 7 = 23, plane B 48 + 3 = 51, sprites 32 + 3 = 35; the
// backdrop is 5, the outside 6.
const RuleCase kRuleCases[] = {
    {"LowSpriteHidesLowPlane", {}, {{0, 0, kSolid7, 16, false}, {2, 0, kSolid3, 32, false}}, {}, 2, 35},
    {"LowSpriteBelowHighPlane", {}, {{0, 0, kSolid7, 16, true}, {2, 0, kSolid3, 32, false}}, {}, 2, 23},
    {"HighSpriteHidesHighPlane", {}, {{0, 0, kSolid7, 16, true}, {2, 0, kSolid3, 32, true}}, {}, 2, 35},
    {"HighBAboveLowA", {}, {{0, 0, kSolid7, 16, false}, {1, 0, kSolid3, 48, true}}, {}, 2, 51},
    {"LowAAboveLowB", {}, {{0, 0, kSolid7, 16, false}, {1, 0, kSolid3, 48, false}}, {}, 2, 23},
    {"TransparentPlanesShowBackdrop", {}, {{0, 0, kClear, 16, true}, {1, 0, kClear, 48, true}}, {}, 2, 5},
    // x = 9 is span pixel 1, pattern pixel 2 + 1 = 3, flipped 4: value 5.
    {"SpanPixelsAndFlip", {}, {{0, 8, 0x12345678u, 16, false, 4, 2, true}}, {}, 9, 21},
    {"PastSpanEndIsNothing", {}, {{0, 8, kSolid7, 16, false, 2}}, {}, 10, 5},
    {"OutsideActiveArea", {.start = 4, .active = 20}, {{0, 0, kSolid7, 0, false}}, {}, 3, 6},
    {"OutsideActiveAreaRight", {.start = 4, .active = 20}, {{0, 24, kSolid7, 0, false}}, {}, 24, 6},
    {"DisplayOffShowsBackdrop", {.display = 0}, {{2, 0, kSolid7, 0, true}}, {}, 2, 5},
    {"IndicesTakenModulo256", {.display = 0, .backdrop = 0x105}, {}, {}, 2, 5},
    // The span at 4 does not own pixels 0-1 of its own (x = 4, 5).
    {"MaskedSpriteFallsToEarlierSpan", {},
     {{2, 0, kSolid3, 32, false}, {2, 4, kSolid7, 16, true, 8, 0, false, 0xFC}}, {}, 5, 35},
    {"SpriteWalkPassesSpansNotOwningX", {},
     {{2, 0, kSolid3, 32, false},
      {2, 2, kSolid7, 16, true, 8, 0, false, 0x00},
      {2, 3, kSolid7, 16, true, 8, 0, false, 0xFB}},
     {}, 5, 35},
    {"SpriteOperatorColourIsNotDrawn", {},
     {{0, 0, kSolid7, 16, false}, {2, 0, kClear, 48, false, 8, 0, false, 0x00}}, {}, 2, 23},
    // Shadow/highlight.
    {"ShBackdropShadowed", kSh, {}, {}, 2, 5 + 64},
    {"ShLowPlaneShadowed", kSh, {{0, 0, kSolid7, 16, false}}, {}, 2, 23 + 64},
    {"ShTransparentPriorityTileKeepsNormal", kSh,
     {{0, 0, kClear, 16, true}, {1, 0, kSolid3, 0, false}}, {}, 2, 3},
    {"ShLowSprite14StaysNormal", kSh, {{2, 0, kSolid14, 16, false}}, {}, 2, 30},
    {"ShLowSpriteShadowed", kSh, {{2, 0, kSolid7, 16, false}}, {}, 2, 23 + 64},
    {"ShHighSpriteNormal", kSh, {{2, 0, kSolid7, 16, true}}, {}, 2, 23},
    {"ShHighHighlightOverHighPlane", kSh, {{0, 0, kSolid7, 16, true}}, {{2, true, true}}, 2, 23 + 128},
    {"ShLowHighlightOverHighPlane", kSh, {{0, 0, kSolid7, 16, true}}, {{2, true, false}}, 2, 23},
    {"ShHighlightLiftsShadow", kSh, {{0, 0, kSolid7, 16, false}}, {{2, true, false}}, 2, 23},
    {"ShHighShadowOverHighPlane", kSh, {{0, 0, kSolid7, 16, true}}, {{2, false, true}}, 2, 23 + 64},
    {"ShLowShadowBelowHighPlane", kSh, {{0, 0, kSolid7, 16, true}}, {{2, false, false}}, 2, 23},
    {"ShLowShadowOverLowPlane", kSh, {{0, 0, kSolid7, 16, false}}, {{2, false, false}}, 2, 23 + 64},
    {"ShLeavesHostColours", kSh, {{0, 0, kSolid7, 193, false}}, {}, 2, 200},
    {"ShLeavesOutside", {.sh = 1, .start = 4, .active = 20}, {}, {}, 0, 6},
    // Plane-wrap marker at phase 10, plane width 16.
    {"MarkerAtPhase", kMarker, {{0, 8, kSolid7, 48, false}}, {}, 10, 55 + 64},
    {"MarkerAtPhasePlusPlaneWidth", kMarker, {{0, 24, kSolid7, 48, false}}, {}, 26, 55 + 64},
    {"MarkerElsewhereNothing", kMarker, {}, {}, 11, 5},
    {"MarkerWrapsBeforeZero", {.marker = 1, .phase = 0xFFFFFFF8u, .mask = 15}, {}, {}, 8, 5 + 64},
    {"MarkerOnBlackBar", {.backdrop = 192, .marker = 1, .phase = 10, .mask = 15}, {}, {}, 10, 64},
    {"MarkerLeavesHostColours", kMarker, {{0, 8, kSolid7, 193, false}}, {}, 10, 200},
    {"MarkerOffWithDisplayOff", {.display = 0, .marker = 1, .phase = 10, .mask = 15}, {}, {}, 10, 5},
};

class HdRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(HdRule, Pixel) {
  const RuleCase& c = GetParam();
  OneRow r(c.row);
  EXPECT_EQ(r.draw(c.spans, c.ops)[c.x], c.index);
}

INSTANTIATE_TEST_SUITE_P(Composition, HdRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HdRender, RefusesBadArguments) {
  OneRow r;
  std::vector<uint32_t> px(64);
  HdRasterHeader* h = r.h.get();
  EXPECT_EQ(gvdp_hd_render_argb(nullptr, px.data(), 64), 0);
  EXPECT_EQ(gvdp_hd_render_argb(h, nullptr, 64), 0);
  EXPECT_EQ(gvdp_hd_render_argb(h, px.data(), 31), 0);
  h->width = 0;
  EXPECT_EQ(gvdp_hd_render_argb(h, px.data(), 64), 0);
  h->width = 513;
  EXPECT_EQ(gvdp_hd_render_argb(h, px.data(), 1024), 0);
  h->width = 32;
  h->height = 481;
  EXPECT_EQ(gvdp_hd_render_argb(h, px.data(), 64), 0);
  h->height = 1;
  h->valid = 0;
  EXPECT_EQ(gvdp_hd_render_argb(h, px.data(), 64), 0);
  h->valid = 1;
  h->height = 0;
  px.assign(64, 7);
  EXPECT_EQ(gvdp_hd_render_argb(h, px.data(), 64), 1);
  EXPECT_EQ(std::count(px.begin(), px.end(), 7u), 64);
  // A pitch wider than the row leaves the gap alone.
  h->height = 1;
  EXPECT_EQ(gvdp_hd_render_argb(h, px.data(), 64), 1);
  EXPECT_EQ(px[0], 0xFF000005u);
  EXPECT_EQ(px[32], 7u);
}

}  // namespace
