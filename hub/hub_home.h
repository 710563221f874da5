// The hub's home view: its scale, layout, fonts and pictures, the painting of
// the view and of its owner-drawn buttons, and the cards' reveal.
#pragma once

#include <cstdint>
#include <string>

#include "hub/hub_canvas.h"
#include "hub/hub_controls.h"
#include "hub/hub_layout.h"

struct SDL_Window;

enum HubControlId : int32_t {
  kHubCard1 = 101,
  kHubCard2 = 102,
  kHubSettings1 = 201,
  kHubSettings2 = 202,
  kHubManual1 = 301,
  kHubManual2 = 302,
  kHubPrev = 401,
  kHubNext = 402,
  kHubLanguage = 403,
  kHubClose = 404,
};

constexpr uint32_t kHubBackground = hub_rgb(16, 47, 40);
// A disabled button's fill and caption.
constexpr uint32_t kDisabledFill = hub_rgb(30, 62, 48), kDisabledText = hub_rgb(122, 150, 128);

// The hub's fonts below its folder, and the system's Lato (fonts-lato, the
// package the launcher's fonts come from) when they are missing.
constexpr const char* kHubRegularFont = "LatoLatin-Regular.ttf";
constexpr const char* kHubSemiboldFont = "Lato-Semibold.ttf";
constexpr const char* kHubSystemRegularFont = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
constexpr const char* kHubSystemSemiboldFont = "/usr/share/fonts/truetype/lato/Lato-Semibold.ttf";

struct HubHome {
  std::string dir;  // the hub program's folder: pictures and fonts below it
  int32_t dpi = 96;
  int32_t ui_scale_milli = 1000;
  HubLayout home_layout;
  TTF_Font* title_font = nullptr;
  TTF_Font* card_font = nullptr;
  TTF_Font* body_font = nullptr;
  TTF_Font* status_font = nullptr;  // the status line's font (the body font)
  std::string regular_font_path;    // the body font's file
  HubPicture logo, game_art[2], box_art[2], cart_art[2];
  double card_reveal[2] = {0.0, 0.0};
  bool manual_open = false;
  bool english = false;  // both games can be patched to English (their span tables are not empty)
  HubControls controls;

  HubHome() = default;
  HubHome(const HubHome&) = delete;
  HubHome& operator=(const HubHome&) = delete;
  ~HubHome();
};

// The controls of the home view and the manual viewer, unplaced.
void hub_home_controls(HubHome* home);
// Loads the pictures from <dir>/assets/img; one that fails stays empty.
void hub_home_load_pictures(HubHome* home);
// The font file own under <dir>/assets/fonts when it is readable, else
// system when that is, else empty; which one is used instead, or that there
// is none, goes to standard error once per font.
std::string hub_font_file(const std::string& dir, const char* own, const char* system);
// (Re)creates the three fonts at ui_scale_milli; false when one fails.
bool fonts(HubHome* home);
// Computes the layout for the client size and places the controls.
void layout(HubHome* home, int32_t client_w, int32_t client_h);
// Draws a picture fitted into the rectangle.
void image_paint(HubCanvas* c, const HubPicture& picture, const HubRect& r);
// Paints the home view below the controls: background, logo, version, note.
void paint_home(HubHome* home, HubCanvas* c);
// Paints the status line: the text from its rectangle's top left, clipped;
// when too wide, its part shorten (a file name) is cut in its middle so that
// what follows it shows, and when still too wide its beginning head (advice
// that may go) is painted instead, the same way.
void paint_status(HubHome* home, HubCanvas* c, const std::string& text, const std::string& shorten = {},
                  const std::string& head = {});
// Paints one owner-drawn button into a canvas of its size; 1 when painted,
// 0 for any other control.
int draw_item_direct(HubHome* home, const HubControl& control, HubCanvas* item);
// One reveal tick: each card's target is 1 under the mouse or with the focus.
// Returns a bit per card whose value changed.
int hub_home_reveal_tick(HubHome* home);
// The usable bounds of the window's display, else the primary display's.
HubRect work_area(SDL_Window* window);
