// Game 2's actors from the object table: the animation script interpreter,
// the sprite-cache lookup, the pattern streams (a byte-run code of literals
// and back copies) with the game's overlays and palette rules, the
// projection through the camera and the collection in drawing order.
//
// Work RAM (offsets from $FF0000):
//   $5F58 + 48 id  object record (kd2_objects_internal.h names its bytes)
//   $9D3A word     draw-list head; node at $9D3A + link: next, id, ...
//   $20B2 word     sprite-cache head; 32-byte node at $1BB2 + link
// ROM: the four table longs at $078800..$078817 and the per-type index
// bytes at $015515, $0154B9 and $015571.
//
// Sections: images; pattern; project; script decode; cached decode; pixels
// and the cache walk; collection.
//
// Runs at the capture for up to 254 objects: fixed buffers only, every loop
// bounded.
#include "games/kd2/kd2_actors.h"

#include <cstring>

#include "games/kd2/kd2_objects_internal.h"

using namespace kd2obj;

namespace {

// ---- Images ---------------------------------------------------------------------

enum : uint32_t { RAM_BYTES = 0x10000 };

// Gate for the readers below. Once it holds, they may index RAM up to offset $FFFF with no further
// size check.
bool have_ram(const Kd2WorldContext* c) { return c && c->ram && c->ram_size >= RAM_BYTES; }

// Big-endian, as the 68000 stores words. Both bytes are masked to 16 bits, so a word at $FFFF
// takes its low byte from offset 0 instead of reading past the snapshot.
uint32_t ram_word(const uint8_t* ram, uint32_t offset) {
  return uint32_t(ram[offset & 0xFFFF]) << 8 | ram[(offset + 1) & 0xFFFF];
}

uint32_t ram_long(const uint8_t* ram, uint32_t offset) { return ram_word(ram, offset) << 16 | ram_word(ram, offset + 2); }

// ROM reads that fail outside the image.
bool rom_byte(const Kd2WorldContext* c, uint32_t at, uint32_t* v) {
  if (!c->rom || at >= c->rom_size) return false;
  *v = c->rom[at];
  return true;
}

bool rom_word(const Kd2WorldContext* c, uint32_t at, uint32_t* v) {
  // The size is tested first so that rom_size - 2 cannot wrap. Comparing `at` with the difference,
  // rather than at + 2 with the size, also rejects offsets near 2^32 that a garbage table entry
  // could produce.
  if (!c->rom || c->rom_size < 2 || at > c->rom_size - 2) return false;
  *v = uint32_t(c->rom[at]) << 8 | c->rom[at + 1];
  return true;
}

bool rom_long(const Kd2WorldContext* c, uint32_t at, uint32_t* v) {
  if (!c->rom || c->rom_size < 4 || at > c->rom_size - 4) return false;
  *v = uint32_t(c->rom[at]) << 24 | uint32_t(c->rom[at + 1]) << 16 | uint32_t(c->rom[at + 2]) << 8 | c->rom[at + 3];
  return true;
}

// No range check here: the callers bound the id to 1..KD2_ACTOR_MAX first.
const uint8_t* record_of(const uint8_t* ram, uint32_t id) { return ram + RAM_RECORDS + RECORD_BYTES * id; }

// ---- Pattern --------------------------------------------------------------------

// The run-length stream after its "$02 $00" header: 512 bytes exactly.
bool unpack(const Kd2WorldContext* c, uint32_t stream, uint8_t* out) {
  uint32_t b0, b1;
  if (!rom_byte(c, stream, &b0) || !rom_byte(c, stream + 1, &b1) || b0 != 0x02 || b1 != 0x00) return false;
  // The third byte of the stream is stepped over unread; control bytes start at stream + 3. w
  // counts the bytes written so far.
  uint32_t p = stream + 3, w = 0;
  while (w < KD2_PART_BYTES) {
    uint32_t control;
    if (!rom_byte(c, p++, &control)) return false;
    // The low seven bits hold the length less one, so a run is 1 to 128 bytes. Bit 7 picks a back
    // copy, otherwise literals follow: $03 copies the next four bytes, while $83 $00 repeats the
    // last byte written four times.
    const uint32_t n = (control & 0x7F) + 1;
    // A run that would pass the end fails the whole stream instead of being cut, so success means
    // that exactly 512 bytes were written.
    if (w + n > KD2_PART_BYTES) return false;
    if (control & 0x80) {
      uint32_t d;
      // The distance is d + 1, so d = 0 names the byte just written. A distance greater than w
      // would reach before the output's start.
      if (!rom_byte(c, p++, &d) || d + 1 > w) return false;
      // One byte at a time: a copy may overlap the bytes it writes.
      for (uint32_t i = 0; i < n; ++i, ++w) out[w] = out[w - d - 1];
    } else {
      if (p > c->rom_size || n > c->rom_size - p) return false;
      memcpy(out + w, c->rom + p, n);
      p += n;
      w += n;
    }
  }
  return true;
}

// (byte AND mask) OR data over 32 bytes.
void overlay_bytes(const uint8_t* ram, uint32_t table, uint32_t column, uint8_t* bytes) {
  for (uint32_t j = 0; j < 32; ++j) {
    // Each column has 32 data bytes, and its mask bytes lie 512 bytes after them.
    const uint32_t data = table + 32 * column + j;
    bytes[j] = uint8_t((bytes[j] & ram[(data + 512) & 0xFFFF]) | ram[data & 0xFFFF]);
  }
}

// Changes the lower part of the unpacked 32 x 32 picture in place. Bit 6 of the flags picks the
// variant and its RAM table, and RAM_OVERLAY_K picks one of two 128-byte sets within it. Any other
// set number fails, and pattern() then gives no picture.
bool overlay(const uint8_t* ram, uint8_t flags, uint8_t* pixels) {
  const uint32_t k = ram[RAM_OVERLAY_K];
  if (k > 1) return false;
  const bool upper = flags & 0x40;
  const uint32_t table = (upper ? RAM_OVERLAY_SET : RAM_OVERLAY_CLEAR) + 128 * k;
  constexpr uint8_t kKeep[8] = {0x00, 0x0F, 0x00, 0x0F, 0x0F, 0x00, 0x0F, 0x00};
  for (uint32_t column = 0; column < 4; ++column) {
    uint8_t* tiles = pixels + 128 * column;  // four tiles top to bottom
    if (upper) {
      // A tile row is 4 bytes, so within a column byte / 4 is the pixel row: bytes 112..127 are
      // rows 28..31, which are blanked, and the overlay at byte 80 covers rows 20..27.
      memset(tiles + 112, 0, 16);
      overlay_bytes(ram, table, column, tiles + 80);
    } else {
      tiles[96] = 0;
      // Thins rows 24..31 to one pixel in four, staggered by row: even rows keep pixels 3 and 7 of
      // the tile, odd rows keep 1 and 5. Byte 0 was cleared above, which is what kKeep[0] would
      // give. The overlay then covers rows 16..23.
      for (uint32_t i = 1; i < 32; ++i) tiles[96 + i] &= kKeep[i & 7];
      overlay_bytes(ram, table, column, tiles + 64);
    }
  }
  return true;
}

bool palette_of(const Kd2WorldContext* c, const uint8_t* record, uint32_t* palette) {
  const uint32_t type = record[REC_TYPE], state = record[REC_STATE];
  uint32_t fallback;
  // Read before any rule is tried, so a type whose table byte lies outside the ROM fails even
  // where the fallback would go unused.
  if (!rom_byte(c, ROM_DEFAULT_PALETTE + type, &fallback)) return false;
  fallback &= 3;
  const bool override_state = state == 10 || state == 11;
  if (state == 1) {
    *palette = 0;
  } else if (state == 0 || state == 2 || state == 3) {
    *palette = 1;
  } else if (type < 5) {
    *palette = state == 8 ? 1 : fallback;
  } else if (type == 29 && override_state) {
    *palette = 3;
  } else if (type == 30 && override_state) {
    *palette = 0;
  } else if (!(c->ram[RAM_SWITCHES] & 0x20) && (record[REC_FLAGS] & 0x20) && c->ram[RAM_PALETTE] < 3) {
    *palette = c->ram[RAM_PALETTE] + 1u;
  } else {
    *palette = fallback;
  }
  return true;
}

}  // namespace

