// ROM identity check of the runner's start-up, with its messages.
#include "runtime/host/rom_identity.h"

#include <array>
#include <cstdio>

#include "runtime/host/crash_report.h"
#include "runtime/host/game_spec.h"

namespace {

// Decides whether a ROM image may run, by its size and then its CRC-32. The lookup table is built
// at compile time, the continue function feeds bytes through it, and the check compares the result
// with the descriptor's own value before it searches the aliases. The cheap size test comes first,
// so an image of the wrong size is refused without being hashed.
constexpr std::array<uint32_t, 256> make_table(void) {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // 0u - (c & 1u) is all ones for an odd c and 0 for an even one, so the polynomial is applied
    // without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kTable = make_table();

const char* spec_title(const GameSpec* spec) {
  return spec->title && spec->title[0] ? spec->title : "game";
}

}  // namespace

uint32_t rom_identity_crc32(const uint8_t* bytes, size_t size) { return rom_identity_crc32_continue(0, bytes, size); }

uint32_t rom_identity_crc32_continue(uint32_t crc, const uint8_t* bytes, size_t size) {
  // Undoes the final inversion of the previous call, so chained calls equal one pass; a crc of 0
  // becomes the initial value 0xFFFFFFFF.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFFu];
  return ~crc;
}

int rom_identity_check(const GameSpec* spec, const uint8_t* bytes, size_t size) {
  if (spec->rom_size != 0 && size != spec->rom_size) {
    crash_report_refusal(
            "ROM identity mismatch for %s: size=%u, expected=%u. Refusing to execute address-specific "
            "ferroxiled code.\n",
            spec_title(spec), (unsigned)size, (unsigned)spec->rom_size);
    return 0;
  }
  // Zero means no checksum to compare, so the image passes on its size alone.
  if (spec->rom_crc32 == 0) return 1;
  const uint32_t crc = rom_identity_crc32(bytes, size);
  if (crc == spec->rom_crc32) return 1;
  // Alternate revisions are only known for an image of the expected size.
  if (spec->rom_aliases && spec->rom_size != 0) {
    for (uint64_t i = 0; i < spec->rom_alias_count; ++i) {
      const GameRomAlias& alias = spec->rom_aliases[i];
      if (alias.crc32 != crc) continue;
      fprintf(stderr, "ROM verified: %s (CRC32=%08X)\n", alias.label ? alias.label : "", crc);
      return 1;
    }
  }
  crash_report_refusal(
          "ROM identity mismatch for %s: CRC32=%08X, expected=%08X. Refusing to execute address-specific "
          "ferroxiled code.\n",
          spec_title(spec), crc, spec->rom_crc32);
  return 0;
}
