// The hand-over of recorded frames between threads: the emulation side
// records frames whose every stored word derives from the frame's serial,
// while two readers take frames and check each one completely before they
// give it back. A frame torn by the writer, or a slot reused while held,
// fails a check; under ThreadSanitizer (-DVASK_SANITIZE=thread) every
// unsynchronised access shows as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "runtime/machine/vdp_hd.h"
#include "runtime/machine/vdp_render_internal.h"
#include "tests/machine/render_fixture.h"

namespace {

constexpr int kRows = 224, kWidth = 320;

uint32_t backdrop_of(uint64_t serial, uint32_t row) { return (uint32_t)(serial * 7 + row) & 63; }
uint32_t outside_of(uint64_t serial, uint32_t row) { return (uint32_t)(serial * 131 + row); }
uint32_t pattern_of(uint64_t serial, uint32_t row) {
  return (uint32_t)(serial * 0x9E3779B1u) ^ row;
}
uint32_t sprite_x_of(uint64_t serial, uint32_t row) { return (uint32_t)(serial + row) % 300; }
uint32_t colour_of(uint64_t serial, uint32_t i) {
  return 0xFF000000u | (((uint32_t)serial * 256 + i) & 0xFFFFFF);
}

// Records the frame that gets `serial`; false when its row 0 found no free
// slot (both readers and the published frame hold one each), which takes no
// serial.
bool record_frame(GenesisVdp* vdp, uint64_t serial) {
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i) palette[i] = colour_of(serial, i);
  for (uint32_t r = 0; r < kRows; ++r) {
    gvdp_hd_begin_row(vdp, (int)r, kWidth, 0, kWidth, (int)backdrop_of(serial, r),
                      (int)outside_of(serial, r), 1, 1);
    if (!g_gvdp_hd_capture_active) return false;
    gvdp_hd_emit(0, 0, 8, pattern_of(serial, r), 0, 0, 16, 0, 0xFF);
    gvdp_hd_emit(2, (int)sprite_x_of(serial, r), 8, ~pattern_of(serial, r), 0, 1, 32, 1, 0x7F);
    gvdp_hd_operator((int)r, 1, 0);
    gvdp_hd_end_row();
    gvdp_hd_bind_palette((int)r, palette, 256);
  }
  return true;
}

// Empty when the frame is whole and consistent with its serial.
std::string check_frame(const HdRasterHeader* h) {
  const uint64_t s = h->serial;
  if (!h->valid || h->width != kWidth || h->height != kRows || h->span_total != 2 * kRows ||
      h->palette_count != 1)
    return "header";
  for (uint32_t r = 0; r < kRows; ++r) {
    const HdRasterRow& row = h->rows[r];
    if (row.backdrop != backdrop_of(s, r) || row.outside != outside_of(s, r) ||
        row.a_count != 1 || row.s_count != 1 || row.b_count != 0)
      return "row " + std::to_string(r);
    const HdSpan& a = h->spans[row.a_first];
    const HdSpan& sp = h->spans[row.s_first];
    if (a.x != 0 || h->patterns[a.pattern] != pattern_of(s, r) || sp.x != sprite_x_of(s, r) ||
        h->patterns[sp.pattern] != ~pattern_of(s, r) || hd_span_mask(sp) != 0x7F)
      return "spans of row " + std::to_string(r);
    if (h->operators[row.op_first + r / 8] != 0x100u << (r & 7))
      return "operators of row " + std::to_string(r);
    for (uint32_t i = 0; i < 256; ++i)
      if (h->palettes[row.palette][i] != colour_of(s, i))
        return "palette of row " + std::to_string(r);
  }
  return "";
}

TEST(HdStress, ReadersSeeWholeFramesOnly) {
  RenderFixture f;
  gvdp_hd_reset();
  ASSERT_EQ(gvdp_hd_enable(1), 1);
  std::atomic<bool> done{false};
  std::atomic<int> checked{0};
  std::vector<std::string> faults(2);
  auto reader = [&](int n) {
    uint64_t last = 0;
    std::vector<uint32_t> pixels(kRows * kWidth);
    while (!done.load()) {
      const HdRasterHeader* h = gvdp_hd_acquire();
      if (!h) {
        std::this_thread::yield();
        continue;
      }
      std::string fault = check_frame(h);
      if (fault.empty() && h->serial < last) fault = "serial went back";
      if (fault.empty() && !gvdp_hd_render_argb(h, pixels.data(), kWidth)) fault = "render";
      // A pixel of row 0 that neither span covers: the backdrop, shadowed
      // (shadow/highlight is on and nothing there has priority).
      const uint32_t x = sprite_x_of(h->serial, 0) >= 16 ? 8 : 300;
      if (fault.empty() && pixels[x] != colour_of(h->serial, backdrop_of(h->serial, 0) + 64))
        fault = "pixel";
      last = h->serial;
      gvdp_hd_release(h);
      if (!fault.empty()) {
        faults[n] = "serial " + std::to_string(last) + ": " + fault;
        return;
      }
      checked.fetch_add(1);
    }
  };
  std::thread r0(reader, 0), r1(reader, 1);
  // This program's recorder starts at serial 0.
  uint64_t serial = 0;
  int skipped = 0;
  for (int i = 0; i < 1500; ++i) {
    if (record_frame(f.vdp, serial + 1)) serial += 1;
    else skipped += 1;
  }
  done.store(true);
  r0.join();
  r1.join();
  EXPECT_EQ(faults[0], "");
  EXPECT_EQ(faults[1], "");
  EXPECT_GT(checked.load(), 0);
  EXPECT_LT(skipped, 1500);
  // With the readers gone a frame always finds a slot.
  ASSERT_TRUE(record_frame(f.vdp, serial + 1));
  serial += 1;
  const HdRasterHeader* h = gvdp_hd_acquire();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->serial, serial);
  EXPECT_EQ(check_frame(h), "");
  gvdp_hd_release(h);
  gvdp_hd_reset();
}

}  // namespace
