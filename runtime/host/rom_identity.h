// ROM identity: the image the player gives must be the one the game's
// address-specific generated code was built for (size and CRC-32 from the
// descriptor), or one of the descriptor's accepted alternate revisions.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameSpec;

// Standard reflected CRC-32 (polynomial $EDB88320, initial value and final
// XOR $FFFFFFFF) of size bytes.
uint32_t rom_identity_crc32(const uint8_t* bytes, size_t size);
// The same carried over size more bytes: crc is the CRC-32 of the bytes
// before them (0 for none). State files and PNG chunks use it.
uint32_t rom_identity_crc32_continue(uint32_t crc, const uint8_t* bytes, size_t size);

// Checks an image against the descriptor: a non-zero `rom_size` must equal
// size; a non-zero `rom_crc32` must equal the image's CRC-32, else the first
// alias row with that CRC-32 passes with "ROM verified: ..." on stderr. A
// primary match prints nothing. 1 when the image may run; 0 after printing the
// mismatch line on stderr (the caller ends with its start-up failure code).
int rom_identity_check(const GameSpec* spec, const uint8_t* bytes, size_t size);
