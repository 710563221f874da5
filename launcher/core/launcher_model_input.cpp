// The controller page's operations of the launcher model: each player's
// input source and pad, the automatic Genesis pads, pad modes and button
// counts, dead zones, mouse and gyro settings, the binding capture state
// machine, and the labels and names the controller and lobby screens show.
//
// Where things live: the source, dead zone, pad mode, remembered pad
// (instance id + 1) and GUID text are the working settings' (SourceP1,
// Deadzone, pad_mode, pad_index, GuidP1); the live instance id and the name
// are the model's, which also mirrors the pad number and GUID for the
// screens. Key and pad codes are the settings' player_bindings[0] and [1].
//
// Sections: tables and helpers; sources; pad modes and dead zones; mouse and
// gyro; capture; labels.
#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"

// ---- Tables and helpers -----------------------------------------------------------

const char* const kButtonNames[LAUNCHER_BUTTON_NAMES] = {"Up", "Down", "Left", "Right", "A",     "B",
                                                         "X",  "Y",    "L",    "R",     "Start", "Select"};
const char* const (&kViewNames)[8] = kLauncherViewNames;
const int32_t kPsxGamepadBindOrder[FERROX_LAUNCHER_BUTTONS] = {0, 1, 2,  3,  16, 17, 18, 19, 6,  5, 7,  4,
                                                               20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

namespace {

enum : int32_t {
  kSourceNone = 0,
  kSourceKeyboard = 1,
  kSourceGamepad = 2,
  kSourceAutomatic = 3,  // keyboard + the automatically assigned pad, "genesis" only
  kNameMax = 64,         // the model's pad name buffer
  kGuidMax = 40,         // the GUID text buffers
  kLabelMax = 128,       // a player's source label
};

int32_t clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }
int32_t player_of(int32_t player) { return clamp(player, 0, FERROX_LAUNCHER_PLAYERS - 1); }

bool is_platform(const LauncherModel* m, const char* platform) {
  return m->profile && m->profile->platform && strcmp(m->profile->platform, platform) == 0;
}
bool is_genesis(const LauncherModel* m) { return is_platform(m, "genesis"); }
bool has_mode_list(const LauncherModel* m) {
  return m->profile && m->profile->pad_modes && m->profile->pad_mode_count > 0;
}
// Both host flags together let each player's pad mode be changed.
bool modes_changeable(const LauncherModel* m) { return m->pad_modes_offered && m->per_player_pad_modes; }
// Player 0 keeps its own mode; every other player uses player 1's.
int32_t mode_slot(int32_t player) { return player == 0 ? 0 : 1; }

// Copies at most limit bytes of text (null: empty), cut to size - 1.
void copy_bounded(char* out, size_t size, const char* text, size_t limit) {
  size_t n = text ? strnlen(text, limit) : 0;
  if (n > size - 1) n = size - 1;
  if (n) memcpy(out, text, n);
  out[n] = '\0';
}

// The player's pad: live id, remembered number (id + 1, 0 none), name, GUID.
void store_pad(LauncherModel* m, int32_t p, int32_t id, const char* name, size_t name_limit, const char* guid,
               size_t guid_limit) {
  const int32_t number = int32_t(uint32_t(id) + 1u);
  m->pad_instance[p] = id;
  m->pad_number[p] = number;
  m->settings.pad_index[p] = number;
  copy_bounded(m->pad_name[p], kNameMax, name, name_limit);
  copy_bounded(m->settings.GuidP1[p], kGuidMax, guid, guid_limit);
  memcpy(m->pad_guid[p], m->settings.GuidP1[p], kGuidMax);
}

void clear_pad(LauncherModel* m, int32_t p) {
  m->pad_instance[p] = 0;
  m->pad_number[p] = 0;
  m->settings.pad_index[p] = 0;
  m->pad_name[p][0] = '\0';
  m->settings.GuidP1[p][0] = '\0';
  m->pad_guid[p][0] = '\0';
}

// Without a profile mode list, a keyboard player is a digital pad (mode 2)
// and a gamepad player an analog one (mode 1).
void adjust_mode_for_source(LauncherModel* m, int32_t p) {
  if (!modes_changeable(m) || has_mode_list(m)) return;
  const int32_t source = m->settings.SourceP1[p];
  if (source == kSourceKeyboard) m->settings.pad_mode[p] = 2;
  if (source == kSourceGamepad) m->settings.pad_mode[p] = 1;
}

const LauncherPadMode* mode_row(const LauncherModel* m, int32_t mode) {
  if (!has_mode_list(m)) return nullptr;
  for (int32_t i = 0; i < m->profile->pad_mode_count; ++i)
    if (m->profile->pad_modes[i].id == mode) return &m->profile->pad_modes[i];
  return nullptr;
}

// Buttons a capture may target: the profile's, at most 24; 12 without one.
int32_t capturable_count(const LauncherModel* m) {
  return m->profile ? clamp(m->profile->button_count, 0, FERROX_LAUNCHER_BUTTONS) : 12;
}

int32_t selected_player(const LauncherModel* m) { return player_of(m->current_player); }

bool selected_on_identified_pad(const LauncherModel* m) {
  const int32_t p = selected_player(m);
  return m->settings.SourceP1[p] == kSourceGamepad && m->settings.GuidP1[p][0] != '\0';
}

int32_t begin_key_capture(LauncherModel* m, int32_t button, int32_t slot, bool pad) {
  const int32_t count = capturable_count(m);
  if (button < 0 || button >= count) {
    if (pad && m->capture_active) m->capture_pad = 1;
    return count;
  }
  m->capture_active = 1;
  m->capture_button = button;
  m->capture_slot = slot == 1 ? 1 : 0;
  m->capture_mouse_ok = 1;
  m->capture_pad = pad ? 1 : 0;
  m->assist_capture = 0;
  m->hk_capture = 0;
  m->camera_capture = 0;
  return 1;
}

// The map-all run's capture of one button, as a pad capture on a player
// driven by an identified gamepad, else as a key capture.
void capture_for_map_all(LauncherModel* m, int32_t button) {
  const bool pad = selected_on_identified_pad(m);
  m->capture_pad_stage = pad ? 1 : 0;
  begin_key_capture(m, button, 0, pad);
}

// Stores a captured code into the assist table or the selected player's row.
void store_captured(LauncherModel* m, int32_t code, bool pad) {
  if (!m->capture_active || (m->capture_pad != 0) != pad) return;
  const int32_t target = m->capture_button;
  if (m->assist_capture) {
    if (target >= 0 && target < m->assist_count) (pad ? m->settings.assist_pads : m->settings.assist_keys)[target] = code;
    return;
  }
  const int32_t p = selected_player(m);
  if (target >= 0 && target < launcher_model_active_button_count(m, p))
    m->settings.player_bindings[pad ? 1 : 0][p][target] = code;
}

float clamp_float(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // also NaN
  return v > hi ? hi : v;
}

const char* name_in(const char* const* table, int32_t count, int32_t index) {
  return index >= 0 && index < count ? table[index] : "?";
}

}  // namespace

