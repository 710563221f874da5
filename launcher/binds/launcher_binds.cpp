// The binding model over every console profile: module choice by platform,
// the texts of the Controls page, and each change routed to its module.
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_binds_internal.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/binds/ferroxui_keybinds.h"
#include "launcher/binds/fui_gb_binds.h"
#include "launcher/binds/fui_genesis_binds.h"
#include "launcher/binds/fui_n64_binds.h"
#include "launcher/binds/fui_nes_binds.h"
#include "launcher/binds/fui_pad_binds.h"
#include "launcher/binds/fui_psx_binds.h"
#include "launcher/binds/launcher_ini.h"
#include "launcher/core/launcher_model.h"

// Joins the launcher's Controls page to the separate binding modules of the consoles. A load
// stores the two paths and the model, starts the module that fits the profile's platform and fills
// the model's texts from it. Later changes check their player and row, go to that module, and
// bring the shown texts up to date, while a Change object gathers the write results and reports a
// failure. Players are counted from 1 in the public calls and from 0 in most modules. The load
// must come first, since the file names used by the other calls derive from the path it stores.
const char* g_launcher_keybinds_path = nullptr;

// Page row to button index of the generic keyboard module. The GBA table leaves out indexes 2 and
// 3, so row 6 is button 4 there but button 2 in the SNES table.
const int kKbIndexSnes[LAUNCHER_BINDS_SNES_ROWS] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
const int kGbaKbIndex[LAUNCHER_BINDS_GBA_ROWS] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

namespace {

// GENERIC also stands for a missing profile and for a platform name without a row in platform_of.
enum Platform { PSX, N64, NES, GENESIS, GB, GBA, SNES, GENERIC };

// PLAYERS bounds the model's rows, not what a module supports: Game Boy takes player 1 alone, and
// Genesis changes are limited to players 1 and 2.
enum : int { PLAYERS = 8, PSX_INPUTS = 24, N64_INPUTS = 18, NES_INPUTS = 8, GEN_INPUTS = 12, GB_INPUTS = 8 };

enum : int32_t { SOURCE_GAMEPAD = 2 };

const char* const kUnbound = "(unbound)";

// One static buffer per console, so asking for one console's path leaves another's intact. The
// pointers handed out stay valid, but the text is rebuilt on each call.
char s_psx_pad_path[LAUNCHER_BINDS_PATH];
char s_n64_pad_path[LAUNCHER_BINDS_PATH];
char s_gba_pad_path[LAUNCHER_BINDS_PATH];

// The model of the last load, for the Zapper writer's status line.
LauncherModel* s_model = nullptr;

// The comparison is exact and case-sensitive. "gb" and "gbc" share one module, and a null model,
// profile or name gives GENERIC.
Platform platform_of(const LauncherModel* m) {
  const char* name = m && m->profile ? m->profile->platform : nullptr;
  if (!name) return GENERIC;
  static const struct {
    const char* name;
    Platform platform;
  } kRows[] = {{"psx", PSX}, {"n64", N64},  {"nes", NES},  {"genesis", GENESIS},
               {"gb", GB},   {"gbc", GB},   {"gba", GBA},  {"snes", SNES}};
  for (const auto& row : kRows)
    if (strcmp(name, row.name) == 0) return row.platform;
  return GENERIC;
}

bool given(const char* path) { return path && path[0]; }

// Null for GBA, SNES and GENERIC, whose keys are kept by the generic keyboard module in its own
// file.
const char* default_binds_file(Platform platform) {
  switch (platform) {
    case PSX:
    case NES:
      return "keybinds.ini";
    case N64:
      return "input.cfg";
    case GENESIS:
      return "settings.ini";
    case GB:
      return "runtime_prefs.ini";
    default:
      return nullptr;
  }
}

// The binding file in use for the platform.
const char* binds_file(Platform platform) {
  return given(g_launcher_keybinds_path) ? g_launcher_keybinds_path : default_binds_file(platform);
}

// The file the generic keyboard module writes (it always uses its own).
const char* generic_file() { return "keybinds.ini"; }

// Starts from binds_file, so without a given path the sibling is derived from "keybinds.ini". The
// N64 and GBA versions below pass the given path on directly, even when it is null.
const char* psx_pad_file() {
  fui_pad_binds_sibling_path(binds_file(PSX), "input.ini", s_psx_pad_path, sizeof s_psx_pad_path);
  return s_psx_pad_path;
}

const char* n64_pad_file() {
  fui_n64_pad_binds_path(g_launcher_keybinds_path, s_n64_pad_path, sizeof s_n64_pad_path);
  return s_n64_pad_path;
}

const char* gba_pad_file() {
  fui_pad_binds_sibling_path(g_launcher_keybinds_path, "input.ini", s_gba_pad_path, sizeof s_gba_pad_path);
  return s_gba_pad_path;
}

// Tells a change a module could not store: the status line and one line on
// the error stream. The change itself stays in memory and on the page.
void not_saved(LauncherModel* m, const char* file) {
  // Formatting a null pointer with %s is undefined, so it becomes an empty string first.
  if (!file) file = "";
  // The model can be null when the Zapper setter runs before any load; the error stream then still
  // gets its line.
  if (m) snprintf(m->status_text, sizeof m->status_text, "Bindings not saved: could not write %s", file);
  fprintf(stderr, "[launcher] could not write %s\n", file);
}

// Collects the write results of one change; the first failure is told once.
class Change {
 public:
  explicit Change(LauncherModel* m) : m_(m) {}
  ~Change() {
    // Reporting from the destructor covers every return path of a setter, and it happens after the
    // texts were refreshed.
    if (failed_) not_saved(m_, failed_);
  }
  // Holds the pointer, not a copy, so the file name must outlive this object; the path buffers and
  // the given path do. Later failures of the same change are dropped.
  void check(int written, const char* file) {
    if (!written && !failed_) failed_ = file;
  }

