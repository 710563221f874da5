// Controller profiles.
//
// Sections: records and tables; identity and detection; identification;
// loading; preparing a device; the mask rewrite; storing a choice; the
// runtime-setting keys and defaults.
#include "runtime/host/controller_profiles.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "runtime/host/controller_profiles_internal.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/input_map.h"

namespace {

// ---- Records and tables ------------------------------------------------------

enum : int { SLOTS = INPUT_PLAYERS, LINE_BYTES = 160 };

// Indexed by profile value, so the order has to follow the ControllerProfile enum: a stored choice
// of 4 logs "M30 XInput".
const char* const labels[CONTROLLER_PROFILES] = {
    "Automatic", "Custom SDL bindings", "M30 Bluetooth / DirectInput", "M30 Mini 2.4GHz receiver", "M30 XInput",
};

// One player's identified controller. instance_id tells whether the record still describes the pad
// in use; identity is the key into the preferences and outlives a reconnect, which instance_id
// does not.
struct ControllerDevice {
  int32_t instance_id;  // -1: none identified
  char identity[CONTROLLER_IDENTITY_BYTES];
  char name[CONTROLLER_NAME_BYTES];
  int32_t chosen;    // 0..4, 0 without a stored choice
  int32_t detected;  // 1..4
};

// One "<identity>=<profile>" line of the preferences file. The scan width of 63 in
// read_preferences has to stay below the size of identity, or the terminator would be written past
// it.
struct ControllerPreference {
  char identity[CONTROLLER_IDENTITY_BYTES];
  int32_t profile;
};

// Starts in the same state clear_device produces, so a slot reads as unconnected even before
// vask_controllers_load runs.
ControllerDevice devices[SLOTS] = {{-1, "", "", 0, 1}, {-1, "", "", 0, 1}, {-1, "", "", 0, 1},
                                   {-1, "", "", 0, 1}, {-1, "", "", 0, 1}, {-1, "", "", 0, 1}};
ControllerPreference preferences[CONTROLLER_PREFERENCES_MAX];
size_t preference_count;
// Empty before the first load and when the path did not fit. read_preferences then reads nothing
// and vask_controller_set refuses to store.
char settings_file[CONTROLLER_FILE_PATH_BYTES];

// Raw joystick buttons of the DirectInput connection (profile 2) and of the
// receiver (profile 3), by Genesis button index; -1 where the layout has none.
const int8_t k_raw_dinput[INPUT_BUTTONS] = {-1, -1, -1, -1, 0, 1, 7, 11, 3, 4, 6, 10};
// Genesis C, at index 6, is raw button 5 here but 7 over DirectInput. The four direction entries
// are not read, because the scan in vask_controller_mask starts at INPUT_BTN_A.
const int8_t k_raw_receiver[INPUT_BUTTONS] = {-1, -1, -1, -1, 2, 1, 5, 9, 3, 0, 4, 8};
// Game-controller buttons over XInput (profile 4); C is the right trigger.
const int8_t k_xinput[INPUT_BUTTONS] = {
    -1, -1, -1, -1, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, -1, SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_BACK,
};

// Null becomes empty text and long text is cut to size - 1 characters, still terminated.
void copy_text(char* out, size_t size, const char* text) { snprintf(out, size, "%s", text ? text : ""); }

int non_empty(const char* text) { return text && text[0]; }

void clear_device(ControllerDevice* d) {
  memset(d, 0, sizeof *d);
  // 0 is a valid SDL instance id, so a slot left at 0 would look as if it already held that
  // joystick and the pad would not be identified.
  d->instance_id = -1;
  d->detected = CONTROLLER_PROFILE_CUSTOM;
}

// Player 1 or 2 for the two runtime-setting keys, else -1.
int key_player(const char* key) {
  if (!key) return -1;
  // The result is the zero-based index into devices, one less than the number in the key.
  if (strcmp(key, "controls.p1_profile") == 0) return 0;
  if (strcmp(key, "controls.p2_profile") == 0) return 1;
  return -1;
}

// The mapping database beside the program, when SDL knows the program's
// folder and the file is there.
void add_mapping_file(void) {
  char* base = SDL_GetBasePath();
  if (!base) return;
  char path[CONTROLLER_FILE_PATH_BYTES + 64];
  // SDL's base path ends in a separator, so none is added here. The string belongs to the caller
  // and is freed once copied.
  snprintf(path, sizeof path, "%sassets/gamecontrollerdb.txt", base);
  SDL_free(base);
  // The final 1 makes SDL close the stream, so there is no close here.
  if (SDL_RWops* file = SDL_RWFromFile(path, "rb")) SDL_GameControllerAddMappingsFromRW(file, 1);
}

// ---- Reading the preferences ---------------------------------------------------

void read_preferences(void) {
  if (!settings_file[0]) return;
  FILE* f = platform_file_read_stream(settings_file, 0);  // never waits on a FIFO
  if (!f) return;
  char line[LINE_BYTES];
  // The room check comes before fgets, so a full table ends the loop without writing past
  // preferences.
  while (preference_count < CONTROLLER_PREFERENCES_MAX && fgets(line, sizeof line, f)) {
    ControllerPreference p = {};
    // Both fields must convert: a line without "=", without a number after it, or with an identity
    // longer than 63 characters gives fewer than 2 and is skipped.
    if (sscanf(line, "%63[^=]=%d", p.identity, &p.profile) != 2) continue;
    // A kept profile later indexes labels, so a value outside 0..4 must not get into the table.
    if (p.profile < 0 || p.profile >= CONTROLLER_PROFILES) continue;
    preferences[preference_count++] = p;
  }
  fclose(f);
}

}  // namespace