namespace kd2obj {

// Builds one 32 x 32 part from a pattern code: finds its stream, unpacks it, applies the overlay
// and sets the attribute. The part is filled step by step, so after a return of 0 its contents are
// not usable.
int pattern(const Kd2WorldContext* c, const uint8_t* record, uint32_t code, Kd2ActorPart* out) {
  if (!have_ram(c) || !record || !out) return 0;
  uint32_t table;
  // Bit 8 of the code picks one table common to all types; without it the record's type selects a
  // table through an index byte.
  if (code & 0x100) {
    if (!rom_long(c, ROM_STREAMS_HIGH, &table)) return 0;
  } else {
    uint32_t types, index;
    if (!rom_long(c, ROM_STREAMS_TYPES, &types) || !rom_byte(c, ROM_STREAM_INDEX + record[REC_TYPE], &index) ||
        !rom_long(c, types + 4 * index, &table))
      return 0;
  }
  uint32_t stream;
  // The low byte of the code is the entry number and each entry is a long: code $9912 reads the
  // long at table + $48.
  if (!rom_long(c, table + ((4 * code) & 0x3FC), &stream) || !unpack(c, stream, out->pixels)) return 0;
  // Flags of $40 or more mean that bit 6 or bit 7 is set; either one asks for an overlay.
  if (record[REC_FLAGS] >= 0x40 && !overlay(c->ram, record[REC_FLAGS], out->pixels)) return 0;
  uint32_t palette;
  if (!palette_of(c, record, &palette)) return 0;
  out->code = uint16_t(code);
  // Priority (bit 15) and the flips (bits 12 and 11) come straight from the code, and the palette
  // goes into bits 13-14. Code $9912 with palette 2 gives $D800.
  out->attribute = uint16_t((code & 0x9800) | palette << 13);
  out->dx = out->dy = 0;
  return 1;
}

// ---- Project --------------------------------------------------------------------

int project(const uint8_t* ram, const uint8_t* record, int32_t x_adjust, int32_t y_adjust, Kd2Actor* actor) {
  if (!ram || !record || !actor) return 0;
  // RAM holds a pointer to the camera's cell pair, not the pair itself. It must point into work
  // RAM with room for both bytes.
  const uint32_t camera = ram_long(ram, RAM_CAMERA);
  if (camera < 0xFF0000 || camera > 0xFFFFFE) return 0;
  const uint32_t camera_x = ram[camera & 0xFFFF], camera_y = ram[(camera + 1) & 0xFFFF];
  auto s16 = [&](uint32_t offset) { return int32_t(int16_t(ram_word(ram, offset))); };
  // The cell difference wraps as a signed byte, so it stays right across the edge of the 8-bit
  // range: cell 2 seen from camera cell 250 is +8, not -248.
  const int32_t cells_x = int8_t(uint8_t(record[REC_CELL_X] - camera_x));
  const int32_t cells_y = int8_t(uint8_t(record[REC_CELL_Y] - camera_y));
  const int32_t fine_y = int8_t(record[REC_FINE_Y]);
  // Depth uses the map cell, not the camera, so scrolling does not change the sort order.
  // REC_HEIGHT is left out as well: it moves the picture on screen but not its place in the order.
  // Cell 5 with a fine offset of $FC (-4) gives 156.
  actor->depth = 32 * int32_t(record[REC_CELL_Y]) + fine_y;
  // The fine offset and the script's adjustment are added as bytes and then sign-extended, so
  // their sum wraps at 8 bits before it joins the wider terms.
  actor->x = 32 * cells_x + int8_t(uint8_t(record[REC_FINE_X] + x_adjust)) + s16(0x2C00) + s16(0x2C04) +
             s16(0x2BFC) + s16(0x2A60);
  actor->y = 32 * cells_y + int8_t(uint8_t(record[REC_HEIGHT] + record[REC_FINE_Y] + y_adjust)) + s16(0x2C02) +
             s16(0x2C06) + s16(0x2BFE) + 4;
  return 1;
}

}  // namespace kd2obj

