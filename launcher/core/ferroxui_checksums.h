// The launcher library's checksums. Whole buffers in memory, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

// SHA-256 (FIPS 180-4) of size bytes at data (null only with size 0) into 32
// bytes, big-endian as published.
void ferroxui_sha256_compute(const void* data, size_t size, uint8_t digest[32]);