// ---- Identity and detection ------------------------------------------------------

uint32_t controller_fnv1a32(const char* text) {
  // FNV-1a: xor first, then multiply, wrapping at 32 bits. The result is part of the identities
  // stored on disk, so a change to the constants or the order would orphan the saved choices.
  uint32_t hash = 0x811c9dc5u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    hash ^= *p;
    hash *= 0x01000193u;
  }
  return hash;
}

// Builds "<guid>-<eight hex digits>". With SDL's 32-digit GUID that is 32 + 1 + 8 = 41 characters,
// within the 63 that read_preferences accepts, and it holds no "=" to confuse the scan. Without a
// serial the device path is hashed, so a pad that comes back under another path generally gets a
// new identity and loses its stored choice.
char* controller_identity(const char* guid, const char* serial, const char* path, const char* name, char* out,
                          size_t size) {
  // The serial tells two pads of one model apart; the device path is the
  // next best, the name the last resort.
  const char* source = non_empty(serial) ? serial : non_empty(path) ? path : name;
  snprintf(out, size, "%s-%08x", guid ? guid : "", controller_fnv1a32(source));
  return out;
}

// The name is tried first and the USB ids second. In the id test, clearing bit 8 maps product
// 0x5101 onto 0x5001, so one comparison accepts both.
int32_t controller_detect(const char* name, uint16_t vendor, uint16_t product) {
  const char* n = name ? name : "";
  int m30 = 0;
  // The tests run left to right and stop at the first mismatch, so a name ending in "M" or "M3" is
  // not read past its terminator.
  for (const char* p = n; p[0] && !m30; ++p) m30 = (p[0] == 'm' || p[0] == 'M') && p[1] == '3' && p[2] == '0';
  if (m30) {
    // The receiver's ids are tested before the name's XInput words, so they win when both match.
    if (vendor == 0x0CA3 && product == 0x0024) return CONTROLLER_PROFILE_M30_RECEIVER;
    if (strstr(n, "Xbox") || strstr(n, "XInput")) return CONTROLLER_PROFILE_M30_XINPUT;
    return CONTROLLER_PROFILE_M30_DINPUT;
  }
  // The M30's own vendor id: bit 8 of the product marks the connection mode.
  if (vendor == 0x2DC8 && ((product & ~0x0100u) == 0x5001 || product == 0x5006)) return CONTROLLER_PROFILE_M30_DINPUT;
  return CONTROLLER_PROFILE_CUSTOM;
}

