// The binding capture and the shortcut screens. try_capture runs over a
// real model against a recording fake of the binding store and of the
// model's capture operations (linker --wrap: binding writes are recorded
// only, model operations recorded and then run) with gamepads faked by
// instance id. The pad-code texts, the fast-forward store, and the two
// shortcut screens drawn headless and through SDL's software renderer.
#include <SDL.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_assist_binds.h"
#include "launcher/screens/fui_capture.h"
#include "launcher/screens/launcher_backend_state.h"
#include "tests/launcher/screens_test_support.h"

// ---- The recording fake -------------------------------------------------------------

namespace {

// Log of the wrapped calls in the order they happen. Tests compare it whole, so an extra, absent
// or reordered call fails just as a wrong argument does.
std::vector<std::string> g_calls;
// Bit n stands for SDL button n. A pad with no entry reads as holding nothing, so a case fills
// this in just when a button is already down before its event.
std::map<int32_t, uint32_t> g_masks;  // buttons held, by pad instance id
// One answer for all pads, since the fake ignores the id it is asked about. False means a button
// or stick is still held.
bool g_at_rest = true;

// Declared apart from its definition because GCC accepts the attribute on a declaration only. It
// lets the compiler check each record() format against its arguments.
void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text past 127 characters would be cut by vsnprintf. The records here are one word and at most
// six integers, well under that.
void record(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_calls.push_back(text);
}

}  // namespace

// With --wrap the linker sends references to a symbol to __wrap_symbol and leaves the original
// reachable as __real_symbol. The asm labels give these functions exactly those names, free of C++
// mangling of their own. The mangled name spells out the parameter types (P13LauncherModel is a
// pointer to LauncherModel, each i an int), so changing a wrapped function's signature means
// changing the name here and in the linker options together.
#define WRAP(ret, mangled, params) \
  ret real_##mangled params __asm__("__real_" #mangled); \
  ret wrap_##mangled params __asm__("__wrap_" #mangled); \
  ret wrap_##mangled params

// The player in the log counts from 1 while the model's current_player counts from 0: the default
// player is recorded as "set_button 1 ...".
WRAP(void, _Z25launcher_binds_set_buttonP13LauncherModeliii, (LauncherModel*, int p, int b, int32_t code)) {
  record("set_button %d %d %d", p, b, code);
}
WRAP(void, _Z30launcher_binds_set_button_slotP13LauncherModeliiii,
     (LauncherModel*, int p, int b, int slot, int32_t code)) {
  record("set_button_slot %d %d %d %d", p, b, slot, code);
}
// The cases expect kind 1 with a scancode for a bound key ("1 2 1 1 4") and kind 0 with value -1
// for a cleared slot ("1 2 1 0 -1").
WRAP(void, _Z24launcher_binds_set_fieldP13LauncherModeliiiii,
     (LauncherModel*, int p, int b, int slot, int32_t kind, int32_t value)) {
  record("set_field %d %d %d %d %d", p, b, slot, kind, value);
}
// In the expected records kind 1 is a button (index is the button, sign 0), kind 2 a stick or
// trigger (index is the axis, sign 1 or -1 its direction), and kind 0 with zeros an unbound entry.
WRAP(void, _Z34launcher_binds_set_pad_button_slotP13LauncherModeliiiiii,
     (LauncherModel*, int p, int b, int slot, int32_t kind, int32_t index, int32_t sign)) {
  record("set_pad %d %d %d %d %d %d", p, b, slot, kind, index, sign);
}
// The fixed 1 is what the caller gets as the store's result. Nothing is written to the model here,
// so a changed assist_keys entry in a test comes from the calling code.
WRAP(int, _Z29launcher_binds_set_assist_keyP13LauncherModelii, (LauncherModel*, int action, int32_t code)) {
  record("set_assist_key %d %d", action, code);
  return 1;
}
WRAP(int, _Z25launcher_binds_set_hotkeyP13LauncherModeliij, (LauncherModel*, int index, int32_t key, uint32_t mods)) {
  record("set_hotkey %d %d %u", index, key, mods);
  return 1;
}
WRAP(void, _Z25launcher_binds_set_cameraP13LauncherModelii, (LauncherModel*, int action, int32_t code)) {
  record("set_camera %d %d", action, code);
}
// Unlike the binding writes, the model operations must really run: they move the capture state
// that later events and the final any_capture() check depend on. Recording first keeps the log in
// call order even if the real function calls another wrapped one.
WRAP(void, _Z31launcher_model_set_captured_keyP13LauncherModeli, (LauncherModel* m, int32_t code)) {
  record("captured_key %d", code);
  real__Z31launcher_model_set_captured_keyP13LauncherModeli(m, code);
}
WRAP(void, _Z31launcher_model_set_captured_padP13LauncherModeli, (LauncherModel* m, int32_t code)) {
  record("captured_pad %d", code);
  real__Z31launcher_model_set_captured_padP13LauncherModeli(m, code);
}
// Logged in place of "cancel" when a bound or unbound entry belongs to a map-all run that goes on
// to its next entry.
WRAP(void, _Z30launcher_model_map_all_advanceP13LauncherModel, (LauncherModel* m)) {
  record("advance");
  real__Z30launcher_model_map_all_advanceP13LauncherModel(m);
}
// Also run directly by tests to end a capture, so its record can come from the test itself as well
// as from try_capture.
WRAP(void, _Z29launcher_model_cancel_captureP13LauncherModel, (LauncherModel* m)) {
  record("cancel");
  real__Z29launcher_model_cancel_captureP13LauncherModel(m);
}
WRAP(void, _Z32launcher_model_cancel_hk_captureP13LauncherModel, (LauncherModel* m)) {
  record("cancel_hk");
  real__Z32launcher_model_cancel_hk_captureP13LauncherModel(m);
}
WRAP(void, _Z36launcher_model_cancel_camera_captureP13LauncherModel, (LauncherModel* m)) {
  record("cancel_camera");
  real__Z36launcher_model_cancel_camera_captureP13LauncherModel(m);
}
WRAP(bool, _Z30launcher_input_gamepad_at_resti, (int32_t)) { return g_at_rest; }
// An unknown id gives 0 without adding an entry to the map, which operator[] would do.
WRAP(uint32_t, _Z34launcher_input_gamepad_button_maski, (int32_t id)) {
  const auto it = g_masks.find(id);
  return it == g_masks.end() ? 0 : it->second;
}

