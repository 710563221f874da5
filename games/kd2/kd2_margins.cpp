// The margins of a native fallback frame: which of the game's screens the
// frame shows (VDP registers, name-table words, work RAM and the stored
// native rows) and what fills the side margins and the bands above and below
// the picture. Every test reads only stored rows and fixed VRAM and RAM
// words; every treatment writes only inside the canvas. No allocation.
#include <cstdio>
#include <cstring>

#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_wide_menu.h"

namespace kd2v {

namespace {

// Recognises the screen behind a native frame and paints what surrounds the picture to suit it.
// treat_margins is the entry: it checks the canvas, tries the signatures in a fixed order and runs
// the first treatment that fits, so an earlier test takes precedence over a later one. The
// signatures read VRAM, registers, work RAM and the stored rows without changing them; the
// treatments write the canvas. The shared state s supplies the scene flags and carries the
// dialogue hold from frame to frame, while last records the outcome for margin_treatment.
const uint32_t BLACK = 0xFF000000u;
enum : int {
  FADE_COLUMNS = 16,
  HOLD_FRAMES = 120,
  EDGE_STRIP = 12,
};

int last = MARGIN_NONE;
int briefing_told = 0;  // once per run

// Forcing the address even and below $10000 keeps the second byte inside VRAM and makes table
// addresses wrap.
uint32_t vword(const GenesisVdp* m, uint32_t at) {
  at &= 0xFFFE;
  return uint32_t(m->vram[at]) << 8 | m->vram[at + 1];
}

// Lines outside the picture count as not stored, so callers may pass any line; row_of has no such
// check and needs this test or a clamped line first.
int stored(int line) { return line >= 0 && line < NATIVE_H && s.native_valid[line]; }
const uint32_t* row_of(int line) { return native_image[line]; }
int all_stored(void) {
  for (int y = 0; y < NATIVE_H; ++y)
    if (!s.native_valid[y]) return 0;
  return 1;
}
int clamp_line(int line) { return line < 0 ? 0 : line >= NATIVE_H ? NATIVE_H - 1 : line; }
// The pitch counts pixels here, not bytes.
uint32_t* canvas_row(uint32_t* pixels, int pitch, int r) { return pixels + size_t(r) * size_t(pitch); }

// Register 4 holds plane B's base in units of $2000, so 7 means $E000.
int b_at_e000(const GenesisVdp* m) { return (m->regs[4] & 7) == 7; }
int planes_64x32(const GenesisVdp* m) { return (m->regs[16] & 0x33) == 1; }
// Masked register 2 shifted left by 10 is plane A's base: $30 gives $C000.
int reg2_is_30(const GenesisVdp* m) { return (m->regs[2] & 0x38) == 0x30; }

int dialogue_trio(void) {
  // The two words form the long $00FF0292, the work RAM address of the byte that is then compared
  // with 6.
  return ram_word(0x0278) == 0x00FF && ram_word(0x027A) == 0x0292 && g_ram[0x0292] == 6;
}

// The Tiled 64 source line of game line y.
int m64(int y) { return (y & 0x30) ? (y & 63) + 128 : y & 63; }
// The mirrored column of a column k relative to the picture: 0..15 and back.
int fold(int k) { return ((k & 16) ? ~k : k) & 31; }
// The Tiled 112 column of k on line y.
int t112(int k, int y) {
  const int v = (k + ((y & 16) ? 80 : 0)) % 112;
  return v < 0 ? v + 112 : v;
}

}  // namespace

// ---- Signatures --------------------------------------------------------------------------------------

int sig_full_plane(const GenesisVdp* m) {
  if (s.world_scene != 1 || s.ready || !dialogue_trio() || !b_at_e000(m) || !planes_64x32(m)) return 0;
  // Plane B must scroll as a whole and stand at zero both ways, so that its cells coincide with
  // screen cells in the scan below.
  if ((m->regs[11] & 7) != 0 || (m->vsram[1] & 0x3FF) != 0) return 0;
  if (vword(m, ((uint32_t(m->regs[13]) * 0x400) & 0xFC00) + 2) & 0x03FF) return 0;
  if (vword(m, 0xE000) != 0x6075 || vword(m, 0xE002) != 0x6076 || vword(m, 0xE004) != 0x6075) return 0;
  // All 2048 cells are checked: the 40 x 28 cells of the picture must be non-zero and the rest
  // zero, so one stray cell rejects the screen.
  for (uint32_t cy = 0; cy < 32; ++cy)
    for (uint32_t cx = 0; cx < 64; ++cx)
      if ((vword(m, 0xE000 + (cy * 64 + cx) * 2) != 0) != (cx < 40 && cy < 28)) return 0;
  return 1;
}

int sig_checker(const GenesisVdp* m, uint32_t base) {
  static const uint16_t head[4] = {0x6075, 0x6076, 0x6075, 0x6076};
  for (uint32_t i = 0; i < 4; ++i)
    if (vword(m, base + i * 2) != head[i]) return 0;
  // With 128 bytes per plane row, offset 86 is cell 43, 88 is cell 44 and 3584 is row 28: the
  // pattern must end after 44 columns and 28 rows. The caller checks the 64 x 32 plane size that
  // this arithmetic needs.
  return vword(m, base + 86) == 0x6076 && vword(m, base + 88) == 0 && vword(m, base + 3584) == 0;
}

int sig_dialogue_box(void) {
  for (int y = 18; y <= 35; ++y) {
    if (!stored(y)) continue;
    const uint32_t* p = row_of(y);
    // The line must be black near both picture edges and not black at column 274, whose colour
    // serves as the reference for the count.
    if (p[7] != BLACK || p[312] != BLACK || p[274] == BLACK) continue;
    int n = 0;
    for (int x = 22; x <= 297; ++x) n += p[x] == p[274];
    // Columns 22 to 297 are 276 pixels, so at least 256 must match, which leaves room for up to 20
    // others.
    if (n > 255) return 1;
  }
  return 0;
}

int sig_briefing(const GenesisVdp* m) {
  // The first three words lie in plane A at $C000, which is not checked here; treat_margins tests
  // reg2_is_30 before calling this.
  return b_at_e000(m) && (m->regs[16] & 3) == 1 && vword(m, 0xC184) == 0x87CB && vword(m, 0xC186) == 0x87CC &&
         vword(m, 0xC188) == 0x87CD && vword(m, 0xE000) == 0x87EB && vword(m, 0xE00A) == 0x87EC &&
         vword(m, 0xE19C) == 0x87F3 && vword(m, 0xEDB6) == 0x87EE;
}

int sig_framed_menu(const GenesisVdp* m) {
  // $7082 is $6082 with the vertical flip bit: the same tile in column 2 of rows 2 and 25,
  // mirrored top to bottom.
  return b_at_e000(m) && planes_64x32(m) && vword(m, 0xE000) == 0x607D && vword(m, 0xE104) == 0x6082 &&
         vword(m, 0xE106) == 0x6083 && vword(m, 0xEC84) == 0x7082;
}

int sig_solid_edges(void) {
  for (int y = 0; y < NATIVE_H; ++y) {
    if (!stored(y)) return 0;
    const uint32_t* p = row_of(y);
    // The colour may change from line to line but not between the two sides, which is what lets
    // solid fill both margins from pixel 0.
    for (int x = 0; x < 8; ++x)
      if (p[x] != p[0] || p[312 + x] != p[0]) return 0;
  }
  return 1;
}

int sig_pattern_112(void) {
  if (!all_stored()) return 0;
  int varied = 0;
  for (int y = 0; y < 16; ++y) {
    const uint32_t* p = row_of(y);
    // The first 16 lines must repeat exactly every 112 pixels; 208 is the last start that still
    // has a partner inside the picture.
    for (int x = 0; x < 208; ++x)
      if (p[x] != p[x + 112]) return 0;
    for (int x = 0; x < NATIVE_W && !varied; ++x) varied = p[x] != p[0];
  }
  // A single-coloured area repeats at any distance, so it does not count as a pattern.
  if (!varied) return 0;
  int agree = 0;
  for (int y = 0; y < NATIVE_H; ++y) {
    const uint32_t* p = row_of(y);
    const uint32_t* src = row_of(y & 15);
    for (int x = 0; x < EDGE_STRIP; ++x) {
      agree += p[x] == src[t112(x, y)];
      agree += p[308 + x] == src[t112(308 + x, y)];
    }
  }
  // At 224 lines the two strips give 224 * 12 * 2 = 5376 samples, so this asks for about 90
  // percent agreement and tolerates objects drawn over the edges.
  return agree >= 4838;
}

namespace {
int band_line(int first, int last_line) {
  for (int y = first; y <= last_line; ++y) {
    if (!stored(y)) continue;
    const uint32_t* p = row_of(y);
    int n = 0;
    for (int x = 20; x <= 299; ++x) n += p[x] == p[160];
    // Columns 20 to 299 are 280 pixels; at least 274 must share the colour of column 160.
    if (n > 273) return 1;
  }
  return 0;
}
}  // namespace

int sig_bands(void) { return band_line(14, 27) && band_line(198, 211); }

int sig_plain(void) {
  if (kd2_wide_menu_extended() || !all_stored()) return 0;
  uint32_t dominant = 0;
  int best = -1;
  // Candidate colours come from column 2 of every seventh line and are ranked by their count in
  // the left strip alone; on a tie the earlier one stays.
  for (int y = 0; y < NATIVE_H; y += 7) {
    const uint32_t c = row_of(y)[2];
    int n = 0;
    for (int r = 0; r < NATIVE_H; ++r)
      for (int x = 0; x < EDGE_STRIP; ++x) n += row_of(r)[x] == c;
    if (n > best) best = n, dominant = c;
  }
  int left = 0, right = 0;
  for (int r = 0; r < NATIVE_H; ++r)
    for (int x = 0; x < EDGE_STRIP; ++x) {
      left += row_of(r)[x] == dominant;
      right += row_of(r)[308 + x] == dominant;
    }
  const int strip = int(NATIVE_H) * int(EDGE_STRIP);
  // Both strips must reach 70 percent separately. Multiplying avoids rounding: of 2688 samples at
  // 224 lines, 1882 are enough.
  return left * 100 >= strip * 70 && right * 100 >= strip * 70;
}

int sig_results_tiled(void) {
  if (!all_stored()) return 0;
  for (int y = 0; y < NATIVE_H; ++y) {
    const uint32_t* p = row_of(y);
    const uint32_t* q = row_of(m64(y));
    for (int x = 0; x < 8; ++x)
      if (p[x] != q[x] || p[312 + x] != q[312 + x]) return 0;
  }
  return 1;
}

// ---- Treatments ---------------------------------------------------------------------------------------

void fade_menu_edges(uint32_t* pixels, int pitch, int width, int height, int top) {
  // An odd width puts its extra column on the right: 427 gives 53 on the left and 54 on the right.
  const int e = width / 2 - NATIVE_W / 2;
  for (int r = 0; r < height; ++r) {
    uint32_t* row = canvas_row(pixels, pitch, r);
    const uint32_t backdrop = backdrop_of(r - top);
    fill(row, e, backdrop);
    fill(row + e + NATIVE_W, width - e - NATIVE_W, backdrop);
    for (int j = 0; j < FADE_COLUMNS; ++j) {
      // A smoothstep scaled to 15 cubed: the weight is 0 in the outermost column, 3375 at j 15 and
      // flat at both ends. The blend changes the picture's own outer 16 columns.
      const uint32_t w = uint32_t((45 - 2 * j) * j * j);
      row[e + j] = kd2_wide_menu_blend(row[e + j], backdrop, w);
      row[e + NATIVE_W - 1 - j] = kd2_wide_menu_blend(row[e + NATIVE_W - 1 - j], backdrop, w);
    }
  }
}

namespace {

void mode_rows(const GenesisVdp* m, uint32_t* pixels, int pitch, int width, int height, int top, uint32_t mode) {
  const int e = width / 2 - NATIVE_W / 2;
  // The margin mode stays set across the row calls, so it must be set before them and put back to
  // 0 afterwards.
  kd2_wide_menu_margins(m, mode);
  for (int r = 0; r < height; ++r) {
    const int line = r - top;
    kd2_wide_menu_row(m, line, canvas_row(pixels, pitch, r), width, e, line >= 0 && line < NATIVE_H);
  }
  kd2_wide_menu_margins(m, 0);
}

void mirror(uint32_t* pixels, int pitch, int width, int height, int top) {
  const int e = width / 2 - NATIVE_W / 2;
  for (int r = 0; r < height; ++r) {
    const int i = r - top;
    const int inside = i >= 0 && i < NATIVE_H;
    int src = i;
    if (!inside) {
      // Zigzags through 8 lines at the nearer edge: lines -1 to -8 read 0 to 7, and lines -9 to
      // -16 read 7 back to 0.
      const int t = ((i & 8) ? ~i : i) & 15;
      src = i < 0 ? t : NATIVE_H - 1 - t;
    }
    if (!stored(src)) continue;
    const uint32_t* p = row_of(src);
    uint32_t* row = canvas_row(pixels, pitch, r);
    const uint32_t backdrop = backdrop_of(i);
    for (int x = 0; x < width; ++x) {
      const int k = x - e;
      const int over = k >= 0 && k < NATIVE_W;
      if (inside && over) continue;
      // Pixels the row drawing has already coloured are kept; the mirror fills just what is still
      // backdrop or black.
      if (row[x] != backdrop && row[x] != BLACK) continue;
      // The sides zigzag over 16 columns: k -1 reads column 0, while -16 and -17 both read column
      // 15.
      row[x] = over ? p[k] : k < 0 ? p[fold(k)] : p[NATIVE_W - 1 - fold(k)];
    }
  }
}

void solid(uint32_t* pixels, int pitch, int width, int height, int top) {
  const int e = width / 2 - NATIVE_W / 2;
  for (int r = 0; r < height; ++r) {
    const int line = r - top;
    // Lines above and below the picture take the colour of its nearest line and are filled over
    // the full width.
    const int y = clamp_line(line);
    if (!stored(y)) continue;
    const uint32_t c = row_of(y)[0];
    uint32_t* row = canvas_row(pixels, pitch, r);
    if (line == y) {
      fill(row, e, c);
      fill(row + e + NATIVE_W, width - e - NATIVE_W, c);
    } else {
      fill(row, width, c);
    }
  }
}

// Margins and out-of-picture lines from a source pixel function of (line, k).
template <typename F>
void tile(uint32_t* pixels, int pitch, int width, int height, int top, F source) {
  const int e = width / 2 - NATIVE_W / 2;
  for (int r = 0; r < height; ++r) {
    const int line = r - top;
    const int inside = line >= 0 && line < NATIVE_H;
    uint32_t* row = canvas_row(pixels, pitch, r);
    for (int x = 0; x < width; ++x) {
      const int k = x - e;
      if (inside && k >= 0 && k < NATIVE_W) continue;
      // The source gets a pointer rather than returning a colour, so it can leave the pixel alone
      // when its row is not stored.
      source(line, k, &row[x]);
    }
  }
}

void tiled_64(uint32_t* pixels, int pitch, int width, int height, int top) {
  tile(pixels, pitch, width, height, top, [](int line, int k, uint32_t* out) {
    const int y = m64(line);
    // The mask also handles negative columns: k -1 reads column 63, and k 320 starts again at
    // column 0.
    if (stored(y)) *out = row_of(y)[k & 63];
  });
}

void tiled_112(uint32_t* pixels, int pitch, int width, int height, int top) {
  tile(pixels, pitch, width, height, top, [](int line, int k, uint32_t* out) {
    const int y = line & 15;
    if (stored(y)) *out = row_of(y)[t112(k, line)];
  });
}

void framed(const GenesisVdp* m, uint32_t* pixels, int pitch, int width, int height, int top) {
  // The margins must be filled first, because the steps below recolour, shift and partly replace
  // them.
  fill_menu_margins(m, pixels, pitch, width, height, top, 4);
  const int h = width / 2, e = h - NATIVE_W / 2;
  // (a) the frame's colours swapped when its probe pixels match.
  if (stored(22) && stored(27) && stored(140) && row_of(22)[100] == 0xFFFFFF00u && row_of(27)[27] == 0xFF003131u &&
      row_of(27)[287] == 0xFF005731u && row_of(140)[27] == 0xFF575731u) {
    // These limits are picture columns 24 to 295, clamped to the canvas.
    const int x0 = h - 136 < 0 ? 0 : h - 136, x1 = h + 135 >= width ? width - 1 : h + 135;
    for (int line = 24; line <= 199; ++line) {
      const int r = line + top;
      if (r < 0 || r >= height) continue;
      uint32_t* row = canvas_row(pixels, pitch, r);
      for (int x = x0; x <= x1; ++x) {
        const uint32_t c = row[x];
        if (c == 0xFF003131u || c == 0xFF575731u || c == 0xFF777757u || c == 0xFF929257u) row[x] = 0xFF005731u;
      }
    }
  }
  // (b) the left margin shifted up, less so next to the picture.
  for (int line = 127; line >= 0; --line) {
    const int r = line + top;
    if (r >= height) continue;
    uint32_t* row = canvas_row(pixels, pitch, r);
    for (int x = 0; x < e; ++x) {
      const int d = e - x;
      // The offset grows with the distance from the picture: 0 at distance 1, 1 at 2 and 3, 3 at 6
      // and 7, then 4.
      const int a = d > 7 ? 4 : d / 2;
      if (r - a < 0) continue;
      // The source row lies above and the loop runs upwards, so it is read before it is changed
      // itself; running downwards would smear rows already shifted.
      row[x] = canvas_row(pixels, pitch, r - a)[x];
    }
  }
  // (c) the right margin: the frame's colour, with a curve over lines 72..127.
  const int have0 = stored(0);
  const uint32_t top_right = have0 ? row_of(0)[NATIVE_W - 1] : 0;
  for (int r = 0; r < height; ++r) {
    const int line = r - top;
    const int y = clamp_line(line);
    if (!stored(y)) continue;
    const uint32_t* p = row_of(y);
    uint32_t* row = canvas_row(pixels, pitch, r) + h + NATIVE_W / 2;
    const int n_margin = width - h - NATIVE_W / 2;
    if (line > 127) {
      fill(row, n_margin, p[7]);
      continue;
    }
    fill(row, n_margin, have0 ? top_right : p[7]);
    if (line >= 72 && p[NATIVE_W - 1] != top_right) {
      const int t = line - 72;
      int n = (56 - t) * t * 48 / 3136 + ((y ^ (y >> 2)) & 3);
      if (n > n_margin) n = n_margin;
      fill(row, n, p[NATIVE_W - 1]);
    }
  }
}

void content_check(uint32_t* pixels, int pitch, int width, int height, int top) {
  if (width > 321 && width == s.wide_w) {
    const int e = width / 2 - NATIVE_W / 2;
    uint64_t total = 0, off = 0;
    for (int y = 0; y < NATIVE_H; ++y) {
      if (!s.wide_valid[y]) continue;
      const uint32_t* p = wide_image[y];
      const uint32_t backdrop = backdrop_of(y);
      for (int x = 0; x < width; ++x) {
        if (x >= e && x < e + NATIVE_W) continue;
        ++total;
        off += p[x] != backdrop;
      }
    }
    // The integer division makes the limit 30 percent: 299 of 1000 pixels still fade, 300 keep the
    // canvas as it is. Testing total first avoids dividing by zero when no wide row is valid.
    if (total && off * 100 / total > 29) {
      last = MARGIN_KEPT;
      return;
    }
  }
  fade_menu_edges(pixels, pitch, width, height, top);
  last = MARGIN_FADE;
}

void sky(uint32_t* pixels, int pitch, int width, int height, int top) {
  if (!stored(0) || !stored(NATIVE_H - 1)) {
    content_check(pixels, pitch, width, height, top);
    return;
  }
  const int down = height - top - NATIVE_H;
  // Moves the picture to the bottom of the canvas, last row first so that no row is overwritten
  // before it has moved. With height 240, top 8 and 224 lines it moves 8 rows down, and rows 0 to
  // 15 become sky.
  if (down > 0)
    for (int line = NATIVE_H - 1; line >= 0; --line)
      memmove(canvas_row(pixels, pitch, top + line + down), canvas_row(pixels, pitch, top + line), size_t(width) * 4);
  for (int r = 0; r < top + down; ++r) fill(canvas_row(pixels, pitch, r), width, s.sky_base);
  last = MARGIN_SKY;
}

}  // namespace

void fill_menu_margins(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int height, int top,
                       uint32_t mode) {
  mode_rows(machine, pixels, pitch, width, height, top, mode);
  // The mirror has to follow the row drawing, since it looks for the pixels that drawing left
  // empty.
  if (mode == 4) mirror(pixels, pitch, width, height, top);
}

int margin_treatment(void) { return last; }

void treat_margins(const GenesisVdp* m, uint32_t* pixels, int pitch, int width, int height, int top) {
  last = MARGIN_NONE;
  // The treatments index the canvas relying on these bounds; a refused canvas is left untouched
  // and reports MARGIN_NONE.
  if (!m || !pixels || width < CANVAS_MIN || width > CANVAS_MAX || pitch < width || top < 0 || top + NATIVE_H > height)
    return;
  // A canvas no wider than the picture has no margins: the native pixels
  // stay as they are (the bands keep their lines' backdrops), save the
  // title's sky above the picture.
  if (width == NATIVE_W) {
    if (s.results_scene || top == 0) return;
    if (s.title_sky && stored(0) && stored(NATIVE_H - 1)) sky(pixels, pitch, width, height, top);
    return;
  }
  // Draws and records together, so that a branch can end with a single return.
  auto mode = [&](uint32_t k) {
    fill_menu_margins(m, pixels, pitch, width, height, top, k);
    last = MARGIN_MODE + int(k);
  };
  // 1. The results screen.
  if (s.results_scene) {
    if (sig_results_tiled()) {
      tiled_64(pixels, pitch, width, height, top);
      last = MARGIN_TILED_64;
    } else {
      fill_menu_margins(m, pixels, pitch, width, height, top, 4);
      last = MARGIN_MIRRORED;
    }
    return;
  }
  // The step numbers are those of the section comments below; a branch skips tests by raising
  // step.
  int step = 5;
  if (s.world_scene) {
    // 2. World scenes.
    s.dialogue_hold = 0;
    if (sig_full_plane(m)) return mode(5);
  } else if (!s.briefing_scene) {
    // 3. Other screens: the checker, then dialogue.
    if (planes_64x32(m) && (sig_checker(m, (uint32_t(m->regs[2]) & 0x38) << 10) ||
                            sig_checker(m, (uint32_t(m->regs[4]) & 7) << 13))) {
      fade_menu_edges(pixels, pitch, width, height, top);
      last = MARGIN_FADE;
      return;
    }
    if (!s.title_sky && stored(0) && row_of(0)[0] == BLACK && row_of(0)[NATIVE_W - 1] == BLACK) {
      if (dialogue_trio()) return mode(3);
      if (sig_dialogue_box()) {
        // A recognised box arms the hold, so dialogue margins last up to 120 more calls when the
        // box is briefly not found. The hold counts down just while the top line still has black
        // ends; other screens clear it.
        s.dialogue_hold = HOLD_FRAMES;
        return mode(3);
      }
      if (s.dialogue_hold > 0) {
        --s.dialogue_hold;
        return mode(3);
      }
      // With plane A at $C000 the briefing signature still gets its chance; otherwise the menu
      // tests come next.
      step = reg2_is_30(m) ? 5 : 6;
    } else {
      s.dialogue_hold = 0;  // 4.
    }
  } else {
    s.dialogue_hold = 0;  // 4. Briefings.
  }
  int framed_mark = 0;
  if (step == 5) {
    // 5. Briefings.
    if (s.briefing_scene || (reg2_is_30(m) && sig_briefing(m))) {
      if (s.trace_enabled && !briefing_told) {
        briefing_told = 1;
        fprintf(stderr, "[kd2-video] briefing margins use native sprites\n");
      }
      return mode(2);
    }
    if (s.world_scene) {
      if (!s.title_sky) {
        step = 8;
      } else {
        if (top > 0) sky(pixels, pitch, width, height, top);
        return;
      }
    } else {
      step = 6;
    }
  }
  if (step == 6) {
    // 6. Menus: the framed one, else solid edges.
    if (sig_framed_menu(m)) {
      // The framed menu is just noted here, because the pattern and the title sky below take
      // precedence over it.
      framed_mark = 1;
    } else if (!s.title_sky && sig_solid_edges()) {
      solid(pixels, pitch, width, height, top);
      last = MARGIN_SOLID;
      return;
    }
    // 7. Patterns, the title sky, frames.
    if (sig_pattern_112()) {
      tiled_112(pixels, pitch, width, height, top);
      last = MARGIN_TILED_112;
      return;
    }
    if (s.title_sky) {
      if (top > 0) sky(pixels, pitch, width, height, top);
      return;
    }
    if (framed_mark || sig_bands()) {
      framed(m, pixels, pitch, width, height, top);
      last = MARGIN_FRAMED;
      return;
    }
  }
  // 8. Plain colour, else the sky or the content check.
  if (sig_plain()) return mode(1);
  // Without rows above the picture, the sky and the content check are skipped and the outcome
  // stays MARGIN_NONE.
  if (top == 0) return;
  if (s.title_sky) {
    sky(pixels, pitch, width, height, top);
    return;
  }
  content_check(pixels, pitch, width, height, top);
}

}  // namespace kd2v
