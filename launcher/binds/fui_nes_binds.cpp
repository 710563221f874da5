// The NES keybinds.ini: its reader, the file as first created, and the
// single-line changes.
#include "launcher/binds/fui_nes_binds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/binds_text_internal.h"
#include "launcher/binds/launcher_ini.h"

// Holds the NES keyboard, Zapper and camera settings as scancodes and flags in memory, and as
// named keys in an ini file. The first load sets the defaults and lays the file's lines over them;
// a missing file is created whole from those tables. After that a change updates its table entry
// and then writes its own line, so the rest of the file need not be rebuilt. Reading and writing
// share the key name tables and player_section, so a name changed there changes both. The loaded
// flag is shared too: once it is set, a getter answers from memory whatever path it is given.
const char* const kNesKbKeyName[FUI_NES_BUTTONS] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// In the order of kNesKbKeyName: "up" is 82, "a" is 29 and "select" is 49.
const int32_t kNesDefaultsP1[FUI_NES_BUTTONS] = {82, 81, 80, 79, 29, 27, 40, 49};
const int32_t kNesDefaultsP2[FUI_NES_BUTTONS] = {26, 22, 4, 7, 14, 15, 49, 229};
const char* const kNesCameraKeyName[FUI_NES_CAMERA_KEYS] = {
    "look_up",  "look_down", "look_left",      "look_right",    "roll_left", "roll_right",
    "zoom_in",  "zoom_out",  "sprite_smaller", "sprite_larger", "reset",     "toggle",
};
// One scancode for each name above, by position: "look_up" is 96 and "toggle" is 98. The two
// tables must be changed together.
const int32_t kNesCameraDefaults[FUI_NES_CAMERA_KEYS] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};
// Indexes into kNesKbKeyName that set the line order of a created file: a, b, select, start, up,
// down, left, right. The tables in memory keep their own order.
const int kRunnerOrder[FUI_NES_BUTTONS] = {4, 5, 7, 6, 0, 1, 2, 3};

namespace {

int32_t s_nes_binds[FUI_NES_PLAYERS][FUI_NES_BUTTONS];
int32_t s_nes_camera_binds[FUI_NES_CAMERA_KEYS];
// Tells which camera keys the file named during a load, so that fui_nes_binds_init can add a line
// for the others.
bool s_nes_camera_seen[FUI_NES_CAMERA_KEYS];
int s_nes_zapper_mouse = 1;
int s_nes_zapper_crosshair = 1;
bool s_nes_binds_init = false;

const char* file_of(const char* path) { return path && path[0] ? path : "keybinds.ini"; }

// fui_nes_binds_init sets the flag however the read ended, so a file that failed to load is not
// tried again at each call.
void ensure_loaded(const char* path) {
  if (!s_nes_binds_init) fui_nes_binds_init(path);
}

// Players after the second have no defaults and start at 0, unbound.
void set_player_defaults(int player) {
  for (int b = 0; b < FUI_NES_BUTTONS; ++b)
    s_nes_binds[player][b] = player == 0 ? kNesDefaultsP1[b] : player == 1 ? kNesDefaultsP2[b] : 0;
}

// The name a key is written as: SDL's, or "None".
const char* key_name(int32_t scancode) {
  const char* name = binds_scancode_name(scancode);
  return name ? name : "None";
}

// Players count from 0 in memory and from 1 in the file, so player 0 is "player1".
std::string player_section(int player) { return "player" + std::to_string(player + 1); }

// Uses the same LAUNCHER_INI_NES rules as the header tests in apply_file, so that a line is
// written to the section the reader will find.
int write_line(const char* file, const char* section, const char* key, const char* value) {
  return launcher_ini_kv_write_for(file, section, key, value, LAUNCHER_INI_NES);
}

// Writes what the table holds, so the caller must store the new scancode first.
int write_button(const char* path, int player, int button) {
  return write_line(file_of(path), player_section(player).c_str(), kNesKbKeyName[button],
                    key_name(s_nes_binds[player][button]));
}

int write_camera_key(const char* path, int key) {
  return write_line(file_of(path), "camera", kNesCameraKeyName[key], key_name(s_nes_camera_binds[key]));
}

std::string line(const char* key, const char* value) { return std::string(key) + " = " + value + "\n"; }

// The file as first created, from the current tables.
std::string created_file_text() {
  std::string text =
      "# NES Controller Keybinds\n"
      "# Edit key names to customize. Use SDL key names.\n"
      "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
      "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
      "\n";
  // Creates sections for players 0 and 1.
  for (int player = 0; player < 2; ++player) {
    text += "[" + player_section(player) + "]\n";
    for (int button : kRunnerOrder) text += line(kNesKbKeyName[button], key_name(s_nes_binds[player][button]));
    text += "\n";
  }
  text += "[zapper]\n"
          "# Mouse as the Zapper light gun (default on for Zapper games):\n"
          "# left click = trigger, mouse position = aim.  Set false to disable.\n";
  text += line("mouse", s_nes_zapper_mouse ? "true" : "false");
  text += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
  text += line("crosshair", s_nes_zapper_crosshair ? "true" : "false");
  text += "\n"
          "[camera]\n"
          "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n";
  for (int key = 0; key < FUI_NES_CAMERA_KEYS; ++key)
    text += line(kNesCameraKeyName[key], key_name(s_nes_camera_binds[key]));
  text += "\n"
          "# Gamepad bindings (SDL game-controller button names).\n"
          "# Values may list multiple buttons separated by commas, e.g. \"a,b\".\n"
          "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
          "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
          "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
          "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
          "\n";
  // Fixed text for both pads. This code keeps no gamepad settings in memory, and apply_file passes
  // over these sections.
  for (int pad = 1; pad <= 2; ++pad)
    text += "[gamepad" + std::to_string(pad) +
            "]\n"
            "a = a,b\n"
            "b = x,y\n"
            "select = back\n"
            "start = start\n"
            "up = dpup\n"
            "down = dpdown\n"
            "left = dpleft\n"
            "right = dpright\n"
            "deadzone = 16000\n"
            "analog = true\n"
            "\n";
  return text;
}

// Case does not matter, and other words count as false, so "Yes" is on while "on" and an empty
// value are off.
bool flag_value(const std::string& value) {
  const std::string v = binds_lower(value);
  return v == "true" || v == "1" || v == "yes";
}

}  // namespace

