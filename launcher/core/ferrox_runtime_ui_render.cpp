// The in-game menu's software renderer: the menu panel, its rows, the
// message and the toast drawn straight into a 32-bit ARGB frame with the
// menu's own 5 x 7 font. Sizes scale with the frame height in whole steps of
// 224 lines. Integer blending, fills four pixels at a time, nothing
// allocated; the theme is rebuilt into a local record on every call.
#include <cstring>

#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/core/menu_font.h"

// The font: characters 32 (space) to 95 ('_'); row r of a cell in bits
// 5r..5r+4, bit 4 of a row its leftmost column. The letters, digits and most
// punctuation have the shapes of the game-feature screens' font; '"', '$',
// '&', '*', ';', '@', '\' and '^' use the replacement cell.
const uint64_t menu_font[64] = {
    0x000000000ull, 0x100421084ull, 0x100420A2Eull, 0x295F57D4Aull,  // ' ' '!' '"' '#'
    0x100420A2Eull, 0x4E6820B39ull, 0x100420A2Eull, 0x000000084ull,  // '$' '%' '&' "'"
    0x088421082ull, 0x208421088ull, 0x100420A2Eull, 0x0084F9080ull,  // '(' ')' '*' '+'
    0x308000000ull, 0x0000F8000ull, 0x108000000ull, 0x420841082ull,  // ',' '-' '.' '/'
    0x3A39ACE2Eull, 0x388421184ull, 0x7E083062Eull, 0x3A213062Eull,  // '0' '1' '2' '3'
    0x085F928C2ull, 0x3A210FA1Full, 0x3A31F4106ull, 0x21082083Full,  // '4' '5' '6' '7'
    0x3A317462Eull, 0x30417C62Eull, 0x008401080ull, 0x100420A2Eull,  // '8' '9' ':' ';'
    0x088882082ull, 0x001F07C00ull, 0x208208888ull, 0x10041062Eull,  // '<' '=' '>' '?'
    0x100420A2Eull, 0x4631FC62Eull, 0x7A31F463Eull, 0x3A308422Eull,  // '@' 'A' 'B' 'C'
    0x72518C65Cull, 0x7E10F421Full, 0x4210F421Full, 0x3E31BC22Eull,  // 'D' 'E' 'F' 'G'
    0x4631FC631ull, 0x7C842109Full, 0x324210847ull, 0x4654C5251ull,  // 'H' 'I' 'J' 'K'
    0x7E1084210ull, 0x4631AD771ull, 0x4633AE631ull, 0x3A318C62Eull,  // 'L' 'M' 'N' 'O'
    0x4210F463Eull, 0x36558C62Eull, 0x4654F463Eull, 0x78217420Full,  // 'P' 'Q' 'R' 'S'
    0x10842109Full, 0x3A318C631ull, 0x11518C631ull, 0x2AB5AC631ull,  // 'T' 'U' 'V' 'W'
    0x462A22A31ull, 0x108454631ull, 0x7E082083Full, 0x39084210Eull,  // 'X' 'Y' 'Z' '['
    0x100420A2Eull, 0x38421084Eull, 0x100420A2Eull, 0x7C0000000ull,  // '\\' ']' '^' '_'
};

uint64_t menu_font_cell(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  if (c < 32 || c > 95) return MENU_FONT_REPLACEMENT;
  return menu_font[c - 32];
}

