// A PNG file read back as RGBA rows, top row first. Include in one source
// file of a test program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

// Empty with 0 x 0 when the file is not a PNG; channels: 3 for RGB files.
inline std::vector<uint8_t> read_png_rgba(const std::string& path, int* w, int* h, int* channels = nullptr) {
  int n = 0;
  *w = *h = 0;
  unsigned char* data = stbi_load(path.c_str(), w, h, &n, 4);
  if (channels) *channels = n;
  if (!data) return {};
  std::vector<uint8_t> out(data, data + size_t(*w) * *h * 4);
  stbi_image_free(data);
  return out;
}
