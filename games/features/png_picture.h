// PNG pictures of the game-feature screens (achievement badges, guide
// pictures): read from a file and decoded to 8-bit RGBA (16-bit channels
// keep their high byte). The size in the PNG header is checked before any
// decoding.
#pragma once

#include <cstdint>

// Pixels as bytes R, G, B, A, row after row; owned by the caller once loaded.
struct PngPicture {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
};

// Loads the PNG at path (UTF-8) when its header's width and height are both
// 1..side_max. 1 with *out filled, else 0 with *out empty.
int vask_png_load(const char* path, uint32_t side_max, PngPicture* out);
// Frees the pixels and empties the record (null or empty: nothing).
void vask_png_free(PngPicture* picture);
