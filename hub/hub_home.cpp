// The hub's home view painting.
#include "hub/hub_home.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/files.h"

namespace {

constexpr size_t kPathMax = 2200;
constexpr uint32_t kCream = hub_rgb(255, 249, 214);
constexpr uint32_t kSky = hub_rgb(90, 205, 245);

// Null for the cards and for unknown ids. hub_home_controls then leaves the caption unset, and
// draw_item_direct uses the null to turn away ids it does not paint.
const char* caption_of(int32_t id) {
  switch (id) {
    case kHubSettings1:
    case kHubSettings2: return "Settings";
    case kHubManual1:
    case kHubManual2: return "Manual";
    case kHubPrev: return "< Prev";
    case kHubNext: return "Next >";
    case kHubLanguage: return "JP / EN";
    case kHubClose: return "Close";
    default: return nullptr;
  }
}

// The picture is emptied before the path is checked, so a path over kPathMax leaves an empty
// picture and not the one loaded before.
bool load_below(const HubHome& home, const char* relative, HubPicture* out) {
  *out = HubPicture{};
  const std::string path = home.dir + "/" + relative;
  if (path.size() > kPathMax) return false;
  return hub_picture_load(path, out);
}

void close_fonts(HubHome* home) {
  // Only these three fonts are owned. status_font is a second pointer to body_font, so it is
  // cleared but never closed; closing it too would free the same font twice. The nulls let fonts()
  // and the destructor both come through here.
  for (TTF_Font** f : {&home->title_font, &home->card_font, &home->body_font}) {
    hub_font_close(*f);
    *f = nullptr;
  }
  home->status_font = nullptr;
}

}  // namespace

HubHome::~HubHome() { close_fonts(this); }

void hub_home_controls(HubHome* home) {
  home->controls.items.clear();
  for (int32_t id : {kHubCard1, kHubCard2, kHubSettings1, kHubSettings2, kHubManual1, kHubManual2, kHubPrev,
                     kHubNext, kHubLanguage, kHubClose}) {
    HubControl c;
    c.id = id;
    if (const char* caption = caption_of(id)) c.caption = caption;
    // Relies on the numbering of HubControlId: the home view's ids (101 to 302) lie below kHubPrev
    // (401), and the manual viewer's four buttons start hidden and out of the tab order. A new
    // home control needs an id below 401 to show.
    c.visible = id < kHubPrev;
    c.tab_stop = id < kHubPrev;
    home->controls.items.push_back(c);
  }
}

void hub_home_load_pictures(HubHome* home) {
  load_below(*home, "assets/img/vask-logo-1plus2-v1.png", &home->logo);
  char name[64];
  for (int g = 0; g < 2; ++g) {
    std::snprintf(name, sizeof name, "assets/img/kd%d-gameplay.png", g + 1);
    load_below(*home, name, &home->game_art[g]);
    std::snprintf(name, sizeof name, "assets/img/kd%d-box.png", g + 1);
    load_below(*home, name, &home->box_art[g]);
    std::snprintf(name, sizeof name, "assets/img/kd%d-cart.png", g + 1);
    load_below(*home, name, &home->cart_art[g]);
  }
}

std::string hub_font_file(const std::string& dir, const char* own, const char* system) {
  const std::string mine = dir + "/assets/fonts/" + own;
  if (platform_file_readable(mine.c_str())) return mine;
  // Worked out on every call, also when the message was already given, so a later call still
  // returns the path to use.
  std::string path = system && platform_file_readable(system) ? system : "";
  // Said once per font and process: fonts are made again at every new scale.
  static std::vector<std::string> told;
  if (std::find(told.begin(), told.end(), mine) == told.end()) {
    told.push_back(mine);
    if (!path.empty())
      std::fprintf(stderr, "[hub] %s not found; using the system font %s\n", mine.c_str(), path.c_str());
    else
      std::fprintf(stderr, "[hub] No font found (%s, %s): texts cannot be drawn\n", mine.c_str(),
                   system ? system : "none");
  }
  return path;
}

bool fonts(HubHome* home) {
  // The old fonts go first, so text measured or drawn with them must not be in use here. When one
  // font fails to open, the others stay open until the next call or the destructor.
  close_fonts(home);
  const std::string regular = hub_font_file(home->dir, kHubRegularFont, kHubSystemRegularFont);
  const std::string semibold = hub_font_file(home->dir, kHubSemiboldFont, kHubSystemSemiboldFont);
  home->regular_font_path = regular;
  const int32_t s = home->ui_scale_milli;
  home->title_font = hub_font_open(semibold, hub_scaled(34, s));
  home->card_font = hub_font_open(semibold, hub_scaled(25, s));
  home->body_font = hub_font_open(regular, hub_scaled(16, s));
  home->status_font = home->body_font;
  return home->title_font && home->card_font && home->body_font;
}

