// The frame loop with the real renderer: rows of a blank display come out in
// the backdrop colour, through the palette the CRAM callback keeps.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/color_lut.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp.h"
#include "runtime/sound/audio_event.h"
#include "tests/machine/fake_guest.h"

namespace {

struct Frame {
  std::vector<std::vector<uint32_t>> rows;
};

void sink(void* user, int row, const uint32_t* px, int count) {
  auto* f = static_cast<Frame*>(user);
  ASSERT_EQ(row, int(f->rows.size()));
  f->rows.emplace_back(px, px + count);
}

TEST(MachineRender, BlankDisplayShowsTheBackdrop) {
  fake_guest_reset();
  GenesisBus* bus = machine_init();
  // H40, backdrop = CRAM 5 = green 7, display off.
  gbus_write16(bus, 0xC00004, 0x8C81);
  gbus_write16(bus, 0xC00004, 0x8705);
  gbus_write16(bus, 0xC00004, 0xC00A);
  gbus_write16(bus, 0xC00004, 0x0000);
  gbus_write16(bus, 0xC00000, 0x00E0);
  Frame f;
  machine_run_frame_ex(sink, &f, nullptr);
  ASSERT_EQ(f.rows.size(), 224u);
  uint32_t green = genesis_dac_colors[GENESIS_DAC_NORMAL][7 << 3];
  for (const auto& r : f.rows) {
    ASSERT_EQ(r.size(), 320u);
    for (uint32_t p : r) ASSERT_EQ(p, green);
  }
}

}  // namespace