namespace {

// ---- Events and models ---------------------------------------------------------------

SDL_Event key(SDL_Keycode sym, uint16_t mod = KMOD_NONE, bool repeat = false) {
  // Zeroed first, so the fields a case does not set, such as the window id and timestamp, hold the
  // same values in every run.
  SDL_Event e = {};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  // Key bindings are expected as scancodes and hotkeys as keycodes, so both are filled in: SDLK_a
  // gives scancode 4, and "set_button 1 0 4" is that 4.
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  return e;
}
SDL_Event pad_button(int32_t which, int button, bool down = true) {
  SDL_Event e = {};
  // The release form serves the wait_release test, where an event must arrive without being a
  // press.
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  // Controller events carry the instance id, not the position in the list of connected pads. That
  // is why cases compare it with kPad and kOtherPad.
  e.cbutton.which = which;
  e.cbutton.button = uint8_t(button);
  return e;
}
SDL_Event pad_axis(int32_t which, int axis, int value) {
  SDL_Event e = {};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = which;
  e.caxis.axis = uint8_t(axis);
  // SDL axis values are 16-bit, so value must stay within -32768..32767. 32767 is a full push and
  // is used as such by one case.
  e.caxis.value = int16_t(value);
  return e;
}
SDL_Event mouse(int button) {
  SDL_Event e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  // SDL numbers the buttons 1 left, 2 middle, 3 right, then the extra ones. One case sends 6 to
  // show a button that is taken but not bound.
  e.button.button = uint8_t(button);
  return e;
}

// build() passes this array whatever the count is, so Host::actions must not be above 3.
const char* const kActions[3] = {"Fast forward", "Slow motion", "Refill"};

// The host's side of a test, turned into a model by build(). Some cases fill it by position, as in
// Host{"PLAYSTATION", false, 3, true}, so the order of the fields matters.
struct Host {
  const char* system = "SEGA GENESIS";
  // True for a host that keeps its own bindings. Captured codes are then expected in the model
  // (captured_key, captured_pad) and no binding write is logged.
  bool host_bindings = false;
  int32_t actions = 0;
  // Passed on as assist_offered. The shortcuts panel is drawn with it false in one picture test
  // and must still show its heading.
  bool assist = true;
};

// Puts the model back to its defaults before initialising it, so a test can call this twice on one
// model and the second host starts without the first one's player source or settings.
void build(LauncherModel* m, const Host& h) {
  // Value-initialised, so integration fields not named below are zero or null.
  FerroxLauncherCIntegration in{};
  in.system_name = h.system;
  in.host_bindings = h.host_bindings;
  in.assist_names = kActions;
  in.assist_count = h.actions;
  in.assist_offered = h.assist;
  in.assist_pad_index = 0;
  *m = LauncherModel{};
  launcher_model_init(m, nullptr, &in, nullptr);
}

// Key, pad, assist and map-all captures all show in capture_active; hotkey and camera captures
// have flags of their own.
bool any_capture(const LauncherModel& m) { return m.capture_active || m.hk_capture || m.camera_capture; }

// ---- try_capture ------------------------------------------------------------------------

struct CaptureCase {
  // Names the case in failure messages. The table runs in one loop, so this text is what tells the
  // rows apart.
  const char* what;
  Host host;
  // Starts the capture on a freshly built model. The log is emptied after it, so calls made while
  // starting do not belong in the expected calls.
  std::function<void(LauncherModel*)> start;
  std::vector<SDL_Event> events;
  // What try_capture must return for the event at the same position: true when the capture keeps
  // the event from everything else, even if it binds nothing. Must be as long as events.
  std::vector<bool> taken;  // per event
  // The calls of all events together, in order, not split by event. An event that is taken but
  // ignored adds nothing.
  std::vector<std::string> calls;
  // State after the last event: true for captures that are still waiting and for a map-all run
  // that has moved on to its next entry.
  bool still_capturing;
};

// Any distinct values would do; being neither 0 nor a list position, they show up a mix-up between
// instance ids and indexes.
constexpr int32_t kPad = 7;  // a pad's instance id
constexpr int32_t kOtherPad = 9;

// Gives the first player (index 0) the pad kPad with identity "0300aaaa". Without it a psx pad
// capture takes no pad at all, and map-all captures keys. The identity is what the tests of
// connected pads match against when the instance id differs.
void psx_gamepad_player(LauncherModel* m) {
  launcher_model_set_source(m, 0, 2, kPad, "Pad", "0300aaaa");
}

// The model's profile with two key slots per button (no shipped "n64"
// profile has them).
void two_slots(LauncherModel* m) {
  // Static because the model keeps a pointer to it after this function returns. It is a copy, so
  // the shared profile the model pointed to stays as it was. Call it after build(), which sets
  // m->profile, and before the capture begins.
  static LauncherSystemProfile profile;
  profile = *m->profile;
  profile.key_slots = 2;
  m->profile = &profile;
}

// The table for EventsAgainstEachCaptureState. The lambdas run later, after the case's model is
// built, so captured state such as g_masks and g_at_rest is set at that moment and not while the
// table is made.
std::vector<CaptureCase> capture_cases() {
  const Host genesis;
  Host psx;
  psx.system = "PLAYSTATION";
  Host n64;
  n64.system = "NINTENDO 64";
  Host gb;
  gb.system = "GAME BOY";
  // With host_bindings set, one integer carries a pad input: button n is n + 1 (button 6 gives 7),
  // and an axis is 100 + 2 * axis, plus 1 when pushed positive (axis 2 gives 105).
  Host keeps;
  keeps.host_bindings = true;
  Host assist;
  // The assist captures below use actions 0 to 2, so all three names have to be offered.
  assist.actions = 3;
  // The numbers given to these starters come back in the expected records: button 0 in "set_button
  // 1 0 ...", pad entry 3 in "set_pad 1 3 ...", hotkey 3 in "set_hotkey 3 ..." and camera action 2
  // in "set_camera 2 ...".
  auto begin_key = [](LauncherModel* m) { launcher_model_begin_capture(m, 0); };
  auto begin_pad = [](LauncherModel* m) { launcher_model_begin_pad_capture(m, 3); };
  auto begin_hk = [](LauncherModel* m) { launcher_model_begin_hk_capture(m, 3); };
  auto begin_camera = [](LauncherModel* m) { launcher_model_begin_camera_capture(m, 2); };
  // Escape is expected to run all three cancels in this order, whichever kind is active. Backspace
  // and a finished binding log just the cancel of their own kind.
  const std::vector<std::string> escape_calls = {"cancel", "cancel_hk", "cancel_camera"};
  // Keys are expected as scancodes and mouse buttons as 512 plus the button, so the middle button
  // is 514. A stick needs more than half its travel: 15000 is ignored and 20000 binds on a pad
  // entry, 19999 is ignored and -25000 binds on an assist action. Ignored input still counts as
  // taken, so it cannot move the focus behind the capture.
  return {
      {"nothing active passes every event", genesis, [](LauncherModel*) {},
       {key(SDLK_a), key(SDLK_ESCAPE), mouse(1), pad_button(kPad, 0), pad_axis(kPad, 0, 30000)},
       {false, false, false, false, false}, {}, false},
      // Escape ends every kind of capture and binds nothing.
      {"escape during a key capture", genesis, begin_key, {key(SDLK_ESCAPE)}, {true}, escape_calls, false},
      {"escape during a pad capture", genesis, begin_pad, {key(SDLK_ESCAPE)}, {true}, escape_calls, false},
      {"escape during a hotkey capture", genesis, begin_hk, {key(SDLK_ESCAPE)}, {true}, escape_calls, false},
      {"escape during a camera capture", genesis, begin_camera, {key(SDLK_ESCAPE)}, {true}, escape_calls, false},
      {"escape during map-all", psx, [](LauncherModel* m) { launcher_model_begin_map_all(m); }, {key(SDLK_ESCAPE)},
       {true}, escape_calls, false},
      // Backspace: its first press unbinds and ends; repeats pass on.
      {"backspace unbinds a key", genesis, begin_key,
       {key(SDLK_BACKSPACE), key(SDLK_BACKSPACE, KMOD_NONE, true)}, {true, false}, {"set_button 1 0 0", "cancel"},
       false},
      {"backspace unbinds a pad button", genesis, begin_pad, {key(SDLK_BACKSPACE)}, {true},
       {"set_pad 1 3 0 0 0 0", "cancel"}, false},
      {"backspace unbinds a hotkey", genesis, begin_hk, {key(SDLK_BACKSPACE)}, {true},
       {"set_hotkey 3 0 0", "cancel_hk"}, false},
      {"backspace unbinds a camera key", genesis, begin_camera, {key(SDLK_BACKSPACE)}, {true},
       {"set_camera 2 0", "cancel_camera"}, false},
      {"backspace on a two-slot key, then its repeat during map-all", psx,
       [](LauncherModel* m) { launcher_model_begin_map_all(m); },
       {key(SDLK_BACKSPACE), key(SDLK_BACKSPACE, KMOD_NONE, true)}, {true, true},
       {"set_button_slot 1 0 0 0", "advance"}, true},
      {"backspace on a second slot elsewhere", gb, [](LauncherModel* m) { launcher_model_begin_capture_slot(m, 2, 1); },
       {key(SDLK_BACKSPACE)}, {true}, {"set_field 1 2 1 0 -1", "cancel"}, false},
      {"backspace for a host that keeps bindings", keeps, begin_pad, {key(SDLK_BACKSPACE)}, {true},
       {"captured_pad 0", "cancel"}, false},
      {"backspace on an assist key", assist, [](LauncherModel* m) { launcher_model_begin_assist_capture(m, 1, 0); },
       {key(SDLK_BACKSPACE)}, {true}, {"captured_key 0", "set_assist_key 1 0", "cancel"}, false},
      // Keys.
      {"a key binds its scancode", genesis, begin_key, {key(SDLK_a)}, {true}, {"set_button 1 0 4", "cancel"}, false},
      {"player 2's key", genesis,
       [](LauncherModel* m) {
         // Counted from 0, so this is the second player and the log shows 2. The 27 in that record
         // is the scancode of X.
         m->current_player = 1;
         launcher_model_begin_capture(m, 5);
       },
       {key(SDLK_x)}, {true}, {"set_button 2 5 27", "cancel"}, false},
      {"a second slot on psx", psx, [](LauncherModel* m) { launcher_model_begin_capture_slot(m, 4, 1); },
       {key(SDLK_a)}, {true}, {"set_button_slot 1 4 1 4", "cancel"}, false},
      {"a second slot on n64", n64,
       [](LauncherModel* m) {
         // Needed before the capture starts, as a slot 1 exists only in a profile with two key
         // slots. On this system the key goes through set_field with kind 1, while the same
         // capture on "GAME BOY" goes through set_button_slot.
         two_slots(m);
         launcher_model_begin_capture_slot(m, 2, 1);
       },
       {key(SDLK_a)}, {true}, {"set_field 1 2 1 1 4", "cancel"}, false},
      {"a second slot elsewhere", gb, [](LauncherModel* m) { launcher_model_begin_capture_slot(m, 2, 1); },
       {key(SDLK_a)}, {true}, {"set_button_slot 1 2 1 4", "cancel"}, false},
      {"a host that keeps bindings", keeps, begin_key, {key(SDLK_a)}, {true}, {"captured_key 4", "cancel"}, false},
      {"an assist key", assist, [](LauncherModel* m) { launcher_model_begin_assist_capture(m, 2, 0); },
       {key(SDLK_F3)}, {true}, {"captured_key 60", "set_assist_key 2 60", "cancel"}, false},
      {"a repeated key during map-all", psx, [](LauncherModel* m) { launcher_model_begin_map_all(m); },
       {key(SDLK_a, KMOD_NONE, true), key(SDLK_a)}, {true, true}, {"set_button_slot 1 0 0 4", "advance"}, true},
      {"a camera key", genesis, begin_camera, {key(SDLK_KP_8)}, {true}, {"set_camera 2 96", "cancel_camera"}, false},
      {"shift alone leaves a hotkey capture running, shift+F5 binds", genesis, begin_hk,
       {key(SDLK_LSHIFT, KMOD_LSHIFT), key(SDLK_F5, KMOD_LSHIFT)}, {true, true},
       {"set_hotkey 3 " + std::to_string(SDLK_F5) + " " + std::to_string(KMOD_LSHIFT), "cancel_hk"}, false},
      {"other events while a hotkey or camera capture runs", genesis, begin_hk,
       {mouse(1), pad_button(kPad, 0), pad_axis(kPad, 0, 30000)}, {true, true, true}, {}, true},
      // Mouse buttons.
      {"a mouse button on a two-slot key", psx, [](LauncherModel* m) { launcher_model_begin_capture_slot(m, 3, 1); },
       {mouse(6), mouse(2)}, {true, true}, {"set_button_slot 1 3 1 514", "cancel"}, false},
      {"mouse buttons on a one-slot key are swallowed", genesis, begin_key, {mouse(1), mouse(3)}, {true, true}, {},
       true},
      {"an assist key takes no mouse button", Host{"PLAYSTATION", false, 3, true},
       [](LauncherModel* m) { launcher_model_begin_assist_capture(m, 0, 0); }, {mouse(1)}, {true}, {}, true},
      // Pad captures on "SEGA GENESIS": any pad while none is bound.
      {"the first pad to send a button binds; keys are swallowed", genesis, begin_pad,
       {key(SDLK_a), pad_button(kOtherPad, 1)}, {true, true}, {"set_pad 1 3 0 1 1 0", "cancel"}, false},
      {"a half-pushed stick is ignored, a full push binds with its direction", genesis, begin_pad,
       {pad_axis(kPad, 1, 15000), pad_axis(kPad, 1, -20000)}, {true, true}, {"set_pad 1 3 0 2 1 -1", "cancel"},
       false},
      {"a stick pushed positive", genesis, begin_pad, {pad_axis(kPad, 0, 20000)}, {true},
       {"set_pad 1 3 0 2 0 1", "cancel"}, false},
      {"a bound pad is the only one heard", genesis,
       [](LauncherModel* m) {
         // With a source set, the other pad's press is still taken but binds nothing. The case
         // before last, without a source, binds from kOtherPad at once.
         launcher_model_set_source(m, 0, 2, kPad, "Pad", "0300aaaa");
         launcher_model_begin_pad_capture(m, 3);
       },
       {pad_button(kOtherPad, 0), pad_button(kPad, 2)}, {true, true}, {"set_pad 1 3 0 1 2 0", "cancel"}, false},
      {"a host that keeps bindings: button and stick codes", keeps, begin_pad, {pad_button(kPad, 6)}, {true},
       {"captured_pad 7", "cancel"}, false},
      {"a host that keeps bindings: stick code", keeps, begin_pad, {pad_axis(kPad, 2, 32767)}, {true},
       {"captured_pad 105", "cancel"}, false},
      // Restricted profiles.
      {"psx without a known pad takes none", psx, [](LauncherModel* m) { launcher_model_begin_pad_capture(m, 6); },
       {pad_button(kPad, 0)}, {true}, {}, true},
      {"psx: the up entry takes only d-pad up", psx,
       [](LauncherModel* m) {
         // Entry 0 tests two filters. D-pad down and button 0 come from the right pad but are the
         // wrong buttons; button 11 from kOtherPad is d-pad up but the wrong pad. Only kPad's own
         // button 11 is recorded.
         psx_gamepad_player(m);
         launcher_model_begin_pad_capture(m, 0);
       },
       {pad_button(kPad, SDL_CONTROLLER_BUTTON_DPAD_DOWN), pad_button(kPad, 0), pad_button(kOtherPad, 11),
        pad_button(kPad, SDL_CONTROLLER_BUTTON_DPAD_UP)},
       {true, true, true, true}, {"set_pad 1 0 0 1 11 0", "cancel"}, false},
      {"psx: other entries ignore the d-pad", psx,
       [](LauncherModel* m) {
         // The mirror of the up entry: entry 6 leaves out d-pad left and takes button 1, so a
         // direction cannot land on an action button.
         psx_gamepad_player(m);
         launcher_model_begin_pad_capture(m, 6);
       },
       {pad_button(kPad, SDL_CONTROLLER_BUTTON_DPAD_LEFT), pad_button(kPad, 1)}, {true, true},
       {"set_pad 1 6 0 1 1 0", "cancel"}, false},
      {"psx: sticks only for the analog entries", psx,
       [](LauncherModel* m) {
         // Axis 1 is a stick and is ignored for entry 6, while axis 4, the left trigger, binds as
         // kind 2 with sign 1. Both values are 30000, so the axis alone decides.
         psx_gamepad_player(m);
         launcher_model_begin_pad_capture(m, 6);
       },
       {pad_axis(kPad, 1, 30000), pad_axis(kPad, 4, 30000)}, {true, true}, {"set_pad 1 6 0 2 4 1", "cancel"}, false},
      {"psx: an analog entry takes a stick", psx,
       [](LauncherModel* m) {
         // Entry 17 is one of the analog entries, so the axis 1 that entry 6 refuses is bound
         // here, with sign -1 for the negative push.
         psx_gamepad_player(m);
         launcher_model_begin_pad_capture(m, 17);
       },
       {pad_axis(kPad, 1, -30000)}, {true}, {"set_pad 1 17 0 2 1 -1", "cancel"}, false},
      {"waiting for release binds nothing until the pad is at rest", genesis,
       [](LauncherModel* m) {
         // Both inputs would bind if the wait were not set. g_at_rest stays false for the rest of
         // the case; the loop's SetUp() makes it true again before the next one.
         launcher_model_begin_pad_capture(m, 3);
         m->wait_release = 1;
         g_at_rest = false;
       },
       {pad_button(kPad, 0), pad_axis(kPad, 0, 30000)}, {true, true}, {}, true},
      // Assist pad captures.
      {"assist: select and A held bind the chord", assist,
       [](LauncherModel* m) {
         // Select is already held according to the mask and A arrives as the event. The code is
         // 1000 plus one bit per button: 1000 + 16 + 1 = 1017, so the pressed button counts even
         // though the mask lacks it.
         g_masks[kPad] = 1u << SDL_CONTROLLER_BUTTON_BACK;
         launcher_model_begin_assist_capture(m, 1, 1);
       },
       {pad_button(kPad, SDL_CONTROLLER_BUTTON_A)}, {true},
       {"captured_pad " + std::to_string(1000 + (1 << 4) + 1), "cancel"}, false},
      {"assist: select alone binds nothing", assist, [](LauncherModel* m) { launcher_model_begin_assist_capture(m, 1, 1); },
       {pad_button(kPad, SDL_CONTROLLER_BUTTON_BACK), key(SDLK_a), mouse(1)}, {true, true, true}, {}, true},
      {"assist: one button", assist, [](LauncherModel* m) { launcher_model_begin_assist_capture(m, 1, 1); },
       {pad_button(kPad, SDL_CONTROLLER_BUTTON_Y)}, {true}, {"captured_pad 4", "cancel"}, false},
      {"assist: the chord column stores single buttons as chords", assist,
       [](LauncherModel* m) {
         // Y is button 3. With the index set on the model, the same press that gives the plain
         // code 4 in the case before is stored as a chord of one: 1000 + (1 << 3) = 1008.
         m->assist_pad_index = 0;
         launcher_model_begin_assist_capture(m, 0, 1);
       },
       {pad_button(kPad, SDL_CONTROLLER_BUTTON_Y)}, {true}, {"captured_pad 1008", "cancel"}, false},
      {"assist: a stick past the threshold", assist, [](LauncherModel* m) { launcher_model_begin_assist_capture(m, 2, 1); },
       {pad_axis(kPad, 3, 19999), pad_axis(kPad, 3, -25000)}, {true, true}, {"captured_pad 106", "cancel"}, false},
  };
}

// Key names and scancodes need SDL's keyboard: the dummy video driver's.
class SdlVideo : public ::testing::Environment {
 public:
  // The driver must be chosen before SDL_Init. The last argument overwrites a value from the
  // surroundings, so the tests open no real window. A failed init stops the run before the tests.
  void SetUp() override {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  // Runs after the last test, so the keyboard tables stay usable for the whole program.
  void TearDown() override { SDL_Quit(); }
};
// Registered while globals are initialised, before main starts the tests. GoogleTest owns the
// object from then on and deletes it, so it must not be deleted here.
const ::testing::Environment* const kSdlVideo = ::testing::AddGlobalTestEnvironment(new SdlVideo);

class Capture : public ::testing::Test {
 protected:
  // Also called by hand at the top of each table row, because GoogleTest runs it once per test and
  // not once per row.
  void SetUp() override {
    g_calls.clear();
    g_masks.clear();
    g_at_rest = true;
    g_pad_count = 0;
  }
};

TEST_F(Capture, EventsAgainstEachCaptureState) {
  // The order in the body matters: reset the fakes, build, start, empty the log, then send the
  // events. Start must follow the reset because some cases set g_masks or g_at_rest there.
  for (const CaptureCase& c : capture_cases()) {
    SetUp();
    LauncherModel m;
    build(&m, c.host);
    c.start(&m);
    // Drops whatever starting the capture recorded, leaving the log to the events alone.
    g_calls.clear();
    // Stops the test on a table slip, since the loop would otherwise read past the end of taken.
    ASSERT_EQ(c.events.size(), c.taken.size()) << c.what;
    for (size_t i = 0; i < c.events.size(); ++i)
      EXPECT_EQ(try_capture(&m, &c.events[i]), c.taken[i]) << c.what << ", event " << i;
    // Checked after the last event, so a binding made by an event that should have been ignored
    // shows up as an extra record.
    EXPECT_EQ(g_calls, c.calls) << c.what;
    EXPECT_EQ(any_capture(m), c.still_capturing) << c.what;
  }
}

TEST_F(Capture, ReleaseClearsTheWaitAndTheNextPressBinds) {
  LauncherModel m;
  build(&m, Host{});
  launcher_model_begin_pad_capture(&m, 2);
  // Put in the state that follows a bound entry in map-all, without going through a whole run.
  m.wait_release = 1;
  g_at_rest = false;
  // A release event, sent twice. What clears the wait is not the event's kind but the pad being at
  // rest when it arrives.
  SDL_Event e = pad_button(kPad, 0, false);
  EXPECT_TRUE(try_capture(&m, &e));
  EXPECT_EQ(m.wait_release, 1) << "still held";
  g_at_rest = true;
  EXPECT_TRUE(try_capture(&m, &e));
  EXPECT_EQ(m.wait_release, 0);
  // The event that ends the wait is used up by that and binds nothing.
  EXPECT_TRUE(g_calls.empty());
  // Button 5 now binds on entry 2 as usual, which shows the capture itself outlived the wait.
  e = pad_button(kPad, 5);
  EXPECT_TRUE(try_capture(&m, &e));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"set_pad 1 2 0 1 5 0", "cancel"}));
}