void layout(HubHome* home, int32_t client_w, int32_t client_h) {
  HubLayout l;
  vask_hub_layout(client_w, client_h, home->dpi, &l);
  home->home_layout = l;
  // Fonts are made again only when the scale really changes, not on every resize. ui_scale_milli
  // starts at 1000, so a first layout that also comes to 1000 makes none here: the first fonts
  // need their own call to fonts().
  if (l.scale_milli > 0 && l.scale_milli != home->ui_scale_milli) {
    home->ui_scale_milli = l.scale_milli;
    fonts(home);
  }
  // Read after the update above, so the spacing below uses the same scale as the fonts.
  const int32_t s = home->ui_scale_milli;
  auto S = [s](int32_t n) { return hub_scaled(n, s); };
  HubControls& cs = home->controls;
  for (int g = 0; g < 2; ++g) {
    if (HubControl* card = cs.find(kHubCard1 + g)) card->rect = l.card[g];
    const HubRect& row = l.buttons[g];
    // Settings gets 62 percent of the row, rounded down, and Manual all that remains after the
    // gap, so the pair ends exactly at the row's right edge. For a row of 300 and a gap of 8 that
    // is 186 and 106. The 64-bit product cannot overflow.
    const int32_t settings_w = int32_t(int64_t(row.w) * 62 / 100);
    if (HubControl* b = cs.find(kHubSettings1 + g)) b->rect = {row.x, row.y, settings_w, row.h};
    if (HubControl* b = cs.find(kHubManual1 + g))
      b->rect = {row.x + settings_w + S(8), row.y, row.w - settings_w - S(8), row.h};
    cs.raise(kHubSettings1 + g);
    cs.raise(kHubManual1 + g);
  }
  // The viewer's buttons are placed only while it is open, so layout must run again after
  // manual_open is set.
  if (home->manual_open) {
    const int32_t margin = S(16), h = S(44), gap = S(10);
    // Four equal buttons with three gaps between them. With a client width of 1000, a margin of 16
    // and a gap of 10, each is 938 / 4 = 234 wide and they start at 16, 260, 504 and 748; the 2
    // pixels lost to rounding stay at the right.
    const int32_t w = (client_w - 2 * margin - 3 * gap) / 4, y = client_h - h - margin;
    const int32_t order[4] = {kHubPrev, kHubLanguage, kHubNext, kHubClose};
    for (int i = 0; i < 4; ++i)
      if (HubControl* b = cs.find(order[i])) b->rect = {margin + i * (w + gap), y, w, h};
  }
}

void image_paint(HubCanvas* c, const HubPicture& picture, const HubRect& r) { hub_canvas_picture(c, picture, r); }

// Uses the rectangles of the last layout call, which must have run for the current canvas size.
// The fill comes first because it covers the whole canvas.
void paint_home(HubHome* home, HubCanvas* c) {
  const HubLayout& l = home->home_layout;
  hub_canvas_fill(c, HubRect{0, 0, c->w, c->h}, kHubBackground);
  if (!home->logo.empty())
    image_paint(c, home->logo, l.logo);
  else
    hub_canvas_text_line(c, home->title_font, "Vaskorin 1 + 2", l.logo, kCream);
  hub_canvas_text_line(c, home->body_font, "Alpha v0.4.3", l.version, kSky);
  // Without the English patch data the games run in their dumps' own
  // language, as their launchers say.
  hub_canvas_text_wrapped(c, home->body_font,
                          home->english ? "English is enabled by default. Language and controls are in Settings.\n"
                                          "Translations are in progress. Use your own Japanese game dumps."
                                        : "English is unavailable in this build. Language and controls are in "
                                          "Settings.\n"
                                          "Translations are in progress. Use your own Japanese game dumps.",
                          l.note, hub_rgb(191, 219, 174));
}

