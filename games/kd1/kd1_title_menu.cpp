// Game 1's host title-menu item: the PC observer and the input frame of
// TitleMenu.
//
// Sections: PCs; record; observer; input frame.
#include "games/kd1/kd1_title_menu.h"

#include <cstring>

namespace {

// ---- PCs ----------------------------------------------------------------------

enum : uint32_t {
  MENU_ENTRY = 0x01CB30,  // the menu is entered
  CURSOR_START = 0x01CB34,
  LAST_ITEM = 3,
  PRESS_FRAMES = 2,  // a synthesised press: the starting frame and two more
  // Frames after the starting one before the result is checked: two with the button held, then
  // three released.
  MOVE_FRAMES = 5,
  WAIT_FRAMES = 120,
};

// The cursor routine, its entry first.
constexpr uint32_t kCursorPcs[] = {MENU_ENTRY, CURSOR_START, 0x01CB46, 0x01CB4A, 0x01CB4E, 0x01CB54};
// Where the game leaves its title menu.
constexpr uint32_t kExitPcs[] = {0x001950, 0x001A14, 0x01C5A4, 0x01C9CE, 0x01CAF6, 0x01CB0C, 0x01CBC4,
                                 0x01CBEA, 0x01CC16, 0x01CC5C, 0x01CC7C, 0x01CC92, 0x01D7B6, 0x01E024};

template <size_t N>
bool listed(const uint32_t (&pcs)[N], uint32_t pc) {
  for (uint32_t p : pcs)
    if (p == pc) return true;
  return false;
}

// Every field but `enabled` := 0.
void clear(TitleMenu* menu) {
  const uint32_t enabled = menu->enabled;
  std::memset(menu, 0, sizeof *menu);
  menu->enabled = enabled;
}

}  // namespace

// ---- Record -------------------------------------------------------------------

void kd1_title_menu_reset(TitleMenu* menu) { std::memset(menu, 0, sizeof *menu); }

void kd1_title_menu_enable(TitleMenu* menu, int on) {
  const uint32_t want = on ? 1 : 0;
  // Repeating the current setting must not disturb a menu in progress; a real change drops all
  // state.
  if (menu->enabled == want) return;
  menu->enabled = want;
  clear(menu);
}

void kd1_title_menu_enable_mature(TitleMenu* menu, int on, uint32_t native_mature, uint32_t cursor) {
  const uint32_t was = menu->enabled;
  kd1_title_menu_enable(menu, on);
  // Adopts a menu that was already running when the feature came on, since its entry PC has
  // passed. armed stays 0, so input is withheld until the buttons are released.
  if (!was && menu->enabled && native_mature && cursor <= LAST_ITEM) {
    menu->entered = menu->active = 1;
    menu->cursor = cursor;
  }
}

void kd1_title_menu_resume_mature(TitleMenu* menu, int on, uint32_t native_mature, int no_input, uint32_t cursor) {
  clear(menu);
  menu->enabled = on ? 1 : 0;
  if (on && native_mature && no_input && cursor <= LAST_ITEM) {
    // Armed at once, unlike kd1_title_menu_enable_mature, because no_input already shows that
    // nothing is held.
    menu->armed = menu->entered = menu->active = 1;
    menu->cursor = cursor;
  }
}

int kd1_title_menu_selection(const TitleMenu* menu, int32_t* value) {
  if (!menu->enabled || !menu->active) return 0;
  *value = menu->moving ? KD1_MENU_MOVING + (int32_t)menu->target
           : menu->on_host ? KD1_MENU_HOST_ITEM
                           : (int32_t)menu->cursor;
  return 1;
}

void kd1_title_menu_host_closed(TitleMenu* menu) {
  if (!menu->active) return;
  menu->modal = 0;
  // The button that closed the host screen may still be down; disarming hides it from the game
  // until release. on_host is kept, so the host item stays selected.
  menu->armed = 0;
  menu->prev_input = 0;
}

int kd1_title_menu_active(const TitleMenu* menu) { return menu->enabled && menu->active ? 1 : 0; }

// ---- Observer -----------------------------------------------------------------