// ---- Sources ----------------------------------------------------------------------

void launcher_model_set_source(LauncherModel* m, int32_t player, int32_t source, int32_t pad_id,
                               const char* pad_name, const char* pad_guid) {
  if (!m) return;
  const int32_t p = player_of(player);
  if (source < 0) {
    m->settings.SourceP1[p] = kSourceNone;
    clear_pad(m, p);
    return;
  }
  // Only a gamepad asked for by name takes the pad: keyboard + gamepad
  // capped to gamepad off "genesis" leaves it to be chosen.
  const int32_t last = is_genesis(m) ? kSourceAutomatic : kSourceGamepad;
  m->settings.SourceP1[p] = source > last ? last : source;
  if (source == kSourceGamepad)
    store_pad(m, p, pad_id, pad_name && pad_name[0] ? pad_name : "Gamepad", SIZE_MAX, pad_guid, SIZE_MAX);
  else
    clear_pad(m, p);
  adjust_mode_for_source(m, p);
}

void launcher_model_cycle_player_src(LauncherModel* m, int32_t player) {
  if (!m) return;
  const int32_t p = player_of(player);
  const int32_t last = is_genesis(m) ? kSourceAutomatic : kSourceGamepad;
  const int32_t source = m->settings.SourceP1[p];
  m->settings.SourceP1[p] = source >= kSourceNone && source < last ? source + 1 : kSourceNone;
  adjust_mode_for_source(m, p);
}