// Map-all on a gamepad: after each bound input the next entry waits until
// the pad is let go, so a held button or stick binds one entry only.
TEST_F(Capture, MapAllWaitsForThePadBetweenEntries) {
  LauncherModel m;
  Host psx;
  psx.system = "PLAYSTATION";
  build(&m, psx);
  // Must come before map-all begins: the run captures pad inputs when the player has a gamepad and
  // keys otherwise, which the assertion below confirms.
  psx_gamepad_player(&m);
  launcher_model_begin_map_all(&m);
  ASSERT_TRUE(m.capture_active && m.capture_pad && m.map_all);
  SDL_Event up = pad_button(kPad, SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_TRUE(try_capture(&m, &up));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"set_pad 1 0 0 1 11 0", "advance"}));
  // Set after the entry was bound and the run advanced, so it guards the second entry against the
  // press that bound the first.
  EXPECT_EQ(m.wait_release, 1);
  g_calls.clear();
  // The player still holds d-pad up. D-pad down is the right button for the second entry, so the
  // wait is the sole reason it is not bound.
  g_at_rest = false;
  SDL_Event down = pad_button(kPad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_TRUE(try_capture(&m, &down));
  EXPECT_TRUE(g_calls.empty()) << "still held";
  // The same event is sent twice from here. The first finds the pad at rest and just clears the
  // wait; the second binds entry 1 to button 12.
  g_at_rest = true;
  EXPECT_TRUE(try_capture(&m, &down));
  EXPECT_TRUE(g_calls.empty()) << "the release check only clears the wait";
  EXPECT_EQ(m.wait_release, 0);
  EXPECT_TRUE(try_capture(&m, &down));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"set_pad 1 1 0 1 12 0", "advance"}));
  // Escape is a key, yet it ends a pad run too. The flags checked after it would otherwise leave a
  // later capture waiting for a release.
  SDL_Event escape = key(SDLK_ESCAPE);
  EXPECT_TRUE(try_capture(&m, &escape));
  EXPECT_FALSE(m.capture_active || m.map_all || m.wait_release) << "Escape ends the run and its wait";
}