 private:
  LauncherModel* m_;
  const char* failed_ = nullptr;
};

bool source_is_gamepad(const LauncherModel* m, int p) { return m->settings.SourceP1[p] == SOURCE_GAMEPAD; }
const char* pad_key(const LauncherModel* m, int p) { return m->settings.GuidP1[p]; }
// Pad maps are keyed by GUID, so a player without one has nothing to store a pad change under.
bool has_pad_key(const LauncherModel* m, int p) { return m->settings.GuidP1[p][0] != '\0'; }

void key_label(int32_t code, char (&text)[32]) { launcher_binds_key_label(code, text, sizeof text); }

// Rebuilds one player's texts from what the modules hold now; p counts from 1, and a value outside
// 1 to 8 is ignored. The console cases return by themselves, while GBA, SNES and GENERIC fall
// through to the shared keyboard part after the switch.
void reload_player_display(LauncherModel* m, int p) {
  if (p < 1 || p > PLAYERS) return;
  const int q = p - 1;
  const Platform platform = platform_of(m);
  switch (platform) {
    case PSX: {
      const char* file = binds_file(PSX);
      const char* pads = psx_pad_file();
      for (int i = 0; i < PSX_INPUTS; ++i) {
        // The PlayStation module has five players and answers 0 beyond them, so the rows of
        // players 6 to 8 read "(unbound)".
        key_label(fui_psx_binds_get_slot(file, q, i, 0), m->key_text[q][i]);
        key_label(fui_psx_binds_get_slot(file, q, i, 1), m->key2_text[q][i]);
        fui_psx_pad_binds_label(pads, pad_key(m, q), i, m->pad_text[q][i], LAUNCHER_BINDS_LABEL);
      }
      return;
    }
    case NES:
      // With host bindings the key texts are left as they are and the NES module is not asked.
      if (m->host_bindings) return;
      for (int i = 0; i < NES_INPUTS; ++i) key_label(fui_nes_binds_get(binds_file(NES), q, i), m->key_text[q][i]);
      return;
    case GENESIS:
      for (int i = 0; i < GEN_INPUTS; ++i) {
        key_label(fui_genesis_binds_get_key(binds_file(GENESIS), q, i), m->key_text[q][i]);
        // Kind 0 is labelled "(unbound)", so these starting values give a sensible text if the
        // getter leaves them untouched.
        int32_t kind = 0, index = 0, sign = 0;
        fui_genesis_binds_get_pad(binds_file(GENESIS), q, i, &kind, &index, &sign);
        genesis_pad_label(kind, index, sign, m->pad_text[q][i], sizeof m->pad_text[q][i]);
      }
      return;
    case GB:
      if (p != 1) return;
      for (int i = 0; i < GB_INPUTS; ++i) {
        key_label(fui_gb_binds_get_slot(binds_file(GB), i, 0), m->key_text[0][i]);
        key_label(fui_gb_binds_get_slot(binds_file(GB), i, 1), m->key2_text[0][i]);
      }
      return;
    case N64:
      for (int i = 0; i < N64_INPUTS; ++i) {
        int32_t kind = 0, value = -1;
        // Device 0 and slot 0 are read whatever the player, so all players show the same N64 keys.
        // That is why the N64 setters reload everyone. The pad text does differ, as it is looked
        // up by each player's GUID.
        fui_n64_binds_get(binds_file(N64), 0, i, 0, &kind, &value);
        fui_n64_binds_label(kind, value, m->key_text[q][i], LAUNCHER_BINDS_LABEL);
        fui_n64_pad_binds_source(n64_pad_file(), pad_key(m, q), i, m->pad_text[q][i], LAUNCHER_BINDS_LABEL);
      }
      return;
    default:
      break;
  }
  const int* rows = platform == GBA ? kGbaKbIndex : kKbIndexSnes;
  const int count = platform == GBA ? LAUNCHER_BINDS_GBA_ROWS : LAUNCHER_BINDS_SNES_ROWS;
  // This module takes the player counted from 1, so p is passed here and not q; q still indexes
  // the model.
  for (int r = 0; r < count; ++r) key_label(ferroxui_keybinds_get_button(p, rows[r]), m->key_text[q][r]);
  // GBA pad binds exist for player 1 alone. The second source of row i is stored
  // LAUNCHER_BINDS_GBA_ROWS places further on.
  if (platform == GBA && p == 1) {
    const char* pads = gba_pad_file();
    for (int i = 0; i < LAUNCHER_BINDS_GBA_ROWS; ++i) {
      fui_pad_binds_label(&kFuiGbaPadSpec, pads, pad_key(m, 0), i, m->pad_text[0][i], LAUNCHER_BINDS_LABEL);
      fui_pad_binds_label(&kFuiGbaPadSpec, pads, pad_key(m, 0), i + LAUNCHER_BINDS_GBA_ROWS, m->pad2_text[0][i],
                          LAUNCHER_BINDS_LABEL);
    }
  } else if (platform == SNES) {
    char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY];
    // The entries arrive in the config file's order, and kSnesUiToGamepadConfig picks the one
    // belonging to each page row.
    snes_gamepad_read_config_order(q, entries);
    for (int r = 0; r < SNES_PAD_SLOTS; ++r)
      snes_gamepad_label(entries[kSnesUiToGamepadConfig[r]], m->pad_text[q][r], sizeof m->pad_text[q][r]);
  }
}

