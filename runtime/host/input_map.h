// Input map: the per-player binding records (g_input_map), the button order
// every binding table uses and the default bindings. The settings file
// (app_config) reads and writes the records. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { INPUT_PLAYERS = 6, INPUT_BUTTONS = 12 };

// Button indices: the order of every binding table (A before B), not the
// order of the pad's bits.
enum : int {
  INPUT_BTN_UP, INPUT_BTN_DOWN, INPUT_BTN_LEFT, INPUT_BTN_RIGHT, INPUT_BTN_A, INPUT_BTN_B,
  INPUT_BTN_C, INPUT_BTN_START, INPUT_BTN_X, INPUT_BTN_Y, INPUT_BTN_Z, INPUT_BTN_MODE,
};

// One controller input: kind 0 none, 1 game-controller button, 2 axis;
// index is SDL's button or axis number; sign -1/+1 for an axis, else 0.
struct PadBinding {
  int32_t kind;
  int32_t index;
  int32_t sign;
};

// One player's bindings.
struct InputBinding {
  int32_t device;    // bit 0 keyboard, bit 1 game controller
  int32_t pad_type;  // 0 three-button, 1 six-button protocol
  int32_t deadzone;  // stick dead zone, percent (users clamp it)
  int32_t keys[INPUT_BUTTONS];         // SDL scancodes; outside 1..511 unbound
  PadBinding pads[INPUT_BUTTONS];
};

static_assert(sizeof(PadBinding) == 12, "PadBinding is three i32");
static_assert(sizeof(InputBinding) == 204 && offsetof(InputBinding, keys) == 12 &&
                  offsetof(InputBinding, pads) == 60,
              "InputBinding layout");

// Players 1 to 6.
extern InputBinding g_input_map[INPUT_PLAYERS];

// The button's name ("Up" .. "Mode"); "?" outside 0..11.
const char* input_button_name(int index);
// The button's GenesisPadBits bit; 0 outside 0..11.
uint16_t input_button_bit(int index);
// Default bindings for all six players; also clears the gameplay block.
void input_map_init_defaults(void);
// Sets the gameplay block (a menu owns the input) to flag != 0; the new value.
int input_set_gameplay_blocked(int flag);
int input_gameplay_blocked(void);

// The keyboard state the runner reads (SDL scancode indices, non-zero while
// down) and its entry count; SDL's own unless a test replaced the source.
typedef const uint8_t* (*InputKeyboardSource)(int* count);
const uint8_t* input_keyboard_state(int* count);
// Replaces the source (null: SDL_GetKeyboardState again).
void input_set_keyboard_source(InputKeyboardSource source);
