// Game controllers: slots, assigning and closing, events, the player masks
// and player 1's extras.
#include "runtime/host/gamepad.h"

#include <SDL.h>

#include <cstdio>

#include "runtime/host/game_spec.h"
#include "runtime/host/gamepad_internal.h"
#include "runtime/host/input_map.h"

namespace {

// Keeps up to six SDL game controllers in slots and answers polls about them. Devices come in
// through gamepad_init_players or an added event, both ending in assign, and removals go through
// close_by_id; s_pad and s_pad_jid change together, so a null pad goes with id -1. The mask
// functions read SDL's current state on each call, while quick save and quick load are flags set
// by button events and cleared by the consume functions. Player 1's functions look at slot 0
// alone.
enum : int { SLOTS = INPUT_PLAYERS };

SDL_GameController* s_pad[SLOTS];
// SDL instance ids start at 0, so -1 marks an empty slot. An element without an initializer here
// would be 0, a valid id, so the list must grow with SLOTS.
SDL_JoystickID s_pad_jid[SLOTS] = {-1, -1, -1, -1, -1, -1};
int s_player_limit = 2;
// Flags, not counters: several presses before the next consume call give one request.
int s_pending_save;
int s_pending_load;

const char* pad_name(SDL_GameController* pad) {
  const char* name = SDL_GameControllerName(pad);
  return name ? name : "";
}

int held(SDL_GameController* pad, SDL_GameControllerButton button) {
  return SDL_GameControllerGetButton(pad, button) != 0;
}

// Player 1 plays a six-button pad: its shoulders and Back are pad buttons only.
int player1_six_button(void) { return g_input_map[0].pad_type == 1; }

// Callers run this before SDL_IsGameController, so the descriptor's hook sees every reported
// device, including those that are then not assigned.
void prepare(int device_index) {
  if (g_game_spec.controller_prepare) g_game_spec.controller_prepare(device_index);
}

// Takes the lowest free slot below the limit: with player 1's slot empty and player 2's taken, a
// new device becomes player 1.
void assign(int device_index) {
  int slot = -1;
  for (int i = 0; i < s_player_limit; ++i) {
    if (!s_pad[i]) {
      slot = i;
      break;
    }
  }
  // Every slot taken: the device stays closed until it is reported again.
  if (slot < 0) return;
  SDL_GameController* pad = SDL_GameControllerOpen(device_index);
  if (!pad) {
    fprintf(stderr, "[gamepad] SDL_GameControllerOpen(%d): %s\n", device_index, SDL_GetError());
    return;
  }
  // The instance id stays the same while the device is attached, unlike the device index, and
  // removal and button events carry it.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  // A device reported both as a joystick and as a controller is opened once.
  for (int i = 0; i < SLOTS; ++i) {
    // SDL counts opens of the same device, so this close gives back only the reference just taken
    // and the slot's own handle stays valid. The search covers all slots, because a pad may sit
    // above a limit that was lowered later.
    if (s_pad[i] && s_pad_jid[i] == id) {
      SDL_GameControllerClose(pad);
      return;
    }
  }
  s_pad[slot] = pad;
  s_pad_jid[slot] = id;
  fprintf(stderr, "[gamepad] P%d: %s\n", slot + 1, pad_name(pad));
}

// The slot must hold a controller. The hook runs last, when the slot is already empty, and gets
// the slot number counted from 0.
void release(int slot) {
  SDL_GameControllerClose(s_pad[slot]);
  s_pad[slot] = nullptr;
  s_pad_jid[slot] = -1;
  if (g_game_spec.controller_removed) g_game_spec.controller_removed(slot);
}

// SDL can report one removal as both a joystick and a controller event; the second finds no
// matching slot and does nothing.
void close_by_id(SDL_JoystickID id) {
  for (int i = 0; i < SLOTS; ++i) {
    if (!s_pad[i] || s_pad_jid[i] != id) continue;
    // The name has to be read before release closes the controller it belongs to.
    fprintf(stderr, "[gamepad] P%d removed: %s\n", i + 1, pad_name(s_pad[i]));
    release(i);
    if (i == 0) s_pending_load = 0;
  }
}

// The event is on player 1's controller.
int on_player1(SDL_JoystickID id) { return s_pad[0] && s_pad_jid[0] == id; }

void button_down(const SDL_ControllerButtonEvent& b) {
  if (!on_player1(b.which)) return;
  // Stands before the six-button test, so Back drops a waiting load on either pad type. Together
  // with the held test below, Back blocks the load whether it goes down before or after the right
  // shoulder.
  if (b.button == SDL_CONTROLLER_BUTTON_BACK) s_pending_load = 0;
  if (player1_six_button()) return;
  if (b.button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER) s_pending_save = 1;
  if (b.button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER && !held(s_pad[0], SDL_CONTROLLER_BUTTON_BACK))
    s_pending_load = 1;
}

}  // namespace