void launcher_model_sync_genesis_pad_sources(LauncherModel* m, const LauncherGamepadInfo* pads, int32_t count) {
  if (!m || !is_genesis(m)) return;
  if (!pads || count < 0) count = 0;
  const int32_t players = clamp(m->players, 0, FERROX_LAUNCHER_PLAYERS);
  for (int32_t i = 0; i < players; ++i) {
    const int32_t source = m->settings.SourceP1[i];
    if (source != kSourceGamepad && source != kSourceAutomatic) continue;
    if (i < count)
      store_pad(m, i, pads[i].instance_id, pads[i].name, sizeof pads[i].name, pads[i].guid, sizeof pads[i].guid);
    else
      clear_pad(m, i);
  }
}

// ---- Pad modes and dead zones -------------------------------------------------------

void launcher_model_set_pad_mode(LauncherModel* m, int32_t player, int32_t mode) {
  if (!m || !modes_changeable(m)) return;
  const int32_t p = player_of(player);
  int32_t& stored = m->settings.pad_mode[mode_slot(p)];
  if (has_mode_list(m)) {
    if (mode_row(m, mode)) stored = mode;
  } else if (m->settings.SourceP1[p] == kSourceKeyboard) {
    if (mode == 2) stored = mode;
  } else {
    stored = mode < 0 ? 1 : clamp(mode, 1, 2);
  }
}

int32_t launcher_model_active_button_count(const LauncherModel* m, int32_t player) {
  if (!m || !m->profile) return 12;
  const LauncherPadMode* row = mode_row(m, m->settings.pad_mode[mode_slot(player_of(player))]);
  return clamp(row ? row->button_count : m->profile->button_count, 0, FERROX_LAUNCHER_BUTTONS);
}

void launcher_model_set_deadzone(LauncherModel* m, int32_t player, int32_t percent) {
  if (m) m->settings.Deadzone[player_of(player)] = clamp(percent, 0, 100);
}

void launcher_model_deadzone_delta(LauncherModel* m, int32_t player, int32_t change) {
  if (!m) return;
  int32_t& deadzone = m->settings.Deadzone[player_of(player)];
  deadzone = clamp(int64_t(deadzone) + change, 0, 100);
}

// ---- Mouse and gyro -----------------------------------------------------------------

void launcher_model_set_mouse_source(LauncherModel* m, int32_t on) {
  if (!m || !m->mouse_source_offered) return;
  m->settings.SourceP1[0] = kSourceKeyboard;
  clear_pad(m, 0);
  if (modes_changeable(m) && !has_mode_list(m)) m->settings.pad_mode[0] = 2;
  m->settings.mouse_source = on;
}

void launcher_model_set_mouse_sensitivity(LauncherModel* m, float value) {
  if (m) m->settings.mouse_sensitivity = clamp_float(value, 0.01f, 0.5f);
}

void launcher_model_toggle_mouse_invert_x(LauncherModel* m) {
  if (m) m->settings.mouse_invert_x = m->settings.mouse_invert_x ? 0 : 1;
}