// ---- Identification --------------------------------------------------------------

void controller_remember_facts(int player, const ControllerFacts& facts) {
  // The unsigned cast turns a negative player into a huge number, so one comparison rejects both
  // ends.
  if (unsigned(player) >= unsigned(SLOTS)) return;
  ControllerDevice& d = devices[player];
  // The same joystick keeps its record, including a choice made since, and is logged once rather
  // than on each mask call.
  if (facts.instance_id == d.instance_id) return;
  d.instance_id = facts.instance_id;
  // Reset before the lookup, so the previous controller's choice does not carry over to a pad
  // without a stored line.
  d.chosen = CONTROLLER_PROFILE_AUTOMATIC;
  d.detected = controller_detect(facts.name, facts.vendor, facts.product);
  // Filled before the identity is built, because d.name, with its fallback text, is what gets
  // hashed when serial and path are both missing.
  copy_text(d.name, sizeof d.name, facts.name ? facts.name : "SDL controller");
  controller_identity(facts.guid, facts.serial, facts.path, d.name, d.identity, sizeof d.identity);
  int stored = 0;
  for (size_t i = 0; i < preference_count; ++i) {
    if (strcmp(preferences[i].identity, d.identity) != 0) continue;
    d.chosen = preferences[i].profile;  // the last equal line wins
    stored = 1;
  }
  // Tests the flag rather than d.chosen, since a stored choice may itself be 0: that logs plain
  // "Automatic", while no stored line logs "Automatic -> " and the detected layout.
  if (stored) {
    fprintf(stderr, "[controllers] P%u %s: %s%s%s; Genesis pad follows the selected 3/6-button protocol\n",
            unsigned(player + 1), d.name, labels[d.chosen], "", "");
  } else {
    const char* detected = d.detected == CONTROLLER_PROFILE_CUSTOM ? "SDL bindings (physical model not identified)"
                                                                   : labels[d.detected];
    fprintf(stderr, "[controllers] P%u %s: %s%s%s; Genesis pad follows the selected 3/6-button protocol\n",
            unsigned(player + 1), d.name, "Automatic", " -> ", detected);
  }
}

namespace {

// Gathers what SDL knows about an open controller for controller_remember_facts. It indexes
// devices without a check, so callers must pass a player in 0..5.
void remember(int player, SDL_GameController* controller) {
  SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
  const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
  // This runs on each mask call, so an unchanged joystick leaves before the string queries below.
  if (id == devices[player].instance_id) return;
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
  // The facts only borrow guid and SDL's strings, which last while the controller is open;
  // controller_remember_facts copies or hashes what it keeps.
  const ControllerFacts facts = {id,
                                 guid,
                                 SDL_JoystickGetSerial(joystick),
                                 SDL_JoystickPath(joystick),
                                 SDL_JoystickName(joystick),
                                 SDL_JoystickGetVendor(joystick),
                                 SDL_JoystickGetProduct(joystick)};
  controller_remember_facts(player, facts);
}

}  // namespace

// ---- Loading ---------------------------------------------------------------------

char* controller_preferences_path(const char* settings_path, char* out, size_t size) {
  const char* path = settings_path ? settings_path : "";
  const char* slash = strrchr(path, '/');
  const char* backslash = strrchr(path, '\\');
  const char* last = slash > backslash ? slash : backslash;
  // Keeps the folder with its separator: for "cfg/settings.ini" the slash is at 3, keep is 4 and
  // the result is "cfg/vaskorin-controllers.ini". With no separator the bare file name remains.
  const size_t keep = last ? size_t(last - path) + 1 : 0;
  const int written = snprintf(out, size, "%.*svaskorin-controllers.ini", int(keep), path);
  // A cut path would name some other file, so it becomes empty instead. This writes out[0], so
  // size must be at least 1.
  if (written < 0 || size_t(written) >= size) out[0] = '\0';
  return out;
}

const char* controller_settings_file(void) { return settings_file; }