void reload_all(LauncherModel* m) {
  for (int p = 1; p <= PLAYERS; ++p) reload_player_display(m, p);
}

// A shown text is at most 31 characters.
size_t label_limit(size_t size) { return size < size_t{LAUNCHER_BINDS_LABEL} ? size : size_t{LAUNCHER_BINDS_LABEL}; }

bool in_range(int value, int first, int last) { return value >= first && value <= last; }

// Whether the SNES pad map has a name for a captured input (what it stores).
bool snes_capture_has_name(int32_t type, int32_t code, int32_t sign) {
  // Type 0 passes, as do buttons within the map's range. Of the axes just 4 and 5 pass, and not in
  // the negative direction: axis 4 with sign -1 is refused.
  return type == 0 || (type == 1 && in_range(code, 0, SNES_PAD_BUTTONS - 1)) ||
         (type == 2 && sign >= 0 && (code == 4 || code == 5));
}

}  // namespace

const char* launcher_binds_psx_pad_file() { return psx_pad_file(); }
const char* launcher_binds_n64_pad_file() { return n64_pad_file(); }
void launcher_binds_reload_player(LauncherModel* m, int p) { reload_player_display(m, p); }

// Zero, negative codes and scancodes for which SDL has no name end as "(unbound)". The mouse codes
// lie above SDL's scancode range, so the two branches can't overlap: 514 minus 513 picks entry 1,
// "Mouse2".
void launcher_binds_key_label(int32_t code, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  const char* name = kUnbound;
  if (code >= FUI_PSX_MOUSE_FIRST && code < FUI_PSX_MOUSE_FIRST + FUI_PSX_MOUSE_COUNT) {
    name = kMouseNames[code - FUI_PSX_MOUSE_FIRST];
  } else if (code > 0 && code < SDL_NUM_SCANCODES) {
    const char* sdl = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    if (sdl && sdl[0]) name = sdl;
  }
  snprintf(buffer, label_limit(size), "%s", name);
}

