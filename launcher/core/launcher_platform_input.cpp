// The launcher's own open game controllers: eight slots, filled by the
// per-frame poll and emptied when a pad is no longer listed.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_platform.h"

namespace {

// A slot is taken exactly while controller is non-null. Freeing one zeroes the whole record, so id
// and gyro mean something only in a taken slot.
struct OpenPad {
  SDL_JoystickID id;
  SDL_GameController* controller;  // null: the slot is free
  bool gyro;
};

OpenPad s_open[LAUNCHER_GAMEPAD_SLOTS];

constexpr int kButtons = 21;  // SDL's game-controller buttons 0..20
constexpr int kAxes = 6;
constexpr int kAxisRest = 7999;

// The controller test has to come with the id test: 0 is a valid SDL instance id and is also what
// a cleared slot holds.
OpenPad* find_open(SDL_JoystickID id) {
  for (OpenPad& s : s_open)
    if (s.controller && s.id == id) return &s;
  return nullptr;
}

void close_slot(OpenPad* s) {
  // The sensor is switched off while the controller handle is still valid; after the close it may
  // not be used.
  if (s->gyro) SDL_GameControllerSetSensorEnabled(s->controller, SDL_SENSOR_GYRO, SDL_FALSE);
  SDL_GameControllerClose(s->controller);
  *s = OpenPad{};
}

void copy_text(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

// Opens device index into the first free slot; null when all are taken or
// SDL refuses.
OpenPad* open_pad(int index, SDL_JoystickID id) {
  // The index is SDL's device position, which shifts as pads come and go, so the slot is
  // remembered by instance id instead.
  for (OpenPad& s : s_open) {
    if (s.controller) continue;
    SDL_GameController* c = SDL_GameControllerOpen(index);
    if (!c) return nullptr;
    s = OpenPad{id, c, false};
    const char* name = SDL_GameControllerName(c);
    char guid[40];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    char* mapping = SDL_GameControllerMapping(c);
    std::fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n", unsigned(id),
                 name && name[0] ? name : "Gamepad", guid[0] ? guid : "unknown", mapping ? mapping : "");
    SDL_free(mapping);
    return &s;
  }
  return nullptr;
}

// The slot's gyro flag remembers whether the sensor is on, so SDL is asked to switch it only on a
// change. If enabling fails the flag stays false and the next poll that wants it tries again.
// Without a reading the entry keeps the zeros the poll put there.
void read_gyro(OpenPad* s, bool want, LauncherGamepadInfo* e) {
  if (!want) {
    if (s->gyro) SDL_GameControllerSetSensorEnabled(s->controller, SDL_SENSOR_GYRO, SDL_FALSE);
    s->gyro = false;
    return;
  }
  if (!s->gyro && SDL_GameControllerHasSensor(s->controller, SDL_SENSOR_GYRO) &&
      SDL_GameControllerSetSensorEnabled(s->controller, SDL_SENSOR_GYRO, SDL_TRUE) == 0)
    s->gyro = true;
  float v[3];
  if (s->gyro && SDL_GameControllerGetSensorData(s->controller, SDL_SENSOR_GYRO, v, 3) == 0) {
    e->gyro_valid = 1;
    // SDL gives the rates about x, y and z in radians per second; index 2 is z.
    e->gyro = v[2];
  }
}

}  // namespace

int launcher_input_poll(LauncherGamepadInfo* list, int capacity, bool want_gyro) {
  if (!list || capacity < 1) return 0;
  if (capacity > LAUNCHER_GAMEPAD_SLOTS) capacity = LAUNCHER_GAMEPAD_SLOTS;
  std::memset(list, 0, sizeof(LauncherGamepadInfo) * size_t(capacity));
  int count = 0;
  const int devices = SDL_NumJoysticks();
  for (int i = 0; i < devices && count < capacity; ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    // SDL answers -1 for an index that is no longer valid, so a pad lost during the loop is
    // skipped.
    if (id < 0) continue;
    LauncherGamepadInfo* e = &list[count++];
    e->instance_id = id;
    const char* name = SDL_GameControllerNameForIndex(i);
    copy_text(e->name, sizeof e->name, name && name[0] ? name : "Gamepad");
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), e->guid, sizeof e->guid);
    OpenPad* s = find_open(id);
    // Slots are freed only after this loop. When an unplugged pad still holds the last slot, a new
    // pad is listed unopened now and opened by the next poll.
    if (!s) s = open_pad(i, id);
    if (s) read_gyro(s, want_gyro, e);
  }
  // Only now: a pad unplugged this frame keeps its slot through the poll.
  for (OpenPad& s : s_open) {
    // A slot survives only if its id is among the count entries just written. The capacity matters
    // too: a poll with capacity 1 closes a second pad that an earlier, larger poll opened.
    if (!s.controller) continue;
    bool listed = false;
    for (int k = 0; k < count && !listed; ++k) listed = list[k].instance_id == s.id;
    if (!listed) close_slot(&s);
  }
  return count;
}

bool launcher_input_gamepad_at_rest(int32_t instance_id) {
  const OpenPad* s = find_open(instance_id);
  if (!s) return true;
  for (int b = 0; b < kButtons; ++b)
    if (SDL_GameControllerGetButton(s->controller, SDL_GameControllerButton(b))) return false;
  for (int a = 0; a < kAxes; ++a) {
    const int v = SDL_GameControllerGetAxis(s->controller, SDL_GameControllerAxis(a));
    // Axis values run from -32768 to 32767, so about a quarter of the travel either way still
    // counts as rest, which absorbs stick drift.
    if (v < -kAxisRest || v > kAxisRest) return false;
  }
  return true;
}

uint32_t launcher_input_gamepad_button_mask(int32_t instance_id) {
  const OpenPad* s = find_open(instance_id);
  if (!s) return 0;
  uint32_t mask = 0;
  // Buttons 0 and 3 held give 1 + 8 = 9; 21 buttons fit well within the 32 bits.
  for (int b = 0; b < kButtons; ++b)
    if (SDL_GameControllerGetButton(s->controller, SDL_GameControllerButton(b))) mask |= 1u << b;
  return mask;
}

void launcher_input_shutdown(void) {
  for (OpenPad& s : s_open)
    if (s.controller) close_slot(&s);
}
