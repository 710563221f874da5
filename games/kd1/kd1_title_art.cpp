// Game 1's HD title art: the two pictures (loaded once from the program
// folder, area-averaged to their target sizes and matched to the title
// palette), the title test, the widened background pixel, the title row with
// the logo, and the logo over the native frame.
//
// Sections: pictures and loading; palette matching; title test and
// background; the title row; the native overlay.
#include "games/kd1/kd1_title_art.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "games/kd1/kd1_scenes.h"
#include "games/kd1/kd1_title_art_internal.h"
#include "games/kd1/kd1_video_internal.h"
#include "runtime/machine/vdp.h"

// PNG only, from memory, every function file-local.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

using namespace kd1::video;

namespace {

// ---- Pictures and loading --------------------------------------------------------

enum : int32_t {
  PATH_MAX_CHARS = 2047,
  SIDE_MAX = 4096,
  BG_W = 512,
  BG_H = 288,
  LOGO_W = 224,
  LOGO_H = 120,
  LOGO_X0 = 48,   // the logo box in plane-A coordinates
  LOGO_X1 = 272,
  LOGO_Y0 = 24,
  LOGO_Y1 = 144,
  LOGO_TILE_FIRST = 258,  // the Japanese logo's tiles
  LOGO_TILE_LAST = 610,
  SPRITES_MAX = 80,
  NATIVE_W = 320,
  NATIVE_H = 224,
};

// RGBA pixels at the target size and one index byte a pixel (0 where the
// source alpha is 0).
struct TitleArtImage {
  // Both buffers are sized for the background, so the logo fills just their front. Rows are packed
  // at the picture's own width: pixel (x, y) is entry y * width + x.
  uint8_t rgba[BG_W * BG_H * 4];
  uint8_t index[BG_W * BG_H];
  int32_t width;
  int32_t height;
  // Set last, once rgba and index are filled; drawing code tests it before reading them.
  int32_t present;
};

TitleArtImage s_background, s_logo;
int s_loaded;
// Canvas rows below the native band, shared by the widened and the native drawing paths.
int32_t s_background_shift;

// Appends to out. A read of 0 bytes means end of file or an error, so ferror decides the result;
// an empty file returns true and load refuses it.
bool read_file(const char* path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  const bool ok = !ferror(f);
  fclose(f);
  return ok;
}

uint32_t dac_rgb(uint16_t word) { return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(word)] & 0xFFFFFF; }