TEST_F(Capture, APlayerIdentityFindsItsConnectedPad) {
  LauncherModel m;
  Host psx;
  psx.system = "PLAYSTATION";
  build(&m, psx);
  psx_gamepad_player(&m);
  m.pad_instance[0] = 0;  // not bound in this run: found by its identity
  m.pad_number[0] = 0;
  // The player's pad is second in the list, so taking the first connected pad would fail. Its
  // identity "0300aaaa" equals the one the player was given; the other pad's does not.
  g_pad_count = 2;
  g_pads[0] = LauncherGamepadInfo{kOtherPad, "Other", "0300bbbb", 0, 0.0f};
  g_pads[1] = LauncherGamepadInfo{kPad, "Pad", "0300aaaa", 0, 0.0f};
  launcher_model_begin_pad_capture(&m, 8);
  SDL_Event other = pad_button(kOtherPad, 0), own = pad_button(kPad, 2);
  EXPECT_TRUE(try_capture(&m, &other));
  // The press was taken all the same: while the capture runs, a foreign pad is kept from the rest
  // of the program.
  EXPECT_TRUE(g_calls.empty()) << "the other pad is not the player's";
  EXPECT_TRUE(try_capture(&m, &own));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"set_pad 1 8 0 1 2 0", "cancel"}));
  g_pad_count = 0;
}