// Kind 1 is a button and 2 an axis. SDL returns null for an index it doesn't know, which becomes
// "(unbound)" for a button and "axis" for an axis. The axis text ends in its direction: index 0
// with sign -1 reads "leftx-", and a sign of 0 counts as plus.
void genesis_pad_label(int32_t kind, int32_t index, int32_t sign, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  const size_t limit = label_limit(size);
  const char* name = nullptr;
  if (kind == 1) {
    name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(index));
    snprintf(buffer, limit, "%s", name && name[0] ? name : kUnbound);
  } else if (kind == 2) {
    name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(index));
    snprintf(buffer, limit, "%s%c", name && name[0] ? name : "axis", sign < 0 ? '-' : '+');
  } else {
    snprintf(buffer, limit, "%s", kUnbound);
  }
}

void launcher_binds_load(LauncherModel* m, const char* config_path, const char* keybinds_path) {
  if (!m) return;
  // Both path pointers are kept without copying, so the strings must live as long as the binding
  // calls are used. They are set before the switch because binds_file reads the keybinds path. A
  // null model returns earlier and leaves the previous state alone.
  g_launcher_config_path = config_path;
  g_launcher_keybinds_path = keybinds_path;
  s_model = m;
  const Platform platform = platform_of(m);
  switch (platform) {
    case PSX:
      fui_psx_binds_init(binds_file(PSX));
      fui_psx_pad_binds_init(psx_pad_file());
      launcher_binds_hydrate_psx_pad_names(m);
      break;
    case N64:
      fui_n64_binds_init(binds_file(N64));
      fui_n64_pad_binds_init(n64_pad_file());
      break;
    case NES:
      if (m->host_bindings) {
        // In the host's settings a negative value means off and 0 already means on; the NES
        // module's own flags below are on when non-zero.
        m->zapper_mouse = m->settings.zapper_mouse >= 0;
        m->zapper_crosshair = m->settings.zapper_crosshair >= 0;
      } else {
        fui_nes_binds_init(binds_file(NES));
        // Both start as on, which holds if the getter writes nothing.
        int mouse = 1, crosshair = 1;
        fui_nes_zapper_get(binds_file(NES), &mouse, &crosshair);
        m->zapper_mouse = mouse != 0;
        m->zapper_crosshair = crosshair != 0;
      }
      break;
    case GENESIS:
      fui_genesis_binds_init_snapshot(binds_file(GENESIS), m->binding_snapshot);
      break;
    case GB:
      fui_gb_binds_init(binds_file(GB));
      break;
    default:
      ferroxui_keybinds_init(nullptr);
      break;
  }
  // Must follow the module's init, or the page would show what was in memory before this load.
  reload_all(m);
  if (platform == NES && !m->host_bindings) launcher_binds_refresh_camera(m);
  for (int i = 0; i < LAUNCHER_INI_HOTKEYS; ++i)
    snprintf(m->hotkey_text[i], sizeof m->hotkey_text[i], "%s", kHotkeyDef[i]);
  if (platform == PSX) launcher_binds_default_assist_keys(m);
  // Comes after the hotkey and assist defaults, so that whatever it stores is not overwritten by
  // them.
  launcher_binds_read_keymap(m);
}

void launcher_binds_refresh(LauncherModel* m) {
  if (m) reload_all(m);
}