int32_t nes_kb_name_to_scancode(const char* name) {
  if (!name || !name[0]) return 0;
  // The general key names go first; the aliases below are tried only when they give 0. "lshift"
  // then becomes 225, and a name found in neither gives 0, which unbinds the key.
  const int32_t code = binds_scancode_of(name);
  if (code != 0) return code;
  static const struct {
    const char* alias;
    int32_t code;
  } kAliases[] = {
      {"enter", 40},  {"return", 40}, {"tab", 43},       {"space", 44},  {"lshift", 225},    {"rshift", 229},
      {"lctrl", 224}, {"rctrl", 228}, {"backslash", 49}, {"escape", 41}, {"esc", 41},        {"backspace", 42},
  };
  // Cutting to 31 characters cannot create a false match, because the longest alias has 9.
  const std::string lowered = binds_lower(std::string(name).substr(0, 31));
  for (const auto& row : kAliases)
    if (lowered == row.alias) return row.code;
  return 0;
}

namespace {

// Applies the player, Zapper and camera lines of the file's text.
void apply_file(const std::vector<uint8_t>& bytes) {
  enum Section { OTHER, PLAYER, ZAPPER, CAMERA } section = OTHER;
  int player = 0;
  for (const std::string& raw : binds_lines(bytes)) {
    const std::string text = binds_trim(raw);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    const LauncherIniHeader header = launcher_ini_header(text, LAUNCHER_INI_NES);
    if (header.header) {
      // Reset at each header, so an unknown section is skipped. Without it the "a = a,b" of
      // [gamepad1] would be taken as a key of the section before it.
      section = OTHER;
      if (launcher_ini_header_is(header, "zapper", LAUNCHER_INI_NES)) section = ZAPPER;
      if (launcher_ini_header_is(header, "camera", LAUNCHER_INI_NES)) section = CAMERA;
      for (int p = 0; p < FUI_NES_PLAYERS; ++p)
        if (launcher_ini_header_is(header, player_section(p).c_str(), LAUNCHER_INI_NES)) section = PLAYER, player = p;
      continue;
    }
    // The first '=' splits the line, so the key itself may be bound: "a = =" gives the name "a"
    // and the value "=".
    const size_t eq = text.find('=');
    if (section == OTHER || eq == std::string::npos) continue;
    const std::string key = binds_lower(binds_trim(text.substr(0, eq)));
    const std::string value = binds_trim(text.substr(eq + 1));
    if (section == PLAYER) {
      // A repeated line replaces the earlier one, and a value that names no known key stores 0.
      for (int b = 0; b < FUI_NES_BUTTONS; ++b)
        if (key == kNesKbKeyName[b]) s_nes_binds[player][b] = nes_kb_name_to_scancode(value.c_str());
    } else if (section == ZAPPER) {
      if (key == "mouse") s_nes_zapper_mouse = flag_value(value);
      if (key == "crosshair") s_nes_zapper_crosshair = flag_value(value);
    } else {
      for (int k = 0; k < FUI_NES_CAMERA_KEYS; ++k)
        if (key == kNesCameraKeyName[k]) {
          s_nes_camera_binds[k] = nes_kb_name_to_scancode(value.c_str());
          // Set even when the value names no key, so a camera line already in the file is not
          // replaced by the init.
          s_nes_camera_seen[k] = true;
        }
    }
  }
}

}  // namespace