// A pad capture ends when the pad that fed it goes away, and only then: a
// pad never seen (a capture waiting for one to be plugged in) or another
// pad going leaves it running. The line that says so stays until another
// capture starts or the view changes.
TEST_F(Capture, APadCaptureEndsWhenItsPadGoesAway) {
  const LauncherGamepadInfo own{kPad, "Pad", "0300aaaa", 0, 0.0f}, other{kOtherPad, "Other", "0300bbbb", 0, 0.0f};
  Host psx;
  psx.system = "PLAYSTATION";
  const struct {
    const char* what;
    Host host;
    std::function<void(LauncherModel*)> start;
    // Each inner list replaces the whole set of connected pads, so {{own, other}, {other}} means
    // own was pulled out between two frames.
    std::vector<std::vector<LauncherGamepadInfo>> frames;  // the pads connected, frame by frame
    bool ends;                                             // at the last frame
  } rows[] = {
      {"any pad, the last one pulled out", Host{}, [](LauncherModel* m) { launcher_model_begin_pad_capture(m, 1); },
       {{own}, {}}, true},
      {"any pad, one of two pulled out", Host{}, [](LauncherModel* m) { launcher_model_begin_pad_capture(m, 1); },
       {{own, other}, {other}}, false},
      {"no pad yet", Host{}, [](LauncherModel* m) { launcher_model_begin_pad_capture(m, 1); }, {{}, {}}, false},
      {"a pad plugged in", Host{}, [](LauncherModel* m) { launcher_model_begin_pad_capture(m, 1); }, {{}, {own}},
       false},
      {"the player's pad pulled out", psx,
       [](LauncherModel* m) {
         psx_gamepad_player(m);
         launcher_model_begin_pad_capture(m, 8);
       },
       {{own, other}, {other}}, true},
      {"another pad pulled out", psx,
       [](LauncherModel* m) {
         psx_gamepad_player(m);
         launcher_model_begin_pad_capture(m, 8);
       },
       {{own, other}, {own}}, false},
      {"an assist action's pad", Host{"SEGA GENESIS", false, 3, true},
       [](LauncherModel* m) { launcher_model_begin_assist_capture(m, 1, true); }, {{own}, {}}, true},
      {"a key capture", Host{}, [](LauncherModel* m) { launcher_model_begin_capture(m, 1); }, {{own}, {}}, false},
  };
  // Each row is replayed as the program would run it: one capture_follow_pads() call per frame,
  // with the pad list changed in between.
  for (const auto& row : rows) {
    SetUp();
    LauncherModel m;
    build(&m, row.host);
    capture_follow_pads(&m);  // a frame without a capture: the pads seen are forgotten
    row.start(&m);
    // Read while the capture runs, because the text is asked for after its end and must be matched
    // to the kind of editor that started it.
    const bool assist = m.assist_capture != 0;
    bool ended = false;
    // ended is overwritten each time, so the row's answer is that of its last frame.
    for (const auto& pads : row.frames) {
      g_pad_count = int(pads.size());
      for (size_t i = 0; i < pads.size(); ++i) g_pads[i] = pads[i];
      ended = capture_follow_pads(&m);
    }
    EXPECT_EQ(ended, row.ends) << row.what;
    EXPECT_EQ(m.capture_active != 0, !row.ends) << row.what;
    EXPECT_EQ(capture_pad_lost_text(&m, assist) != nullptr, row.ends) << row.what;
    // The key and pad editor and the assist editor ask with different flags, and the message
    // belongs to one of them.
    EXPECT_EQ(capture_pad_lost_text(&m, !assist), nullptr) << row.what << ": said by the other kind of editor";
    // The remaining checks are about the message, which exists only in rows whose capture ended.
    if (!row.ends) continue;
    EXPECT_STREQ(capture_pad_lost_text(&m, assist), "Controller disconnected - binding cancelled");
    // Starting a capture removes the message for good: it is absent while that capture runs and
    // does not come back once it is cancelled.
    launcher_model_begin_capture(&m, 2);
    EXPECT_EQ(capture_pad_lost_text(&m, assist), nullptr) << row.what << ": another capture runs";
    launcher_model_cancel_capture(&m);
    EXPECT_EQ(capture_pad_lost_text(&m, assist), nullptr) << row.what << ": said once";
  }
  g_pad_count = 0;
}

