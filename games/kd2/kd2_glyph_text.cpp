// Game 2's glyph routine in English. At $05B174 the routine is about to
// draw the 16x16 glyph of the code at A1 into work RAM at A0; when that code
// belongs to a text of the translation's tables, the host writes the two
// English characters of that cell over the same 32 bytes. ROM texts are
// verified once against the digest the translation was made for; RAM texts
// are matched by their first six codes at every call. The tables ship empty
// in this build (the translation is not part of it).
//
// Sections: state; strings; ROM texts; RAM texts; the cell; entries.
#include "games/kd2/kd2_glyph_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/kd2/kd2_bio_overlay.h"
#include "games/kd2/kd2_internal.h"
#include "games/kd2/kd2_text_internal.h"
#include "runtime/cpu/glue.h"

namespace kd2t {
namespace {

// ---- State ----------------------------------------------------------------------

enum : uint32_t {
  GLYPH_PC = 0x05B174,
  DEST_FIRST = 0xFF0000,
  DEST_LAST = 0xFFFFE0,
  ROM_LAST = 0x27FFFF,
  RAM_FIRST = 0xFF0000,
  RAM_STRING_LAST = 0xFFFFE4,
  RAM_REWRITE_LAST = 0xFFFB,  // offset of the last code a RAM string's 1s are rewritten in
  WIDTH_WORD = 12,            // A6 + 12: the text box width, >> 2 = cells per line
  DIGIT_CODE = 12,            // bytes from a RAM string's start to the code its '#' shows
  CODE_DIGIT_0 = 0xCC,
  CODE_PRINT_LAST = 286,
  FNV32_BASIS = 0x811C9DC5u,
  FNV32_PRIME = 16777619u,
};

enum : uint8_t { UNVERIFIED = 0, VERIFIED = 1, REFUSED = 2 };

const GlyphRomText* rom_table;
int rom_rows;
const GlyphRamText* ram_table;
int ram_rows;

uint8_t state[GLYPH_ROM_ROWS];
uint16_t skip_cells[GLYPH_ROM_ROWS];

int trace = -1;  // VASK_TRACE_GLYPH beginning with '2', read once

// ---- Strings ----------------------------------------------------------------------

uint32_t rom_code(uint32_t a) { return uint32_t(g_rom[a]) << 8 | g_rom[a + 1]; }
uint32_t ram_code(uint32_t offset) { return uint32_t(g_ram[offset]) << 8 | g_ram[offset + 1]; }

// Ascending printable codes at the start of a string of at most count codes,
// the reads stopping before limit (the first byte past the memory).
template <typename Read>
uint32_t leading_run(Read read, uint32_t from, uint32_t count, uint32_t limit) {
  uint32_t n = 0, last = 0;
  for (; n < count && from + 2 * n + 1 < limit; ++n) {
    const uint32_t c = read(from + 2 * n);
    if ((c & 1) || c < 2 || c > CODE_PRINT_LAST || (n && c <= last)) break;
    last = c;
  }
  return n;
}

// The two characters of a cell, a space past the line's end.
void pair_of(const char* const* text, uint32_t lines, uint32_t cell, uint32_t stride, char out[2], uint32_t* line_out,
             uint32_t* col_out, bool* ok) {
  *ok = false;
  if (stride == 0) return;
  const uint32_t line = cell / stride, col = cell % stride;
  if (line >= lines || line >= uint32_t(GLYPH_LINES)) return;
  const char* s = text[line] ? text[line] : "";
  const size_t len = strlen(s);
  out[0] = 2 * col < len ? s[2 * col] : ' ';
  out[1] = 2 * col + 1 < len ? s[2 * col + 1] : ' ';
  *line_out = line;
  *col_out = col;
  *ok = true;
}

// ---- ROM texts ----------------------------------------------------------------------

// A row is verified once: its bytes and the terminating code in the image.
uint8_t verify(int i) {
  const GlyphRomText& t = rom_table[i];
  const uint32_t bytes = 2u * t.count;
  // The string and the code after it must lie inside the image.
  if (uint64_t(t.start) + bytes + 2 > kd2::ROM_SIZE) return REFUSED;
  uint32_t h = FNV32_BASIS;
  for (uint32_t k = 0; k < bytes; ++k) h = (h ^ g_rom[t.start + k]) * FNV32_PRIME;
  if (h != t.check || rom_code(t.start + bytes) != 0) return REFUSED;
  skip_cells[i] = uint16_t(leading_run(rom_code, t.start, t.count, kd2::ROM_SIZE));
  return VERIFIED;
}

bool rom_pair(uint32_t a1, uint32_t stride, char pair[2]) {
  int i = 0;
  for (; i < rom_rows; ++i)
    if (rom_table[i].start <= a1 && a1 < rom_table[i].start + 2u * rom_table[i].count) break;
  if (i == rom_rows) return false;
  if (state[i] == UNVERIFIED) state[i] = verify(i);
  if (state[i] != VERIFIED) return false;
  const GlyphRomText& t = rom_table[i];
  const int32_t cell = int32_t((a1 - t.start) / 2) - int32_t(skip_cells[i]);
  if (cell < 0) return false;
  uint32_t line = 0, col = 0;
  bool ok;
  pair_of(t.text, t.lines, uint32_t(cell), stride, pair, &line, &col, &ok);
  if (!ok) return false;
  if (trace < 0) {
    const char* v = getenv("VASK_TRACE_GLYPH");
    trace = v && v[0] == '2';
  }
  if (trace)
    fprintf(stderr, "[glyph-text] start=%06X a1=%06X cell=%u stride=%u line=%u col=%u pair=%c%c\n", t.start, a1,
            uint32_t(cell), stride, line, col, pair[0], pair[1]);
  return true;
}

// ---- RAM texts ----------------------------------------------------------------------

bool guards_match(const GlyphRamText& t, uint32_t k) {
  for (uint32_t g = 0; g < GLYPH_GUARDS; ++g) {
    const uint32_t want = t.guard[g], have = ram_code(k + 2 * g);
    if (want != 0xFFFF && want != have && !(want == 1 && have == 2)) return false;
  }
  return true;
}

bool ram_pair(uint32_t a1, uint32_t stride, char pair[2]) {
  const uint32_t at = a1 - RAM_FIRST;  // offset; a1 <= $FFFFE4 keeps every guard read in RAM
  const GlyphRamText* row = nullptr;
  uint32_t k = 0;
  for (int i = 0; i < ram_rows && !row; ++i) {
    const GlyphRamText& t = ram_table[i];
    for (uint32_t j = 0; j <= t.count && 2 * j <= at; ++j) {
      const uint32_t pos = at - 2 * j;
      if ((pos & 0xFFFE) && guards_match(t, pos)) {
        row = &t;
        k = pos;
        break;
      }
    }
  }
  if (!row) return false;
  for (uint32_t c = 0; c < row->count && k + 2 * c <= RAM_REWRITE_LAST; ++c)
    if (ram_code(k + 2 * c) == 1) g_ram[k + 2 * c + 1] = 2;
  if (stride == 0) return false;
  const uint32_t index = (at - k) / 2;
  const uint32_t lead = row->lead >= 0 ? uint32_t(row->lead) : leading_run(ram_code, k, row->count, GLUE_RAM_SIZE);
  if (index < lead) return false;
  uint32_t line = 0, col = 0;
  bool ok;
  pair_of(row->text, row->lines, index - lead, stride, pair, &line, &col, &ok);
  if (!ok) return false;
  const uint32_t code = ram_code(k + DIGIT_CODE);
  const char digit = code >= CODE_DIGIT_0 && code <= CODE_DIGIT_0 + 18 && !(code & 1)
                         ? char('0' + (code - CODE_DIGIT_0) / 2)
                         : ' ';
  for (int c = 0; c < 2; ++c)
    if (pair[c] == '#') pair[c] = digit;
  return true;
}

}  // namespace

void set_tables(const GlyphRomText* rom, int rom_count, const GlyphRamText* ram, int ram_count) {
  rom_table = rom;
  rom_rows = rom && rom_count > 0 ? (rom_count < GLYPH_ROM_ROWS ? rom_count : GLYPH_ROM_ROWS) : 0;
  ram_table = ram;
  ram_rows = ram && ram_count > 0 ? ram_count : 0;
  kd2_glyph_text_reset();
}

}  // namespace kd2t

