// Synthetic game-2 object data for the actor, marker and effect tests: a ROM
// image of the real size with the sprite tables at their fixed addresses,
// scripts and pattern streams from a small encoder of our own, and work RAM
// with object records, the draw list and the sprite cache.
#pragma once

#include <cstdint>
#include <vector>

#include "games/kd2/kd2_objects_internal.h"

struct Kd2ObjectRom {
  // Where the fixture puts its tables (all inside the image).
  enum : uint32_t {
    STREAMS_HIGH = 0x100000,   // 256 stream longs for codes with bit 8 set
    SCRIPTS_LOW = 0x101000,    // script table of states 0..3
    TYPE_STREAM_TABLES = 0x102000,
    TYPE_STREAMS = 0x103000,   // one 256-long table, index 0
    TYPE_SCRIPT_TABLES = 0x104000,
    TYPE_SCRIPTS = 0x105000,   // one script table, index 0
    SCRIPT_AREA = 0x110000,
    STREAM_AREA = 0x140000,
  };

  std::vector<uint8_t> rom = std::vector<uint8_t>(0x280000);
  uint32_t script_at = SCRIPT_AREA, stream_at = STREAM_AREA;
  uint32_t default_stream = 0;

  Kd2ObjectRom();
  void put8(uint32_t at, uint32_t v) { rom[at] = uint8_t(v); }
  void put16(uint32_t at, uint32_t v);
  void put32(uint32_t at, uint32_t v);
  // Appends bytes to the script area (at an even address): the address.
  uint32_t script(const std::vector<uint8_t>& bytes);
  // Points selector / state of a script table at a script.
  void script_entry(uint32_t table, uint32_t selector, uint32_t state, uint32_t script_address);
  // Encodes 512 pixel bytes as a stream (literal runs and back copies): the
  // stream's address.
  uint32_t stream(const uint8_t* pixels);
  // Appends raw stream bytes (header included): the address.
  uint32_t raw_stream(const std::vector<uint8_t>& bytes);
  // Points code (bit 8 picks the table) at a stream.
  void code_stream(uint32_t code, uint32_t stream_address);
};

// The encoder alone: header $02 $00 $00, then runs and literals.
std::vector<uint8_t> kd2_encode_stream(const uint8_t* pixels);

struct Kd2ObjectRam {
  std::vector<uint8_t>& ram;
  explicit Kd2ObjectRam(std::vector<uint8_t>& image) : ram(image) {}
  void put16(uint32_t at, uint32_t v);
  void put32(uint32_t at, uint32_t v);
  uint8_t* record(uint32_t id) { return ram.data() + kd2obj::RAM_RECORDS + kd2obj::RECORD_BYTES * id; }
  // The camera pointer at $FF2A56 to a cell pair at $FF8000.
  void camera(uint32_t cell_x, uint32_t cell_y);
  // The draw list: nodes for the given ids ($FF for an effect, with its kind
  // and depth), head first, links 4, 12, ...
  struct Node {
    uint8_t id, kind;
    int16_t depth;
  };
  void draw_list(const std::vector<Node>& nodes);
  // The sprite-cache list: node k at link 32 k, the last ending with $FFFF.
  struct CacheNode {
    uint8_t id;
    uint16_t code, base, code2, base2;
    uint8_t layout;
    int8_t x_adjust, y_adjust;
  };
  void cache(const std::vector<CacheNode>& nodes);
};