// ---- Pad-code texts -------------------------------------------------------------------

TEST(PadLabels, ButtonNames) {
  // Values outside SDL's buttons, 60 and -1, fall back to "button" instead of an empty or null
  // text. Back is shown as "select", the name chord texts use too.
  const struct {
    int button;
    const char* text;
  } cases[] = {{SDL_CONTROLLER_BUTTON_A, "a"},
               {SDL_CONTROLLER_BUTTON_BACK, "select"},
               {SDL_CONTROLLER_BUTTON_START, "start"},
               {SDL_CONTROLLER_BUTTON_LEFTSTICK, "l3"},
               {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "r3"},
               {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "l1"},
               {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "r1"},
               {SDL_CONTROLLER_BUTTON_DPAD_UP, "dpup"},
               {60, "button"},
               {-1, "button"}};
  for (const auto& c : cases)
    EXPECT_STREQ(settings_pad_button_label(SDL_GameControllerButton(c.button)), c.text) << c.button;
}

TEST(PadLabels, Codes) {
  // The ranges of a pad code, by example: 5 is button 5 - 1 = 4, "select"; 110 is axis (110 - 100)
  // / 2 = 5 with an even remainder, so negative; 1080 is 1000 plus bits 4 and 6, joined from the
  // lowest bit up. Zero, negative codes and 1000 with no bits are unbound. 998 gives axis 449,
  // which has no name, so just "axis-".
  const struct {
    int32_t code;
    const char* text;
  } cases[] = {{0, "(unbound)"},
               {-5, "(unbound)"},
               {1000, "(unbound)"},
               {1, "a"},
               {5, "select"},
               {1000 + (1 << 4) + (1 << 6), "select + start"},
               {1000 + 1 + (1 << 9), "a + l1"},
               {101, "leftx+"},
               {100, "leftx-"},
               {103, "lefty+"},
               {110, "righttrigger-"},
               {998, "axis-"}};
  for (const auto& c : cases) {
    char text[128];
    settings_pad_label(c.code, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.code;
  }
}

TEST(PadLabels, LongChordsStopAt95Characters) {
  // Bit 10 is left out to make room for the 1000: setting all 31 bits and adding 1000 would pass
  // the int32 limit, while this sum ends 24 below it. The addition is unsigned, so it cannot
  // overflow on the way.
  const int32_t every = int32_t(1000u + 0x7ffffbffu);  // bits 0..30 but 10, within int32
  char text[200];
  // The buffer holds 200 bytes, so the 95 characters are the function's own limit and not the
  // buffer's.
  settings_pad_label(every, text, sizeof text);
  EXPECT_EQ(std::strlen(text), 95u);
  EXPECT_EQ(std::strncmp(text, "a + b + x + y + select", 22), 0) << text;
  // Eight bytes leave seven characters and the terminator: "a + b +" is the long text cut at that
  // point.
  char small[8];
  settings_pad_label(every, small, sizeof small);
  EXPECT_STREQ(small, "a + b +");
}

// ---- Fast forward ---------------------------------------------------------------------

TEST(FastForward, TypedSpeedsAreClampedAndRounded) {
  LauncherModel m{};
  // Speeds are stored as whole numbers of 1/scale. 2.46 becomes 24.6 and rounds to 25, 2.44
  // becomes 24.4 and rounds to 24; 9.9 becomes 99 and is held to 50, and -3.0 to 20.
  m.fast_forward_scale = 10;
  m.fast_forward_min = 20;
  m.fast_forward_max = 50;
  m.settings.fast_forward_speed = 30;
  const struct {
    float typed;
    int32_t stored;
  } cases[] = {{9.9f, 50}, {2.46f, 25}, {2.44f, 24}, {1.0f, 20}, {-3.0f, 20}, {5.0f, 50}};
  for (const auto& c : cases) {
    assist_fast_forward_store(&m, c.typed);
    EXPECT_EQ(m.settings.fast_forward_speed, c.stored) << c.typed;
  }
  // Put back to a value inside the range that differs from both limits. Infinity must leave it
  // alone and not be clamped to 50 like a large number.
  m.settings.fast_forward_speed = 30;
  assist_fast_forward_store(&m, std::nanf(""));
  assist_fast_forward_store(&m, INFINITY);
  EXPECT_EQ(m.settings.fast_forward_speed, 30) << "not a number: unchanged";
}

// ---- The screens, headless -------------------------------------------------------------

class Screens : public ImguiContext {
 protected:
  // The base class comes first, as it makes the ImGui context whose style screens_apply() changes.
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    g_pad_count = 0;
  }
  // Height of everything the body drew over two frames (the auto-sized
  // child settles on the second).
  float drawn_height(const std::function<void()>& body) {
    // Overwritten in each frame, so the second frame's value is returned. It is the cursor's
    // movement, which includes the spacing after the last item.
    float height = 0.0f;
    for (int i = 0; i < 2; ++i)
      frame([&] {
        const float y0 = ImGui::GetCursorPosY();
        body();
        height = ImGui::GetCursorPosY() - y0;
      });
    return height;
  }
  LauncherModel model_;
};