namespace {

struct Frame {
  uint32_t* pixels;
  int32_t width, height;
  size_t pitch;  // in pixels
};

// A theme colour as 0x00RRGGBB.
uint32_t rgb(const LauncherThemeColor& c) {
  const auto byte = [](float f) {
    const int v = int(f * 255.0f);
    return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
  };
  return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The colours the renderer uses, taken once per call.
struct Colours {
  uint32_t panel, highlight, text, text_muted, control_hover, border;
};

// Clips (x, y, w, h) to the frame; false when nothing is left.
bool clip(const Frame& f, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  int64_t x0 = *x, y0 = *y, x1 = int64_t(*x) + *w, y1 = int64_t(*y) + *h;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > f.width) x1 = f.width;
  if (y1 > f.height) y1 = f.height;
  if (x0 >= x1 || y0 >= y1) return false;
  *x = int32_t(x0);
  *y = int32_t(y0);
  *w = int32_t(x1 - x0);
  *h = int32_t(y1 - y0);
  return true;
}

void fill_row(uint32_t* p, int32_t n, uint32_t v) {
  for (; n >= 4; n -= 4, p += 4) {
    p[0] = v;
    p[1] = v;
    p[2] = v;
    p[3] = v;
  }
  for (; n > 0; --n) *p++ = v;
}

// Colour over old at alpha a, each channel (c x a + old x (255 - a)) / 255
// with the division exact for products up to 255 x 255 as
// (x + 1 + (x >> 8)) >> 8; the alpha byte becomes 0xFF (its lane's colour
// term is 255 x 255 and its old term 0). Four pixels (16 bytes, 16-bit
// lanes) a step.
struct Blend {
  uint16_t add[16], mul[16];
};

Blend blend_of(uint32_t colour, uint32_t alpha) {
  Blend b;
  const uint16_t channel[4] = {uint16_t(colour & 0xFF), uint16_t((colour >> 8) & 0xFF),
                               uint16_t((colour >> 16) & 0xFF), 255};
  for (int i = 0; i < 16; ++i) {
    const int lane = i & 3;  // little-endian ARGB: blue, green, red, alpha
    b.add[i] = uint16_t(channel[lane] * (lane == 3 ? 255 : alpha));
    b.mul[i] = uint16_t(lane == 3 ? 0 : 255 - alpha);
  }
  return b;
}

inline void blend_bytes(uint8_t* p, const Blend& b, int count) {
  for (int i = 0; i < count; ++i) {
    const uint16_t x = uint16_t(b.add[i] + p[i] * b.mul[i]);
    p[i] = uint8_t((x + 1 + (x >> 8)) >> 8);
  }
}

void blend_row(uint32_t* p, int32_t n, const Blend& b) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(p);
  for (; n >= 4; n -= 4, bytes += 16) blend_bytes(bytes, b, 16);
  if (n > 0) blend_bytes(bytes, b, 4 * n);
}

// Alpha 255 fills; anything less blends each channel.
void rect(const Frame& f, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, uint32_t alpha) {
  if (!clip(f, &x, &y, &w, &h)) return;
  uint32_t* row = f.pixels + size_t(y) * f.pitch + size_t(x);
  if (alpha >= 255) {
    const uint32_t v = 0xFF000000u | colour;
    for (int32_t j = 0; j < h; ++j, row += f.pitch) fill_row(row, w, v);
  } else {
    const Blend b = blend_of(colour, alpha);
    for (int32_t j = 0; j < h; ++j, row += f.pitch) blend_row(row, w, b);
  }
}

// Four opaque bands t wide along the inside of the rectangle.
void outline(const Frame& f, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, uint32_t colour) {
  rect(f, x, y, w, t, colour, 255);
  rect(f, x, y + h - t, w, t, colour, 255);
  rect(f, x, y, t, h, colour, 255);
  rect(f, x + w - t, y, t, h, colour, 255);
}

// Pixels the text takes: 6 x scale per byte below 128.
int32_t text_width(const char* text, int32_t scale) {
  int32_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) n += *p < 128;
  return n * 6 * scale;
}

void draw_text(const Frame& f, int32_t x, int32_t y, int32_t scale, uint32_t colour, const char* text,
               int32_t limit) {
  if (!text) return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p >= 128) continue;
    if (x + 5 * scale > limit) return;
    const uint64_t cell = menu_font_cell(*p);
    for (int32_t r = 0; cell && r < 7; ++r) {
      const uint32_t bits = uint32_t(cell >> (5 * r)) & 0x1F;
      for (int32_t c = 0; c < 5; ++c)
        if (bits & (0x10u >> c)) rect(f, x + c * scale, y + r * scale, scale, scale, colour, 255);
    }
    x += 6 * scale;
  }
}

