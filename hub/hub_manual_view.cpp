// The manual viewer's state, its books and pictures, paging and the
// painting of the open book.
#include "hub/hub_manual_view.h"

#include <cstdio>
#include <string>
#include <vector>


int32_t manuals_game = -1;
int32_t manuals_page = 0;
bool manuals_show_translation = false;
HubPicture manual_page_image;
HubPicture manual_page_image2;
VaskMenuControls manuals_controls;
ManualBook manual_books[2];
bool manual_books_loaded[2];

namespace {

// Per page of each loaded book: -1 not yet known, 0 a page, 1 a scan wider
// than tall (from its picture's header, read once).
std::vector<int8_t> s_wide[2];

constexpr size_t kPicturePathMax = 2048;
constexpr uint32_t kHeaderText = hub_rgb(191, 219, 174);
constexpr uint32_t kEdgeFill = hub_rgb(240, 236, 222);
constexpr uint32_t kEdgeLine = hub_rgb(210, 202, 180);
constexpr uint32_t kLeafFill = hub_rgb(238, 230, 206);
constexpr uint32_t kLeafLine = hub_rgb(196, 182, 146);
constexpr uint32_t kRing = hub_rgb(176, 176, 182);
constexpr uint32_t kRingShadow = hub_rgb(90, 86, 78);
constexpr uint32_t kInk = hub_rgb(42, 34, 20);
constexpr const char* kGameNames[2] = {"Vaskorin", "Vaskorin 2 Special"};

// A page's picture path below the hub's folder; empty when the text would
// leave the folder (an absolute path or a ".." component).
std::string page_picture_path(const std::string& dir, const char* image) {
  std::string rel(image);
  for (char& ch : rel)
    if (ch == '\\') ch = '/';
  if (rel.empty() || rel[0] == '/') return std::string();
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    if (rel.compare(start, end - start, "..") == 0) return std::string();
    start = end + 1;
  }
  std::string path = dir + "/" + rel;
  if (path.size() >= kPicturePathMax) return std::string();
  return path;
}

void load_page(const std::string& dir, int32_t index, HubPicture* out) {
  *out = HubPicture{};
  const ManualBook& book = manual_books[manuals_game];
  if (index < 0 || index >= book.count) return;
  const std::string path = page_picture_path(dir, book.pages[index].image);
  if (!path.empty()) hub_picture_load(path, out);
}

// A page of the open book whose scan is wider than tall, shown alone.
bool page_wide(const std::string& dir, int32_t index) {
  const ManualBook& book = manual_books[manuals_game];
  std::vector<int8_t>& wide = s_wide[manuals_game];
  if (index < 0 || index >= book.count) return false;
  if (wide.size() != size_t(book.count)) wide.assign(size_t(book.count), -1);
  if (wide[size_t(index)] < 0) {
    const std::string path = page_picture_path(dir, book.pages[index].image);
    int32_t w = 0, h = 0;
    wide[size_t(index)] = !path.empty() && hub_picture_size(path, &w, &h) && h < w ? 1 : 0;
  }
  return wide[size_t(index)] == 1;
}

// The pages of the spread that starts at start: the cover, a wide scan, the
// last page and a page followed by a wide scan stand alone (a wide scan is
// never squeezed into a pair's second place); any other page pairs with the
// next.
int32_t spread_length(const std::string& dir, int32_t start) {
  const int32_t count = manual_books[manuals_game].count;
  return start <= 0 || start + 1 >= count || page_wide(dir, start) || page_wide(dir, start + 1) ? 1 : 2;
}

// The first page of the spread that shows page, in book order.
int32_t spread_of(const std::string& dir, int32_t page) {
  if (page <= 0) return 0;
  int32_t start = 1;
  for (;;) {
    const int32_t length = spread_length(dir, start);
    if (page < start + length) return start;
    start += length;
  }
}

bool s_pair;  // the shown spread is two pages

void vertical_line(HubCanvas* c, int32_t x, int32_t y0, int32_t y1, int32_t width, uint32_t argb) {
  hub_canvas_line(c, x, y0, x, y1, width, argb);
}

HubRect rect_of(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return HubRect{left, top, right - left, bottom - top};
}