TEST_F(Screens, NothingWithoutActions) {
  // Host{} has no assist actions. Both functions must leave the cursor where it was, so the
  // comparison with exactly 0 holds without a tolerance.
  build(&model_, Host{});
  EXPECT_EQ(drawn_height([&] { draw_assist_binding_editor(&model_, &theme_); }), 0.0f);
  EXPECT_EQ(drawn_height([&] { draw_assist_shortcuts_panel(&model_, &theme_); }), 0.0f);
}

TEST_F(Screens, ABaseOfOneHidesFastForward) {
  Host h;
  h.actions = 2;
  build(&model_, h);
  // A scale of 1 leaves no steps between whole speeds, and the panel drops the whole block. This
  // first height is the baseline that the block's own height is measured against.
  model_.fast_forward_scale = 1;
  const float without = drawn_height([&] { draw_assist_shortcuts_panel(&model_, &theme_); });
  model_.fast_forward_scale = 10;
  model_.fast_forward_min = 20;
  model_.fast_forward_max = 50;
  const float with = drawn_height([&] { draw_assist_shortcuts_panel(&model_, &theme_); });
  EXPECT_GT(without, 0.0f);
  // A difference above four frame heights needs several rows, so a lone separator or slider would
  // not pass.
  EXPECT_GT(with - without, 4.0f * ImGui::GetFrameHeight()) << "separator, slider, presets, mode, note";
}

TEST_F(Screens, ResetWritesEveryKeyToTheStore) {
  Host h;
  h.actions = 3;
  build(&model_, h);
  // The current keys differ from the defaults 58, 59 and 60, so a reset that skipped an action
  // would leave a 4 behind.
  for (int i = 0; i < 3; ++i) {
    model_.assist_default_keys[i] = 58 + i;
    model_.settings.assist_keys[i] = 4;
  }
  // The reset button is the editor's last item: it ends one item spacing
  // above the cursor the editor leaves.
  ImVec2 after{};
  // Drawn once just to learn where the editor ends; the mouse is placed from that.
  frame([&] {
    draw_assist_binding_editor(&model_, &theme_);
    after = ImGui::GetCursorScreenPos();
  });
  // This fixture does not empty the log by itself, so records from other tests would otherwise be
  // compared too.
  g_calls.clear();
  ImGuiIO& io = ImGui::GetIO();
  const ImGuiStyle& style = ImGui::GetStyle();
  // Ten pixels in from the left edge and half a frame height up from the button's bottom, which is
  // its middle line.
  fui_imgui_mouse_pos(io, after.x + 10.0f, after.y - style.ItemSpacing.y - ImGui::GetFrameHeight() / 2.0f);
  // One frame to hover, one with the button down, one with it up: an ImGui button acts on release,
  // and only if the press began on it. Merging the steps into one frame would lose the click.
  frame([&] { draw_assist_binding_editor(&model_, &theme_); });
  fui_imgui_mouse_button(io, 0, true);
  frame([&] { draw_assist_binding_editor(&model_, &theme_); });
  fui_imgui_mouse_button(io, 0, false);
  frame([&] { draw_assist_binding_editor(&model_, &theme_); });
  EXPECT_EQ(g_calls, (std::vector<std::string>{"set_assist_key 0 58", "set_assist_key 1 59", "set_assist_key 2 60"}));
  // The faked store writes nothing back, so the reset itself has to update the settings the screen
  // shows.
  EXPECT_EQ(model_.settings.assist_keys[1], 59);
}

TEST_F(Screens, PsxControllerColumnNeedsPlayerOnesConnectedPad) {
  Host h;
  h.system = "PLAYSTATION";
  h.actions = 2;
  build(&model_, h);
  // The pad column asks for two things on psx, a gamepad as the first player's source and that pad
  // being connected. The steps below add them one at a time.
  EXPECT_FALSE(assist_pad_column_available(&model_)) << "keyboard player";
  psx_gamepad_player(&model_);
  EXPECT_FALSE(assist_pad_column_available(&model_)) << "pad not connected";
  g_pad_count = 1;
  // A pad plugged in again can get a new instance id. The id here is kOtherPad's, so the match can
  // come from the identity alone.
  g_pads[0] = LauncherGamepadInfo{kOtherPad, "Pad", "0300aaaa", 0, 0.0f};
  EXPECT_TRUE(assist_pad_column_available(&model_)) << "connected under another id, same identity";
  // The reverse: an empty identity matches nothing, so the instance id decides.
  g_pads[0] = LauncherGamepadInfo{kPad, "Pad", "", 0, 0.0f};
  EXPECT_TRUE(assist_pad_column_available(&model_)) << "by instance id";
  g_pad_count = 0;
  Host genesis;
  genesis.actions = 2;
  build(&model_, genesis);
  // No pad is connected and the player has no gamepad source, yet the column is there: the two
  // conditions apply to psx.
  EXPECT_TRUE(assist_pad_column_available(&model_)) << "always elsewhere";
}

