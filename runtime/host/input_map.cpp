// Input map: button tables, the default bindings, the gameplay block and the
// keyboard part of a player's mask.
#include "runtime/host/input_map.h"

#include <SDL.h>

#include <cstring>

#include "runtime/host/input_map_internal.h"

InputBinding g_input_map[INPUT_PLAYERS];

namespace {

const char* const k_btn_name[INPUT_BUTTONS] = {"Up", "Down", "Left", "Right", "A", "B",
                                               "C",  "Start", "X", "Y", "Z", "Mode"};
// The pad's port bits: B is bit 4, C bit 5, A bit 6.
const uint16_t k_btn_bit[INPUT_BUTTONS] = {0x001, 0x002, 0x004, 0x008, 0x040, 0x010,
                                           0x020, 0x080, 0x100, 0x200, 0x400, 0x800};

// SDL scancodes: arrows, Z X C, Return, A S D, Backspace for player 1;
// I K J L, N M comma, right Shift, U O P, slash for player 2.
const int32_t k_p1_keys[INPUT_BUTTONS] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
const int32_t k_p2_keys[INPUT_BUTTONS] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
// SDL game-controller buttons: d-pad, B A X for A B C, Start, Y and the
// shoulders for X Y Z, Back for Mode.
const int32_t k_pad_buttons[INPUT_BUTTONS] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

int s_gameplay_blocked;

const uint8_t* sdl_keyboard(int* numkeys) { return SDL_GetKeyboardState(numkeys); }

InputKeyboardSource s_keyboard = sdl_keyboard;

}  // namespace

void input_map_set_keyboard_source(InputKeyboardSource source) { s_keyboard = source ? source : sdl_keyboard; }

const char* input_button_name(int index) {
  return unsigned(index) < unsigned(INPUT_BUTTONS) ? k_btn_name[index] : "?";
}

uint16_t input_button_bit(int index) { return unsigned(index) < unsigned(INPUT_BUTTONS) ? k_btn_bit[index] : 0; }

void input_map_init_defaults(void) {
  memset(g_input_map, 0, sizeof g_input_map);
  for (int p = 0; p < INPUT_PLAYERS; ++p) {
    InputBinding& b = g_input_map[p];
    // Player 2's keys are present but unused until the player is switched on.
    b.device = p == 0 ? 3 : p == 1 ? 0 : 2;
    b.pad_type = 0;
    b.deadzone = 25;
    for (int i = 0; i < INPUT_BUTTONS; ++i) {
      b.keys[i] = p == 0 ? k_p1_keys[i] : p == 1 ? k_p2_keys[i] : 0;
      b.pads[i] = PadBinding{1, k_pad_buttons[i], 0};
    }
  }
  s_gameplay_blocked = 0;
}

int input_set_gameplay_blocked(int flag) { return s_gameplay_blocked = flag != 0; }

void input_gameplay_capture_changed(void*, int32_t capturing) { input_set_gameplay_blocked(capturing); }

int input_gameplay_blocked(void) { return s_gameplay_blocked; }

const uint8_t* input_keyboard_state(int* count) { return s_keyboard(count); }

uint16_t input_map_key_mask(int player) {
  if (unsigned(player) >= unsigned(INPUT_PLAYERS)) return 0;
  int count = 0;
  const uint8_t* keys = input_keyboard_state(&count);
  if (!keys) return 0;
  const InputBinding& b = g_input_map[player];
  uint16_t mask = 0;
  for (int i = 0; i < INPUT_BUTTONS; ++i) {
    const int32_t key = b.keys[i];
    // 0 and 512 and beyond are unbound.
    if (key >= 1 && key <= 511 && key < count && keys[key]) mask |= k_btn_bit[i];
  }
  return mask;
}

int input_player_enabled(int player) {
  return unsigned(player) < unsigned(INPUT_PLAYERS) && g_input_map[player].device != 0;
}

int runtime_binding_snapshot(int32_t player, int32_t button, int32_t* scancode, int32_t* kind, int32_t* index,
                             int32_t* sign) {
  if (player < 0 || player >= INPUT_PLAYERS || button < 0 || button >= INPUT_BUTTONS) return 0;
  if (!scancode || !kind || !index || !sign) return 0;
  const InputBinding& b = g_input_map[player];
  *scancode = b.keys[button];
  *kind = b.pads[button].kind;
  *index = b.pads[button].index;
  *sign = b.pads[button].sign;
  return 1;
}
