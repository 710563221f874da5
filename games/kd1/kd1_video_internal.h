// What the game-1 wide producer's own files and their tests share: the pixel
// byte, a tile pixel out of VRAM and a CRAM colour through the Genesis DAC
// tables.
//
// Functions and data, by file:
//   kd1_scenes.cpp   scene tracker, plane-B and menu backgrounds, scene rows
//   kd1_world.cpp    terrain, the LZ decompressor, actor frames, visible actors
//   kd1_layout.cpp   menu and map-overlay layouts, the visor layout
//   kd1_effects.cpp  hazard effects, the intro fade
#pragma once

#include <cstdint>

#include "runtime/machine/color_lut.h"

namespace kd1::video {

// Pixel byte: colour 0-3, palette line 4-5, opaque 6, tile priority 7.
enum : uint8_t {
  PIXEL_COLOR = 0x0F,
  PIXEL_PALETTE = 0x30,
  PIXEL_OPAQUE = 0x40,
  PIXEL_PRIORITY = 0x80,
};

// Name-table word fields.
enum : uint32_t {
  NAME_PATTERN = 0x07FF,
  NAME_HFLIP = 0x0800,
  NAME_VFLIP = 0x1000,
  NAME_PRIORITY = 0x8000,
};

// Big-endian VRAM word; addresses wrap at 64 KiB as the VDP's do.
inline uint32_t vram_word(const uint8_t* vram, uint32_t addr) {
  return (uint32_t)vram[addr & 0xFFFF] << 8 | vram[(addr + 1) & 0xFFFF];
}

// The pixel byte of pixel (fx, fy) (0..7 each) of the 8 x 8 tile a name word
// selects, flips honoured. Patterns are 32 bytes, so every address stays
// inside the 64 KiB VRAM. Without branches: flips and priorities vary from
// tile to tile.
inline uint8_t tile_pixel(const uint8_t* vram, uint32_t name, uint32_t fx, uint32_t fy) {
  fx ^= (0u - ((name >> 11) & 1)) & 7;
  fy ^= (0u - ((name >> 12) & 1)) & 7;
  uint32_t b = vram[((name & NAME_PATTERN) * 32 + fy * 4 + fx / 2) & 0xFFFF];
  uint32_t c = (b >> ((~fx & 1) << 2)) & 0x0F;  // even x: the high nibble
  return (uint8_t)(c | ((name >> 9) & PIXEL_PALETTE) | ((c + 15) >> 4) << 6 | ((name >> 8) & PIXEL_PRIORITY));
}

// A CRAM word (0000BBB0GGG0RRR0) as ARGB through one of the DAC tables.
inline uint32_t cram_argb(uint16_t word, int table) {
  uint32_t c9 = (uint32_t)((word >> 9) & 7) * 64 + (uint32_t)((word >> 5) & 7) * 8 + ((word >> 1) & 7);
  return genesis_dac_colors[table][c9];
}

}  // namespace kd1::video
