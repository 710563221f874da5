// Small PNG files for the badge tests, written here with zlib: RGBA at 8 or
// 16 bits a channel, every pixel from a function of its position.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One pixel: red, green, blue, alpha, each 0..65535 (16-bit files) or 0..255.
struct PngPixel {
  uint32_t r, g, b, a;
};

inline void png_put32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char(v >> shift));
}

inline void png_chunk(std::string* out, const char* type, const std::string& data) {
  png_put32(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out->append(body);
  png_put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// The bytes of a width x height RGBA PNG with bits 8 or 16.
inline std::string png_rgba(uint32_t width, uint32_t height, int bits,
                            const std::function<PngPixel(uint32_t x, uint32_t y)>& pixel) {
  std::string raw;
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back('\0');  // filter: none
    for (uint32_t x = 0; x < width; ++x) {
      const PngPixel p = pixel(x, y);
      for (uint32_t v : {p.r, p.g, p.b, p.a}) {
        if (bits == 16) raw.push_back(char(v >> 8));
        raw.push_back(char(v));
      }
    }
  }
  std::vector<Bytef> packed(compressBound(uLong(raw.size())));
  uLongf packed_size = uLongf(packed.size());
  compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  png_put32(&header, width);
  png_put32(&header, height);
  header.push_back(char(bits));
  header.append(std::string("\x06\x00\x00\x00", 4));  // RGBA, deflate, no filter set, no interlace
  png_chunk(&out, "IHDR", header);
  png_chunk(&out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packed_size));
  png_chunk(&out, "IEND", "");
  return out;
}

// A picture of one colour.
inline std::string png_solid(uint32_t width, uint32_t height, PngPixel colour, int bits = 8) {
  return png_rgba(width, height, bits, [&](uint32_t, uint32_t) { return colour; });
}
