// Synthetic guest work RAM for the feature tests: 64 KiB holding guest
// addresses $FF0000-$FFFFFF in the guest's big-endian byte order, written and
// read by guest address.
#pragma once

#include <cstdint>
#include <vector>

struct GuestRam {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x10000);
  void put8(uint32_t a, uint32_t v) { bytes[a & 0xFFFF] = uint8_t(v); }
  void put16(uint32_t a, uint32_t v) {
    put8(a, v >> 8);
    put8(a + 1, v);
  }
  void put32(uint32_t a, uint32_t v) {
    put16(a, v >> 16);
    put16(a + 2, v);
  }
  uint8_t get8(uint32_t a) const { return bytes[a & 0xFFFF]; }
  uint8_t* data() { return bytes.data(); }
  size_t size() const { return bytes.size(); }
};
