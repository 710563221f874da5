// Stand-in for the game-2 descriptor work's identity check (same texts):
// size first, then the CRC-32 with the alias rows.
#include <cstdio>

#include "runtime/host/game_spec.h"
#include "runtime/host/rom_identity.h"

// Checks a ROM against the descriptor by size, then CRC-32, then the alias rows, stopping at the
// first test that settles the matter. The CRC function fills its table on the first call and keeps
// it for later ones; entry 1 marks the table as built because its computed value is not zero.
// Refusals and alias matches are reported on stderr, while a primary match is silent.
uint32_t genesis_crc32(const uint8_t* bytes, size_t length) {
  static uint32_t table[256];
  if (!table[1]) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

int genesis_rom_identity_check(const GameSpec* spec, const uint8_t* rom, size_t length) {
  const char* title = spec->title ? spec->title : "game";
  if (spec->rom_size && length != spec->rom_size) {
    fprintf(stderr,
            "ROM identity mismatch for %s: size=%u, expected=%u. Refusing to execute address-specific ferroxiled "
            "code.\n",
            title, (unsigned)length, (unsigned)spec->rom_size);
    return 0;
  }
  if (!spec->rom_crc32) return 1;
  const uint32_t crc = genesis_crc32(rom, length);
  if (crc == spec->rom_crc32) return 1;
  // Without an expected size the aliases are skipped, so a CRC-32 other than the primary one is
  // refused.
  if (spec->rom_aliases && spec->rom_size) {
    for (uint64_t i = 0; i < spec->rom_alias_count; ++i) {
      const GameRomAlias& alias = spec->rom_aliases[i];
      if (alias.crc32 == crc) {
        fprintf(stderr, "ROM verified: %s (CRC32=%08X)\n", alias.label ? alias.label : "", (unsigned)crc);
        return 1;
      }
    }
  }
  fprintf(stderr,
          "ROM identity mismatch for %s: CRC32=%08X, expected=%08X. Refusing to execute address-specific ferroxiled "
          "code.\n",
          title, (unsigned)crc, (unsigned)spec->rom_crc32);
  return 0;
}