HubRect inset(const HubRect& r, int32_t d) { return HubRect{r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }

// The translation wrapped on its page in the largest size from 16 down to 10
// (scaled) at which it fits the page's height.
void paint_translation(HubHome* home, HubCanvas* c, const std::string& text, const HubRect& r) {
  auto S = [home](int32_t n) { return hub_scaled(n, home->ui_scale_milli); };
  const std::string& font_path = home->regular_font_path;
  int32_t size = S(16);
  TTF_Font* font = hub_font_open(font_path, size);
  while (font && hub_text_wrapped_height(font, text, r.w) > r.h && size - S(1) >= S(10) && S(1) > 0) {
    hub_font_close(font);
    size -= S(1);
    font = hub_font_open(font_path, size);
  }
  hub_canvas_text_wrapped(c, font, text, r, kInk, kHubAlignLeft);
  hub_font_close(font);
}

}  // namespace

std::string manual_list_path(const std::string& hub_dir, int32_t game) {
  char name[64];
  std::snprintf(name, sizeof name, "assets/img/manuals/kd%d-manual-en.json", int(game + 1));
  return hub_dir + "/" + name;
}

bool manual_book_load_once(const std::string& hub_dir, int32_t game) {
  if (game < 0 || game > 1) return false;
  if (!manual_books_loaded[game]) {
    const std::string path = manual_list_path(hub_dir, game);
    if (path.size() < 4096) vask_manual_load_file(path.c_str(), &manual_books[game]);
    manual_books_loaded[game] = true;
  }
  return manual_books[game].count > 0;
}

void manual_view_set_page(const std::string& hub_dir, int32_t page) {
  if (manuals_game < 0 || manual_books[manuals_game].count == 0) {
    s_pair = false;
    return;
  }
  const int32_t count = manual_books[manuals_game].count;
  if (page < 0) page = 0;
  if (page > count - 1) page = count - 1;
  manuals_page = spread_of(hub_dir, page);
  s_pair = spread_length(hub_dir, manuals_page) == 2;
  load_page(hub_dir, manuals_page, &manual_page_image);
  manual_page_image2 = HubPicture{};
  if (s_pair) load_page(hub_dir, manuals_page + 1, &manual_page_image2);
}

int32_t manual_prev_page(const std::string& hub_dir) {
  return manuals_game < 0 || manuals_page <= 0 ? 0 : spread_of(hub_dir, manuals_page - 1);
}

int32_t manual_next_page() {
  if (manuals_game < 0) return 0;
  // The page after a lone one begins the next spread; a pair of pages is
  // followed by the page after both.
  return manuals_page + (s_pair ? 2 : 1);
}

int32_t manuals_page_count(int game) { return game < 0 || game > 1 ? 0 : manual_books[game].count; }

void paint_book_leaf(HubCanvas* c, const HubRect& r, int32_t scale_milli) {
  hub_canvas_round_rect(c, r, hub_scaled(10, scale_milli), kLeafFill, kLeafLine, 1);
}