// Area average of the source box each target pixel covers.
void resample(const uint8_t* src, int32_t sw, int32_t sh, TitleArtImage* img, int32_t tw, int32_t th) {
  for (int32_t y = 0; y < th; ++y) {
    // The box end is exclusive and at least one past the start, so a source smaller than the
    // target still yields a pixel. 576 source rows to 288: row 1 averages rows 2 and 3. 60 rows to
    // 120: row 1 uses row 0 alone.
    const int64_t y0 = (int64_t)y * sh / th, y1 = std::max<int64_t>(y0 + 1, (int64_t)(y + 1) * sh / th);
    for (int32_t x = 0; x < tw; ++x) {
      const int64_t x0 = (int64_t)x * sw / tw, x1 = std::max<int64_t>(x0 + 1, (int64_t)(x + 1) * sw / tw);
      uint64_t sum[4] = {};
      for (int64_t sy = y0; sy < y1; ++sy)
        for (int64_t sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += src[((size_t)sy * (size_t)sw + (size_t)sx) * 4 + (size_t)c];
      const uint64_t n = (uint64_t)((y1 - y0) * (x1 - x0));
      // Adding n / 2 rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2.
      for (int c = 0; c < 4; ++c) img->rgba[((size_t)y * (size_t)tw + (size_t)x) * 4 + (size_t)c] = (uint8_t)((sum[c] + n / 2) / n);
    }
  }
  img->width = tw;
  img->height = th;
}

// The picture `name` at tw x th, matched to the title palette; false leaves it absent.
bool load(const char* base, const char* name, TitleArtImage* img, int32_t tw, int32_t th, bool background) {
  // Cleared first, so the early returns below leave the picture absent.
  img->present = 0;
  if (kd1_title_reference_count == 0) return false;
  char path[PATH_MAX_CHARS + 1];
  const int n = snprintf(path, sizeof path, "%sassets/img/%s", base, name);
  // snprintf returns the length it wanted, so a larger value means the path was cut short.
  if (n < 0 || n > PATH_MAX_CHARS) return false;
  std::vector<uint8_t> bytes;
  if (!read_file(path, &bytes) || bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
  int w = 0, h = 0, comp = 0;
  // Reads the dimensions alone, so an oversized picture is refused before its pixels are decoded.
  if (!stbi_info_from_memory(bytes.data(), (int)bytes.size(), &w, &h, &comp)) return false;
  if (w < 1 || w > SIDE_MAX || h < 1 || h > SIDE_MAX) return false;
  // The shape must be close to 16:9. At h = 288 the width may exceed 512 by up to 6: 518 x 288
  // passes, 519 x 288 does not.
  if (background && (w < BG_W || h < BG_H || std::llabs((long long)w * BG_H - (long long)h * BG_W) > 6LL * h))
    return false;
  uint8_t* pixels = stbi_load_from_memory(bytes.data(), (int)bytes.size(), &w, &h, &comp, 4);
  if (!pixels) return false;
  resample(pixels, w, h, img, tw, th);
  stbi_image_free(pixels);
  for (int32_t i = 0; i < tw * th; ++i) {
    const uint8_t* p = &img->rgba[(size_t)i * 4];
    const uint32_t rgb = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    // Background pixels get entries 48-63 and logo pixels 17-31, so bits 6-7 stay 0 and
    // live_colour picks the normal DAC table.
    img->index[i] = p[3] == 0 ? 0
                    : background ? (uint8_t)kd1_title_art_nearest(rgb, kd1_title_reference, 48, 16)
                                 : (uint8_t)kd1_title_art_logo_nearest(rgb);
  }
  img->present = 1;
  return true;
}

void load_once(void) {
  if (s_loaded) return;
  // Latched before the attempt, because the drawing functions call this for every pixel and would
  // otherwise reopen a missing file each time.
  s_loaded = 1;
  char* base = SDL_GetBasePath();
  const char* folder = base ? base : "";
  load(folder, "kd1-title-background-512x288.png", &s_background, BG_W, BG_H, true);
  load(folder, "vask-logo-v1.png", &s_logo, LOGO_W, LOGO_H, false);
  if (base) SDL_free(base);
}

}  // namespace

namespace kd1::title_art {

uint32_t live_colour(const GenesisVdp* vdp, uint8_t index) {
  // For example, 0x45 is CRAM entry 5 through the shadow table; a table value of 3 falls back to
  // normal.
  const int table = index >> 6 == 1 ? GENESIS_DAC_SHADOW : index >> 6 == 2 ? GENESIS_DAC_HIGHLIGHT : GENESIS_DAC_NORMAL;
  return cram_argb(vdp->cram[index & 0x3F], table);
}

uint32_t plane_a_base(const GenesisVdp* vdp) { return ((uint32_t)(vdp->regs[2] & 0x38) << 10) & 0xFFFF; }

PlaneAPixel plane_a_at(const GenesisVdp* vdp, int32_t sx, int32_t line) {
  const uint8_t* r = vdp->regs;
  const uint32_t table = ((uint32_t)r[13] << 10) & 0xFFFF;
  // Lines outside the native frame borrow the scroll entry of its nearest edge line; a.py below
  // still uses the unclamped line.
  const uint32_t row = (uint32_t)(line < 0 ? 0 : line > NATIVE_H - 1 ? NATIVE_H - 1 : line);
  uint32_t entry = table;
  if ((r[11] & 3) == 2) entry = table + (row & ~7u) * 4;
  else if ((r[11] & 3) != 0) entry = table + row * 4;
  const int64_t hs = vram_word(vdp->vram, entry) & 0x3FF;
  int32_t column = 0;
  // Vertical scroll per 16-pixel column: columns left of the frame use entry 0 and those right of
  // it entry 19. VSRAM alternates plane A and plane B words, hence 2 * column below.
  if (r[11] & 4) column = sx < 0 ? 0 : sx >= NATIVE_W ? 19 : sx >> 4;
  const int64_t vs = vdp->vsram[2 * column] & 0x3FF;
  PlaneAPixel a;
  // The mask wraps negative values too: sx 5 with scroll 10 gives -5 & 511 = 507.
  a.px = (int32_t)(((int64_t)sx - hs) & 511);
  a.py = (int32_t)(((int64_t)line + vs) & 255);
  a.name = vram_word(vdp->vram, plane_a_base(vdp) + 2 * (uint32_t)(a.px / 8 + 64 * (a.py / 8)));
  a.pixel = tile_pixel(vdp->vram, a.name, (uint32_t)a.px & 7, (uint32_t)a.py & 7);
  return a;
}

}  // namespace kd1::title_art

using namespace kd1::title_art;

namespace {

// Columns of `line` where a sprite pixel is not 0, walked in link order.
void sprite_mask(const GenesisVdp* vdp, int32_t line, int32_t left, int32_t width, uint8_t* mask) {
  std::memset(mask, 0, (size_t)width);
  const uint32_t base = (uint32_t)(vdp->regs[5] & 0x7E) << 9;
  uint8_t visited[SPRITES_MAX] = {};
  uint32_t n = 0;
  // The walk ends at link 0, at a link past the 80 entries or at a sprite already visited, so a
  // looped list cannot hang it.
  for (int step = 0; step < SPRITES_MAX && n < SPRITES_MAX && !visited[n]; ++step) {
    visited[n] = 1;
    const uint8_t* e = vdp->vram + base + 8 * n;
    const int32_t y = (int32_t)((uint32_t)(e[0] << 8 | e[1]) & 0x3FF) - 128;
    // Sizes are stored less one, in 8-pixel cells: a size byte of 0x0D means 4 cells wide and 2
    // high.
    const uint32_t wc = ((e[2] >> 2) & 3) + 1u, hc = (e[2] & 3) + 1u, link = e[3] & 0x7Fu;
    const uint32_t attr = (uint32_t)(e[4] << 8 | e[5]);
    const int32_t x = (int32_t)((uint32_t)(e[6] << 8 | e[7]) & 0x1FF) - 128;
    const int32_t ry = line - y;
    if (ry >= 0 && ry < (int32_t)(8 * hc)) {
      const uint32_t tr = (uint32_t)ry / 8, vr = (attr & NAME_VFLIP) ? hc - 1 - tr : tr;
      for (int32_t px = 0; px < (int32_t)(8 * wc); ++px) {
        const int32_t col = x + left + px;
        if (col < 0 || col >= width) continue;
        const uint32_t tc = (uint32_t)px / 8, hcol = (attr & NAME_HFLIP) ? wc - 1 - tc : tc;
        // Sprite tiles run down each column before the next one: with hc = 2, the top cell of the
        // second column is pattern + 2. The sum wraps within the pattern bits, leaving the
        // attribute bits alone.
        const uint32_t name = (attr & ~NAME_PATTERN) | (((attr & NAME_PATTERN) + hcol * hc + vr) & NAME_PATTERN);
        if (tile_pixel(vdp->vram, name, (uint32_t)px & 7, (uint32_t)ry & 7) & PIXEL_OPAQUE) mask[col] = 1;
      }
    }
    if (link == 0) break;
    n = link;
  }
}

}  // namespace

// ---- Palette matching ------------------------------------------------------------------

int32_t kd1_title_art_nearest(uint32_t rgb, const uint16_t* colours, int32_t start, int32_t count) {
  if (!colours || count <= 0) return start;
  int32_t best = start;
  uint64_t best_d = UINT64_MAX;
  for (int32_t i = start; i < start + count; ++i) {
    // Both sides are compared as displayed RGB, since the colour words are not in 0xRRGGBB form.
    const uint32_t c = dac_rgb(colours[i]);
    const int64_t dr = (int64_t)(rgb >> 16 & 0xFF) - (c >> 16 & 0xFF), dg = (int64_t)(rgb >> 8 & 0xFF) - (c >> 8 & 0xFF),
                  db = (int64_t)(rgb & 0xFF) - (c & 0xFF);
    const uint64_t d = (uint64_t)(dr * dr + dg * dg + db * db);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

int32_t kd1_title_art_logo_nearest(uint32_t rgb) {
  // Starts at 17 because entry 16 is colour 0 of its palette line, the transparent one.
  const int32_t i = kd1_title_art_nearest(rgb, kd1_title_reference, 17, 15);
  return kd1_title_reference[i] == 0 ? 31 : i;
}

uint32_t kd1_title_art_alpha(uint32_t a, uint32_t b, uint32_t alpha) {
  if (alpha > 255) alpha = 255;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
    // Adding 127 rounds the division: a = 0, b = 255, alpha = 128 gives (32640 + 127) / 255 = 128.
    out |= ((cb * alpha + ca * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

int32_t kd1_title_art_band_offset(int32_t w, int32_t h, int32_t x, int32_t y) {
  if (w <= 0 || h <= 0 || y < -32 || y > -1) return -1;
  // The second modulo brings negative x into range. For a 512 x 288 picture, x = -1, y = -32 gives
  // row 0, column 511, offset 2044.
  const int64_t row = (int64_t)(y + 32) * h / BG_H, col = (int64_t)(((x % BG_W) + BG_W) % BG_W) * w / BG_W;
  return (int32_t)((row * w + col) * 4);
}

// ---- Title test and background -----------------------------------------------------------

void kd1_title_art_geometry(int32_t canvas_h, int32_t band_top, int32_t native_h) {
  const int32_t extra = canvas_h - NATIVE_H;
  // A canvas of 288 rows with the band at row 32 gives 288 - 32 - 224 = 32. A band that does not
  // fit, or another native height, gives 0.
  s_background_shift = extra >= 0 && extra <= 256 && native_h == NATIVE_H && band_top >= 0 && band_top + 223 < canvas_h
                           ? canvas_h - band_top - NATIVE_H
                           : 0;
}

int32_t kd1_title_art_background_line(int32_t y) { return y - s_background_shift; }

int kd1_title_art_identified(const GenesisVdp* vdp) {
  if (!vdp || kd1_scenes_kind() != KD1_SCENE_TITLE) return 0;
  const uint8_t* r = vdp->regs;
  // Requires a 64 x 32 plane, which plane_a_at assumes, with interlace off and the display on.
  if ((r[16] & 0x33) != 1 || (r[12] & 6) || !(r[1] & 0x40)) return 0;
  const uint32_t base = plane_a_base(vdp);
  // The two cells checked hold the first and last logo tiles: the low 11 bits of 0x2102 are 258
  // and those of 0x2262 are 610.
  return vram_word(vdp->vram, base + 2 * (13 + 64 * 3)) == 0x2102 && vram_word(vdp->vram, base + 2 * (31 + 64 * 17)) == 0x2262
             ? 1
             : 0;
}

int kd1_title_art_logo_ready(void) {
  load_once();
  return s_logo.present;
}

uint32_t kd1_title_art_background_pixel(const GenesisVdp* vdp, int32_t x, int32_t y) {
  if (!vdp) return 0;
  load_once();
  int32_t yl = kd1_title_art_background_line(y);
  int32_t px = 0, py = 0;
  if (kd1_scenes_plane_b_coordinates(vdp, x, yl, &px, &py)) {
    // The unwrapped plane row: the picture lies above the plane's first row.
    int32_t column = 0;
    if (vdp->regs[11] & 4) column = x < 0 ? 0 : x >= NATIVE_W ? 19 : x >> 4;
    // Left unwrapped on purpose, because py has lost the sign that tells rows above the plane from
    // rows inside it. Line -20 with scroll 4 gives -16, picture row 16.
    const int64_t row = (int64_t)yl + (vdp->vsram[2 * column + 1] & 0x3FF);
    if (row < 0 && s_background.present) {
      // Rows further up than -32 repeat the picture's top row.
      const int64_t r = std::max<int64_t>(row + 32, 0) * s_background.height / BG_H;
      const int64_t c = (int64_t)(px % BG_W) * s_background.width / BG_W;
      if (r < s_background.height) return live_colour(vdp, s_background.index[r * s_background.width + c]);
    }
    if (row < 0) yl = 0;
  }
  return kd1_scenes_background(vdp, x, yl);
}

// ---- The title row ---------------------------------------------------------------------------

void kd1_title_art_row(const GenesisVdp* vdp, int32_t line, uint32_t* out, int32_t width, int32_t left, int english) {
  // On refusal the row is left as it was. The width limit also keeps the mask array in bounds.
  if (!vdp || !out || width < 1 || width > wide::CANVAS_MAX_W || !kd1_title_art_identified(vdp)) return;
  load_once();
  uint8_t mask[wide::CANVAS_MAX_W];
  sprite_mask(vdp, line, left, width, mask);
  const bool logo = english && s_logo.present;
  for (int32_t col = 0; col < width; ++col) {
    const int32_t sx = col - left;
    const PlaneAPixel a = plane_a_at(vdp, sx, line);
    // Other columns keep what the caller put in out, so the row must already hold the game's
    // pixels.
    if (!(a.pixel & PIXEL_OPAQUE) && !mask[col]) out[col] = kd1_title_art_background_pixel(vdp, sx, line);
    // The box is tested in plane coordinates, so the logo follows plane A's scrolling.
    if (!logo || a.px < LOGO_X0 || a.px >= LOGO_X1 || a.py < LOGO_Y0 || a.py >= LOGO_Y1) continue;
    uint32_t base = out[col];
    const uint32_t tile = a.name & NAME_PATTERN;
    // The Japanese logo is replaced by background before blending, or it would show through the
    // translucent parts of the new one. Under a sprite the existing colour stays as the base.
    if (tile >= LOGO_TILE_FIRST && tile <= LOGO_TILE_LAST && (a.pixel & PIXEL_OPAQUE) && !mask[col])
      base = kd1_title_art_background_pixel(vdp, sx, line);
    const int32_t lx = (a.px - LOGO_X0) * s_logo.width / LOGO_W, ly = (a.py - LOGO_Y0) * s_logo.height / LOGO_H;
    const size_t i = (size_t)ly * (size_t)s_logo.width + (size_t)lx;
    // Colour comes from the live palette and only the alpha from the picture. Plane pixel (100,
    // 30) maps to logo pixel (52, 6), entry 6 * 224 + 52 = 1396.
    out[col] = kd1_title_art_alpha(base, live_colour(vdp, s_logo.index[i]), s_logo.rgba[i * 4 + 3]);
  }
}

// ---- The native overlay ------------------------------------------------------------------------

int kd1_original_title_active(const GenesisVdp* vdp, int english, int enhanced) {
  // The load comes last in the chain, so the files are not read until the title screen is really
  // showing.
  return english && !enhanced && kd1_title_art_identified(vdp) && kd1_title_art_logo_ready() ? 1 : 0;
}

int kd1_original_title_render(const GenesisVdp* vdp, uint32_t* pixels, int32_t width, int32_t height,
                              int32_t pitch, int english, int enhanced) {
  // A row needs 320 * 4 = 1280 bytes; at the upper pitch limit 224 rows take 2147483520 bytes,
  // just under 2^31.
  if (!pixels || width != NATIVE_W || height != NATIVE_H || pitch < 1280 || pitch > 9586980 || pitch % 4)
    return 0;
  if (!kd1_original_title_active(vdp, english, enhanced)) return 0;
  // Sets the shared shift to 0, so a later widened draw needs its own geometry call first.
  kd1_title_art_geometry(NATIVE_H, 0, NATIVE_H);
  uint32_t copy[NATIVE_W];
  for (int32_t row = LOGO_Y0; row < LOGO_Y1; ++row) {
    uint32_t* line = pixels + (size_t)row * (size_t)(pitch / 4);
    std::memcpy(copy, line, sizeof copy);
    kd1_title_art_row(vdp, row, copy, NATIVE_W, 0, english);
    // The row is drawn in a copy and just the logo's columns return, so background pixels replaced
    // outside the box never reach the frame.
    std::memcpy(line + LOGO_X0, copy + LOGO_X0, (size_t)(LOGO_X1 - LOGO_X0) * 4);
  }
  return 1;
}

namespace kd1::title_art {

void reload(void) {
  s_loaded = 0;
  s_background.present = s_logo.present = 0;
}

// Does not start a load itself: it stays 0 until something else has triggered one.
int background_present(void) { return s_background.present; }

}  // namespace kd1::title_art