void launcher_model_toggle_mouse_invert_y(LauncherModel* m) {
  if (m) m->settings.mouse_invert_y = m->settings.mouse_invert_y ? 0 : 1;
}

void launcher_model_set_mouse_bind(LauncherModel* m, int32_t index, int32_t code) {
  if (!m || index < 0 || index > 2) return;
  m->settings.mouse_binds[index] = code < 0 ? -1 : code;
}

void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value) {
  if (m && m->gyro_offered) m->settings.gyro_sensitivity = clamp_float(value, 0.25f, 4.0f);
}

// ---- Capture ------------------------------------------------------------------------

int32_t launcher_model_begin_capture(LauncherModel* m, int32_t button) {
  return m ? begin_key_capture(m, button, 0, false) : 0;
}

int32_t launcher_model_begin_capture_slot(LauncherModel* m, int32_t button, int32_t slot) {
  return m ? begin_key_capture(m, button, slot, false) : 0;
}

int32_t launcher_model_begin_pad_capture(LauncherModel* m, int32_t button) {
  return m ? begin_key_capture(m, button, 0, true) : 0;
}

void launcher_model_begin_assist_capture(LauncherModel* m, int32_t action, int32_t pad) {
  if (!m || action < 0 || action >= m->assist_count) return;
  m->capture_active = 1;
  m->assist_capture = 1;
  m->capture_pad = pad ? 1 : 0;
  m->capture_button = action;
  m->capture_slot = 0;
  m->hk_capture = 0;
}

void launcher_model_begin_map_all(LauncherModel* m) {
  if (!m || !is_platform(m, "psx")) return;
  m->map_all = 1;
  m->capture_pad_stage = 0;
  m->map_all_pos = 0;
  begin_key_capture(m, kPsxGamepadBindOrder[0], 0, selected_on_identified_pad(m));
}

void launcher_model_map_all_advance(LauncherModel* m) {
  if (!m || !m->map_all) return;
  const int32_t step = m->map_all_pos + 1;
  if (step < 1 || step >= FERROX_LAUNCHER_BUTTONS) {
    launcher_model_cancel_capture(m);
    return;
  }
  m->map_all_pos = step;
  capture_for_map_all(m, kPsxGamepadBindOrder[step]);
  // The pad that bound the last entry is still held: the next entry waits
  // until it is let go.
  if (m->capture_pad_stage) m->wait_release = 1;
}

void launcher_model_cancel_capture(LauncherModel* m) {
  if (!m) return;
  m->capture_active = 0;
  m->assist_capture = 0;
  m->capture_pad = 0;
  m->map_all = 0;
  m->capture_pad_stage = 0;
  m->map_all_pos = 0;
  m->wait_release = 0;
}

void launcher_model_set_captured_key(LauncherModel* m, int32_t code) {
  if (m) store_captured(m, code, false);
}

void launcher_model_set_captured_pad(LauncherModel* m, int32_t code) {
  if (m) store_captured(m, code, true);
}

int32_t launcher_model_assist_pad_button_capture_binding(const LauncherModel* m, int32_t action, int32_t button) {
  if (button < 0 || button >= 32) return 0;
  if (m && m->assist_pad_index >= 0 && action == m->assist_pad_index)
    return int32_t(1000u + (uint32_t(1) << button));
  return button + 1;
}

void launcher_model_begin_hk_capture(LauncherModel* m, int32_t hotkey) {
  if (!m || hotkey < 0 || hotkey >= LAUNCHER_HOTKEYS) return;
  m->hk_capture = 1;
  m->hk_capture_index = hotkey;
  m->capture_active = 0;
  m->camera_capture = 0;
}

void launcher_model_cancel_hk_capture(LauncherModel* m) {
  if (m) m->hk_capture = 0;
}

void launcher_model_begin_camera_capture(LauncherModel* m, int32_t binding) {
  if (!m || binding < 0 || binding >= LAUNCHER_MODEL_CAMERA_BINDS) return;
  m->camera_capture = 1;
  m->camera_capture_index = binding;
  m->capture_active = 0;
  m->capture_pad = 0;
  m->hk_capture = 0;
}