void kd1_title_menu_before(TitleMenu* menu, uint32_t pc, uint32_t cursor) {
  // Tested before enabled and entered, so leaving the menu resets the record in every state.
  if (listed(kExitPcs, pc)) {
    clear(menu);
    return;
  }
  if (!menu->enabled || !listed(kCursorPcs, pc)) return;
  if (pc == MENU_ENTRY)
    menu->entered = 1;
  else if (!menu->entered)
    return;
  if (cursor > LAST_ITEM) {
    clear(menu);
    return;
  }
  // During a synthesised move the cursor may hold its old value or the target; another value means
  // the game went elsewhere, and tracking is dropped.
  if (menu->moving) {
    if (cursor == menu->target) {
      menu->reached = 1;
    } else if (cursor != menu->prior_cursor) {
      clear(menu);
      return;
    }
  }
  // The game receives no input while the host item is selected, so its cursor should stand still.
  if (menu->on_host && cursor != menu->prior_cursor) {
    clear(menu);
    return;
  }
  menu->cursor = cursor;
  // The menu counts as active once the routine gets past its first two PCs. Starting disarmed
  // keeps the button that opened it from acting here.
  if (pc != MENU_ENTRY && pc != CURSOR_START && !menu->active) {
    menu->active = 1;
    menu->armed = 0;
    menu->prev_input = 0;
  }
}

// ---- Input frame --------------------------------------------------------------

int kd1_title_menu_frame(TitleMenu* menu, uint32_t buttons, int* override_input, uint32_t* out) {
  *override_input = 0;
  *out = buttons;
  if (!menu->enabled || !menu->active) return 0;
  const uint32_t pressed = buttons & ~menu->prev_input;
  menu->prev_input = buttons;

  if (menu->modal) {  // the game sees nothing under Extras
    *override_input = 1;
    *out = 0;
    return 0;
  }

  if (menu->moving) {
    *override_input = 1;
    *out = menu->press_frames <= PRESS_FRAMES ? menu->press : 0;
    // press_frames starts at 1, so this branch runs for five frames; reached is consulted only
    // after that.
    if (menu->press_frames <= MOVE_FRAMES) {
      ++menu->press_frames;
      return 0;
    }
    if (!menu->reached) {
      // Gives up on the 121st frame of waiting, so a move the game ignored cannot block input for
      // good.
      if (++menu->wait_frames > WAIT_FRAMES) clear(menu);
      return 0;
    }
    // Even after the target is reached, the player must let go first, or the held direction would
    // move the cursor again.
    if (buttons == 0) {
      menu->moving = 0;
      menu->armed = 1;
      menu->prev_input = 0;
    }
    return 0;
  }

  if (!menu->armed) {
    *override_input = 1;
    *out = 0;
    if (buttons == 0) menu->armed = 1;
    return 0;
  }

  if (menu->on_host) {
    *override_input = 1;
    *out = 0;
    const uint32_t direction = pressed & KD1_MENU_UP ? KD1_MENU_UP : pressed & KD1_MENU_DOWN ? KD1_MENU_DOWN : 0;
    if (direction) {
      // Up returns to the last native item, Down wraps to the first.
      const uint32_t target = direction == KD1_MENU_UP ? uint32_t(LAST_ITEM) : 0u;
      menu->on_host = 0;
      menu->armed = 0;
      // Already there, so no press is needed: Up from the host item with the cursor on 3. Down
      // with the cursor on 3 instead sends Down, and the game wraps to 0.
      if (menu->cursor == target) return 0;
      menu->moving = 1;
      menu->prior_cursor = menu->cursor;
      menu->target = target;
      menu->press = direction;
      menu->press_frames = 1;
      menu->reached = 0;
      menu->wait_frames = 0;
      *out = direction;
      return 0;
    }
    if (pressed & (KD1_MENU_CONFIRM | KD1_MENU_START)) {
      // Returns 1 for this frame alone; modal then blocks input until kd1_title_menu_host_closed.
      menu->modal = 1;
      return 1;
    }
    return 0;
  }

  const uint32_t moves = KD1_MENU_UP | KD1_MENU_DOWN;
  // Combinations with other buttons, and directions merely held, go to the game unchanged.
  if ((buttons & ~moves) || !(pressed & moves)) return 0;
  // Only a step off either end is taken over. The press is hidden, so the native cursor stays put
  // instead of wrapping, and prior_cursor lets the observer verify that.
  if (((pressed & KD1_MENU_DOWN) && menu->cursor == LAST_ITEM) || ((pressed & KD1_MENU_UP) && menu->cursor == 0)) {
    menu->on_host = 1;
    menu->prior_cursor = menu->cursor;
    menu->armed = 0;
    *override_input = 1;
    *out = 0;
  }
  return 0;
}