namespace {

// The two parts of a frame: the second from the record with its overlay bits
// cleared, placed by the layout (1 above, 2 right, 3 below, 4 left).
bool build(const Kd2WorldContext* c, uint32_t id, uint32_t layout, uint32_t code1, uint32_t code2, int32_t x_adjust,
           int32_t y_adjust, Kd2Actor* out) {
  // The layout indexes the offset tables below. On the cached path it is a raw RAM byte, so it has
  // to be checked here.
  if (layout > 4) return false;
  const uint8_t* record = record_of(c->ram, id);
  if (!pattern(c, record, code1, &out->parts[0])) return false;
  out->part_count = 1;
  if (layout) {
    // A copy, because the snapshot must not be changed. Masking with $3F keeps bit 5, which
    // palette_of reads, so both parts get the same palette.
    uint8_t second[RECORD_BYTES];
    memcpy(second, record, sizeof second);
    second[REC_FLAGS] &= 0x3F;
    if (!pattern(c, second, code2, &out->parts[1])) return false;
    constexpr int32_t kDx[5] = {0, 0, 32, 0, -32}, kDy[5] = {0, -32, 0, 32, 0};
    out->parts[1].dx = kDx[layout];
    out->parts[1].dy = kDy[layout];
    out->part_count = 2;
  }
  out->id = id;
  return project(c->ram, record, x_adjust, y_adjust, out) != 0;
}

// ---- Script decode ----------------------------------------------------------------

struct Frame {
  // What a script yields: layout 0 is a single part, with code2 unused. The adjustments start at 0
  // for scripts that set none.
  uint32_t layout = 0, code1 = 0, code2 = 0;
  int32_t x_adjust = 0, y_adjust = 0;
};

// The frame the script shows at timer t; false for a fault, a script running
// outside the image or 4,096 steps without a frame.
bool run_script(const Kd2WorldContext* c, uint32_t p, uint32_t t, Frame* f) {
  // One loop counter serves all $FF commands of the script; 0 means that no loop is running.
  uint8_t counter = 0;
  for (uint32_t step = 0; step < SCRIPT_STEPS; ++step) {
    uint32_t op;
    if (!rom_byte(c, p, &op)) return false;
    // $00..$EF is itself the high byte of a pattern code, followed by the low byte and a duration
    // (3 bytes). $FB shows two parts: layout, two code words and a duration (7 bytes).
    if (op <= 0xEF || op == 0xFB) {
      const bool two = op == 0xFB;
      uint32_t code1, code2 = 0, layout = 0, d;
      if (two) {
        if (!rom_byte(c, p + 1, &layout) || !rom_word(c, p + 2, &code1) || !rom_word(c, p + 4, &code2) ||
            !rom_byte(c, p + 6, &d) || layout < 1 || layout > 4)
          return false;
      } else {
        uint32_t low;
        if (!rom_byte(c, p + 1, &low) || !rom_byte(c, p + 2, &d)) return false;
        code1 = op << 8 | low;
      }
      // Duration 0 counts as 1. With durations 4, 0 and 6, timer 4 uses up the first frame, leaves
      // t = 0 and selects the second.
      if (d == 0) d = 1;
      if (t < d) {
        f->layout = layout;
        f->code1 = code1;
        f->code2 = code2;
        return true;
      }
      t -= d;
      p += two ? 7 : 3;
      continue;
    }
    uint32_t v = 0;
    switch (op) {
      case 0xF8:
        p += 1;
        break;
      case 0xF9:
      case 0xFA:
        // The adjustment stays in force for the frames that follow until another $F9 or $FA
        // replaces it.
        if (!rom_byte(c, p + 1, &v)) return false;
        (op == 0xF9 ? f->y_adjust : f->x_adjust) = int8_t(uint8_t(v));
        p += 2;
        break;
      case 0xFD:
        p += 2;
        break;
      case 0xFC:
        // Absolute jump. The target long sits at the next even address after the opcode: an opcode
        // at $100 or at $101 has it at $102.
        if (!rom_long(c, (p + 2) & ~1u, &p)) return false;
        break;
      case 0xFE:
        if (!rom_byte(c, p + 1, &v)) return false;
        // The signed displacement counts from the byte after the operand, so -2 would jump to this
        // command itself.
        p = p + 2 + uint32_t(int32_t(int8_t(uint8_t(v))));
        break;
      case 0xFF: {
        uint32_t n;
        if (!rom_byte(c, p + 1, &v) || !rom_byte(c, p + 2, &n)) return false;
        bool jump = true;
        // Counted loop. With n = 3 the first pass sets the counter to 2 and jumps, the second
        // lowers it to 1 and jumps, and the third reaches 0 and goes on past the 3-byte command:
        // the body is played three times.
        if (counter == 0) {
          counter = uint8_t(n - 1);
        } else {
          jump = --counter != 0;
        }
        p = jump ? p + 2 + uint32_t(int32_t(int8_t(uint8_t(v)))) : p + 3;
        break;
      }
      default:  // $F0..$F7
        return false;
    }
    // p is unsigned, so a backward jump past offset 0 becomes a huge value and is caught here too.
    if (p >= c->rom_size) return false;
  }
  return false;
}

}  // namespace