void launcher_binds_set_button(LauncherModel* m, int p, int i, int32_t code) {
  if (!m) return;
  const Platform platform = platform_of(m);
  // These two have a primary and an alternative key, so a plain set is a set of slot 0. Leaving
  // before the Change below is made keeps the report with the inner call.
  if (platform == PSX || platform == GB) {
    launcher_binds_set_button_slot(m, p, i, 0, code);
    return;
  }
  Change change(m);
  const int q = p - 1;
  switch (platform) {
    case N64:
      if (!in_range(p, 1, PLAYERS) || !in_range(i, 0, N64_INPUTS - 1)) return;
      // The N64 key goes to device 0 whatever the player, so the reload has to cover everyone.
      change.check(fui_n64_binds_set(binds_file(N64), 0, i, 0, FUI_N64_KEY, code), binds_file(N64));
      reload_all(m);
      return;
    case NES:
      if (!in_range(p, 1, PLAYERS) || !in_range(i, 0, NES_INPUTS - 1)) return;
      change.check(fui_nes_binds_set(binds_file(NES), q, i, code), binds_file(NES));
      break;
    case GENESIS:
      if (!in_range(p, 1, 2) || !in_range(i, 0, GEN_INPUTS - 1)) return;
      change.check(fui_genesis_binds_set_key(binds_file(GENESIS), q, i, code), binds_file(GENESIS));
      break;
    default: {
      const bool gba = platform == GBA;
      if (!in_range(p, 1, PLAYERS) || !in_range(i, 0, (gba ? LAUNCHER_BINDS_GBA_ROWS : LAUNCHER_BINDS_SNES_ROWS) - 1))
        return;
      ferroxui_keybinds_set_button(p, gba ? kGbaKbIndex[i] : kKbIndexSnes[i], code);
      change.check(ferroxui_keybinds_save(), generic_file());
      break;
    }
  }
  // Reached by NES, Genesis and the generic consoles, where one key changes one text. A failed
  // write still shows the new key, since it stays in memory.
  key_label(code, m->key_text[q][i]);
}

// Platforms other than Game Boy and PlayStation have no second key slot here and are ignored.
void launcher_binds_set_button_slot(LauncherModel* m, int p, int i, int slot, int32_t code) {
  if (!m) return;
  const Platform platform = platform_of(m);
  Change change(m);
  if (platform == GB) {
    if (p != 1 || !in_range(i, 0, GB_INPUTS - 1)) return;
    change.check(fui_gb_binds_set_slot(binds_file(GB), i, slot, code), binds_file(GB));
    reload_player_display(m, 1);
  } else if (platform == PSX) {
    if (!in_range(p, 1, PLAYERS) || !in_range(i, 0, PSX_INPUTS - 1)) return;
    const int q = p - 1;
    const char* file = binds_file(PSX);
    change.check(fui_psx_binds_set_slot(file, q, i, slot, code), file);
    // Setting one slot can clear the other: giving the alternative the primary's key empties the
    // primary. Both columns are therefore read back instead of writing the new label alone.
    for (int k = 0; k < PSX_INPUTS; ++k) {
      key_label(fui_psx_binds_get_slot(file, q, k, 0), m->key_text[q][k]);
      key_label(fui_psx_binds_get_slot(file, q, k, 1), m->key2_text[q][k]);
    }
  }
}

void launcher_binds_set_field(LauncherModel* m, int p, int i, int slot, int32_t kind, int32_t value) {
  if (!m || platform_of(m) != N64 || !in_range(p, 1, PLAYERS) || !in_range(i, 0, N64_INPUTS - 1)) return;
  // A keyboard bind always goes to device 0. Another kind goes to device 1 if the player's source
  // is a gamepad, otherwise to device 0 as well.
  const int device = kind == FUI_N64_KEY ? 0 : source_is_gamepad(m, p - 1) ? 1 : 0;
  Change change(m);
  change.check(fui_n64_binds_set(binds_file(N64), device, i, slot, kind, value), binds_file(N64));
  reload_all(m);
}