size_t controller_preference_count(void) { return preference_count; }

// The order matters: read_preferences appends, so the count is zeroed first; it needs
// settings_file; and the identification loop looks choices up in the finished table.
int vask_controllers_load(const char* settings_path) {
  for (ControllerDevice& d : devices) clear_device(&d);
  preference_count = 0;
  controller_preferences_path(settings_path, settings_file, sizeof settings_file);
  read_preferences();
  // Windows-only back ends; harmless elsewhere.
  SDL_SetHintWithPriority(SDL_HINT_XINPUT_ENABLED, "1", SDL_HINT_DEFAULT);
  // Hints are set before the subsystem starts, because SDL picks its back ends then. Default
  // priority lets a value set elsewhere, such as in the environment, win.
  SDL_SetHintWithPriority(SDL_HINT_DIRECTINPUT_ENABLED, "1", SDL_HINT_DEFAULT);
  const int started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (started != 0) return started;
  add_mapping_file();
  const int count = SDL_NumJoysticks();
  int identified = 0;
  // identified advances only for controllers that open: if devices 0 and 2 open and 1 does not,
  // they become players 1 and 2.
  for (int index = 0; index < count && identified < SLOTS; ++index) {
    // Must come before the open, which fails for a joystick that has no mapping.
    vask_controller_prepare(index);
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (!controller) continue;
    remember(identified++, controller);
    // Only the copied facts are needed. The instance id holds while the device stays attached, so
    // a later mask call in the same slot recognises it.
    SDL_GameControllerClose(controller);
  }
  return count;
}

// ---- Preparing a device ----------------------------------------------------------