// Decodes an object from its record alone: type, state and selector find the script, the timer
// picks the frame and build() makes the parts. Returns 0 on any failure, when `out` may be partly
// written.
int kd2_actor_decode(const Kd2WorldContext* c, uint32_t id, Kd2Actor* out) {
  if (!have_ram(c) || !out || id < 1 || id > KD2_ACTOR_MAX || !c->rom || c->rom_size < ROM_TABLES_END) return 0;
  const uint8_t* record = record_of(c->ram, id);
  const uint32_t type = record[REC_TYPE];
  if (type < 1 || type > TYPE_MAX) return 0;
  uint32_t state = record[REC_STATE], table;
  // States 0 to 3 use one table for all types. Higher states use a table chosen by type, whose
  // rows start at state 4, hence the subtraction.
  if (state < 4) {
    if (!rom_long(c, ROM_SCRIPTS_LOW, &table)) return 0;
  } else {
    uint32_t types, index;
    if (!rom_long(c, ROM_SCRIPTS_TYPES, &types) || !rom_byte(c, ROM_SCRIPT_INDEX + type, &index) ||
        !rom_long(c, types + 4 * index, &table))
      return 0;
    state -= 4;
  }
  uint32_t start;
  // A state row is four words (8 bytes), and the selector is an even byte offset into it. State 6
  // with selector 4 becomes row 2, so the word is at table + 20. The word read is the script's
  // offset from the same table.
  if (!rom_word(c, table + (record[REC_SELECTOR] & 0xFEu) + 8 * state, &start)) return 0;
  Frame f;
  if (!run_script(c, table + start, record[REC_TIMER], &f)) return 0;
  return build(c, id, f.layout, f.code1, f.code2, f.x_adjust, f.y_adjust, out) ? 1 : 0;
}

