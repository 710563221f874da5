// The Extras screen: page state and input, the ringed box and wrapped text,
// the guide picture, and the pages drawn over the game frame.
//
// Sections: state; drawing helpers; the picture; input; drawing the pages;
// entry points.
#include "games/features/extras_ui.h"

#include <cstdio>
#include <cstring>

#include "games/features/draw_kit.h"
#include "games/features/extras_ui_internal.h"
#include "games/features/guide.h"
#include "games/features/png_picture.h"
#include "launcher/core/ferrox_runtime_ui.h"

namespace vask_extras_ui {
namespace {

// --- state ---

enum : uint32_t { PAGE_HOME = 0, PAGE_LEVELS = 1, PAGE_SECTIONS = 2, PAGE_GUIDE = 3 };

// The screen's whole state. The open flag is separate from the page, so toggling the screen shut
// and open again returns to the same place.
struct Module {
  int open;
  int32_t game;  // 1 or 2
  ExtrasUiState page;
  char notice[NOTICE_MAX + 1];
  ExtrasLevelProvider provider;
  char folder[FOLDER_MAX + 1];
  char key[KEY_MAX + 1];  // the current picture's key; empty: none asked for
  PngPicture picture;
};

Module m = {0, 1, {}, {}, {}, {}, {}, {}};

// The Extras font's one glyph beyond the kit's: a solid triangle.
constexpr uint8_t kPointer[vask_draw::GLYPH_COLUMNS] = {0x7F, 0x3E, 0x1C, 0x08, 0x00};

// --- drawing helpers ---

void rect(const ArgbCanvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  // Both corners are included, hence the + 1 on each size.
  vask_draw::fill(c, x0, y0, x1 - x0 + 1, y1 - y0 + 1, colour);
}

// The kit has no glyph for '>' and would paint its hollow box, so the pointer is substituted here.
void glyph(const ArgbCanvas* c, int32_t x, int32_t y, char ch, uint32_t colour) {
  vask_draw::columns(c, x, y, ch == '>' ? kPointer : vask_draw::font_glyph(ch), colour);
}

// Repeats the kit's text loop because the kit's own would call its own glyph and miss the pointer.
void text(const ArgbCanvas* c, int32_t x, int32_t y, const char* s, int32_t count, uint32_t colour) {
  if (!s) return;
  for (int32_t i = 0; i < count && s[i]; ++i) glyph(c, x + i * vask_draw::ADVANCE, y, s[i], colour);
}

// The key goes with the pixels; if it stayed, load_image would take the picture as already handled
// and not load it again.
void free_picture(void) {
  vask_png_free(&m.picture);
  m.key[0] = '\0';
}

}  // namespace

// Painted from the outside in, each layer covering the middle of the last: TEXT stays visible 2
// pixels wide, BLACK 2, YELLOW 1, BLACK 2, and the fill starts 7 pixels in.
void frame(const ArgbCanvas* c, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fill) {
  vask_draw::bubble(c, x, y, w, h, TEXT);
  const struct {
    int32_t inset;
    uint32_t colour;
  } kRings[] = {{2, BLACK}, {4, YELLOW}, {5, BLACK}, {7, fill}};
  for (const auto& r : kRings) rect(c, x + r.inset, y + r.inset, x + w - 1 - r.inset, y + h - 1 - r.inset, r.colour);
}

// Returns the number of lines in the whole text, not just those drawn, so a call with lines = 0
// only measures. Lines are 10 pixels apart. A null text, or a width under one character, gives 0.
int32_t wrapped(const ArgbCanvas* c, int32_t x, int32_t y, int32_t width, int32_t lines, const char* s,
                int32_t first_line, uint32_t colour) {
  const char* cursor = s;
  const char* line = nullptr;
  int32_t length = 0;
  int32_t n = 0;
  while (vask_draw::wrap_line(&cursor, width / vask_draw::ADVANCE, &line, &length)) {
    if (n >= first_line && n - first_line < lines) text(c, x, y + 10 * (n - first_line), line, length, colour);
    ++n;
  }
  return n;
}

// --- the picture ---

void load_image(const char* key) {
  // Drawing calls this for every frame, so an unchanged key must return before any file is
  // touched.
  if (!key || !m.folder[0] || strcmp(key, m.key) == 0) return;
  free_picture();
  // Keys that could lead out of the picture folder are refused. The old picture is already freed
  // by then, so it cannot appear on the wrong page.
  if (strlen(key) > KEY_MAX || strstr(key, "..") || strpbrk(key, "/\\:")) return;
  // Stored before the load, so a picture that fails to load is not tried again on every frame.
  memcpy(m.key, key, strlen(key) + 1);
  char path[PICTURE_PATH_BYTES];
  const int n = snprintf(path, sizeof path, "%s/%s.png", m.folder, m.key);
  if (n < 0 || size_t(n) >= sizeof path) return;
  vask_png_load(path, PICTURE_SIDE_MAX, &m.picture);
}

void picture_size(int32_t* width, int32_t* height) {
  if (width) *width = m.picture.width;
  if (height) *height = m.picture.height;
}

const char* notice(void) { return m.notice; }

namespace {

// --- input ---

uint32_t level_count(void) {
  // Without a count callback the list is empty. The limit is applied to the 64-bit value, before
  // narrowing could cut it.
  if (!m.provider.count) return 0;
  const uint64_t n = m.provider.count(m.provider.user, m.game);
  return n > LEVEL_COUNT_MAX ? LEVEL_COUNT_MAX : uint32_t(n);
}

// Scrolling down is bounded here only by SCROLL_MAX; draw_guide pulls the value back to the real
// end of the text when it next draws.
void guide_input(int32_t action, int32_t repeat) {
  ExtrasUiState& p = m.page;
  switch (action) {
    case FERROX_UI_UP:
      if (p.scroll > 0) --p.scroll;
      break;
    case FERROX_UI_DOWN:
      if (p.scroll < SCROLL_MAX) ++p.scroll;
      break;
    case FERROX_UI_LEFT:
    case FERROX_UI_RIGHT:
      p.page = vask_guide_move(m.game, p.section, p.page, action == FERROX_UI_LEFT ? -1 : 1);
      p.scroll = 0;
      p.picture = 0;
      break;
    case FERROX_UI_ACCEPT:
      if (repeat) break;
      // The view switches only when pixels are there, so a page without a picture stays on its
      // text. Repeats are ignored, or a held button would flip back and forth.
      if (const GuidePage* g = vask_guide_page(m.game, p.section, p.page)) load_image(g->picture);
      if (m.picture.pixels) p.picture ^= 1u;
      break;
    default:
      break;
  }
}

void open_row(uint32_t count) {
  ExtrasUiState& p = m.page;
  switch (p.page_kind) {
    case PAGE_HOME:
      p.page_kind = p.selection == 0 ? PAGE_LEVELS : PAGE_SECTIONS;
      p.selection = 0;
      break;
    case PAGE_SECTIONS:
      p.page_kind = PAGE_GUIDE;
      // The section is kept apart from the selection so that back can put the pointer on the same
      // row again.
      p.section = p.selection;
      p.page = 0;
      p.scroll = 0;
      p.picture = 0;
      break;
    case PAGE_LEVELS: {
      if (!m.provider.item || !m.provider.launch || p.selection >= count) break;
      ExtrasLevelRow row{};
      // The row is asked for again at the moment of opening, so what counts is its present enabled
      // flag, not the one last drawn.
      if (!m.provider.item(m.provider.user, m.game, p.selection, &row) || !row.enabled) break;
      // The screen closes only when the launch reports success; otherwise the list stays open at
      // the same row.
      if (m.provider.launch(m.provider.user, m.game, p.selection)) m.open = 0;
      break;
    }
    default:
      break;
  }
}

void list_input(int32_t action, int32_t repeat) {
  ExtrasUiState& p = m.page;
  // Two rows on the home page and four sections; draw_list holds the same numbers and must change
  // with these.
  uint32_t count = p.page_kind == PAGE_HOME ? 2 : 4;
  if (p.page_kind == PAGE_LEVELS) {
    count = level_count();
    // An empty list has to leave here, because count - 1 below would wrap round to the largest
    // unsigned value.
    if (count == 0) {
      p.selection = 0;
      return;
    }
  }
  // The provider may report fewer levels than at the last input, so the selection is brought into
  // range before it moves.
  if (p.selection > count - 1) p.selection = count - 1;
  switch (action) {
    case FERROX_UI_UP:
      if (p.selection > 0) --p.selection;
      break;
    case FERROX_UI_DOWN:
      if (p.selection + 1 < count) ++p.selection;
      break;
    case FERROX_UI_LEFT:
      // Left and right jump five rows and stop at the ends: with 12 rows, right from 8 lands on 11
      // and left from 3 lands on 0.
      p.selection = p.selection >= 5 ? p.selection - 5 : 0;
      break;
    case FERROX_UI_RIGHT:
      p.selection = p.selection + 5 < count ? p.selection + 5 : count - 1;
      break;
    case FERROX_UI_ACCEPT:
      if (!repeat) open_row(count);
      break;
    default:
      break;
  }
}

// Undoes one step per press: picture to text, guide to sections, sections or levels to home, and
// home to closed.
void back(void) {
  ExtrasUiState& p = m.page;
  if (p.picture) {
    p.picture = 0;
    return;
  }
  switch (p.page_kind) {
    case PAGE_HOME:
      m.open = 0;
      break;
    case PAGE_GUIDE:
      p.page_kind = PAGE_SECTIONS;
      p.selection = p.section;
      p.scroll = 0;
      break;
    default:
      // The home row to return to depends on the page being left, so it is chosen before page_kind
      // changes.
      p.selection = p.page_kind == PAGE_LEVELS ? 0 : 1;
      p.page_kind = PAGE_HOME;
      break;
  }
}

// --- drawing the pages ---

struct Layout {
  const ArgbCanvas* c;
  // x and bw are the panel's left edge and width, but h is the height of the whole canvas; the
  // panel itself runs from 8 to h - 8.
  int32_t x, bw, h;
};

void hint(const Layout& l, const char* s) { text(l.c, l.x + 13, l.h - 25, s, (l.bw - 26) / 6, YELLOW); }

// Game 2's panel leaves the game picture visible around it, while game 1's first covers the entire
// canvas.
void panel(const Layout& l) {
  const ArgbCanvas* c = l.c;
  if (m.game == 2) {
    frame(c, l.x, 8, l.bw, l.h - 16, G2_FILL);
    return;
  }
  vask_draw::fill(c, 0, 0, c->width, c->height, G1_BACKGROUND);
  // Dots repeat every 8 pixels, with alternate rows shifted by 4: row 2 starts at x = 6, row 10 at
  // x = 2.
  for (int32_t y = 2; y < c->height; y += 8)
    for (int32_t x = (y & 8) ? 2 : 6; x < c->width; x += 8) vask_draw::fill(c, x, y, 2, 2, G1_DOTS);
  vask_draw::bubble(c, l.x, 8, l.bw, l.h - 16, G1_RING);
  vask_draw::bubble(c, l.x + 2, 10, l.bw - 4, l.h - 20, G1_BACKGROUND);
  vask_draw::bubble(c, l.x + 5, 13, l.bw - 10, l.h - 26, G1_FILL);
}

const char* page_title(void) {
  switch (m.page.page_kind) {
    case PAGE_HOME:
      return "EXTRAS";
    case PAGE_LEVELS:
      return "LEVEL SELECTION";
    case PAGE_SECTIONS:
      return "GAME GUIDE";
    default: {
      const char* name = vask_guide_section_name(m.page.section);
      return name ? name : "GUIDE";
    }
  }
}

// The level row's texts through the provider; 0 when it gives none.
int level_row(uint32_t index, ExtrasLevelRow* row) {
  *row = ExtrasLevelRow{};
  return m.provider.item && m.provider.item(m.provider.user, m.game, index, row);
}

// Drawing also writes state: the selection is clamped here, since the level count can shrink
// without any input.
void draw_list(const Layout& l) {
  const ArgbCanvas* c = l.c;
  ExtrasUiState& p = m.page;
  const bool levels = p.page_kind == PAGE_LEVELS;
  uint32_t count = p.page_kind == PAGE_HOME ? 2 : 4;
  if (levels) count = level_count();

  // Rows are 22 pixels high: a canvas 224 high shows (224 - 112) / 22 = 5. On the level page a
  // notice takes the space above the detail text, leaving (224 - 146) / 22 = 3.
  int32_t v = (l.h - 112) / 22;
  if (levels && m.notice[0]) v = l.h - 146 > 21 ? (l.h - 146) / 22 : 1;
  if (v < 1) v = 1;
  if (count > 0 && p.selection > count - 1) p.selection = count - 1;
  // The window is derived from the selection, with no scroll position stored: with 5 rows visible
  // and selection 7, it starts at 3 and the selected row is the last one shown.
  const uint32_t first = p.selection < uint32_t(v) ? 0 : p.selection - uint32_t(v) + 1;
  const uint32_t band = m.game == 2 ? BLACK : G1_BACKGROUND;
  const int32_t chars = (l.bw - 43) / 6;
  for (int32_t i = 0; i < v && first + uint32_t(i) < count; ++i) {
    const uint32_t index = first + uint32_t(i);
    const int32_t top = 43 + 22 * i;
    const char* label = nullptr;
    bool enabled = true;
    if (p.page_kind == PAGE_HOME) {
      label = index == 0 ? "LEVEL SELECTION" : "GAME GUIDE";
    } else if (p.page_kind == PAGE_SECTIONS) {
      label = vask_guide_section_name(index);
    } else {
      ExtrasLevelRow row;
      if (level_row(index, &row)) label = row.title;
      enabled = row.enabled != 0;
    }
    if (!label || !label[0]) label = "UNAVAILABLE";
    uint32_t colour = enabled ? TEXT : DISABLED;
    if (index == p.selection) {
      rect(c, l.x + 11, top, l.x + l.bw - 15, top + 17, band);
      glyph(c, l.x + 16, top + 4, '>', YELLOW);
      colour = YELLOW;
    }
    text(c, l.x + 28, top + 4, label, chars, colour);
  }

  if (levels) {
    if (count == 0) {
      p.selection = 0;
      wrapped(c, l.x + 16, 56, l.bw - 32, 3, "NO LEVELS AVAILABLE", 0, TEXT);
      hint(l, "BACK: EXTRAS");
      return;
    }
    if (uint32_t(v) < count) {
      const int64_t track = 22 * int64_t(v);
      // With 5 of 20 rows visible the track is 110 pixels and the thumb 110 * 5 / 20 = 27. At the
      // last window, first = 15, its top is 43 + 83 = 126 and it ends at 152, exactly where the
      // track ends. The condition above keeps the divisor over 0.
      int64_t thumb = track * v / count;
      if (thumb < 4) thumb = 4;
      const int64_t top = 43 + (track - thumb) * first / (count - uint32_t(v));
      rect(c, l.x + l.bw - 11, 43, l.x + l.bw - 10, int32_t(43 + track - 1), SCROLL_TRACK);
      rect(c, l.x + l.bw - 11, int32_t(top), l.x + l.bw - 10, int32_t(top + thumb - 1), SCROLL_THUMB);
    }
    ExtrasLevelRow row;
    if (level_row(p.selection, &row) && row.detail && row.detail[0])
      wrapped(c, l.x + 15, l.h - 52, l.bw - 30, 2, row.detail, 0, TEXT);
  }
  hint(l, "UP/DOWN SELECT  A OPEN  B BACK");
}

// The picture fitted into the page's box, nearest sampling, opaque.
void draw_picture(const Layout& l) {
  // Callers must have checked that a picture is loaded, since its sides are used as divisors here.
  const ArgbCanvas* c = l.c;
  const PngPicture& pic = m.picture;
  const int64_t W = l.bw - 26, H = l.h - 90;
  // Fits the width first, then the height if that came out too tall. On a 320x224 canvas the box
  // is 278x134: a 320x224 picture would be 194 high, so it becomes 191x134. A side that rounds to
  // 0 draws nothing, as the divisions by it are inside the loops.
  int64_t width = W, height = W * pic.height / pic.width;
  if (height > H) {
    height = H;
    width = H * pic.width / pic.height;
  }
  const int64_t left = l.x + 13 + (W - width) / 2, top = 55 + (H - height) / 2;
  for (int64_t row = 0; row < height; ++row) {
    const int64_t py = top + row;
    if (py < 0 || py >= c->height) continue;
    const int64_t sy = row * pic.height / height;
    uint32_t* out = c->pixels + size_t(py) * size_t(c->pitch);
    for (int64_t col = 0; col < width; ++col) {
      const int64_t px = left + col;
      if (px < 0 || px >= c->width) continue;
      // Source pixels are 4 bytes, red first; the fourth is ignored and the output alpha is forced
      // to 0xFF.
      const uint8_t* s = pic.pixels + (size_t(sy) * size_t(pic.width) + size_t(col * pic.width / width)) * 4;
      out[px] = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
    }
  }
}

void draw_guide(const Layout& l) {
  const ArgbCanvas* c = l.c;
  ExtrasUiState& p = m.page;
  const GuidePage* g = vask_guide_page(m.game, p.section, p.page);
  if (!g) return;
  load_image(g->picture);
  const int32_t chars = (l.bw - 26) / 6;
  char header[160];
  snprintf(header, sizeof header, "%u/%u  %s", p.page + 1, vask_guide_page_count(m.game, p.section), g->title);
  text(c, l.x + 13, 41, header, chars, YELLOW);

  const bool loaded = m.picture.pixels != nullptr;
  if (p.picture && loaded) {
    draw_picture(l);
    hint(l, "BACK: TEXT  LEFT/RIGHT: PAGE");
    return;
  }
  const bool wide = c->width > 415;
  // The narrow layout allows a third caption line, and its box is 10 pixels taller to hold it.
  const int32_t box = wide ? 47 : 57, caption_lines = wide ? 2 : 3;
  const int32_t e = l.h - 33 - box;
  // On a canvas 224 high with the tall box, e is 134 and s is 7, so the text runs from 57 to 127
  // and stays above the box.
  const int32_t s = e >= 72 ? (e - 62) / 10 : 1;
  // Measuring must use the same width as the drawing below, or the scroll limit would not match
  // the lines shown.
  const int32_t t = wrapped(c, 0, 0, l.bw - 26, 0, g->text, 0, TEXT);
  if (t > s) {
    // The stored value itself is corrected, so presses past the end do not pile up and the next
    // press up moves the text at once. With 12 lines and room for 7, the limit is 5.
    if (p.scroll > uint32_t(t - s)) p.scroll = uint32_t(t - s);
  } else {
    p.scroll = 0;
  }
  wrapped(c, l.x + 13, 57, l.bw - 26, s, g->text, int32_t(p.scroll), TEXT);
  frame(c, l.x + 10, e, l.bw - 20, box, BLACK);
  text(c, l.x + 20, e + 10, "EXAMPLE", 7, YELLOW);
  wrapped(c, l.x + 20, e + 21, l.bw - 40, caption_lines, g->caption, 0, TEXT);
  hint(l, loaded ? "L/R PAGE  UP/DOWN SCROLL  A IMAGE" : "L/R PAGE  UP/DOWN SCROLL  BACK");
}

void render(const ArgbCanvas* c) {
  // Leaves 8 pixels on each side up to a panel width of 752; wider canvases centre it.
  const int32_t bw = c->width - 16 < 752 ? c->width - 16 : 752;
  const Layout l{c, (c->width - bw) / 2, bw, c->height};
  panel(l);

  char title[160];
  snprintf(title, sizeof title, "VASKORIN %s / %s", m.game == 2 ? "2" : "1", page_title());
  text(c, l.x + 13, 21, title, (bw - 26) / 6, YELLOW);
  rect(c, l.x + 12, 33, l.x + bw - 13, 33, TEXT);

  const uint32_t kind = m.page.page_kind;
  if ((kind == PAGE_HOME || kind == PAGE_LEVELS) && m.notice[0])
    wrapped(c, l.x + 13, l.h - 77, bw - 26, 2, m.notice, 0, YELLOW);
  if (kind == PAGE_GUIDE)
    draw_guide(l);
  else
    draw_list(l);
}

}  // namespace
}  // namespace vask_extras_ui