size_t controller_generic_mapping(const char* guid, int buttons, int axes, int hats, char* out, size_t size) {
  // SDL's mapping names, matched to raw buttons by position: three buttons give "a:b0,b:b1,x:b2,".
  // The limits of 11 and 6 in the loops below are the lengths of these two tables.
  static const char* const button_names[] = {"a",     "b",     "x",         "y",         "leftshoulder", "rightshoulder",
                                             "back",  "start", "guide",     "leftstick", "rightstick"};
  static const char* const axis_names[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
  size_t used = 0;
  // snprintf returns the length it wanted, so a cut piece pushes used to size or beyond. From then
  // on each put does nothing, and one test at the end covers them all.
  auto put = [&](const char* format, const char* text, char letter, int number) {
    if (used >= size) return;
    const int n = snprintf(out + used, size - used, format, text, letter, number);
    used = n < 0 ? size : used + size_t(n);
  };
  put("%s,Generic SDL joystick,", guid ? guid : "", 0, 0);
  for (int i = 0; i < buttons && i < 11; ++i) put("%s:%c%d,", button_names[i], 'b', i);
  for (int i = 0; i < axes && i < 6; ++i) put("%s:%c%d,", axis_names[i], 'a', i);
  // Hat 0's direction bits in SDL: up 1, right 2, down 4, left 8.
  if (hats > 0) put("%sdpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,", "", 0, 0);
  // used equal to size also counts as overflow, since the terminator took the last byte and cut a
  // character.
  if (used >= size) {
    if (size) out[0] = '\0';
    return 0;
  }
  return used;
}

void vask_controller_prepare(int32_t device_index) {
  if (device_index < 0 || device_index >= SDL_NumJoysticks()) return;
  // Loaded before the check below, so a database entry for this joystick is preferred to the
  // generic mapping.
  add_mapping_file();
  if (SDL_IsGameController(device_index)) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(device_index);
  if (!joystick) return;
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
  const int buttons = SDL_JoystickNumButtons(joystick);
  const int axes = SDL_JoystickNumAxes(joystick);
  const int hats = SDL_JoystickNumHats(joystick);
  char mapping[CONTROLLER_MAPPING_BYTES];
  const size_t length = controller_generic_mapping(guid, buttons, axes, hats, mapping, sizeof mapping);
  // SDL returns 1 for a new mapping, 0 for an updated one and -1 on error. A device reporting no
  // buttons, axes or hats would get an entry that binds nothing, so none is registered.
  if (length && (buttons > 0 || axes > 0 || hats > 0) && SDL_GameControllerAddMapping(mapping) >= 0) {
    const char* name = SDL_JoystickName(joystick);
    fprintf(stderr, "[controllers] Generic SDL/DirectInput mapping registered for %s; bindings are configurable\n",
            name ? name : "");
  }
  // SDL counts opens, so this releases only the one made above; a joystick open elsewhere stays
  // open.
  SDL_JoystickClose(joystick);
}

// ---- The mask rewrite ------------------------------------------------------------

uint16_t vask_controller_mask(int32_t player, SDL_GameController* controller, uint16_t mask) {
  if (player < 0 || player >= SLOTS || !controller) return mask;
  remember(player, controller);
  const ControllerDevice& d = devices[player];
  // A chosen custom profile returns the mask untouched, whereas a detected one still gets the
  // physical d-pad merged in below before it returns.
  if (d.chosen == CONTROLLER_PROFILE_CUSTOM) return mask;
  const int32_t profile = d.chosen != CONTROLLER_PROFILE_AUTOMATIC ? d.chosen : d.detected;
  static const SDL_GameControllerButton dpad[4] = {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                    SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
  // dpad is listed up, down, left, right to match the input bits counted from INPUT_BTN_UP.
  for (int i = 0; i < 4; ++i)
    if (SDL_GameControllerGetButton(controller, dpad[i])) mask |= input_button_bit(INPUT_BTN_UP + i);
  if (profile == CONTROLLER_PROFILE_CUSTOM) return mask;

  const uint16_t directions = input_button_bit(INPUT_BTN_UP) | input_button_bit(INPUT_BTN_DOWN) |
                              input_button_bit(INPUT_BTN_LEFT) | input_button_bit(INPUT_BTN_RIGHT);
  // Drops the action buttons the bindings produced and keeps the directions, so a press is not
  // also reported under its old binding.
  mask &= directions;
  // Pad type 1 scans on through X, Y, Z and Mode; other types stop before X, leaving A, B, C and
  // Start.
  const int last = g_input_map[player].pad_type == 1 ? int(INPUT_BUTTONS) : int(INPUT_BTN_X);
  if (profile == CONTROLLER_PROFILE_M30_XINPUT) {
    for (int i = INPUT_BTN_A; i < last; ++i) {
      // C has -1 in k_xinput and must be handled before the cast. The trigger is an axis, so it
      // counts as pressed only above the player's dead-zone threshold.
      const int counts = i == INPUT_BTN_C ? SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >
                                                gamepad_deadzone_threshold(player)
                                          : SDL_GameControllerGetButton(controller,
                                                                        SDL_GameControllerButton(k_xinput[i])) != 0;
      if (counts) mask |= input_button_bit(i);
    }
    return mask;
  }
  const int8_t* raw = profile == CONTROLLER_PROFILE_M30_RECEIVER ? k_raw_receiver : k_raw_dinput;
  SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
  const int count = SDL_JoystickNumButtons(joystick);
  // A device with fewer buttons than the layout expects has the missing ones skipped: with 10
  // buttons, DirectInput's Start at 11 stays unpressed.
  for (int i = INPUT_BTN_A; i < last; ++i)
    if (raw[i] < count && SDL_JoystickGetButton(joystick, raw[i])) mask |= input_button_bit(i);
  return mask;
}

// Only the slot is cleared. The preference stays in the table, so the same identity gets its
// choice back on return.
void vask_controller_removed(int32_t player) {
  if (player < 0 || player >= SLOTS) return;
  clear_device(&devices[player]);
}

// ---- Storing a choice ------------------------------------------------------------

int vask_controller_set(const char* key, int32_t profile) {
  const int player = key_player(key);
  if (player < 0 || profile < 0 || profile >= CONTROLLER_PROFILES) return 0;
  ControllerDevice& d = devices[player];
  // A choice is keyed by the physical device, so without an identified controller there is nothing
  // to store it under.
  if (d.instance_id < 0 || !settings_file[0]) return 0;

  // preference_count means "append"; the search replaces it with an existing entry's index, which
  // is why a full table can still change a known controller.
  size_t slot = preference_count;
  for (size_t i = 0; i < preference_count; ++i) {
    if (strcmp(preferences[i].identity, d.identity) == 0) {
      slot = i;  // the first equal line takes the new choice
      break;
    }
  }
  if (slot == preference_count && preference_count == CONTROLLER_PREFERENCES_MAX) return 0;
  // Kept for undoing the edit, because the table is changed before the file is written from it.
  const ControllerPreference previous = slot < preference_count ? preferences[slot] : ControllerPreference{};
  const size_t previous_count = preference_count;
  copy_text(preferences[slot].identity, sizeof preferences[slot].identity, d.identity);
  preferences[slot].profile = profile;
  if (slot == preference_count) ++preference_count;

  // "<identity>=<profile>\n" per entry: at most 63 + 1 + 1 + 1 bytes.
  static char text[CONTROLLER_PREFERENCES_MAX * CONTROLLER_IDENTITY_BYTES + CONTROLLER_PREFERENCES_MAX * 16];
  size_t used = 0;
  for (size_t i = 0; i < preference_count; ++i)
    used += size_t(snprintf(text + used, sizeof text - used, "%s=%d\n", preferences[i].identity,
                            int(preferences[i].profile)));
  // A file moved into place whose folder could not be committed holds the
  // choice: it is the next start's, so it is this run's too.
  if (!platform_atomic_store_in_place(genesis_atomic_file_store(settings_file, text, used), settings_file,
                                      "controllers")) {
    // A replaced entry gets its old profile back; an appended one vanishes when the count is
    // restored.
    if (slot < previous_count) preferences[slot] = previous;
    preference_count = previous_count;
    return 0;
  }
  // Set only after the store succeeded, so a failed write leaves the layout in force as it was.
  // The next mask call uses the new value.
  d.chosen = profile;
  return 1;
}

// ---- The runtime-setting keys and defaults -------------------------------------------

int vask_controller_get(const char* key, int32_t* value) {
  const int player = key_player(key);
  if (player < 0 || !value) return 0;
  *value = devices[player].chosen;
  return 1;
}

// Points into the player's slot, so the text changes when the controller is removed or another is
// identified.
const char* vask_controller_name(int32_t player) {
  if (player < 0 || player >= SLOTS || devices[player].instance_id < 0) return "No controller connected";
  return devices[player].name;
}

int vask_controller_connected(int32_t player) {
  return player >= 0 && player < SLOTS && devices[player].instance_id >= 0 ? 1 : 0;
}

void vask_controller_defaults(void) {
  // Rows follow the Genesis button index. Those starting with 2 name an axis and the direction
  // that counts, so up is the left stick's Y axis at -1; those starting with 1 name a button.
  const PadBinding pads[INPUT_BUTTONS] = {
      {2, SDL_CONTROLLER_AXIS_LEFTY, -1}, {2, SDL_CONTROLLER_AXIS_LEFTY, 1},
      {2, SDL_CONTROLLER_AXIS_LEFTX, -1}, {2, SDL_CONTROLLER_AXIS_LEFTX, 1},
      {1, SDL_CONTROLLER_BUTTON_A, 0},    {1, SDL_CONTROLLER_BUTTON_B, 0},
      {2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1}, {1, SDL_CONTROLLER_BUTTON_START, 0},
      {1, SDL_CONTROLLER_BUTTON_X, 0},    {1, SDL_CONTROLLER_BUTTON_Y, 0},
      {1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0}, {1, SDL_CONTROLLER_BUTTON_BACK, 0},
  };
  for (InputBinding& b : g_input_map) {
    // The six-button type, which also lets vask_controller_mask report X, Y, Z and Mode.
    b.pad_type = 1;
    b.deadzone = 25;
    memcpy(b.pads, pads, sizeof pads);
  }
  g_input_map[0].device = 3;
  g_input_map[1].device = 0;
}
