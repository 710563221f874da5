// The ROM identity check of start-up: the image's size and CRC-32 against
// the values the game program was built for, with the accepted alternate
// revisions. Messages go to stderr.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameSpec;

// The standard reflected CRC-32 (polynomial 0xEDB88320, initial value and
// final XOR 0xFFFFFFFF).
uint32_t genesis_crc32(const uint8_t* bytes, size_t length);
// 1 when the image is the one spec names (silent) or one of its aliases
// ("ROM verified: ..."); 0 after the mismatch line. A zero size or CRC-32
// in spec skips that check.
int genesis_rom_identity_check(const GameSpec* spec, const uint8_t* rom, size_t length);
