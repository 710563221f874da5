// Input map: the per-player binding records (g_input_map), the button order
// every binding table uses, the default bindings, the gameplay-input block
// and the frame-input collector that turns keyboard, controllers, scripted
// and forced input into one SimInput per guest frame. The settings file
// (app_config) reads and writes the records. Main thread only.
//
//   input_map.cpp    tables, defaults, the block, the keyboard part
//   input_frame.cpp  the player masks and collect_sim_input, with the frame
//                    loop's inputs to it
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

struct SimInput;

// Players 1 to 6.
extern InputBinding g_input_map[INPUT_PLAYERS];

// ---- input_map.cpp ---------------------------------------------------------

// The button's name ("Up" .. "Mode"); "?" outside 0..11.
const char* input_button_name(int index);
// The button's GenesisPadBits bit; 0 outside 0..11.
uint16_t input_button_bit(int index);
// Default bindings for all six players; also clears the gameplay block.
void input_map_init_defaults(void);
// Sets the gameplay block (a menu owns the input) to flag != 0; the new value.
int input_set_gameplay_blocked(int flag);
// The same as the in-game menu's input-capture callback (user unused): the
// menu blocks gameplay input while it captures a binding. The callback's
// type returns nothing.
void input_gameplay_capture_changed(void* user, int32_t capturing);
int input_gameplay_blocked(void);
// The keyboard state the runner reads (SDL scancode indices, non-zero while
// down) and its entry count: SDL_GetKeyboardState unless a test replaced
// the source (input_map_internal.h); null when there is none.
const uint8_t* input_keyboard_state(int* count);
// The player's keyboard part: the bits of the buttons whose key (1..511) is
// down, whatever device and the block say. 0 above 5 or without a keyboard
// state.
uint16_t input_map_key_mask(int player);
// 1 when the player's device is not 0 (0 above 5).
int input_player_enabled(int player);
// The launcher's binding snapshot (shared by the game programs and the hub):
// player 0..5's key (SDL scancode) and controller binding of button 0..11
// from g_input_map. 0 for an index out of range or a null pointer (nothing
// written), else 1.
int runtime_binding_snapshot(int32_t player, int32_t button, int32_t* scancode, int32_t* kind, int32_t* index,
                             int32_t* sign);

// ---- input_frame.cpp -------------------------------------------------------

// Set by the frame loop: the frame being collected, the command server's
// forced pad keys (low byte of GenesisPadBits, player 1 only) and the
// --script-start / --script-right frames (0 off).
extern uint32_t s_current_frame_for_input;
extern int s_tcp_input_active;
extern uint8_t s_tcp_input_keys;
extern uint32_t s_script_start_frame;
extern uint32_t s_script_right_frame;

// The player's GenesisPadBits from their devices: the keyboard part when
// device bit 0 is set, ORed with the controller's mask when bit 1 is set. 0
// while gameplay input is blocked or above 5.
uint16_t input_current_mask(int player);
// 1 when the player has a keyboard (device bit 0), else when device bit 1 is
// set and the player's controller is attached; 0 otherwise or above 5.
int input_player_connected(int player);
// Fills *out for the frame s_current_frame_for_input; once per guest frame.
void collect_sim_input(SimInput* out);