SDL_JoystickID gamepad_slot_instance_id(int slot) {
  // The unsigned comparison also rejects negative numbers: -1 becomes the largest unsigned value.
  return unsigned(slot) < unsigned(SLOTS) ? s_pad_jid[slot] : -1;
}

void gamepad_init_players(int count) {
  // For example 0 or -3 gives 2, 4 stays 4 and 9 gives 6.
  s_player_limit = count <= 0 ? 2 : count > SLOTS ? SLOTS : count;
  // Detached pads go first, so that the device scan below can refill their slots. Devices still
  // open are scanned again too, and assign drops the duplicates.
  for (int i = 0; i < SLOTS; ++i)
    if (s_pad[i] && !SDL_GameControllerGetAttached(s_pad[i])) close_by_id(s_pad_jid[i]);
  const int devices = SDL_NumJoysticks();
  for (int d = 0; d < devices; ++d) {
    prepare(d);
    if (SDL_IsGameController(d)) assign(d);
  }
}

void gamepad_init(void) { gamepad_init_players(2); }

void gamepad_shutdown(void) {
  for (int i = 0; i < SLOTS; ++i) {
    if (s_pad[i]) SDL_GameControllerClose(s_pad[i]);
    s_pad[i] = nullptr;
    s_pad_jid[i] = -1;
    // Called for empty slots as well, unlike release, which needs an open controller.
    if (g_game_spec.controller_removed) g_game_spec.controller_removed(i);
  }
  s_pending_save = 0;
  s_pending_load = 0;
  s_player_limit = 2;
}

