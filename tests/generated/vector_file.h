// Reader of the public per-instruction 68000 vector files (gzip, little-endian;
// format in the vectors' README).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VecState {
  uint32_t d[8];
  uint32_t a[7];
  uint32_t usp, ssp, sr, pc;   // pc: address of the next prefetch (instruction + 4)
  uint32_t prefetch[2];
  std::vector<std::pair<uint32_t, uint16_t>> memory;  // even address, big-endian word
};

struct VecTransaction {
  uint8_t kind;  // 0 idle, 1 write, 2 read, 3 TAS, 4 read address error, 5 write address error
  uint32_t cycles, function_code, address, data, uds, lds;
};

struct VecTest {
  std::string name;
  VecState initial, final;
  uint32_t cycles;  // total
  std::vector<VecTransaction> transactions;
};

// Reads a whole file. 1, or 0 with *error set.
int vec_read_file(const std::string& path, std::vector<VecTest>* out, std::string* error);
// First instruction word of a test (its first prefetch word).
inline uint16_t vec_opcode(const VecTest& t) { return (uint16_t)t.initial.prefetch[0]; }
// 1 when the test passes the group filter (opcode & mask) == value.
inline int vec_selected(const VecTest& t, uint32_t mask, uint32_t value) {
  return (vec_opcode(t) & mask) == value;
}
// 1 when the processor took an address-error exception in the test.
int vec_address_error(const VecTest& t);
