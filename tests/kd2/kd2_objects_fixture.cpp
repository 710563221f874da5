// The synthetic object data: ROM tables, the stream encoder and RAM lists.
#include "tests/kd2/kd2_objects_fixture.h"

#include <cstring>

using namespace kd2obj;

// Works greedily over exactly KD2_PART_BYTES input bytes: at each position it tries to repeat the
// byte before it and otherwise emits a block of literals.
std::vector<uint8_t> kd2_encode_stream(const uint8_t* pixels) {
  std::vector<uint8_t> out = {0x02, 0x00, 0x00};
  uint32_t i = 0;
  while (i < KD2_PART_BYTES) {
    // A run of the previous byte: a copy from one byte back.
    uint32_t run = 0;
    while (i > 0 && i + run < KD2_PART_BYTES && run < 128 && pixels[i + run] == pixels[i - 1]) ++run;
    // A copy costs two bytes, so shorter repeats stay literals. Its low seven bits hold the length
    // less one, which limits a run to 128: five repeats give 0x84 0x00.
    if (run >= 3) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.push_back(0);
      i += run;
      continue;
    }
    // The block stops where three more repeats follow, leaving them to the copy above: 12 34 34 34
    // 34 becomes the literals 01 12 34 and then 82 00. The n > 0 test takes at least one byte, so
    // the outer loop moves on.
    uint32_t n = 0;
    while (i + n < KD2_PART_BYTES && n < 128) {
      if (n > 0 && i + n + 2 < KD2_PART_BYTES && pixels[i + n] == pixels[i + n - 1] &&
          pixels[i + n + 1] == pixels[i + n - 1] && pixels[i + n + 2] == pixels[i + n - 1])
        break;
      ++n;
    }
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), pixels + i, pixels + i + n);
    i += n;
  }
  return out;
}

Kd2ObjectRom::Kd2ObjectRom() {
  put32(ROM_STREAMS_HIGH, STREAMS_HIGH);
  put32(ROM_SCRIPTS_LOW, SCRIPTS_LOW);
  put32(ROM_STREAMS_TYPES, TYPE_STREAM_TABLES);
  put32(ROM_SCRIPTS_TYPES, TYPE_SCRIPT_TABLES);
  put32(TYPE_STREAM_TABLES, TYPE_STREAMS);
  put32(TYPE_SCRIPT_TABLES, TYPE_SCRIPTS);
  // Every type: index 0 and the default palette 2.
  for (uint32_t t = 0; t < 256; ++t) put8(ROM_DEFAULT_PALETTE + t, 2);
  uint8_t blank[KD2_PART_BYTES];
  // Both nibbles run from 1 to 15 together, so no pixel of the default stream has colour 0.
  for (uint32_t i = 0; i < KD2_PART_BYTES; ++i) blank[i] = uint8_t(0x11 * (1 + i % 15));
  default_stream = stream(blank);
  // All 512 codes start on the default stream, so a test only sets the codes whose pixels it
  // checks.
  for (uint32_t k = 0; k < 256; ++k) {
    put32(STREAMS_HIGH + 4 * k, default_stream);
    put32(TYPE_STREAMS + 4 * k, default_stream);
  }
}

void Kd2ObjectRom::put16(uint32_t at, uint32_t v) {
  rom[at] = uint8_t(v >> 8);
  rom[at + 1] = uint8_t(v);
}

void Kd2ObjectRom::put32(uint32_t at, uint32_t v) {
  put16(at, v >> 16);
  put16(at + 2, v & 0xFFFF);
}

uint32_t Kd2ObjectRom::script(const std::vector<uint8_t>& bytes) {
  const uint32_t at = script_at;
  memcpy(rom.data() + at, bytes.data(), bytes.size());
  // Rounds up to an even address: 3 bytes at 0x110000 put the next script at 0x110004.
  script_at = (at + uint32_t(bytes.size()) + 1) & ~1u;
  return at;
}