// ---- Cached decode ------------------------------------------------------------------

namespace {

// Walks the sprite-cache list (at most 40 nodes; a link of 1280 or more, off
// the 32-byte grid or already visited ends it) until accept takes a node:
// its RAM offset, or 0 when none did.
template <typename Accept>
uint32_t cache_walk(const uint8_t* ram, Accept accept) {
  // One flag per 32-byte node, so a list that loops back on itself ends the walk.
  bool visited[CACHE_LINKS / 32] = {};
  uint32_t link = ram_word(ram, RAM_CACHE_HEAD);
  for (uint32_t n = 0; n < CACHE_NODES; ++n) {
    if (link >= CACHE_LINKS || link % 32 || visited[link / 32]) return 0;
    visited[link / 32] = true;
    const uint32_t node = RAM_CACHE_NODES + link;
    // A callback that returns false throughout turns the search into a visit of the whole list, as
    // kd2_actor_host_bodies does. 0 can mean "none" because nodes start well above offset 0.
    if (accept(node)) return node;
    link = ram_word(ram, node);
  }
  return 0;
}

}  // namespace

// Decodes from the frame the sprite cache holds for the object, with no script run. The codes,
// layout and adjustments come from the cache node; position, flags and palette inputs still come
// from the record.
int kd2_actor_decode_cached(const Kd2WorldContext* c, uint32_t id, Kd2Actor* out) {
  if (!have_ram(c) || !out || id < 1 || id > KD2_ACTOR_MAX) return 0;
  const uint8_t* ram = c->ram;
  const uint8_t* record = record_of(ram, id);
  const uint32_t address = 0xFF0000 + RAM_RECORDS + RECORD_BYTES * id;
  const uint32_t node = cache_walk(ram, [&](uint32_t at) {
    // The node must name this id with a zero byte after it, point at this very record and agree in
    // type, state and selector. A node kept from another state of the object is thus refused, and
    // decode_any falls back to the script.
    return ram_word(ram, at + 10) == id << 8 && ram[at + 20] == record[REC_TYPE] &&
           ram[at + 24] == record[REC_STATE] && ram[at + 25] == record[REC_SELECTOR] &&
           ram_long(ram, at + 26) == address;
  });
  if (!node) return 0;
  const uint32_t code1 = ram_word(ram, node + 2);
  if (code1 == 0xFFFF) return 0;
  return build(c, id, ram[node + 23], code1, ram_word(ram, node + 6), int8_t(ram[node + 30]), int8_t(ram[node + 31]),
               out)
             ? 1
             : 0;
}