// ---- The screens' pictures ---------------------------------------------------------------

// The speeds the block's texts name are the host's range, as the slider's.
TEST_F(Screens, FastForwardTextsNameTheHostsRange) {
  Host h;
  h.actions = 2;
  build(&model_, h);
  model_.fast_forward_scale = 10;
  model_.settings.fast_forward_speed = 30;
  // The range is the host's limits divided by the scale of 10: 15 and 80 read "1.5x to 8.0x". A
  // second range is needed to catch a text with fixed numbers.
  struct Case {
    int32_t min, max;
    const char* range;
  } cases[] = {{20, 50, "2.0x to 5.0x in 0.1 steps"}, {15, 80, "1.5x to 8.0x in 0.1 steps"}};
  for (const Case& c : cases) {
    model_.fast_forward_min = c.min;
    model_.fast_forward_max = c.max;
    std::string shown;
    frame([&] {
      // ImGui then copies the text of the widgets it draws to a buffer, so the test can read the
      // screen's words without looking at pixels.
      ImGui::LogToBuffer();
      draw_assist_shortcuts_panel(&model_, &theme_);
      // Copied before LogFinish(), which empties the buffer.
      shown = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
    });
    EXPECT_NE(shown.find(std::string("Target speed: ") + c.range), std::string::npos) << shown;
    EXPECT_EQ(shown.find("1.0x to 5.0x"), std::string::npos) << shown;
  }
}

class Pictures : public RendererContext {
 protected:
  void SetUp() override {
    RendererContext::SetUp();
    // After the base class's setup and before screens_apply(), with the size that count() uses as
    // its bounds.
    open_renderer(kW, kH);
    screens_apply(&theme_, 1.0f);
    g_pad_count = 0;
  }
  // Pixels of (a, b) within tol of colour c in rows y0..y1.
  int count(int y0, int y1, const LauncherThemeColor& c, int tol = 40) const {
    // Theme colours run from 0 to 1 and the picture's bytes from 0 to 255. A pixel counts when
    // each of the three channels is within tol, so a small tol leaves out the blended edges of
    // letters.
    const int r = int(c.r * 255.0f), g = int(c.g * 255.0f), b = int(c.b * 255.0f);
    int n = 0;
    for (int y = y0; y < y1 && y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = at(x, y);
        if (std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol) ++n;
      }
    return n;
  }
  // Two frames of body (the auto-sized child settles on the second), the
  // second written as name.png; top_ and bottom_ get what body spans.
  void shot(const char* name, const std::function<void()>& body) {
    // Only the second frame is given a folder to write to; the first lets sizes settle.
    for (int i = 0; i < 2; ++i)
      render(
          [&] {
            // The window covers the picture from its corner, so screen positions from ImGui can be
            // used directly as pixel rows.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(float(kW), float(kH)));
            ImGui::Begin("shortcuts", nullptr, ImGuiWindowFlags_NoDecoration);
            // Read inside the window, so top_ is the first row of content below the window's
            // padding, and bottom_ is where the next item would start.
            top_ = int(ImGui::GetCursorScreenPos().y);
            body();
            bottom_ = int(ImGui::GetCursorScreenPos().y);
            ImGui::End();
          },
          0, 0, 0, i == 1 ? VASK_CAPTURE_SHOT_DIR : nullptr, name);
    // A text row with its spacing; tests use it to step from one line of the screen to the next.
    line_ = int(ImGui::GetTextLineHeightWithSpacing());
  }
  int top_ = 0, bottom_ = 0, line_ = 0;
  static constexpr int kW = 640;
  static constexpr int kH = 420;
  LauncherModel model_;
};

TEST_F(Pictures, EditorWhileAKeyIsCaptured) {
  Host h;
  h.actions = 3;
  build(&model_, h);
  // The second action gets a key and the chord 1017 (select and A), so the picture shows filled
  // cells beside the action being captured.
  model_.settings.assist_keys[1] = SDL_SCANCODE_F6;
  model_.settings.assist_pads[1] = 1000 + (1 << 4) + 1;
  // Action 0 with 0 as the last argument is the key column; this is what makes the listening line
  // appear at the bottom.
  launcher_model_begin_assist_capture(&model_, 0, 0);
  shot("assist_editor", [&] { draw_assist_binding_editor(&model_, &theme_); });
  EXPECT_GT(count(top_, top_ + line_, theme_.highlight, 10), 20) << "the heading in the heading colour";
  EXPECT_GT(count(top_ + line_, top_ + 2 * line_, theme_.text_muted, 10), 20) << "the muted line under it";
  // Together with the two checks above, this proves the heading's colour ends with its own line
  // and does not carry on into the muted text.
  EXPECT_EQ(count(top_ + line_, top_ + 2 * line_, theme_.highlight, 10), 0);
  EXPECT_GT(count(bottom_ - line_, bottom_, theme_.warn, 10), 20) << "the listening line";
}

TEST_F(Pictures, ShortcutsPanelWithFastForward) {
  Host h;
  h.actions = 2;
  // The panel does not depend on the assist offer: two actions are enough for it to be drawn.
  h.assist = false;
  build(&model_, h);
  model_.fast_forward_scale = 10;
  model_.fast_forward_min = 20;
  model_.fast_forward_max = 50;
  // Between the limits of 20 and 50 and shown as 2.5x, so the slider stands away from both ends.
  model_.settings.fast_forward_speed = 25;
  shot("shortcuts_panel", [&] { draw_assist_shortcuts_panel(&model_, &theme_); });
  // Inside the bordered child, below its padding.
  const int pad = int(ImGui::GetStyle().WindowPadding.y);
  // The heading and its note share one row, so the same rows are searched for both colours.
  EXPECT_GT(count(top_ + pad, top_ + pad + line_, theme_.highlight, 10), 20) << "HOST SHORTCUTS";
  EXPECT_GT(count(top_ + pad, top_ + pad + line_, theme_.text_muted, 10), 20) << "its note";
  // Two lines are searched because the child's bottom padding takes up part of the last one.
  EXPECT_EQ(count(bottom_ - 2 * line_, bottom_, theme_.warn, 10), 0) << "no capture: no listening line";
}

}  // namespace
