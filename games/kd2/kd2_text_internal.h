// Game 2's host-drawn English: what the three text layers' own files, the
// font digest tool and their tests share.
//
// Functions and data, by file:
//   kd2_menu_labels.cpp  labels, label_count, words, glyph_letters, glyph_rows
//   kd2_bio_font.cpp     font_unpack, font_fnv1a64, FONT_* addresses
//   kd2_bio_overlay.cpp  set_font_digest, set_copy, stat_label
//   kd2_glyph_text.cpp   GlyphRomText, GlyphRamText, set_tables
//   (build tree)         kd2_font_digest, kd2_font_digest_known
#pragma once

#include <cstddef>
#include <cstdint>

// The font digest this build expects, computed at build time from the
// configured image by the unpacker; kd2_font_digest_known is 0 without one
// (the font is then never ready).
extern const uint64_t kd2_font_digest;
extern const int kd2_font_digest_known;

namespace kd2t {

// ---- Menu labels ----------------------------------------------------------------

enum : int { LABELS_MAX = 4, LABEL_CELLS = 24, LABEL_LINES = 16, LETTER_W = 16, LETTER_H = 14, LETTERS = 16,
             WORDS = 4 };

struct MenuLabel {
  int32_t x0, x1;            // screen x of the first text column and of the span's end
  int32_t y;                 // screen y of the top row (16 lines)
  uint32_t fill;             // fill tile's attribute: $265 with the marker's palette
  uint8_t ink[LABEL_LINES];  // colour index (palette * 16 + value) of the letters per line
  uint8_t back[LABEL_LINES]; // second background colour per line
  uint8_t outline;           // the entry's darkest colour
  int32_t cells;             // cells covered, at most 24
  int32_t row;               // plane row of the top tile row
  int32_t word;              // English word
  uint16_t top[LABEL_CELLS], bottom[LABEL_CELLS];  // plane A attributes of the cells
};

extern MenuLabel labels[LABELS_MAX];
extern int label_count;
extern const char* const words[WORDS];
extern const char glyph_letters[LETTERS + 1];
extern const char* const glyph_rows[LETTERS][LETTER_H];

// ---- The font from the image ------------------------------------------------------

enum : uint32_t {
  FONT_IMAGE_MIN = 0x280000,  // the image must be larger than $27FFFF bytes
  FONT_TOTAL = 0x010730,      // u16: bytes the stream unpacks to (1..5440)
  FONT_CHUNKS = 0x010733,     // u8: chunk count (non-zero)
  FONT_DICT_SIZE = 0x010734,  // u8: dictionary bytes (0 = 256)
  FONT_DICT = 0x010735,       // the dictionary, then the chunks
  FONT_MAP = 0x00FCB6,        // u16 per character code: the name-table word of its tile
  FONT_RAW = 5440,            // the unpacked buffer
  FONT_FIRST = 33,            // first and last characters taken from the map
  FONT_LAST = 126,
};

// Unpacks the image's font stream into raw (FONT_RAW bytes, zeroed first) and
// its FNV-1a 64 into *digest. 1, or 0 for a malformed stream or an image too
// small.
int font_unpack(const uint8_t* image, size_t image_size, uint8_t raw[FONT_RAW], uint64_t* digest);
// FNV-1a 64 (standard basis and prime) with the last byte combined by
// exclusive-or only.
uint64_t font_fnv1a64(const uint8_t* bytes, size_t length);

// ---- Bio overlay ------------------------------------------------------------------

enum : int { CREATURES = 6, COPY_TEXTS = 5, STATS = 6 };

// The creature texts: 0 the name (10 characters shown), 1 a short line,
// 2-4 the description lines (18 shown). Null: none.
using CreatureCopy = const char* const[COPY_TEXTS];

// Seams for tests: the expected font digest (known 0: never ready) and the
// translation's texts (null: none, the overlay stays off).
void set_font_digest(uint64_t digest, int known);
void set_copy(const CreatureCopy* copy);
extern const char* const stat_label[STATS];

// ---- Glyph text -------------------------------------------------------------------

enum : int { GLYPH_LINES = 6, GLYPH_ROM_ROWS = 101, GLYPH_GUARDS = 6 };

struct GlyphRomText {
  uint32_t start;                    // ROM address of the first code
  uint16_t count;                    // codes in the string
  uint32_t check;                    // FNV-1a 32 of the 2 * count bytes
  uint8_t lines;                     // English lines
  const char* text[GLYPH_LINES];     // two characters per cell
};

struct GlyphRamText {
  uint16_t guard[GLYPH_GUARDS];      // first six codes; $FFFF any; 1 also matches 2
  uint16_t count;                    // codes, and the furthest search back
  uint8_t lines;
  int8_t lead;                       // leading cells skipped; negative: the leading run
  const char* text[GLYPH_LINES];
};

// Seam for tests: the translation's tables (the ROM one capped at 101 rows);
// resets the ROM rows' verification.
void set_tables(const GlyphRomText* rom, int rom_rows, const GlyphRamText* ram, int ram_rows);

}  // namespace kd2t
