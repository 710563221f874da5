// Our own packer for game 2's font stream, and a synthetic image holding a
// font of our own (the host's FONT8 letters, digits and signs) where the
// game-2 image keeps its packed font: the stream at $010730 and the
// character map at $00FCB6. Letters come from the first tile range of the
// unpacked buffer, digits from the second.
#pragma once

#include <cstdint>
#include <vector>

// Bits written most significant first.
struct Kd2BitWriter {
  std::vector<uint8_t> bytes;
  int used = 8;  // bits used in the last byte
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      if ((value >> i) & 1) bytes.back() |= uint8_t(0x80 >> used);
      ++used;
    }
  }
};

// Writes dictionary index v in the stream's prefix code.
void kd2_put_index(Kd2BitWriter& w, uint32_t v);

// Packs raw into the stream form (header, dictionary, chunks of at most
// chunk_bytes) at $010730 of image; copies are used where they help.
void kd2_pack_font(std::vector<uint8_t>& image, const std::vector<uint8_t>& raw, uint32_t chunk_bytes = 1024);

// Writes a hand-made stream: total, chunk count, dictionary, then each
// chunk as (length, stream bytes).
struct Kd2Chunk {
  uint16_t length;
  std::vector<uint8_t> stream;
};
void kd2_write_stream(std::vector<uint8_t>& image, uint16_t total, const std::vector<uint8_t>& dict,
                      const std::vector<Kd2Chunk>& chunks, int chunk_count = -1);

// A zeroed $280000-byte image with the synthetic font: 'A'-'Z' and the
// signs of FONT8 at tiles 2.. (first range), '0'-'9' at tiles 1920..
// (second range); no space glyph. The glyph each character should answer
// (bit 7 leftmost) goes into expected[code] when given.
std::vector<uint8_t> kd2_font_image(uint8_t expected[128][8] = nullptr, uint8_t present[128] = nullptr);
// The unpacked buffer of that font (5,440 bytes).
std::vector<uint8_t> kd2_font_raw(void);
