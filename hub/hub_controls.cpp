// The hub's owner-drawn button table.
#include "hub/hub_controls.h"

#include <algorithm>

// The pointer leads into items, so adding, removing or raising a control can make it wrong.
HubControl* HubControls::find(int32_t id) {
  for (HubControl& c : items)
    if (c.id == id) return &c;
  return nullptr;
}

void HubControls::raise(int32_t id) {
  auto it = std::find_if(items.begin(), items.end(), [id](const HubControl& c) { return c.id == id; });
  // The others keep their order: raising B in A B C D gives A C D B.
  if (it != items.end()) std::rotate(it, it + 1, items.end());
}

int32_t hub_controls_hit(const HubControls& controls, int32_t x, int32_t y) {
  // Walks from the top down; a disabled control is passed over, so one beneath it can be hit.
  for (auto it = controls.items.rbegin(); it != controls.items.rend(); ++it) {
    if (!it->visible || !it->enabled) continue;
    const HubRect& r = it->rect;
    if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom()) return it->id;
  }
  return 0;
}

void hub_controls_paint(HubControls* controls, HubCanvas* target, const HubDrawItem& draw) {
  for (const HubControl& c : controls->items) {
    if (!c.visible || c.rect.w <= 0 || c.rect.h <= 0) continue;
    HubCanvas& s = controls->scratch;
    // An item of the same size finds the previous item's pixels here, so draw has to cover the
    // whole canvas.
    if (s.w != c.rect.w || s.h != c.rect.h) s.resize(c.rect.w, c.rect.h);
    if (draw(c, &s)) hub_canvas_blit(target, s, c.rect.x, c.rect.y);
  }
}