// --- entry points ---

using namespace vask_extras_ui;

// Any game but 2 counts as 1. A null or overlong folder leaves the folder empty, which turns
// pictures off in load_image.
void vask_extras_ui_init(int32_t game, const char* picture_folder) {
  vask_extras_ui_reset();
  m.game = game == 2 ? 2 : 1;
  m.folder[0] = '\0';
  if (picture_folder && strlen(picture_folder) <= FOLDER_MAX)
    memcpy(m.folder, picture_folder, strlen(picture_folder) + 1);
}

// Game, folder, provider and notice survive a reset; only the open flag, the page state and the
// picture go.
void vask_extras_ui_reset(void) {
  m.open = 0;
  m.page = ExtrasUiState{};
  free_picture();
}

// The struct is copied, but its user pointer and callbacks must stay valid until replaced. Null
// clears them, which empties the level list.
void vask_extras_ui_set_level_provider(const ExtrasLevelProvider* provider) {
  m.provider = provider ? *provider : ExtrasLevelProvider{};
  if (m.page.page_kind == PAGE_LEVELS) m.page.selection = 0;
}

// Text beyond NOTICE_MAX characters is cut. The notice stays until the next call here; null or an
// empty text removes it.
void vask_extras_ui_notice(const char* s) {
  m.notice[0] = '\0';
  if (!s) return;
  const size_t n = strnlen(s, NOTICE_MAX);
  memcpy(m.notice, s, n);
  m.notice[n] = '\0';
}