void gamepad_handle_event(const SDL_Event* event) {
  if (!event) return;
  switch (event->type) {
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEADDED: {
      // Both events carry the device index in the same place.
      const int device_index = event->type == SDL_JOYDEVICEADDED ? event->jdevice.which : event->cdevice.which;
      // An added event carries a device index; the removed events below carry an instance id. The
      // two must not be mixed.
      prepare(device_index);
      if (SDL_IsGameController(device_index)) assign(device_index);
      break;
    }
    case SDL_JOYDEVICEREMOVED: close_by_id(event->jdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (on_player1(event->cdevice.which)) s_pending_load = 0;
      close_by_id(event->cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN: button_down(event->cbutton); break;
    case SDL_CONTROLLERBUTTONUP:
      // Letting go before gamepad_consume_quickload has run withdraws the request, so a short tap
      // may load nothing.
      if (on_player1(event->cbutton.which) && event->cbutton.button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)
        s_pending_load = 0;
      break;
    default: break;
  }
}

int32_t gamepad_deadzone_threshold(int player) {
  if (unsigned(player) >= unsigned(SLOTS)) return 0;
  int32_t deadzone = g_input_map[player].deadzone;
  deadzone = deadzone < 0 ? 0 : deadzone > 100 ? 100 : deadzone;
  // Multiplying first keeps the precision, and the largest product, 100 * 32767 = 3276700, fits 32
  // bits. A dead zone of 10 gives 327670 / 100 = 3276.
  return deadzone * 32767 / 100;
}

uint16_t gamepad_player_mask(int player) {
  if (unsigned(player) >= unsigned(SLOTS) || !s_pad[player]) return 0;
  SDL_GameController* pad = s_pad[player];
  const InputBinding& b = g_input_map[player];
  const int32_t t = gamepad_deadzone_threshold(player);
  // Unless the pad type is 1, the loop stops before INPUT_BTN_X, so bindings from that index up
  // have no effect.
  const int buttons = b.pad_type == 1 ? int(INPUT_BUTTONS) : int(INPUT_BTN_X);
  uint16_t mask = 0;
  for (int i = 0; i < buttons; ++i) {
    const PadBinding& p = b.pads[i];
    int counts = 0;
    // SDL answers 0 for a number it does not know; the range test keeps
    // such numbers out of its enums.
    if (p.kind == 1 && p.index >= 0 && p.index < SDL_CONTROLLER_BUTTON_MAX) {
      counts = SDL_GameControllerGetButton(pad, SDL_GameControllerButton(p.index)) != 0;
    } else if (p.kind == 2 && p.index >= 0 && p.index < SDL_CONTROLLER_AXIS_MAX) {
      const int32_t value = SDL_GameControllerGetAxis(pad, SDL_GameControllerAxis(p.index));
      // The comparison is strict, so a value exactly at the threshold does not count. A sign of 0
      // is treated as positive.
      counts = p.sign < 0 ? value < -t : value > t;
    }
    if (counts) mask |= input_button_bit(i);
  }
  // The left stick always steers.
  const int32_t x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  const int32_t y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  if (x < -t) mask |= input_button_bit(INPUT_BTN_LEFT);
  if (x > t) mask |= input_button_bit(INPUT_BTN_RIGHT);
  if (y < -t) mask |= input_button_bit(INPUT_BTN_UP);
  if (y > t) mask |= input_button_bit(INPUT_BTN_DOWN);
  // The hook sees the finished mask, and its return value replaces it, so it can add as well as
  // remove buttons.
  return g_game_spec.controller_mask ? g_game_spec.controller_mask(player, pad, mask) : mask;
}

int gamepad_player_connected(int player) {
  return unsigned(player) < unsigned(SLOTS) && s_pad[player] && SDL_GameControllerGetAttached(s_pad[player]);
}

// Y, Guide, the left shoulder and the left stick's click have no entry, so they never show in the
// overlay or menu mask.
const GamepadOverlayButton kGamepadOverlayButtons[11] = {
    {GAMEPAD_OVERLAY_BACK, SDL_CONTROLLER_BUTTON_BACK},
    {GAMEPAD_OVERLAY_RIGHT_STICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {GAMEPAD_OVERLAY_RIGHT_SHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {GAMEPAD_OVERLAY_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {GAMEPAD_OVERLAY_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {GAMEPAD_OVERLAY_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {GAMEPAD_OVERLAY_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {GAMEPAD_OVERLAY_A, SDL_CONTROLLER_BUTTON_A},
    {GAMEPAD_OVERLAY_B, SDL_CONTROLLER_BUTTON_B},
    {GAMEPAD_OVERLAY_X, SDL_CONTROLLER_BUTTON_X},
    {GAMEPAD_OVERLAY_START, SDL_CONTROLLER_BUTTON_START},
};

uint16_t gamepad_overlay_mask(void) {
  if (!s_pad[0]) return 0;
  uint16_t mask = 0;
  for (const auto& m : kGamepadOverlayButtons)
    if (held(s_pad[0], m.button)) mask |= m.bit;
  return mask;
}

uint16_t gamepad_menu_mask(void) {
  if (!s_pad[0]) return 0;
  uint16_t mask = gamepad_overlay_mask();
  const int32_t t = gamepad_deadzone_threshold(0);
  const int32_t x = SDL_GameControllerGetAxis(s_pad[0], SDL_CONTROLLER_AXIS_LEFTX);
  const int32_t y = SDL_GameControllerGetAxis(s_pad[0], SDL_CONTROLLER_AXIS_LEFTY);
  if (x < -t) mask |= GAMEPAD_OVERLAY_LEFT;
  if (x > t) mask |= GAMEPAD_OVERLAY_RIGHT;
  if (y < -t) mask |= GAMEPAD_OVERLAY_UP;
  if (y > t) mask |= GAMEPAD_OVERLAY_DOWN;
  return mask;
}

int gamepad_turbo_held(void) {
  // Back held means turbo here and stops gamepad_quickload_held, so the two are not both 1 for the
  // same pad state.
  return s_pad[0] && !player1_six_button() && held(s_pad[0], SDL_CONTROLLER_BUTTON_BACK);
}

int gamepad_consume_quicksave(void) {
  const int pending = s_pending_save;
  s_pending_save = 0;
  return pending ? 1 : 0;
}

int gamepad_consume_quickload(void) {
  const int pending = s_pending_load;
  s_pending_load = 0;
  return pending ? 1 : 0;
}

int gamepad_quickload_held(void) {
  return s_pad[0] && SDL_GameControllerGetAttached(s_pad[0]) && !player1_six_button() &&
         !held(s_pad[0], SDL_CONTROLLER_BUTTON_BACK) && held(s_pad[0], SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
}

// Only inspects the event and changes no state. For a removal it must be asked before
// gamepad_handle_event, which empties slot 0 and would make the answer 0.
int gamepad_cancels_quickload(const SDL_Event* event) {
  if (!event || !s_pad[0]) return 0;
  switch (event->type) {
    case SDL_CONTROLLERDEVICEREMOVED: return on_player1(event->cdevice.which);
    case SDL_JOYDEVICEREMOVED: return on_player1(event->jdevice.which);
    case SDL_CONTROLLERBUTTONUP:
      return on_player1(event->cbutton.which) && event->cbutton.button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case SDL_CONTROLLERBUTTONDOWN:
      return on_player1(event->cbutton.which) && event->cbutton.button == SDL_CONTROLLER_BUTTON_BACK;
    default: return 0;
  }
}