// ---- Pixels and the cache walk --------------------------------------------------------

int kd2_actor_pixel(const Kd2ActorPart* part, int32_t x, int32_t y, uint8_t* out) {
  // Returns 1 for colour 0 as well, so a caller that wants transparency has to test the low nibble
  // itself.
  if (!part || !out || x < 0 || y < 0 || x > 31 || y > 31) return 0;
  if (part->attribute & 0x0800) x = 31 - x;
  if (part->attribute & 0x1000) y = 31 - y;
  // Tiles run down each column first. Without flips, pixel (9, 10) is in tile 4 x 1 + 1 = 5, at
  // byte 160 + 8 + 0 = 168, and x is odd, so it is the low nibble.
  const uint8_t byte = part->pixels[32 * (4 * (x / 8) + y / 8) + 4 * (y & 7) + (x & 7) / 2];
  const uint32_t colour = (x & 1) ? byte & 0x0F : byte >> 4;
  *out = uint8_t(((part->attribute >> 13) & 3) << 4 | colour);
  return 1;
}

// Gives the same bytes as 32 calls of kd2_actor_pixel, but settles the row and the flips once. A
// missing part or a row out of range gives 32 zeros.
void kd2_actor_row(const Kd2ActorPart* part, int32_t y, uint8_t out[32]) {
  if (!out) return;
  if (!part || y < 0 || y > 31) {
    memset(out, 0, 32);
    return;
  }
  // Tiles column by column, four bytes a tile row, the high nibble first.
  const uint32_t yy = (part->attribute & 0x1000) ? 31 - uint32_t(y) : uint32_t(y);
  const uint8_t* row = part->pixels + 32 * (yy / 8) + 4 * (yy & 7);
  const uint8_t palette = uint8_t(((part->attribute >> 13) & 3) << 4);
  const bool hflip = part->attribute & 0x0800;
  for (uint32_t x = 0; x < 32; ++x) {
    const uint8_t byte = row[32 * 4 * (x / 8) + (x & 7) / 2];
    // The horizontal flip mirrors the place written, not the byte read, so the source is still
    // walked left to right.
    out[hflip ? 31 - x : x] = uint8_t(palette | ((x & 1) ? byte & 0x0F : byte >> 4));
  }
}

// Fills a map with one byte per VRAM tile number: 1 where a cached body of an object marked in
// `drawn` begins. A body's first tile alone is marked, not the tiles after it.
void kd2_actor_host_bodies(const Kd2WorldContext* c, const uint8_t drawn[KD2_ACTOR_MAX + 1], uint8_t out[0x800]) {
  if (!out) return;
  memset(out, 0, 0x800);
  if (!have_ram(c) || !drawn) return;
  const uint8_t* ram = c->ram;
  auto mark = [out](uint32_t base) {
    // Tile numbers are 11 bits wide, and a base from RAM can be anything, so those outside the map
    // are dropped.
    if (base + BODY_TILE_BIAS < 0x800) out[base + BODY_TILE_BIAS] = 1;
  };
  cache_walk(ram, [&](uint32_t at) {
    const uint32_t id = ram[at + 10], base = ram_word(ram, at + 4);
    if (id == 0xFF || (base & 0x8000) || id < 1 || id > KD2_ACTOR_MAX || !drawn[id]) return false;
    mark(base);
    // A nonzero layout byte means a two-part frame, whose second body has its own base at +8.
    if (ram[at + 23]) mark(ram_word(ram, at + 8));
    return false;
  });
}

// Tells whether a sprite attribute's tile is the first tile of a body in the cache. Flips, palette
// and priority are ignored, and so is whether the object was drawn.
int kd2_actor_native_sat_body(const Kd2WorldContext* c, uint16_t attribute) {
  if (!have_ram(c)) return 0;
  const uint8_t* ram = c->ram;
  const uint32_t tile = attribute & 0x7FFu;
  return cache_walk(ram, [&](uint32_t at) {
           const uint32_t base = ram_word(ram, at + 4);
           if (ram[at + 10] == 0xFF || (base & 0x8000)) return false;
           return base + BODY_TILE_BIAS == tile || (ram[at + 23] && ram_word(ram, at + 8) + BODY_TILE_BIAS == tile);
         }) != 0;
}

