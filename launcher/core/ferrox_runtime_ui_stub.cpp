// Stand-in for the in-game settings menu until the launcher library exists:
// it keeps its rows, its open state and the confirmation rule, and draws
// nothing. The standard catalogue's own rows come with the library.
#include <cstdlib>
#include <cstring>

#include "launcher/core/ferrox_runtime_ui.h"

namespace {
// The menu is one zeroed block that holds its own copy of the caller's rows. Input opens and
// closes it, while a caller asks for a confirmation and gets 1 on the second press for the same
// item. Render calls are the clock: each takes one tick off a pending wait, and closing the menu
// cancels it.
const int kConfirmTicks = 180;
}  // namespace

struct FerroxRuntimeUi {
  FerroxRuntimeUiStandard standard;
  FerroxRuntimeUiItem rows[FERROX_UI_MAX_ROWS];
  size_t row_count;
  int open;
  const FerroxRuntimeUiItem* confirm_item;  // awaiting its second press
  const char* confirm_message;
  int confirm_ticks;
};

FerroxRuntimeUi* ferrox_runtime_ui_create_standard(const FerroxRuntimeUiStandard* standard) {
  if (!standard || standard->item_count > FERROX_UI_MAX_ROWS || (standard->item_count && !standard->items))
    return nullptr;
  FerroxRuntimeUi* menu = static_cast<FerroxRuntimeUi*>(calloc(1, sizeof(FerroxRuntimeUi)));
  if (!menu) return nullptr;
  menu->standard = *standard;
  if (standard->item_count) memcpy(menu->rows, standard->items, standard->item_count * sizeof(FerroxRuntimeUiItem));
  menu->row_count = standard->item_count;
  // The struct copy above still points at the caller's array; aimed at the menu's own rows, it no
  // longer needs that array after this call.
  menu->standard.items = menu->rows;
  return menu;
}

void ferrox_runtime_ui_destroy(FerroxRuntimeUi* menu) { free(menu); }

int ferrox_runtime_ui_is_open(const FerroxRuntimeUi* menu) { return menu && menu->open; }

void ferrox_runtime_ui_open(FerroxRuntimeUi* menu) {
  if (menu) menu->open = 1;
}

void ferrox_runtime_ui_close(FerroxRuntimeUi* menu) {
  if (!menu) return;
  menu->open = 0;
  menu->confirm_item = nullptr;
  menu->confirm_ticks = 0;
  if (menu->standard.capture_changed) menu->standard.capture_changed(menu->standard.user, 0);
}

// Returns 1 when the menu takes the input: while open that is everything, releases included; while
// closed, only a toggle press.
int ferrox_runtime_ui_handle_input(FerroxRuntimeUi* menu, int32_t action, int32_t pressed, int32_t) {
  if (!menu) return 0;
  if (!menu->open) {
    if (action == FERROX_UI_TOGGLE_MENU && pressed) {
      menu->open = 1;
      return 1;
    }
    return 0;
  }
  if (pressed && (action == FERROX_UI_TOGGLE_MENU || action == FERROX_UI_BACK)) ferrox_runtime_ui_close(menu);
  return 1;
}

int ferrox_runtime_ui_confirm(FerroxRuntimeUi* menu, const FerroxRuntimeUiItem* item, const char* message) {
  if (!menu || !item) return 0;
  // Items are matched by address. Success disarms, so a third press starts a new wait; a different
  // item replaces the pending one.
  if (menu->confirm_item == item && menu->confirm_ticks > 0) {
    menu->confirm_item = nullptr;
    menu->confirm_ticks = 0;
    return 1;
  }
  menu->confirm_item = item;
  menu->confirm_message = message ? message : "Press again to confirm";
  menu->confirm_ticks = kConfirmTicks;
  return 0;
}

void ferrox_runtime_ui_render_argb8888(FerroxRuntimeUi* menu, uint32_t*, int32_t, int32_t, int32_t) {
  // With 180 ticks set, the 180th render call without a second press drops the item.
  if (menu && menu->confirm_ticks > 0 && --menu->confirm_ticks == 0) menu->confirm_item = nullptr;
}