// The entry is a 16-bit offset from the table, so the script must start less than 64 KiB above it.
// Selector 2 of state 3 is at byte 26; selector 8 of state 0 shares its word with selector 0 of
// state 1.
void Kd2ObjectRom::script_entry(uint32_t table, uint32_t selector, uint32_t state, uint32_t script_address) {
  put16(table + (selector & 0xFE) + 8 * state, script_address - table);
}

uint32_t Kd2ObjectRom::raw_stream(const std::vector<uint8_t>& bytes) {
  const uint32_t at = stream_at;
  memcpy(rom.data() + at, bytes.data(), bytes.size());
  stream_at = at + uint32_t(bytes.size());
  return at;
}

uint32_t Kd2ObjectRom::stream(const uint8_t* pixels) { return raw_stream(kd2_encode_stream(pixels)); }

void Kd2ObjectRom::code_stream(uint32_t code, uint32_t stream_address) {
  // Only bit 8 and the low byte count: 0x0906 takes the long at STREAMS_HIGH + 0x18.
  put32(((code & 0x100) ? STREAMS_HIGH : TYPE_STREAMS) + ((4 * code) & 0x3FC), stream_address);
}

void Kd2ObjectRam::put16(uint32_t at, uint32_t v) {
  ram[at & 0xFFFF] = uint8_t(v >> 8);
  ram[(at + 1) & 0xFFFF] = uint8_t(v);
}

void Kd2ObjectRam::put32(uint32_t at, uint32_t v) {
  put16(at, v >> 16);
  put16(at + 2, v & 0xFFFF);
}

void Kd2ObjectRam::camera(uint32_t cell_x, uint32_t cell_y) {
  put32(RAM_CAMERA, 0xFF8000);
  ram[0x8000] = uint8_t(cell_x);
  ram[0x8001] = uint8_t(cell_y);
}

void Kd2ObjectRam::draw_list(const std::vector<Node>& nodes) {
  // Links are offsets from the list's start and 0 ends it: two nodes give 4, 12, 0.
  put16(RAM_DRAW_LIST, nodes.empty() ? 0 : 4);
  for (size_t k = 0; k < nodes.size(); ++k) {
    const uint32_t node = RAM_DRAW_LIST + 4 + 8 * uint32_t(k);
    put16(node, k + 1 < nodes.size() ? 4 + 8 * uint32_t(k + 1) : 0);
    ram[node + 2] = nodes[k].id;
    ram[node + 3] = nodes[k].kind;
    put16(node + 4, uint16_t(nodes[k].depth));
  }
}

void Kd2ObjectRam::cache(const std::vector<CacheNode>& nodes) {
  put16(RAM_CACHE_HEAD, nodes.empty() ? 0xFFFF : 0);
  for (size_t k = 0; k < nodes.size(); ++k) {
    const CacheNode& n = nodes[k];
    const uint32_t node = RAM_CACHE_NODES + 32 * uint32_t(k);
    // Type, state and selector are copied from the record now, so a test must fill the record
    // before it calls this.
    uint8_t* rec = record(n.id);
    put16(node, k + 1 < nodes.size() ? 32 * uint32_t(k + 1) : 0xFFFF);
    put16(node + 2, n.code);
    put16(node + 4, n.base);
    put16(node + 6, n.code2);
    put16(node + 8, n.base2);
    ram[node + 10] = n.id;
    ram[node + 11] = 0;
    ram[node + 20] = rec[REC_TYPE];
    ram[node + 23] = n.layout;
    ram[node + 24] = rec[REC_STATE];
    ram[node + 25] = rec[REC_SELECTOR];
    put32(node + 26, 0xFF0000 + RAM_RECORDS + RECORD_BYTES * n.id);
    ram[node + 30] = uint8_t(n.x_adjust);
    ram[node + 31] = uint8_t(n.y_adjust);
  }
}