// ---- Collection ---------------------------------------------------------------------------

namespace {

// The cache comes first because it holds the frame the game itself selected. A failed first try
// may leave partial data in `out`, which the second overwrites when it succeeds.
bool decode_any(const Kd2WorldContext* c, uint32_t id, Kd2Actor* out) {
  return kd2_actor_decode_cached(c, id, out) || kd2_actor_decode(c, id, out);
}

// Nearer (larger depth) first, then the draw list's order.
bool before(const Kd2ActorSet* set, uint32_t a, uint32_t b) {
  const Kd2Actor& x = set->actors[a];
  const Kd2Actor& y = set->actors[b];
  if (x.depth != y.depth) return x.depth > y.depth;
  // Ids differ between actors and so do their ranks, so no two compare equal and the order is
  // fully determined.
  return set->rank[x.id] < set->rank[y.id];
}

// Sorts the actors through an index and puts each in place by following the
// permutation's cycles (one record moved at a time).
void sort_actors(Kd2ActorSet* set) {
  uint8_t order[KD2_ACTOR_MAX];
  const uint32_t n = set->count;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t j = i;
    // Insertion sort: on a set that is already in order each actor costs one comparison, which
    // suits the refresh path.
    while (j > 0 && before(set, i, order[j - 1])) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = uint8_t(i);
  }
  bool done[KD2_ACTOR_MAX] = {};
  Kd2Actor carry;
  for (uint32_t i = 0; i < n; ++i) {
    if (done[i] || order[i] == i) continue;
    // With order = {2, 0, 1}, actor 0 is set aside, 2 moves to slot 0, 1 moves to slot 2, and the
    // carried actor 0 fills slot 1.
    memcpy(&carry, &set->actors[i], sizeof carry);
    uint32_t at = i;
    for (;;) {
      done[at] = true;
      const uint32_t from = order[at];
      if (from == i) break;
      memcpy(&set->actors[at], &set->actors[from], sizeof carry);
      at = from;
    }
    memcpy(&set->actors[at], &carry, sizeof carry);
  }
}

}  // namespace

namespace {

// The ranks from the draw list (a link of 0 ends it): false for an invalid
// or repeated link.
bool read_ranks(const uint8_t* ram, Kd2ActorSet* out) {
  // An object not on the draw list ranks behind all listed ones, in id order.
  for (uint32_t id = 0; id <= KD2_ACTOR_MAX; ++id) out->rank[id] = DRAW_LIST_NODES + id;
  bool visited[DRAW_LIST_NODES] = {};
  uint32_t link = ram_word(ram, RAM_DRAW_LIST);
  for (uint32_t k = 0; k < DRAW_LIST_NODES && link != 0; ++k) {
    // Valid links are 4, 12, 20 and so on below $240; link 20 is node 2. The test for small links
    // comes first because link - 4 would wrap.
    if (link <= 3 || (link - 4) % 8 || link >= 0x240 || visited[(link - 4) / 8]) return false;
    visited[(link - 4) / 8] = true;
    const uint32_t node = RAM_DRAW_LIST + link;
    const uint32_t id = ram[node + 2];
    // An id out of range is skipped but still uses up its position k.
    if (id >= 1 && id <= KD2_ACTOR_MAX) out->rank[id] = k;
    link = ram_word(ram, node);
  }
  return true;
}

// Object id decoded and appended when it is active; its undecodable mark
// set when it is active and neither decode could draw it.
void decode_into(const Kd2WorldContext* c, uint32_t id, Kd2ActorSet* out) {
  out->undecodable[id] = 0;
  if (record_of(c->ram, id)[REC_TYPE] == 0) return;
  // Decoded straight into the first free slot. The count grows on success alone, so the leftovers
  // of a failure lie beyond the set and the next object overwrites them.
  if (decode_any(c, id, &out->actors[out->count]))
    ++out->count;
  else
    out->undecodable[id] = 1;
}

uint32_t count_undecoded(const Kd2ActorSet* set) {
  uint32_t n = 0;
  for (uint32_t id = 1; id <= KD2_ACTOR_MAX; ++id) n += set->undecodable[id];
  return n;
}

}  // namespace

