// The [KeyMap] section: the launcher's hotkey chords and the PlayStation
// assist keys.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/binds/binds_text_internal.h"
#include "launcher/binds/launcher_ini.h"
#include "launcher/binds/launcher_ini_internal.h"
#include "launcher/core/launcher_model.h"

// Keeps the hotkey chords and assist keys of a model in step with the [KeyMap] section of the
// configuration file. Reading fills the model from the section; setting a key changes the model
// first and then writes that one line. Both setters end in settle, which tracks failed lines as
// bits in keymap_unsaved, retries them after a later write succeeds and sets the status line. A
// failed write therefore leaves the new key on show while the file still holds the old one.
const char* const kHotkeyKey[LAUNCHER_INI_HOTKEYS] = {
    "Fullscreen",  "Reset",         "Pause",         "PauseDimmed",   "Turbo",
    "WindowBigger", "WindowSmaller", "VolumeUp",     "VolumeDown",    "DisplayPerf",
    "ToggleRenderer", "SolarBrighter", "SolarDimmer", "SolarLive",    "Rewind",
    "SaveStateMenu", "OpenLauncher", "TurboToggle",  "QuickSave",     "QuickLoad",
};

// Runs parallel to kHotkeyKey, so a new hotkey needs an entry at the same index in both tables:
// index 7 pairs VolumeUp with "Keypad +".
const char* const kHotkeyDef[LAUNCHER_INI_HOTKEYS] = {
    "Alt+Return", "Ctrl+R", "Shift+P", "P",  "Tab", "",   "",       "Keypad +", "Keypad -", "F",
    "R",          "",       "",        "",   "F8",  "F7", "Ctrl+L", "F9",       "F5",       "Shift+F5",
};

// These names also occur in kHotkeyKey, so on PlayStation one line of the file feeds both a hotkey
// text and an assist key.
const char* const psx_keys[LAUNCHER_INI_PSX_ASSISTS] = {"Rewind", "SaveStateMenu", "Turbo", "TurboToggle"};
const int32_t kPsxAssistDefaultKeys[LAUNCHER_INI_PSX_ASSISTS] = {65, 64, 43, 66};

namespace {

// Each mask joins SDL's left and right bit of a modifier, so either key counts: 0x0040 or 0x0080
// for Ctrl.
enum : uint32_t { MOD_CTRL = 0x00C0, MOD_ALT = 0x0300, MOD_SHIFT = 0x0003 };

// The model's text for no key; the file gets "None" instead, and write_hotkey translates between
// the two.
const char* const kUnbound = "(unbound)";

bool is_psx(const LauncherModel* model) {
  return model->profile && model->profile->platform && strcmp(model->profile->platform, "psx") == 0;
}

// The assist keys [KeyMap] holds for this model: min(4, assist count).
int psx_assists(const LauncherModel* model) {
  const int count = model->assist_count < 0 ? 0 : model->assist_count;
  return count < LAUNCHER_INI_PSX_ASSISTS ? count : LAUNCHER_INI_PSX_ASSISTS;
}

bool shows_unbound(const std::string& value) {
  return value.empty() || launcher_ini_same(value, "None") || launcher_ini_same(value, kUnbound);
}

// Position of the first assist bit in keymap_unsaved. Hotkey i owns bit i and assist j owns bit
// ASSIST_BIT + j, so the two groups together must fit in 32 bits.
enum : uint32_t { ASSIST_BIT = LAUNCHER_INI_HOTKEYS };

int write_hotkey(const LauncherModel* model, int index) {
  const char* shown = model->hotkey_text[index];
  return launcher_ini_kv_write(launcher_config_path(), "KeyMap", kHotkeyKey[index],
                               strcmp(shown, kUnbound) == 0 ? "None" : shown);
}

int write_assist(const LauncherModel* model, int index) {
  const int32_t scancode = model->settings.assist_keys[index];
  // A scancode of zero or less, or one without a name, is written as "None".
  const char* name = scancode > 0 ? binds_scancode_name(scancode) : nullptr;
  return launcher_ini_kv_write(launcher_config_path(), "KeyMap", psx_keys[index], name ? name : "None");
}

// After the change of bit was written (or not): the lines earlier changes
// left unwritten go too, and the status line tells what the file still lacks.
int settle(LauncherModel* model, uint32_t bit, int written) {
  // errno is taken before any other call can change it.
  int error = written ? 0 : errno;
  if (written) {
    model->keymap_unsaved &= ~bit;
    for (int i = 0; i < LAUNCHER_INI_HOTKEYS + LAUNCHER_INI_PSX_ASSISTS; ++i) {
      const uint32_t other = 1u << i;
      if (!(model->keymap_unsaved & other)) continue;
      const bool assist = i >= int(ASSIST_BIT);
      // The model may since have changed platform or have fewer assists; such a bit no longer has
      // a line to write and is dropped.
      if (assist && (!is_psx(model) || i - int(ASSIST_BIT) >= psx_assists(model))) {
        model->keymap_unsaved &= ~other;
        continue;
      }
      if (assist ? write_assist(model, i - int(ASSIST_BIT)) : write_hotkey(model, i)) {
        model->keymap_unsaved &= ~other;
      } else {
        // The first failure ends the retries; the remaining bits stay set for the next successful
        // change.
        error = errno;
        break;
      }
    }
  } else {
    model->keymap_unsaved |= bit;
  }
  // EIO stands in when a write failed without setting errno.
  if (model->keymap_unsaved)
    launcher_status_not_saved(model, launcher_config_path(), strerror(error ? error : EIO));
  else
    launcher_status_saved(model, launcher_config_path());
  // Reports the caller's own change, even when a retry of another line failed.
  return written;
}

}  // namespace

