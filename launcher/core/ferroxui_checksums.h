// The launcher library's checksums. Whole buffers in memory, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of zlib (reflected polynomial 0xEDB88320, initial value all ones,
// final complement) of size bytes at data (null only with size 0). An empty
// buffer gives 0. The table is filled at the first call; after that any
// thread may call.
uint32_t ferroxui_crc32_compute(const void* data, size_t size);

// SHA-1 (FIPS 180-4) of size bytes at data (null only with size 0) into 20
// bytes, big-endian as published.
void ferroxui_sha1_compute(const void* data, size_t size, uint8_t digest[20]);

// The 20-byte digest as 40 lower-case hex digits, high nibble first, and a
// NUL: text holds at least 41 bytes.
void ferroxui_sha1_hex(const uint8_t digest[20], char text[41]);

// SHA-256 (FIPS 180-4) of size bytes at data (null only with size 0) into 32
// bytes, big-endian as published.
void ferroxui_sha256_compute(const void* data, size_t size, uint8_t digest[32]);
