// The hub's geometry: the window's bounds on a work area, the home view's
// rectangles at a DPI and client size, picture fitting and the cards' art row
// with its reveal animation. Pure arithmetic, no window.
#pragma once

#include <cstdint>

struct HubRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t right() const { return x + w; }
  int32_t bottom() const { return y + h; }
  bool operator==(const HubRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

struct HubLayout {
  HubRect logo, version, card[2], buttons[2], note, status;
  int32_t scale_milli = 0;
};

// The window's outer bounds centred on the work area: the client's design size
// (1,100 x 620, or 700 x 430 when compact) at the DPI plus the frame, kept
// inside the work area less a margin.
void vask_hub_window_bounds(int32_t work_x, int32_t work_y, int32_t work_w, int32_t work_h, int32_t dpi,
                            int32_t frame_w, int32_t frame_h, bool compact, HubRect* out);

// The home view for a client size: designed for 760 x 440 logical pixels at
// the DPI's scale, shrinking below it. An empty client gives all zeros.
void vask_hub_layout(int32_t client_w, int32_t client_h, int32_t dpi, HubLayout* out);

// n scaled by a scale in thousandths, rounded to nearest (no minimum).
int32_t hub_scaled(int32_t n, int32_t scale_milli);

// Where a picture of the given size lands inside a rectangle: the aspect kept,
// centred along the free direction. A picture without a size fills the rectangle.
HubRect hub_image_fit(const HubRect& rect, int32_t picture_w, int32_t picture_h);

// A card's art row: box, gameplay and the cartridge at its reveal value.
struct HubCardArt {
  bool any = false;  // false when the art height is not positive
  HubRect box, gameplay, cart;
};
HubCardArt hub_card_art(const HubRect& item, int32_t scale_milli, double reveal);

// v * v * (3 - 2v).
double hub_smoothstep(double v);

// One 16 ms tick of the reveal: 0.18 toward the target, stopping on it.
// Returns whether the value changed.
bool hub_reveal_step(double* value, double target);