void launcher_model_cancel_camera_capture(LauncherModel* m) {
  if (m) m->camera_capture = 0;
}

void launcher_model_reset_player_bindings(LauncherModel* m, int32_t player) {
  if (!m || !m->host_bindings || !m->restore_defaults_offered) return;
  const int32_t p = player_of(player);
  for (int32_t kind = 0; kind < 2; ++kind)
    memcpy(m->settings.player_bindings[kind][p], m->defaults.player_bindings[kind][p],
           sizeof m->settings.player_bindings[kind][p]);
}

void launcher_model_reset_assist_bindings(LauncherModel* m) {
  if (!m) return;
  memcpy(m->settings.assist_keys, m->assist_default_keys, sizeof m->settings.assist_keys);
  memcpy(m->settings.assist_pads, m->assist_default_pads, sizeof m->settings.assist_pads);
}

// ---- Labels -------------------------------------------------------------------------

const char* launcher_model_player_src_label(const LauncherModel* m, int32_t player) {
  static char labels[FERROX_LAUNCHER_PLAYERS][kLabelMax];
  if (!m) return "None";
  const int32_t p = player_of(player);
  const int32_t source = m->settings.SourceP1[p];
  char* label = labels[p];
  if (source == kSourceAutomatic && is_genesis(m)) {
    const char* name = m->pad_name[p][0] ? m->pad_name[p] : "Gamepad";
    snprintf(label, kLabelMax, "Automatic: %s + Keyboard", m->settings.pad_index[p] != 0 ? name : "no gamepad");
    return label;
  }
  if (source == kSourceKeyboard)
    return p == 0 && m->mouse_source_offered && m->settings.mouse_source ? "Keyboard + Mouse" : "Keyboard";
  if (source != kSourceGamepad && source != kSourceAutomatic) return "None";
  const char* name = m->pad_name[p];
  if (name[0] && strcmp(name, "Gamepad") != 0) {
    copy_bounded(label, kLabelMax, name, kNameMax);
  } else if (m->settings.GuidP1[p][0]) {
    copy_bounded(label, kLabelMax, m->settings.GuidP1[p], kGuidMax);
  } else {
    return "Gamepad";
  }
  return label;
}

const char* launcher_button_name(int32_t index) { return name_in(kButtonNames, LAUNCHER_BUTTON_NAMES, index); }
const char* launcher_hotkey_name(int32_t index) { return name_in(kHotkeyNames, LAUNCHER_HOTKEYS, index); }
const char* launcher_view_name(int32_t index) { return name_in(kViewNames, 8, index); }

const char* launcher_model_scale_label(const LauncherModel* m) {
  static char text[8];
  // The buffer holds six digits; no window scale comes near them.
  const int32_t scale = m && m->settings.WindowScale > 0 ? clamp(m->settings.WindowScale, 1, 999999) : 1;
  snprintf(text, sizeof text, "%dx", scale);
  return text;
}

const char* launcher_model_relay_error_text(const char* code, int32_t flag) {
  if (!code) return nullptr;
  if (strcmp(code, "ice_not_connected") == 0)
    return "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show "
           "connected, remove anyone stuck, and press Play again. Spectators can't join a match carried by the "
           "host.";
  if (strcmp(code, "host_relay_unproven") == 0)
    return "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
           "connected, then press Play again.";
  if (strcmp(code, "host_relay_spectators") == 0)
    return "A match carried by the host can't include spectators. Remove them and press Play again.";
  if (strcmp(code, "relay_unavailable") == 0)
    return flag ? "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat to "
                  "show connected and remove any spectators."
                : "Couldn't start through the host. A guest can't reach your port, or no public endpoint was "
                  "found. Check port forwarding/UPnP and remove any spectators.";
  return nullptr;
}