int kd2_actors_collect(const Kd2WorldContext* c, Kd2ActorSet* out) {
  // The set is emptied and its ranks are reset before the inputs are checked, so a failed call
  // leaves an empty set, not an old one.
  if (!out) return 0;
  out->count = 0;
  out->undecoded = 0;
  memset(out->undecodable, 0, sizeof out->undecodable);
  for (uint32_t id = 0; id <= KD2_ACTOR_MAX; ++id) out->rank[id] = DRAW_LIST_NODES + id;
  if (!have_ram(c) || !read_ranks(c->ram, out)) return 0;
  for (uint32_t id = 1; id <= KD2_ACTOR_MAX; ++id) decode_into(c, id, out);
  out->undecoded = count_undecoded(out);
  sort_actors(out);
  return 1;
}

// Updates a set from an earlier collect or refresh by decoding the marked objects alone. An
// unmarked actor keeps its old picture, position and depth, so `changed` has to cover whatever
// feeds those, the camera included. Without `changed` it collects everything.
int kd2_actors_refresh(const Kd2WorldContext* c, Kd2ActorSet* set, const uint8_t changed[KD2_ACTOR_MAX + 1]) {
  if (!changed || !set) return kd2_actors_collect(c, set);
  // The ranks are read again even if no object changed, since the draw list can be reordered on
  // its own.
  if (!have_ram(c) || !read_ranks(c->ram, set)) {
    set->count = 0;
    set->undecoded = 0;
    memset(set->undecodable, 0, sizeof set->undecodable);
    return 0;
  }
  // A changed object's actor is decoded again in its own slot (so an
  // unchanged order moves nothing), or leaves the set.
  bool seen[KD2_ACTOR_MAX + 1] = {};
  bool dropped = false;
  for (uint32_t i = 0; i < set->count; ++i) {
    Kd2Actor& a = set->actors[i];
    if (a.id < 1 || a.id > KD2_ACTOR_MAX || !changed[a.id]) continue;
    // Kept in a local because the decode writes into this same slot and a dropped actor has its id
    // zeroed.
    const uint32_t id = a.id;
    seen[id] = true;
    const bool active = record_of(c->ram, id)[REC_TYPE] != 0;
    const bool drawn = active && decode_any(c, id, &a);
    set->undecodable[id] = active && !drawn;
    if (!drawn) {
      // Id 0 marks the slot as free; the pass below closes the gaps and keeps the others in order.
      a.id = 0;
      dropped = true;
    }
  }
  if (dropped) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < set->count; ++i) {
      if (set->actors[i].id == 0) continue;
      if (kept != i) memcpy(&set->actors[kept], &set->actors[i], sizeof(Kd2Actor));
      ++kept;
    }
    set->count = kept;
  }
  // Marked objects that had no slot: newly active ones and those that could not be decoded before.
  // For one that is now inactive, decode_into still clears its undecodable mark.
  for (uint32_t id = 1; id <= KD2_ACTOR_MAX; ++id)
    if (changed[id] && !seen[id]) decode_into(c, id, set);
  set->undecoded = count_undecoded(set);
  sort_actors(set);
  return 1;
}

// Lists actors near the width x height screen in id order, not in drawing order, and stops when
// `capacity` is reached.
uint32_t kd2_actors_visible(const Kd2WorldContext* c, int32_t width, int32_t height, Kd2Actor* out,
                            uint32_t capacity) {
  if (!have_ram(c) || !out) return 0;
  uint32_t count = 0;
  for (uint32_t id = 1; id <= KD2_ACTOR_MAX && count < capacity; ++id) {
    if (record_of(c->ram, id)[REC_TYPE] == 0) continue;
    // Decoded directly into the next output slot; an actor that proves not visible is overwritten
    // by the next one.
    Kd2Actor* a = &out[count];
    if (!decode_any(c, id, a)) continue;
    for (uint32_t i = 0; i < a->part_count; ++i) {
      const int32_t px = a->x + a->parts[i].dx, py = a->y + a->parts[i].dy;
      // The rectangle is widened by 32 pixels at the left and top: for width 320 a part counts
      // from x = -63 to 319. One part inside is enough, and the break keeps a two-part actor from
      // being counted twice.
      if (px < width && px + 32 > -32 && py < height && py + 32 > -32) {
        ++count;
        break;
      }
    }
  }
  return count;
}
