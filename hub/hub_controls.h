// The hub's owner-drawn buttons as a table: hit testing and painting each one
// into an off-screen canvas of its size, copied in one block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hub/hub_canvas.h"

struct HubControl {
  int32_t id = 0;
  HubRect rect;
  std::string caption;
  bool visible = true, enabled = true, tab_stop = true;
  bool focused = false, pressed = false, hovered = false;
};

struct HubControls {
  std::vector<HubControl> items;  // later items lie on top
  HubCanvas scratch;              // the off-screen item canvas, reused

  HubControl* find(int32_t id);
  // Moves a control to the top of the order.
  void raise(int32_t id);
};

// The id of the topmost visible, enabled control at the point, or 0.
int32_t hub_controls_hit(const HubControls& controls, int32_t x, int32_t y);

// Paints every visible control: the callback draws the item into a canvas of
// the item's size (origin at its top left), which is then copied onto the
// target in one block. A callback returning false leaves the item unpainted.
using HubDrawItem = std::function<bool(const HubControl&, HubCanvas*)>;
void hub_controls_paint(HubControls* controls, HubCanvas* target, const HubDrawItem& draw);