// The toast box at scale t: title and body lines, at most 8.
void render_toast_argb(const FerroxRuntimeUi* ui, const Frame& f, int32_t t, const Colours& c) {
  enum { MAX_LINES = 8 };
  char body[FERROX_UI_TOAST_BODY_SIZE];
  memcpy(body, ui->toast_body, sizeof body);
  body[sizeof body - 1] = 0;
  const char* lines[MAX_LINES];
  int n = 0;
  if (ui->toast_title[0]) lines[n++] = ui->toast_title;
  const int title = n;
  for (char* p = body; *p && n < MAX_LINES;) {
    lines[n++] = p;
    char* nl = strchr(p, '\n');
    if (!nl) break;
    *nl = 0;
    p = nl + 1;
  }
  if (!n) return;
  int32_t longest = 0;
  for (int k = 0; k < n; ++k) {
    const int32_t w = text_width(lines[k], 1);
    if (w > longest) longest = w;
  }
  int32_t width = longest * t + 8 * t;
  if (width > f.width - 2 * t) width = f.width - 2 * t;
  const int32_t left = (f.width - width) / 2, top = 4 * t, height = n * 9 * t + 6 * t;
  rect(f, left, top, width, height, c.panel, uint32_t(230.0f * ui->panel_opacity));
  outline(f, left, top, width, height, t == 1 ? 1 : t / 2, c.highlight);
  for (int k = 0; k < n; ++k)
    draw_text(f, left + 4 * t, 8 * t + 9 * t * k, t, k < title ? c.highlight : c.text, lines[k],
              left + width - 4 * t);
}

// The bytes of text that fit in width at scale s, ending after a whole word
// (a single word wider than the line is cut where it stops fitting); *next
// is where the next line starts, its leading spaces skipped.
size_t fit_words(const char* text, int32_t width, int32_t s, const char** next) {
  const int32_t cells = width / (6 * s) + ((width % (6 * s)) >= 5 * s ? 1 : 0);  // a last glyph needs 5 columns
  size_t end = 0, fit = 0;
  int32_t used = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p[end]; ++end) {
    if (p[end] == ' ' && used <= cells) fit = end;
    if (p[end] < 128 && ++used > cells) break;
  }
  if (!text[end]) fit = end;              // all of it fits
  if (fit == 0) fit = end;                // one long word: cut where it stops fitting
  const char* rest = text + fit;
  while (*rest == ' ') ++rest;
  *next = rest;
  return fit;
}

const char kHintFolder[] = "ENTER OPEN  ESC BACK";
const char kHintItem[] = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";