using namespace kd2t;

// ---- The cell -------------------------------------------------------------------------

int kd2_glyph_text_cell(char left, char right, uint8_t out[32]) {
  uint8_t l[8], r[8];
  if (!kd2_bio_overlay_font8(uint8_t(left), l) || !kd2_bio_overlay_font8(uint8_t(right), r)) return 0;
  memset(out, 0, 32);
  for (int y = 0; y < 8; ++y) {
    out[2 * (4 + y)] = l[y];
    out[2 * (4 + y) + 1] = r[y];
  }
  return 1;
}

// ---- Entries ----------------------------------------------------------------------------

void kd2_glyph_text_observe(uint32_t pc) {
  if (pc != GLYPH_PC) return;
  const uint32_t a0 = g_cpu.a[0] & 0xFFFFFF;
  if (a0 < DEST_FIRST || a0 > DEST_LAST) return;
  const uint32_t a1 = g_cpu.a[1] & 0xFFFFFF;
  const uint32_t width_at = (g_cpu.a[6] + WIDTH_WORD) & 0xFFFF;
  const uint32_t stride = (uint32_t(g_ram[width_at]) << 8 | g_ram[(width_at + 1) & 0xFFFF]) >> 2;
  char pair[2];
  bool found = false;
  if (a1 <= ROM_LAST)
    found = rom_pair(a1, stride, pair);
  else if (a1 >= RAM_FIRST && a1 <= RAM_STRING_LAST)
    found = ram_pair(a1, stride, pair);
  if (!found) return;
  uint8_t cell[32];
  if (kd2_glyph_text_cell(pair[0], pair[1], cell)) memcpy(g_ram + (a0 & 0xFFFF), cell, sizeof cell);
}

void kd2_glyph_text_reset(void) {
  memset(state, 0, sizeof state);
  memset(skip_cells, 0, sizeof skip_cells);
}
