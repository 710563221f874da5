// The flag sheet: 26 × 26 cells of country flags, row = first letter,
// column = second letter, decoded from PNG by stb_image.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/screens/fui_look.h"
#include "platform/files.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// The sheet is a square of this many cells each way, so a flag's slot in present is row * 26 +
// column: F (5) and R (17) give 147.
constexpr int kLetters = 26;

// An empty rgba means no sheet is loaded. Once one is, width, cell_w and cell_h are at least 1, so
// the renderer can divide by them.
struct FlagSheet {
  std::vector<uint8_t> rgba;
  int width = 0;
  int cell_w = 0;
  int cell_h = 0;
  // True where a cell has at least one pixel with non-zero alpha; a fully transparent cell counts
  // as a missing flag.
  bool present[kLetters * kLetters] = {};
};

FlagSheet s_sheet;

// Maps both cases to 0 to 25 and gives -1 for anything else, which callers must rule out before
// indexing.
int letter_index(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  return -1;
}

}  // namespace

// Replaces the sheet only once the new image has decoded and passed its checks; a failed load
// leaves the earlier sheet in use.
bool ferrox_emoji_flags_load(const char* path) {
  if (!path || !*path) return false;
  std::vector<uint8_t> file;
  // The decoder takes its length as an int, hence the upper bound on the file size.
  if (!platform_file_read_all(path, &file) || file.empty() || file.size() > size_t(INT32_MAX)) return false;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &channels, 4);
  if (!pixels) return false;
  // Both sides must divide evenly by 26, or the cell borders would drift across the sheet.
  if (w < kLetters || h < kLetters || w % kLetters || h % kLetters) {
    stbi_image_free(pixels);
    return false;
  }
  // Starting from a fresh sheet clears the present marks of the one before, since the scan below
  // only ever sets them.
  s_sheet = FlagSheet{};
  s_sheet.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4u);
  stbi_image_free(pixels);
  s_sheet.width = w;
  s_sheet.cell_w = w / kLetters;
  s_sheet.cell_h = h / kLetters;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = s_sheet.rgba.data() + size_t(y) * size_t(w) * 4u;
    bool* cells = s_sheet.present + (y / s_sheet.cell_h) * kLetters;
    for (int x = 0; x < w; ++x)
      if (row[size_t(x) * 4u + 3u]) cells[x / s_sheet.cell_w] = true;
  }
  return true;
}

bool ferrox_emoji_flags_available() { return !s_sheet.rgba.empty(); }

bool ferrox_emoji_flags_has(char first, char second) {
  const int row = letter_index(first), col = letter_index(second);
  return ferrox_emoji_flags_available() && row >= 0 && col >= 0 && s_sheet.present[row * kLetters + col];
}

// Accepts exactly two regional indicators of four UTF-8 bytes each. Only the last byte varies,
// from A6 for A to BF for Z, so AB gives 5, the letter F.
bool ferrox_emoji_flags_code(const char* sequence, size_t length, char* first, char* second) {
  if (!sequence || length != 8) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(sequence);
  char letters[2];
  for (int i = 0; i < 2; ++i) {
    const unsigned char* p = s + i * 4;
    if (p[0] != 0xF0 || p[1] != 0x9F || p[2] != 0x87 || p[3] < 0xA6 || p[3] > 0xBF) return false;
    letters[i] = char('A' + (p[3] - 0xA6));
  }
  if (first) *first = letters[0];
  if (second) *second = letters[1];
  return true;
}

// Scales one cell to px high with straight alpha. On success the caller owns the malloc'd pixels;
// on failure out stays empty.
bool ferrox_emoji_flags_render(char first, char second, int px, EmojiBitmap* out) {
  if (!out) return false;
  *out = EmojiBitmap{};
  if (px <= 0 || !ferrox_emoji_flags_has(first, second)) return false;
  const int cw = s_sheet.cell_w, ch = s_sheet.cell_h;
  // Width follows the cell's proportions: a 72 × 48 cell at 16 px high becomes 24 wide.
  const int width = int(std::lround(double(cw) * px / ch));
  if (width <= 0) return false;
  const int cell_x = letter_index(second) * cw, cell_y = letter_index(first) * ch;
  auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(px) * 4u));
  if (!pixels) return false;
  // The source span [lo, hi) of output index i of n over a cell side of `side`.
  auto span = [](int i, int n, int side, int* lo, int* hi) {
    *lo = int(int64_t(i) * side / n);
    *hi = std::max(*lo + 1, int(int64_t(i + 1) * side / n));
    if (*hi > side) *hi = side;
    if (*lo > side - 1) *lo = side - 1;
  };
  // Each output pixel averages its own block of source pixels: 72 columns over 24 make output
  // column 1 read 3 to 5. When enlarging, the span is still at least one pixel.
  for (int y = 0; y < px; ++y) {
    int y0, y1;
    span(y, px, ch, &y0, &y1);
    for (int x = 0; x < width; ++x) {
      int x0, x1;
      span(x, width, cw, &x0, &x1);
      double sum[3] = {0, 0, 0}, weight = 0;
      int count = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = s_sheet.rgba.data() + (size_t(cell_y + sy) * size_t(s_sheet.width) + size_t(cell_x)) * 4u;
        for (int sx = x0; sx < x1; ++sx) {
          const uint8_t* p = row + size_t(sx) * 4u;
          const double a = p[3] / 255.0;
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
          weight += a;
          ++count;
        }
      }
      uint8_t* o = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4u;
      // With no visible source pixel there is no colour to average, and dividing by weight would
      // fail.
      if (weight <= 0.0 || count == 0) {
        std::memset(o, 0, 4);
        continue;
      }
      // Colour is weighted by alpha, so hidden colours don't tint the edges. One opaque red and
      // one transparent pixel give red 255 with alpha 128.
      for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::min(255L, std::lround(sum[c] / weight)));
      o[3] = uint8_t(std::min(255L, std::lround(weight / count * 255.0)));
    }
  }
  out->width = width;
  out->height = px;
  out->pixels = pixels;
  return true;
}
