// Random work RAM, VRAM and VDP registers through the battlefield model (the
// camera, cell tile words, terrain pixels), the producer's capture with its
// correction, and the healing search on a random capture record. Built with
// the sanitizers it finds reads outside an image. Argument: the iteration
// count (CTest runs a short seeded one; run longer by hand).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_world.h"
#include "runtime/cpu/glue.h"
#include "runtime/machine/vdp_render.h"

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? strtol(argv[1], nullptr, 10) : 200;
  std::mt19937 rng(argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 10)) : 20261219u);
  static GenesisVdp vdp;
  static GvdpCapturedRow row;
  auto fill = [&](uint8_t* p, size_t n, int sparse) {
    for (size_t i = 0; i < n; ++i) p[i] = sparse && rng() % 4 ? 0 : uint8_t(rng());
  };
  unsigned ready = 0, heals = 0;
  kd2_video_reset();
  for (long it = 0; it < iterations; ++it) {
    fill(g_ram, GLUE_RAM_SIZE, int(it & 1));
    fill(reinterpret_cast<uint8_t*>(&vdp), offsetof(GenesisVdp, cmd_pending), 0);
    // Now and then a camera pointer and HUD words that pass, so the later steps run.
    if (it % 3 == 0) {
      g_ram[0x2A56] = 0x00;
      g_ram[0x2A57] = 0xFF;
      g_ram[0x2C08] &= 63;
      g_ram[0x2C09] &= 31;
      const uint32_t pair = g_ram[0x2A58] << 8 | g_ram[0x2A59];
      g_ram[pair] = uint8_t(1 + rng() % 33);
      g_ram[(pair + 1) & 0xFFFF] = uint8_t(1 + rng() % 33);
      const uint8_t hud[8] = {0xE0, 0x36, 0xE0, 0x04, 0x00, 0xD8, 0x00, 0x10};
      memcpy(g_ram + 0x2A5A, hud, 8);
      vdp.regs[2] = rng() % 2 ? 0x30 : 0x38;
      vdp.regs[4] = vdp.regs[2] == 0x30 ? 0x07 : 0x06;
    }
    kd2v::s.world_scene = int32_t(rng() % 4);
    kd2v::s.have_k = int32_t(rng() % 2);
    kd2v::s.heal_pending = int32_t(rng() % 2);
    kd2v::s.kx = int32_t(rng()) % 5000;
    kd2v::s.ky = int32_t(rng()) % 5000;
    kd2v::s.heal_dx = int32_t(rng() % 129) - 64;
    kd2v::s.heal_dy = int32_t(rng() % 129) - 64;
    kd2v::s.frame_reasons = 0;
    kd2v::capture(&vdp);
    ready += uint32_t(kd2v::s.ready);
    const Kd2WorldContext ctx = kd2v::world_context();
    Kd2Camera camera;
    kd2_world_read_camera(&ctx, &camera);
    for (int k = 0; k < 64; ++k) {
      uint16_t names[16];
      const int32_t cx = int32_t(rng() % 44) - 2, cy = int32_t(rng() % 44) - 2;
      kd2_world_cell_names(&ctx, cx, cy, names);
      uint8_t p;
      kd2_world_terrain_plane(&ctx, cx, cy, int32_t(rng() % 36) - 2, int32_t(rng() % 36) - 2, &p);
      kd2v::terrain_pixel(&ctx, int32_t(rng() % 2000) - 1000, int32_t(rng() % 2000) - 1000);
    }
    // A row of terrain equals its pixels one at a time.
    {
      const int32_t first = int32_t(rng() % 3000) - 1500, y = int32_t(rng() % 1600) - 300;
      const int count = int(rng() % 769);
      uint8_t terrain[768];
      kd2v::terrain_row(&ctx, first, y, count, terrain);
      for (int i = 0; i < count; ++i)
        if (terrain[i] != kd2v::terrain_pixel(&ctx, first + i, y)) {
          fprintf(stderr, "terrain_row differs at %d,%d (iteration %ld)\n", first + i, y, it);
          return 1;
        }
    }
    fill(reinterpret_cast<uint8_t*>(&row), sizeof row, 0);
    row.left_bar = uint32_t(rng() % 1024);
    kd2v::s.heal_pending = 0;
    kd2v::s.hud_on_left = int32_t(rng() % 2);
    kd2v::heal_search(int(rng() % 300) - 20, &row);
    heals += uint32_t(kd2v::s.heal_pending);
  }
  printf("[kd2-world-fuzz] %ld iterations, %u ready captures, %u heals\n", iterations, ready, heals);
  return 0;
}