void launcher_binds_default_assist_keys(LauncherModel* model) {
  if (!model || !is_psx(model)) return;
  for (int j = 0; j < psx_assists(model); ++j) {
    model->assist_default_keys[j] = kPsxAssistDefaultKeys[j];
    model->settings.assist_keys[j] = kPsxAssistDefaultKeys[j];
  }
}

void launcher_binds_read_keymap(LauncherModel* model) {
  if (!model) return;
  model->keymap_unsaved = 0;  // the page shows the file again
  const bool psx = is_psx(model);
  const int assists = psx_assists(model);
  // Keys absent from the section leave the model's values as they were, so defaults must be in
  // place before this call.
  launcher_ini_scan(launcher_config_path(), "KeyMap", {false, true},
                    [&](const std::string& key, const std::string& value) {
                      for (int i = 0; i < LAUNCHER_INI_HOTKEYS; ++i) {
                        if (!launcher_ini_same(key, kHotkeyKey[i])) continue;
                        launcher_ini_copy(model->hotkey_text[i], sizeof model->hotkey_text[i],
                                          shows_unbound(value) ? kUnbound : value);
                        break;
                      }
                      // No return after a hotkey match: on PlayStation the same line may also name
                      // an assist key.
                      if (!psx) return true;
                      for (int j = 0; j < assists; ++j) {
                        if (!launcher_ini_same(key, psx_keys[j])) continue;
                        // An assist is a single key, so a chord or a list counts as unbound:
                        // "Shift+F5" gives 0.
                        model->settings.assist_keys[j] =
                            value.find_first_of("+,") != std::string::npos ? 0 : binds_scancode_of(value);
                        break;
                      }
                      return true;
                    });
}

int launcher_binds_set_hotkey(LauncherModel* model, int index, int32_t key, uint32_t modifiers) {
  if (!model || index < 0 || index >= LAUNCHER_INI_HOTKEYS) return 0;
  char text[64] = "None";
  if (key != 0) {
    const char* name = SDL_GetKeyName(SDL_Keycode(key));
    if (name && name[0]) {
      char chord[96];
      // The modifier order is fixed whatever was pressed first: modifiers 0x0041 with R give
      // "Ctrl+Shift+R".
      snprintf(chord, sizeof chord, "%s%s%s%s", (modifiers & MOD_CTRL) ? "Ctrl+" : "",
               (modifiers & MOD_ALT) ? "Alt+" : "", (modifiers & MOD_SHIFT) ? "Shift+" : "", name);
      launcher_ini_copy(text, sizeof text, chord);
    }
  }
  launcher_ini_copy(model->hotkey_text[index], sizeof model->hotkey_text[index],
                    strcmp(text, "None") == 0 ? kUnbound : text);
  return settle(model, 1u << index, launcher_ini_kv_write(launcher_config_path(), "KeyMap", kHotkeyKey[index], text));
}

int launcher_binds_set_assist_key(LauncherModel* model, int index, int32_t scancode) {
  if (!model || !is_psx(model) || index < 0 || index >= psx_assists(model)) return 0;
  // Set before the write, because write_assist takes its value from the model.
  model->settings.assist_keys[index] = scancode;
  return settle(model, 1u << (ASSIST_BIT + index), write_assist(model, index));
}