void launcher_binds_set_pad_button(LauncherModel* m, int p, int i, int32_t type, int32_t code, int32_t sign) {
  if (!m) return;
  const Platform platform = platform_of(m);
  if (platform == GBA) {
    launcher_binds_set_pad_button_slot(m, p, i, 0, type, code, sign);
    return;
  }
  if (!in_range(p, 1, PLAYERS)) return;
  const int q = p - 1;
  Change change(m);
  switch (platform) {
    case PSX: {
      // Without a GUID there is no map to write to, so the capture is dropped without a status
      // text.
      if (!in_range(i, 0, PSX_INPUTS - 1) || !has_pad_key(m, q)) return;
      const char* pads = psx_pad_file();
      change.check(fui_psx_pad_binds_set(pads, pad_key(m, q), i, type, code, sign), pads);
      change.check(fui_psx_pad_binds_remember(pads, pad_key(m, q), m->pad_name[q], -1), pads);
      fui_psx_pad_binds_label(pads, pad_key(m, q), i, m->pad_text[q][i], LAUNCHER_BINDS_LABEL);
      return;
    }
    case N64: {
      if (!in_range(i, 0, N64_INPUTS - 1) || !has_pad_key(m, q)) return;
      const char* pads = n64_pad_file();
      change.check(fui_n64_pad_binds_set(pads, pad_key(m, q), i, type, code, sign), pads);
      change.check(fui_n64_pad_binds_remember(pads, pad_key(m, q), m->pad_name[q], -1), pads);
      // An N64 capture is stored twice: by GUID in the pad file above, and as device 1 in the
      // binding file, which has no GUID. Type 2, code 3, sign -1 becomes FUI_N64_AXIS_NEG with
      // value 3; type 0 stays FUI_N64_NONE with -1, which clears the bind.
      int32_t kind = FUI_N64_NONE, value = -1;
      if (type == 1) {
        kind = FUI_N64_BUTTON;
        value = code;
      } else if (type == 2) {
        kind = sign >= 0 ? FUI_N64_AXIS_POS : FUI_N64_AXIS_NEG;
        value = code;
      }
      change.check(fui_n64_binds_set(binds_file(N64), 1, i, 0, kind, value), binds_file(N64));
      fui_n64_pad_binds_source(n64_pad_file(), pad_key(m, q), i, m->pad_text[q][i], LAUNCHER_BINDS_LABEL);
      return;
    }
    case SNES:
      // A capture that the pad map can't name is refused before anything is written, so the old
      // bind stays.
      if (!in_range(i, 0, LAUNCHER_BINDS_SNES_ROWS - 1) || !snes_capture_has_name(type, code, sign)) return;
      change.check(snes_gamepad_set_button(m, q, i, type, code, sign), launcher_config_path());
      return;
    case GENESIS:
      if (!in_range(p, 1, 2) || !in_range(i, 0, GEN_INPUTS - 1)) return;
      change.check(fui_genesis_binds_set_pad(binds_file(GENESIS), q, i, type, code, sign), binds_file(GENESIS));
      genesis_pad_label(type, code, sign, m->pad_text[q][i], sizeof m->pad_text[q][i]);
      return;
    default:
      return;
  }
}

void launcher_binds_set_pad_button_slot(LauncherModel* m, int p, int i, int slot, int32_t type, int32_t code,
                                        int32_t sign) {
  if (!m || !in_range(slot, 0, 1)) return;
  // The two pad setters forward to each other, but on opposite conditions: this one for platforms
  // other than GBA, the plain one for GBA. Changing either test alone could make them call each
  // other endlessly.
  if (platform_of(m) != GBA) {
    if (slot == 0) launcher_binds_set_pad_button(m, p, i, type, code, sign);
    return;
  }
  if (p != 1 || !in_range(i, 0, LAUNCHER_BINDS_GBA_ROWS - 1) || !has_pad_key(m, 0)) return;
  Change change(m);
  const char* pads = gba_pad_file();
  // Row 4 with slot 1 becomes index 14, "a_alt", in the GBA pad table.
  change.check(fui_pad_binds_set(&kFuiGbaPadSpec, pads, pad_key(m, 0), i + LAUNCHER_BINDS_GBA_ROWS * slot, type,
                                 code, sign),
               pads);
  change.check(fui_pad_binds_remember(&kFuiGbaPadSpec, pads, pad_key(m, 0), m->pad_name[0], -1), pads);
  reload_all(m);
}