// Lays the file over whatever the tables hold, without setting defaults first, so settings the
// file does not name keep their values. On 0 nothing has changed. It does not set the loaded flag,
// so a later first use still runs the full init.
int nes_kb_load_ini(const char* path) {
  std::vector<uint8_t> bytes;
  if (binds_read_file(file_of(path), &bytes) != BINDS_READ_OK) return 0;
  apply_file(bytes);
  return 1;
}

void fui_nes_binds_init(const char* path) {
  // Everything goes back to defaults first, since the file may name only some settings and an
  // earlier load may have left others.
  for (int p = 0; p < FUI_NES_PLAYERS; ++p) set_player_defaults(p);
  for (int k = 0; k < FUI_NES_CAMERA_KEYS; ++k) {
    s_nes_camera_binds[k] = kNesCameraDefaults[k];
    s_nes_camera_seen[k] = false;
  }
  s_nes_zapper_mouse = 1;
  s_nes_zapper_crosshair = 1;
  const char* file = file_of(path);
  std::vector<uint8_t> bytes;
  switch (binds_read_file(file, &bytes)) {
    case BINDS_READ_OK:
      apply_file(bytes);
      // Camera keys the file does not name are added to it with their defaults. The seen marks are
      // complete only after apply_file, so this has to follow it.
      for (int k = 0; k < FUI_NES_CAMERA_KEYS; ++k)
        if (!s_nes_camera_seen[k]) write_camera_key(file, k);
      break;
    case BINDS_READ_MISSING:
      // The tables hold pure defaults here, so the new file does too. If it cannot be stored, the
      // defaults still serve in memory.
      binds_store_file(file, created_file_text());
      break;
    case BINDS_READ_FAILED:
      fprintf(stderr, "[launcher] could not read %s; bindings not written\n", file);
      break;
  }
  s_nes_binds_init = true;
}

int32_t fui_nes_binds_get(const char* path, int player, int button) {
  ensure_loaded(path);
  if (player < 0 || player >= FUI_NES_PLAYERS || button < 0 || button >= FUI_NES_BUTTONS) return 0;
  return s_nes_binds[player][button];
}

int fui_nes_binds_set(const char* path, int player, int button, int32_t scancode) {
  ensure_loaded(path);
  if (player < 0 || player >= FUI_NES_PLAYERS || button < 0 || button >= FUI_NES_BUTTONS) return 0;
  // Stored before the write, so a failed write returns 0 but the new key stays in force in memory.
  s_nes_binds[player][button] = scancode;
  return write_button(path, player, button);
}

int fui_nes_binds_reset(const char* path, int player) {
  ensure_loaded(path);
  if (player < 0 || player >= FUI_NES_PLAYERS) return 0;
  set_player_defaults(player);
  int written = 1;
  // The &= runs each write even after one has failed, so one bad line does not stop the rest,
  // while the result still drops to 0.
  for (int b = 0; b < FUI_NES_BUTTONS; ++b) written &= write_button(path, player, b);
  return written;
}

void fui_nes_zapper_get(const char* path, int* mouse, int* crosshair) {
  ensure_loaded(path);
  if (mouse) *mouse = s_nes_zapper_mouse;
  if (crosshair) *crosshair = s_nes_zapper_crosshair;
}

int fui_nes_zapper_set(const char* path, int mouse, int crosshair) {
  s_nes_zapper_mouse = mouse != 0;
  s_nes_zapper_crosshair = crosshair != 0;
  // Both writes are made before their results are combined; putting the calls inside the && would
  // skip the crosshair line when the mouse line fails.
  const int wrote_mouse = write_line(file_of(path), "zapper", "mouse", mouse ? "true" : "false");
  const int wrote_crosshair = write_line(file_of(path), "zapper", "crosshair", crosshair ? "true" : "false");
  return wrote_mouse && wrote_crosshair;
}

int32_t fui_nes_camera_bind_get(const char* path, int key) {
  ensure_loaded(path);
  if (key < 0 || key >= FUI_NES_CAMERA_KEYS) return 0;
  return s_nes_camera_binds[key];
}

int fui_nes_camera_bind_set(const char* path, int key, int32_t scancode) {
  ensure_loaded(path);
  if (key < 0 || key >= FUI_NES_CAMERA_KEYS) return 0;
  s_nes_camera_binds[key] = scancode;
  return write_camera_key(path, key);
}

int fui_nes_camera_bind_reset(const char* path) {
  ensure_loaded(path);
  int written = 1;
  for (int k = 0; k < FUI_NES_CAMERA_KEYS; ++k) {
    s_nes_camera_binds[k] = kNesCameraDefaults[k];
    // Stored and written key by key, so after a failed write the remaining keys still get their
    // defaults in memory and an attempt at the file.
    written &= write_camera_key(path, k);
  }
  return written;
}
