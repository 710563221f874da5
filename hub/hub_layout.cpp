// The hub's geometry.
#include "hub/hub_layout.h"

#include <algorithm>

namespace {

// Thousandths of the 96 DPI size: 144 gives 1500, and a DPI of 0 counts as 96.
int32_t scale_of_dpi(int32_t dpi) { return dpi ? int32_t(int64_t(dpi) * 1000 / 96) : 1000; }

// Scaled and rounded to nearest, never below 1 (the layout functions' rule).
int32_t s_min1(int32_t n, int32_t scale) {
  return std::max<int32_t>(1, int32_t((int64_t(n) * scale + 500) / 1000));
}

}  // namespace

int32_t hub_scaled(int32_t n, int32_t scale_milli) {
  const int64_t p = int64_t(n) * scale_milli;
  // Rounds the magnitude, because integer division truncates toward zero: 3 and -3 at 1500 give 5
  // and -5.
  return int32_t(p >= 0 ? (p + 500) / 1000 : -((-p + 500) / 1000));
}

void vask_hub_window_bounds(int32_t work_x, int32_t work_y, int32_t work_w, int32_t work_h, int32_t dpi,
                            int32_t frame_w, int32_t frame_h, bool compact, HubRect* out) {
  if (!out) return;
  const int32_t k = scale_of_dpi(dpi);
  const int32_t g = s_min1(16, k);
  // Both margins together, each at most a twentieth of the work area's shorter side: 1920 x 1080
  // at 96 DPI gives 2 * min(16, 54) = 32.
  const int32_t outer = 2 * std::min(g, std::min(work_w, work_h) / 20);
  const int32_t w = std::min(std::max(work_w - outer, 1), std::max(frame_w, 0) + s_min1(compact ? 700 : 1100, k));
  const int32_t h = std::min(std::max(work_h - outer, 1), std::max(frame_h, 0) + s_min1(compact ? 430 : 620, k));
  out->x = work_x + (work_w - w) / 2;
  out->y = work_y + (work_h - h) / 2;
  out->w = w;
  out->h = h;
}

void vask_hub_layout(int32_t cw, int32_t ch, int32_t dpi, HubLayout* out) {
  if (!out) return;
  *out = HubLayout{};
  if (cw < 1 || ch < 1) return;
  // The tightest of three scales wins: a 1520 x 440 client at 192 DPI has 2000, 2000 and 1000, so
  // 1000.
  const int32_t s = std::max<int32_t>(
      1, int32_t(std::min<int64_t>({scale_of_dpi(dpi), int64_t(cw) * 1000 / 760, int64_t(ch) * 1000 / 440})));
  auto S = [s](int32_t n) { return s_min1(n, s); };
  const int32_t m = S(24), W = std::max(cw - 2 * m, 2), gap = S(20);
  out->scale_milli = s;
  out->logo = {m, S(10), W, std::min(int32_t(int64_t(ch) * 29 / 100), S(184))};
  out->version = {m, out->logo.bottom() + S(4), W, S(22)};
  const int32_t top = out->version.bottom() + S(10);
  const int32_t card_w = std::max((W - gap) / 2, 1);
  // Cards take the height left between the version line and the note, less the button row and its
  // gaps. For 760 x 440 at 96 DPI, top is 173 and card_h is 131; the buttons then end at 352, 12
  // above the note.
  const int32_t card_h = std::max(ch - S(76) - S(12) - top - S(38) - S(10), 1);
  out->card[0] = {m, top, card_w, card_h};
  out->card[1] = {m + card_w + gap, top, card_w, card_h};
  for (int i = 0; i < 2; ++i)
    out->buttons[i] = {out->card[i].x, out->card[i].bottom() + S(10), card_w, S(38)};
  out->note = {m, ch - S(76), W, S(40)};
  out->status = {m, ch - S(30), W, S(20)};
}

HubRect hub_image_fit(const HubRect& rect, int32_t pw, int32_t ph) {
  if (pw <= 0 || ph <= 0) return rect;
  HubRect r = rect;
  // Height at full width. If too tall, the height is fixed instead: a square picture in 200 x 100
  // becomes 100 x 100, moved right by 50.
  const int32_t sh = int32_t(int64_t(rect.w) * ph / pw);
  if (sh > rect.h) {
    r.w = int32_t(int64_t(rect.h) * pw / ph);
    r.x += (rect.w - r.w) / 2;
  } else {
    r.h = sh;
    r.y += (rect.h - sh) >> 1;
  }
  return r;
}

double hub_smoothstep(double v) { return v * v * (3.0 - 2.0 * v); }

HubCardArt hub_card_art(const HubRect& item, int32_t scale, double reveal) {
  HubCardArt art;
  auto S = [scale](int32_t n) { return hub_scaled(n, scale); };
  const int32_t bottom = item.bottom() - S(84);
  // The eighth left free above the art holds the raised cart, about 0.11 r high. 10/23 roughly
  // inverts the combined widths, 42/58 + 16/10 of r.
  const int32_t r = std::min(int32_t(int64_t(bottom - item.y - S(12)) * 7 / 8),
                             int32_t(int64_t(item.w - S(28) - S(12)) * 10 / 23));
  if (r <= 0) return art;
  art.any = true;
  const int32_t box_w = int32_t(int64_t(r) * 42 / 58), game_w = int32_t(int64_t(r) * 16 / 10), gap = S(12);
  const int32_t left = item.x + (item.w - box_w - gap - game_w) / 2, top = bottom - r;
  art.box = {left, top, box_w, r};
  art.gameplay = {left + box_w + gap, top, game_w, r};
  const int32_t cart_w = box_w * 9 / 10;
  const int32_t cart_h = (cart_w * 90 + 519) / 520;
  // At reveal 0 the cart's top meets the box's; at 1 its bottom does.
  art.cart = {left + (box_w - cart_w) / 2, top - int32_t(cart_h * hub_smoothstep(reveal)), cart_w, cart_h};
  return art;
}

bool hub_reveal_step(double* value, double target) {
  const double v = *value;
  *value = v < target ? std::min(v + 0.18, target) : std::max(v - 0.18, target);
  // Exact comparison works because the clamp stores target itself: from 0 to 1, the sixth step
  // lands on 1 and the seventh returns false.
  return *value != v;
}