void launcher_binds_reset_player(LauncherModel* m, int p) {
  if (!m || !in_range(p, 1, PLAYERS)) return;
  const int q = p - 1;
  const Platform platform = platform_of(m);
  Change change(m);
  switch (platform) {
    case N64:
      // With a gamepad and a GUID both stores of a pad bind are reset, the GUID's map and device
      // 1; otherwise the keyboard, device 0. The devices are shared, hence the reload of every
      // player.
      if (source_is_gamepad(m, q) && has_pad_key(m, q)) {
        change.check(fui_n64_pad_binds_reset(n64_pad_file(), pad_key(m, q)), n64_pad_file());
        change.check(fui_n64_binds_reset_device(binds_file(N64), 1), binds_file(N64));
      } else {
        change.check(fui_n64_binds_reset_device(binds_file(N64), 0), binds_file(N64));
      }
      reload_all(m);
      return;
    case PSX:
      // The GUID alone decides here, not the chosen source: a player with one gets the pad map
      // reset and keeps the keyboard keys.
      if (has_pad_key(m, q))
        change.check(fui_psx_pad_binds_reset(psx_pad_file(), pad_key(m, q)), psx_pad_file());
      else
        change.check(fui_psx_binds_reset(binds_file(PSX), q), binds_file(PSX));
      break;
    case NES:
      change.check(fui_nes_binds_reset(binds_file(NES), q), binds_file(NES));
      break;
    case GENESIS:
      if (p > 2) return;
      change.check(fui_genesis_binds_reset(binds_file(GENESIS), q), binds_file(GENESIS));
      break;
    case GB:
      if (p != 1) return;
      change.check(fui_gb_binds_reset(binds_file(GB)), binds_file(GB));
      break;
    case GBA:
      // A gamepad player without a GUID has nothing to reset, and the keyboard keys are
      // deliberately not touched in its place.
      if (p == 1 && source_is_gamepad(m, 0)) {
        if (has_pad_key(m, 0))
          change.check(fui_pad_binds_reset(&kFuiGbaPadSpec, gba_pad_file(), pad_key(m, 0)), gba_pad_file());
        reload_all(m);
        return;
      }
      ferroxui_keybinds_reset_player(p);
      change.check(ferroxui_keybinds_save(), generic_file());
      break;
    default:
      ferroxui_keybinds_reset_player(p);
      change.check(ferroxui_keybinds_save(), generic_file());
      // SNES resets keys and pad together. They live in different files, and if both writes fail
      // the keybinds file is the one named.
      if (platform == SNES) change.check(snes_gamepad_reset_player(q), launcher_config_path());
      break;
  }
  reload_player_display(m, p);
}

// Writes the keys as they stand in memory, so a change whose earlier write failed gets another
// try.
void launcher_binds_save_psx_keyboard(LauncherModel* m, int p) {
  if (!m || platform_of(m) != PSX || !in_range(p, 1, PLAYERS)) return;
  Change change(m);
  change.check(fui_psx_binds_save(binds_file(PSX)), binds_file(PSX));
  reload_player_display(m, p);
}

// Has no model parameter, so a failure is shown on the model of the last load. The model's own
// zapper flags are not changed here.
void launcher_binds_set_zapper(int mouse, int crosshair) {
  Change change(s_model);
  change.check(fui_nes_zapper_set(binds_file(NES), mouse, crosshair), binds_file(NES));
}

// Camera keys exist for NES without host bindings; otherwise the call does nothing.
void launcher_binds_set_camera(LauncherModel* m, int input, int32_t code) {
  if (!m || platform_of(m) != NES || m->host_bindings || !in_range(input, 0, LAUNCHER_MODEL_CAMERA_BINDS - 1)) return;
  Change change(m);
  change.check(fui_nes_camera_bind_set(binds_file(NES), input, code), binds_file(NES));
  key_label(code, m->camera_text[input]);
}

void launcher_binds_reset_camera(LauncherModel* m) {
  if (!m || platform_of(m) != NES || m->host_bindings) return;
  Change change(m);
  change.check(fui_nes_camera_bind_reset(binds_file(NES)), binds_file(NES));
  launcher_binds_refresh_camera(m);
}

void launcher_binds_refresh_camera(LauncherModel* m) {
  if (!m || platform_of(m) != NES || m->host_bindings) return;
  for (int i = 0; i < LAUNCHER_MODEL_CAMERA_BINDS; ++i)
    key_label(fui_nes_camera_bind_get(binds_file(NES), i), m->camera_text[i]);
}