void vask_extras_ui_open(void) { m.open = 1; }

int vask_extras_ui_is_open(void) { return m.open; }

void vask_extras_ui_state(ExtrasUiState* out) {
  if (out) *out = m.page;
}

void vask_extras_ui_input(int32_t action, int32_t pressed, int32_t repeat) {
  // The range test relies on FERROX_UI_TOGGLE_MENU being the lowest action and FERROX_UI_ACCEPT
  // the highest.
  if (!pressed || action < FERROX_UI_TOGGLE_MENU || action > FERROX_UI_ACCEPT) return;
  // Handled before the open check because it must also work while the screen is closed.
  if (action == FERROX_UI_TOGGLE_MENU) {
    if (!repeat) m.open = !m.open;
    return;
  }
  if (!m.open) return;
  if (action == FERROX_UI_BACK) {
    if (!repeat) back();
    return;
  }
  if (m.page.page_kind == PAGE_GUIDE)
    guide_input(action, repeat);
  else
    list_input(action, repeat);
}

void vask_extras_ui_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  if (!m.open || !pixels) return;
  if (width < int32_t(FRAME_WIDTH_MIN) || width > int32_t(FRAME_SIDE_MAX) || height < int32_t(FRAME_HEIGHT_MIN) ||
      height > int32_t(FRAME_SIDE_MAX))
    return;
  // The pitch comes in bytes but the canvas counts pixels, so it must divide by 4 and cover at
  // least one full row.
  if (pitch < 0 || pitch % 4 != 0 || pitch / 4 < width) return;
  const ArgbCanvas canvas{pixels, width, height, pitch / 4};
  render(&canvas);
}
