// The hub's built-in self test: captures of the manual viewer and the home
// view as BMP files, both Settings buttons hit at their centres and clicked,
// each settings run returning to the same window, then the end of the hub.
// Every failure aborts.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hub/hub_manuals.h"
#include "hub/hub_window.h"

namespace {

// Writes the low byte first whatever the machine's byte order, as BMP fields need; put32 builds on
// it, so 0x11223344 becomes 44 33 22 11.
void put16(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// The manual view with the visible viewer buttons only.
void paint_manual_capture(HubWindow* hub, HubCanvas* c) {
  int32_t w = 0, h = 0;
  hub_client_size(hub, &w, &h);
  c->resize(w, h);
  paint_manuals(hub, c);
  HubHome* home = &hub->home;
  // The callback's result is true only for a viewer button that draw_item_direct reports as drawn
  // with 1; the range test relies on the ids from kHubPrev to kHubClose being consecutive.
  hub_controls_paint(&home->controls, c, [home](const HubControl& ctl, HubCanvas* item) {
    return ctl.id >= kHubPrev && ctl.id <= kHubClose && draw_item_direct(home, ctl, item) == 1;
  });
}

void capture(const char* path, const HubCanvas& c) {
  if (!hub_write_bmp(path, c)) std::abort();
}

// A count of spreads: decimal digits, at most 4,096.
long spread_steps(const char* text) {
  if (!text || !text[0]) return 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Trailing text or a negative number counts as no steps: "12x" gives 0, while "9000" gives 4096.
  if (*end || v < 0) return 0;
  return std::min(v, 4096L);
}

// Takes g as 0 or 1 and relies on the second Settings id following the first. The hit test at the
// button's centre fails if another control covers it or the button is missing.
void settings_button(HubWindow* hub, int g) {
  const int32_t id = kHubSettings1 + g;
  const HubControl* button = hub->home.controls.find(id);
  const int32_t hit =
      button ? hub_controls_hit(hub->home.controls, button->rect.x + button->rect.w / 2, button->rect.y + button->rect.h / 2)
             : 0;
  if (hit != id) {
    std::fprintf(stderr, "[hub-home-test] FAIL Settings%d hit control%d\n", g + 1, hit);
    std::abort();
  }
  // Taken before the click, so that the checks afterwards can tell one more visit and an unchanged
  // window from a rebuilt one.
  const int visits = hub->settings_visits[g];
  SDL_Window* const window = hub->window;
  const uint32_t window_id = hub->window_id;
  // A click: the focus to the button, then its command.
  hub_set_focus(hub, id);
  // The checks below run as soon as this returns, so the command must have finished the whole
  // settings run by then.
  hub_command(hub, id);
  // Back on the same window's home view: the button shown, usable and again
  // the control at its own centre.
  const HubControl* after = hub->destroyed ? nullptr : hub->home.controls.find(id);
  const bool home_again =
      after && after->visible && after->enabled &&
      hub_controls_hit(hub->home.controls, after->rect.x + after->rect.w / 2, after->rect.y + after->rect.h / 2) == id;
  // The pointer and id alone could be stale, so SDL is also asked whether the id still names this
  // window.
  const bool same_window = !hub->destroyed && hub->window == window && hub->window_id == window_id &&
                           SDL_GetWindowFromID(window_id) == window;
  if (hub->settings_open || hub->closing_hub || hub->settings_visits[g] != visits + 1 || !same_window ||
      !home_again) {
    std::fprintf(stderr, "[hub-home-test] FAIL Settings%d did not return to same home HWND\n", g + 1);
    std::abort();
  }
  std::fprintf(stderr, "[hub-home-test] PASS Settings%d native hit-test/BM_CLICK/inline return HWND\n", g + 1);
}

}  // namespace

// Writes a 32-bit uncompressed BMP: a 14-byte file header, a 40-byte info header, then the pixels.
// Returns false for an empty path or canvas, a size beyond the 32-bit size field, or a failed
// write; a failed write can leave a partial file behind.
bool hub_write_bmp(const char* path, const HubCanvas& c) {
  if (!path || !path[0] || c.w < 1 || c.h < 1) return false;
  // Widened to 64 bits before multiplying, so that the size check sees the true value. A 1280 by
  // 720 canvas gives 3,686,400 bytes, and 3,686,454 with the headers.
  const uint64_t pixels = uint64_t(c.w) * uint64_t(c.h) * 4;
  if (54 + pixels > 0xFFFFFFFFull) return false;
  unsigned char header[54] = {'B', 'M'};
  put32(header + 2, uint32_t(54 + pixels));
  put32(header + 10, 54);
  put32(header + 14, 40);
  put32(header + 18, uint32_t(c.w));
  // A negative height tells readers that the first stored row is the top one, which matches the
  // loop's order.
  put32(header + 22, uint32_t(-c.h));  // top-down
  put16(header + 26, 1);
  put16(header + 28, 32);
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  // Four bytes a pixel make each row a multiple of four, so the padding BMP rows otherwise need is
  // not required.
  std::vector<unsigned char> row(size_t(c.w) * 4);
  for (int32_t y = 0; ok && y < c.h; ++y) {
    for (int32_t x = 0; x < c.w; ++x) put32(&row[size_t(x) * 4], c.at(x, y));  // B, G, R, A
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // The close comes first in the test so that it happens even after a failed write; it also
  // reports errors from flushing buffered data.
  return std::fclose(f) == 0 && ok;
}

// The order matters: the manual capture closes the viewer again so that the home capture and the
// button checks find the home view, and the window is destroyed last. Each capture is skipped when
// its path variable is unset or empty.
void hub_self_test(HubWindow* hub) {
  const char* manual_path = std::getenv("VASK_HUB_MANUALS_CAPTURE");
  if (manual_path && manual_path[0]) {
    const char* which = std::getenv("VASK_HUB_MANUALS_GAME");
    // An unset variable means game 0; a value other than "0" or "1" opens no manual, so the
    // capture shows the background alone and the log reports 0 pages.
    const int game = !which ? 0 : !std::strcmp(which, "0") ? 0 : !std::strcmp(which, "1") ? 1 : -1;
    if (game >= 0) {
      manuals_open(hub, game);
      // Pages by the button's own command rather than by setting the page, so the capture also
      // exercises that route.
      for (long i = spread_steps(std::getenv("VASK_HUB_MANUALS_NEXT")); i > 0; --i) hub_command(hub, kHubNext);
      // Must follow manuals_open, which resets the flag to false.
      if (hub_env_flag("VASK_HUB_MANUALS_EN")) manuals_show_translation = true;
    }
    HubCanvas c;
    paint_manual_capture(hub, &c);
    capture(manual_path, c);
    std::fprintf(stderr, "[hub-manuals-test] captured manuals view %ldx%ld, page %d/%d\n", long(c.w), long(c.h),
                 int(manuals_page + 1), int(game >= 0 ? manuals_page_count(game) : 0));
    if (manuals_game >= 0) manuals_close(hub);
  }

  const char* home_path = std::getenv("VASK_HUB_HOME_CAPTURE");
  if (home_path && home_path[0]) {
    const char* reveal = std::getenv("VASK_HUB_CARD_REVEAL");
    if (reveal && reveal[0]) {
      const double v = std::strtod(reveal, nullptr);
      // Limits the value to 0 to 1: "1.5" gives 1, and "-2" or text that is no number gives 0.
      hub->home.card_reveal[0] = hub->home.card_reveal[1] = v >= 0.0 && v <= 1.0 ? v : (v > 1.0 ? 1.0 : 0.0);
    }
    HubCanvas c;
    hub_paint(hub, &c);
    capture(home_path, c);
    std::fprintf(stderr, "[hub-home-test] captured own native GDI client%ldx%ld\n", long(c.w), long(c.h));
  }

  setenv("VASK_HUB_SELFTEST", "1", 1);
  // A script already set in the environment is kept. Both variables are set before the first
  // settings run below.
  if (!std::getenv("REZ_SCRIPT")) setenv("REZ_SCRIPT", "wait:3;quit", 1);
  settings_button(hub, 0);
  settings_button(hub, 1);

  int32_t cw = 0, ch = 0;
  hub_client_size(hub, &cw, &ch);
  int top = 0, left = 0, bottom = 0, right = 0;
  // If the border sizes cannot be read, they count as 0 and the outer size printed equals the
  // client size.
  if (SDL_GetWindowBordersSize(hub->window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  std::fprintf(stderr, "[hub-home-test] PASS dpi%u client%ldx%ld outer%ldx%ld HWND preserved\n",
               unsigned(hub->home.dpi), long(cw), long(ch), long(cw + left + right), long(ch + top + bottom));
  hub_destroy(hub);
}