void paint_status(HubHome* home, HubCanvas* c, const std::string& text, const std::string& shorten,
                  const std::string& head) {
  const HubRect& r = home->home_layout.status;
  std::string line = hub_text_fit_middle(home->status_font, text, shorten, r.w);
  // The head replaces the text only if it is a shorter, exact beginning of it and the cut line is
  // still too wide. The comparison keeps a head left over from another message from being shown in
  // place of the current one.
  if (!head.empty() && head.size() < text.size() && text.compare(0, head.size(), head) == 0 &&
      hub_text_width(home->status_font, line) > r.w)
    line = hub_text_fit_middle(home->status_font, head, shorten, r.w);
  hub_canvas_text_left(c, home->status_font, line, r, hub_rgb(191, 219, 174));
}

int draw_item_direct(HubHome* home, const HubControl& control, HubCanvas* item) {
  const int32_t id = control.id;
  const bool card = id == kHubCard1 || id == kHubCard2;
  const char* caption = caption_of(id);
  if (!card && !caption) return 0;
  const int32_t s = home->ui_scale_milli;
  auto S = [s](int32_t n) { return hub_scaled(n, s); };
  const int32_t w = item->w, h = item->h;
  // Hovering does not count here; it only moves the card reveal in hub_home_reveal_tick.
  const bool active = control.pressed || control.focused;
  // The rounded shapes leave the corners of the item uncovered, so these get the view's background
  // colour first.
  hub_canvas_fill(item, HubRect{0, 0, w, h}, kHubBackground);
  // Cards skip this branch: a disabled card is painted like an enabled one.
  if (!card && !control.enabled) {
    // Disabled: darker, with a dim pen and caption.
    hub_canvas_round_rect(item, HubRect{0, 0, w, h}, S(18), kDisabledFill, hub_rgb(90, 141, 89), S(1));
    hub_canvas_text_line(item, home->body_font, caption, HubRect{0, 0, w, h}, kDisabledText);
    return 1;
  }
  if (!card) {
    hub_canvas_round_rect(item, HubRect{0, 0, w, h}, S(18), hub_rgb(48, 100, 65), hub_rgb(238, 213, 100),
                          active ? S(2) : S(1));
    hub_canvas_text_line(item, home->body_font, caption, HubRect{0, 0, w, h}, kCream);
    return 1;
  }
  const int g = id - kHubCard1;
  if (active)
    hub_canvas_round_rect(item, HubRect{2, 2, w - 4, h - 4}, S(30), hub_rgb(42, 91, 65), hub_rgb(255, 221, 94), S(2));
  else
    hub_canvas_round_rect(item, HubRect{2, 2, w - 4, h - 4}, S(30), hub_rgb(26, 66, 50), hub_rgb(90, 141, 89), S(1));
  const HubCardArt art = hub_card_art(HubRect{0, 0, w, h}, s, home->card_reveal[g]);
  if (art.any) {
    // The cartridge is painted before the box, so the box covers it where they overlap. It is left
    // out while the reveal is 0 and when either picture is missing.
    if (!home->box_art[g].empty() && !home->cart_art[g].empty() && home->card_reveal[g] > 0)
      image_paint(item, home->cart_art[g], art.cart);
    image_paint(item, home->box_art[g], art.box);
    image_paint(item, home->game_art[g], art.gameplay);
  }
  // Both captions are measured up from the card's bottom edge. With a height of 400 at a scale
  // that leaves the numbers as they are, the title takes 320 to 372 and the line below it 374 to
  // 395.
  hub_canvas_text_line(item, home->card_font, g == 0 ? "Vaskorin" : "Vaskorin 2 Special",
                       HubRect{S(20), h - S(80), w - 2 * S(20), S(80) - S(28)}, kCream);
  hub_canvas_text_line(item, home->body_font, "Open game  >", HubRect{0, h - S(26), w, S(26) - S(5)}, kSky);
  return 1;
}

int hub_home_reveal_tick(HubHome* home) {
  int changed = 0;
  for (int g = 0; g < 2; ++g) {
    const HubControl* card = home->controls.find(kHubCard1 + g);
    const double target = card && (card->hovered || card->focused) ? 1.0 : 0.0;
    // Bit 0 stands for the first card and bit 1 for the second, so 3 means both moved and 0 that
    // nothing needs repainting.
    if (hub_reveal_step(&home->card_reveal[g], target)) changed |= 1 << g;
  }
  return changed;
}

HubRect work_area(SDL_Window* window) {
  SDL_Rect r{0, 0, 0, 0};
  const int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
  // SDL answers 0 for success and a negative display index for failure, which is turned into
  // display 0. If the usable bounds cannot be had, the full bounds of display 0 are taken; if
  // those fail too, the result is an empty rectangle that callers must expect.
  if (SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0) return HubRect{};
  return HubRect{r.x, r.y, r.w, r.h};
}