void render_menu(FerroxRuntimeUi* ui, const Frame& f, int32_t s, const Colours& c) {
  const int32_t W = f.width, H = f.height;
  // The default dim of 150/255 gives 130, full dim 221.
  rect(f, 0, 0, W, H, 0, uint32_t(130.0f * ui->backdrop_dim / 0.5882353f));
  const int32_t w = 244 * s < W - 12 * s ? 244 * s : W - 12 * s;
  const int32_t X = (W - w) / 2;
  rect(f, X, 6 * s, w, H - 12 * s, c.panel, uint32_t(238.0f * ui->panel_opacity));
  outline(f, X, 6 * s, w, H - 12 * s, s, c.highlight);
  const int32_t L = X + 8 * s, R = X + w - 8 * s;

  const char* title = ui->desc.title ? ui->desc.title : "Settings";
  draw_text(f, L, 14 * s, s, c.highlight, title, R);
  char page[256];
  const char* subtitle = ui->desc.subtitle;
  if (ui->in_section && ui->folder[0]) {
    ferrox_runtime_ui_page_title(ui, page, sizeof page);
    subtitle = page;
  }
  int32_t drop = 0;  // a second header line moves the rest down
  if (subtitle && subtitle[0]) {
    const int32_t sw = text_width(subtitle, s);
    int32_t y = 14 * s;
    if (text_width(title, s) + sw + 4 * s > w - 16 * s) {
      y = 24 * s;
      drop = 10 * s;
    }
    draw_text(f, R - sw > L ? R - sw : L, y, s, c.text_muted, subtitle, R);
  }
  rect(f, L, 30 * s + drop, w - 16 * s, s, c.border, 255);

  // The footer's hint, wrapped at whole words and shown whole (up to six
  // lines), above the status message when one shows. A hint longer than two
  // lines raises the footer.
  const char* hint = kHintItem;
  {
    size_t sel = ferrox_runtime_ui_view_selected_row(ui);
    FerroxRuntimeUiRow srow;
    if (ferrox_runtime_ui_view_row(ui, sel, &srow)) {
      if (ui->in_section && srow.item && srow.item->description && srow.item->description[0])
        hint = srow.item->description;
      else if (ui->in_section && !srow.item)
        hint = kHintFolder;
    }
  }
  const int message = ui->message_frames > 0;
  const int32_t text_w = w - 16 * s;
  enum { HINT_LINES_MAX = 6 };
  const char* wrapped[HINT_LINES_MAX] = {hint};
  size_t wrapped_n[HINT_LINES_MAX] = {};
  int hint_lines = 0;
  for (const char* rest = hint; hint_lines < HINT_LINES_MAX && *rest; ++hint_lines) {
    wrapped[hint_lines] = rest;
    wrapped_n[hint_lines] = fit_words(rest, text_w, s, &rest);
  }
  // The last hint line ends 2s above the message, else 2s above the panel's edge.
  int32_t F = H - 34 * s;
  if (hint_lines > 1) {
    const int32_t bound = message ? H - 30 * s - 9 * s * (hint_lines - 1) : H - 18 * s - 9 * s * (hint_lines - 1);
    if (bound < F) F = bound;
  }
  const int32_t first_y = 38 * s + drop, pitch = 15 * s;
  int32_t visible = (F - first_y) / pitch;
  if (visible < 1) visible = 1;
  const size_t count = ferrox_runtime_ui_view_row_count(ui), selected = ferrox_runtime_ui_view_selected_row(ui);
  const size_t top = selected < size_t(visible) ? 0 : selected - size_t(visible) + 1;
  for (size_t i = top; i < count && i < top + size_t(visible); ++i) {
    FerroxRuntimeUiRow row;
    if (!ferrox_runtime_ui_view_row(ui, i, &row)) continue;
    const int32_t y = first_y + int32_t(i - top) * pitch;
    const int is_selected = i == selected;
    if (is_selected) {
      rect(f, X + 4 * s, y - 3 * s, w - 8 * s, 15 * s, c.control_hover, 255);
    }
    if (!row.item) {
      draw_text(f, L, y, s, is_selected ? c.text : c.text_muted, row.label, R - 12 * s);
      draw_text(f, R - 5 * s, y, s, is_selected ? c.highlight : c.text_muted, ">", R);
      continue;
    }
    const int bright = is_selected && row.enabled;
    const int32_t vx = R - text_width(row.value, s);
    draw_text(f, vx, y, s, bright ? c.highlight : c.text_muted, row.value, R);
    draw_text(f, L, y, s, bright ? c.text : c.text_muted, row.label, vx - 8 * s);
  }
  rect(f, L, F - 4 * s, w - 16 * s, s, c.border, 255);

  for (int k = 0; k < hint_lines; ++k) {
    char line[128];
    size_t n = wrapped_n[k];
    if (n >= sizeof line) n = sizeof line - 1;
    memcpy(line, wrapped[k], n);
    line[n] = 0;
    draw_text(f, L, F + 3 * s + k * 9 * s, s, c.text_muted, line, R);
  }

  if (ui->message_frames > 0) {
    draw_text(f, R - text_width(ui->message, s), H - 18 * s, s, c.highlight, ui->message, R);
    --ui->message_frames;
  }
}

}  // namespace

void ferrox_runtime_ui_render_argb8888(FerroxRuntimeUi* ui, uint32_t* pixels, int32_t width, int32_t height,
                                       int32_t pitch) {
  if (!ui || !pixels || width <= 0 || height <= 0 || pitch < 0 || int64_t(pitch) < int64_t(width) * 4) return;
  const int toast = ferrox_runtime_ui_toast_visible(ui);
  if (!ui->open && !toast) return;
  const Frame f = {pixels, width, height, size_t(pitch) / 4};
  const int32_t s = height < 224 ? 1 : height / 224;
  LauncherTheme theme;
  launcher_theme_by_name(&theme, ui->desc.theme);
  const Colours c = {rgb(theme.panel),      rgb(theme.highlight),     rgb(theme.text),
                     rgb(theme.text_muted), rgb(theme.control_hover), rgb(theme.border)};
  if (ui->open) render_menu(ui, f, s, c);
  if (toast) render_toast_argb(ui, f, s, c);
}