void paint_manual_view(HubHome* home, HubCanvas* c, const HubRect& client) {
  hub_canvas_fill(c, client, kHubBackground);
  if (manuals_game < 0) return;
  const int32_t s = home->ui_scale_milli;
  auto S = [s](int32_t n) { return hub_scaled(n, s); };
  const ManualBook& book = manual_books[manuals_game];
  const HubPicture& first = manual_page_image;
  const bool wide = !first.empty() && first.w > 0 && first.h > 0 && first.h < first.w;
  const bool spread = !wide && s_pair && manuals_page + 1 < book.count;

  char header[256];
  if (spread)
    std::snprintf(header, sizeof header, "%s manual - pages %d-%d / %d", kGameNames[manuals_game],
                  int(manuals_page + 1), int(manuals_page + 2), int(book.count));
  else
    std::snprintf(header, sizeof header, "%s manual - page %d / %d", kGameNames[manuals_game],
                  int(book.count ? manuals_page + 1 : 0), int(book.count));
  const int32_t cw = client.w, ch = client.h;
  const HubRect header_rect = rect_of(client.x + S(10), client.y + S(10), client.x + cw - S(10), client.y + S(10) + S(28));
  hub_canvas_text_line(c, home->body_font, header, header_rect, kHeaderText, kHubAlignLeft);

  const int32_t top = header_rect.y + header_rect.h + S(4);
  const int32_t bottom = client.y + ch - S(44) - S(10);
  const int32_t avail_h = bottom - top;
  if (avail_h <= 0) return;
  double aspect = first.empty() || first.w <= 0 || first.h <= 0 ? 0.72 : double(first.w) / double(first.h);
  if (spread) aspect *= 2.0;
  int32_t book_h = avail_h < S(560) ? avail_h : S(560);
  int32_t book_w = int32_t(aspect * book_h) + S(5) + S(4) + (spread ? S(6) : 0);
  const int32_t avail_w = cw - 2 * S(10);
  int32_t left;
  if (book_w > avail_w) {
    book_h = book_w > 0 ? int32_t(int64_t(book_h) * avail_w / book_w) : 0;
    book_w = avail_w;
    left = client.x + S(10);
  } else {
    left = client.x + (cw - book_w) / 2;
  }
  const int32_t book_top = top + (avail_h - book_h) / 2;
  const int32_t right = left + book_w, book_bottom = book_top + book_h;

  for (int32_t k = 0; k < 4; ++k)
    hub_canvas_round_rect(c,
                          rect_of(left + k * S(2), book_top + S(6) + k * S(3), left + S(5) + k * S(2),
                                  book_bottom - S(6) - k * S(3)),
                          0, kEdgeFill, kEdgeLine, 1);

  const int32_t page_left = left + S(5) + S(4);
  HubRect page1, page2;
  if (spread) {
    const int32_t half = (right - page_left - S(6)) / 2;
    page1 = rect_of(page_left, book_top, page_left + half, book_bottom);
    page2 = rect_of(page1.x + page1.w + S(6), book_top, right, book_bottom);
  } else {
    page1 = rect_of(page_left, book_top, right, book_bottom);
  }
  paint_book_leaf(c, page1, s);
  if (spread) paint_book_leaf(c, page2, s);

  // Binding rings across the spine: shadow, bar, and a cap at each end.
  for (double at : {0.20, 0.76}) {
    const int32_t y = book_top + int32_t(book_h * at);
    const int32_t x0 = left + S(5) / 2, x1 = x0 + S(22), t = S(3);
    hub_canvas_fill(c, rect_of(x0 + S(1), y + S(1), x1 + S(1), y + S(1) + t), kRingShadow);
    hub_canvas_fill(c, rect_of(x0, y, x1, y + t), kRing);
    const int32_t cap_top = y + t / 2 - S(5), cap_bottom = y + t / 2 + S(5);
    hub_canvas_fill(c, rect_of(x0 - S(1), cap_top, x0 + S(2), cap_bottom), kRing);
    hub_canvas_fill(c, rect_of(x1 - S(2), cap_top, x1 + S(1), cap_bottom), kRing);
  }

  const HubRect art1 = inset(page1, S(14));
  image_paint(c, first, art1);
  if (wide) vertical_line(c, art1.x + art1.w / 2, art1.y, art1.y + art1.h, S(2), kEdgeLine);
  if (spread) {
    const int32_t gap_x = page1.x + page1.w + S(6) / 2;
    vertical_line(c, gap_x, book_top + S(14) / 2, book_bottom - S(14) / 2, S(2), kEdgeLine);
    const char* translation = book.pages[manuals_page + 1].translation;
    if (manuals_show_translation && translation && translation[0]) {
      paint_translation(home, c, translation, rect_of(page2.x + S(14), page2.y, page2.x + page2.w - S(14), page2.y + page2.h));
    } else {
      image_paint(c, manual_page_image2, inset(page2, S(14)));
    }
  }
}

void manuals_release() {
  manual_page_image = HubPicture{};
  manual_page_image2 = HubPicture{};
  for (int g = 0; g < 2; ++g) {
    vask_manual_free(&manual_books[g]);
    manual_books_loaded[g] = false;
    s_wide[g].clear();
  }
  manuals_game = -1;
}
