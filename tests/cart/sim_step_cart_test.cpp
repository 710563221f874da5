// genesis_sim_step on the whole machine: fed cart_run's pad script, the
// cartridge gives cart_run's frame and work-RAM hashes at frames 1, 60 and
// 600 (cart_run runs as its own process and steps the machine its own way).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/host/sim_step.h"
#include "runtime/machine/machine.h"
#include "tests/cart/e2e_cart.h"
#include "tests/support/child_process.h"

namespace {

// One frame as 32-bit pixels at a fixed stride of E2E_FRAME_MAX_W, whatever the picture's width.
// Nothing clears it between frames, so s_width and s_rows bound what counts as the current
// picture.
uint32_t s_pixels[E2E_FRAME_MAX_W * E2E_FRAME_MAX_H];
int s_width;
int s_rows;

// Resolves each index through the palette passed with that row, so a palette that differs from row
// to row ends up in the pixels.
void indexed_row(void*, int row, const uint8_t* indices, int count, const uint32_t* palette) {
  if (row < 0 || row >= int(E2E_FRAME_MAX_H)) return;
  // Clipping here also caps s_width, which keeps the hash within one stride.
  if (count > int(E2E_FRAME_MAX_W)) count = E2E_FRAME_MAX_W;
  for (int i = 0; i < count; ++i) s_pixels[size_t(row) * E2E_FRAME_MAX_W + size_t(i)] = palette[indices[i]];
  // Row 0 starts the width afresh for a new frame; later rows can only widen it.
  if (row == 0 || count > s_width) s_width = count;
  if (row + 1 > s_rows) s_rows = row + 1;
}

void argb_row(void*, int row, const uint32_t* pixels, int count) {
  if (row < 0 || row >= int(E2E_FRAME_MAX_H)) return;
  if (count > int(E2E_FRAME_MAX_W)) count = E2E_FRAME_MAX_W;
  memcpy(&s_pixels[size_t(row) * E2E_FRAME_MAX_W], pixels, size_t(count) * 4);
  if (row + 1 > s_rows) s_rows = row + 1;
}

GenesisIndexedSink s_sink = {nullptr, argb_row, indexed_row, nullptr};

// FNV-1a 64, xor before multiply. Taking h as an argument lets one hash run on over several
// blocks.
uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

struct Hashes {
  uint64_t frame;
  uint64_t ram;
};

Hashes hashes(int height) {
  Hashes h = {0xCBF29CE484222325ull, 0xCBF29CE484222325ull};
  // Goes row by row to leave out the unused end of each stride: at width 320, 1280 bytes a row.
  for (int y = 0; y < height; ++y)
    h.frame = fnv(h.frame, &s_pixels[size_t(y) * E2E_FRAME_MAX_W], size_t(s_width) * 4);
  h.ram = fnv(h.ram, g_ram, sizeof g_ram);
  GenesisBus* bus = &g_machine.bus_io;
  // Continues the work-RAM hash, so the ram value covers the cartridge's SRAM too.
  h.ram = fnv(h.ram, gbus_sram_buffer(bus), gbus_sram_size(bus));
  return h;
}

// cart_run's hash lines by frame.
std::map<uint64_t, Hashes> cart_run_hashes(const std::string& output) {
  std::map<uint64_t, Hashes> out;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    unsigned long long n, frame, ram, sound;
    // All four fields must parse, which skips other output; the sound hash is read but not kept.
    if (sscanf(line.c_str(), "[cart_run] frame %llu hash frame=%llx ram=%llx sound=%llx", &n, &frame, &ram,
               &sound) == 4)
      out[n] = {frame, ram};
  }
  return out;
}

TEST(SimStepCart, GivesCartRunsHashesAtFrames1_60_600) {
  const ChildResult child = run_child(VASK_CART_RUN, {"--frames", "600", "--hash-frames", "1,60,600", "--quiet"});
  ASSERT_EQ(child.exit_code, 0) << child.output;
  const std::map<uint64_t, Hashes> expected = cart_run_hashes(child.output);
  // Without this check a missing hash line would just be skipped in the loop below, and the test
  // could pass with nothing compared.
  ASSERT_EQ(expected.size(), 3u) << child.output;

  std::vector<uint8_t> image;
  ASSERT_EQ(e2e_read_file(VASK_E2E_IMAGE, &image, E2E_ROM_READ_MAX), E2E_READ_OK);
  ASSERT_TRUE(e2e_start_image(image.data(), image.size()));
  const SimStepHooks hooks = {nullptr, genesis_indexed_sink_adapter, &s_sink, nullptr, nullptr, nullptr};
  for (uint64_t n = 1; n <= 600; ++n) {
    SimInput input = {};
    input.pad_words[0] = e2e_pad_script(n);
    input.human_mask = 1;
    // The step's row callbacks raise this again, giving the height to hash.
    s_rows = 0;
    ASSERT_EQ(genesis_sim_step(&input, nullptr, &hooks), 1u) << n;
    const auto it = expected.find(n);
    // Every frame is stepped, since the state at 600 depends on all earlier input, but only the
    // listed ones are compared.
    if (it == expected.end()) continue;
    const Hashes h = hashes(s_rows);
    EXPECT_EQ(h.frame, it->second.frame) << "frame " << n;
    EXPECT_EQ(h.ram, it->second.ram) << "frame " << n;
  }
  EXPECT_EQ(genesis_sim_tick_count(), 600);
  glue_shutdown();
}

}  // namespace
