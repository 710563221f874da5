// Read-only big-endian view of a cartridge image, and a loader for ROM files.
//
// A RomImage either points at a byte array of `size` bytes or, when `fetch` is
// set, takes every byte from that callback (the interpreter's bus view reads ROM
// and work RAM this way). The instruction decoder fetches all its words through
// rom_read16 / rom_read32.
#pragma once

#include <cstdint>

// Returns the byte at a guest address; must have no side effects.
typedef uint8_t (*RomFetchFn)(uint32_t address, void* user);

enum : uint32_t {
  ROM_MIN_SIZE = 512,        // a header must be present
  ROM_MAX_SIZE = 8388608,    // 8 MiB
  ROM_OUT_OF_RANGE = 0xFFFFFFFFu,
};

struct RomImage {
  const uint8_t* data;        // the image; owned by the record when rom_parse filled it
  uint32_t size;              // bytes in data; reads at or beyond it are out of range
  RomFetchFn fetch;           // when set, every byte comes from it (data, size unused)
  void* user;                 // passed to fetch
  uint32_t initial_ssp;       // big-endian long at 0 (loader only)
  uint32_t initial_pc;        // big-endian long at 4 (loader only)
  uint16_t header_checksum;   // big-endian word at $18E (loader only)
  uint16_t computed_checksum; // 16-bit sum of the words from $200 (loader only)
  char domestic_name[49];     // 48 bytes at $120, trailing blanks cut, NUL-terminated
  char overseas_name[49];     // 48 bytes at $150, same treatment
  char region[4];             // 3 bytes at $1F0, NUL-terminated
};

// The byte at address: fetch(address) when set; else data[address] when
// address < size, else ROM_OUT_OF_RANGE.
uint32_t rom_read8(const RomImage* image, uint32_t address);
// Big-endian word at address (two fetches in address order with a callback);
// without one, ROM_OUT_OF_RANGE unless both bytes lie inside the image.
uint32_t rom_read16(const RomImage* image, uint32_t address);
// Big-endian long at address (four fetches in address order with a callback);
// without one, ROM_OUT_OF_RANGE unless all four bytes lie inside the image.
uint32_t rom_read32(const RomImage* image, uint32_t address);

// Reads a Genesis ROM file (512 bytes .. 8 MiB, "SEGA" at $100) and its header
// into image, which then owns the bytes. 1 on success; 0 on failure with a
// "rom_parser: ..." line on standard error and the record cleared (no image).
int rom_parse(const char* path, RomImage* image);
// Frees the bytes rom_parse allocated; data becomes null and size 0.
void rom_free(RomImage* image);
