// Controller profiles of the Controls page (PlayStation and Nintendo 64 in
// their controller stores, SNES in [Controller.<pad key>] sections of the
// host configuration file), and the binding of gamepad players to the
// connected controllers each frame and before a PlayStation launch.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/binds/fui_pad_binds.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_binds_internal.h"
#include "launcher/binds/launcher_ini.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"

namespace {

// Saves, renames, deletes and applies per-controller profiles, and decides which connected
// controller each gamepad player uses. PlayStation and Nintendo 64 go through a Store table of
// functions, so both share one set of operations; SNES writes its profiles as sections of the
// configuration file. The key in GuidP1 links a player to a profile, and most operations do
// nothing without it. Public calls mostly take players from 1 and turn them into an index q from
// 0. Syncing and hydrating bind keyless players first, since the names looked up afterwards depend
// on the key.
enum : int { PLAYERS = 8, NAME = 64, KEY = 40, LIST = 768, SECTION = 64 };
enum : int32_t { SOURCE_KEYBOARD = 1, SOURCE_GAMEPAD = 2 };

bool on_platform(const LauncherModel* m, const char* name) {
  return m && m->profile && m->profile->platform && strcmp(m->profile->platform, name) == 0;
}

bool valid_player(int p) { return p >= 1 && p <= PLAYERS; }
// Despite the P1 in their names, these arrays hold one element per player, indexed from 0.
bool is_gamepad(const LauncherModel* m, int q) { return m->settings.SourceP1[q] == SOURCE_GAMEPAD; }
const char* key_of(const LauncherModel* m, int q) { return m->settings.GuidP1[q]; }
bool has_key(const LauncherModel* m, int q) { return m->settings.GuidP1[q][0] != '\0'; }
// A gamepad player on a known controller (zero-based q).
bool keyed_gamepad(const LauncherModel* m, int q) { return is_gamepad(m, q) && has_key(m, q); }

// A name worth showing: not empty and not SDL's placeholder.
bool usable(const char* name) { return name && name[0] && strcmp(name, "Gamepad") != 0; }

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// snprintf cuts a long name to 63 bytes and always terminates it.
void set_name(char (&shown)[NAME], const char* name) { snprintf(shown, sizeof shown, "%s", name); }

// The shown name of a controller without one of its own.
void fallback_name(const char* key, char (&out)[NAME]) {
  // A long key is shortened to its last eight characters: "0123456789ab" has 12, so the text
  // starts at offset 4 and reads "456789ab" after the ellipsis. "abc" is shown whole, and a null
  // or empty key gives plain "Controller".
  const size_t length = key ? strlen(key) : 0;
  if (length == 0)
    snprintf(out, sizeof out, "Controller");
  else if (length < 8)
    snprintf(out, sizeof out, "Controller %s", key);
  else
    snprintf(out, sizeof out, "Controller \xE2\x80\xA6%s", key + length - 8);
}

// Whether a player other than `except` (zero-based) is on the controller
// with this key.
bool taken_by_key(const LauncherModel* m, const char* guid, int except, int players) {
  // A controller without a key can't be told apart by it, so it never counts as taken.
  if (!guid[0]) return false;
  for (int j = 0; j < players; ++j)
    if (j != except && keyed_gamepad(m, j) && strcmp(key_of(m, j), guid) == 0) return true;
  return false;
}

// Whether a player other than `except` remembers this controller instance.
bool taken_by_instance(const LauncherModel* m, int32_t instance, int except, int players) {
  // pad_index holds the instance number plus one, which leaves 0 free for "none remembered":
  // instance 0 is stored as 1. Adding in unsigned arithmetic avoids signed overflow.
  const int32_t number = int32_t(uint32_t(instance) + 1u);
  for (int j = 0; j < players; ++j)
    if (j != except && is_gamepad(m, j) && m->settings.pad_index[j] == number) return true;
  return false;
}

// When several listed controllers share a key, the first one is returned.
const LauncherGamepadInfo* pad_with_key(const LauncherGamepadInfo* pads, int count, const char* key) {
  for (int i = 0; i < count; ++i)
    if (pads[i].guid[0] && strcmp(pads[i].guid, key) == 0) return &pads[i];
  return nullptr;
}

void bind(LauncherModel* m, int q, const LauncherGamepadInfo& pad) {
  launcher_model_set_source(m, q, SOURCE_GAMEPAD, pad.instance_id, pad.name, pad.guid);
}

// PlayStation and Nintendo 64 share the controller store's operations.
struct Store {
  // A function rather than a fixed path, so the file is asked for at each operation.
  const char* (*file)();
  int (*save_profile)(const char*, const char*, const char*, int32_t, int32_t);
  int (*rename)(const char*, const char*, const char*);
  int (*remove)(const char*, const char*);
  int (*is_custom)(const char*, const char*);
  // Whether a save reloads every player's bindings or just those of the player saved.
  bool reload_all;
};

const Store kPsxStore = {launcher_binds_psx_pad_file, fui_psx_pad_binds_save_profile, fui_psx_pad_binds_rename,
                         fui_psx_pad_binds_delete,    fui_psx_pad_binds_name_is_custom, false};
const Store kN64Store = {launcher_binds_n64_pad_file, fui_n64_pad_binds_save_profile, fui_n64_pad_binds_rename,
                         fui_n64_pad_binds_delete,    fui_n64_pad_binds_name_is_custom, true};

void reload_all(LauncherModel* m) {
  // Reloading takes player numbers from 1, unlike the model's arrays.
  for (int p = 1; p <= PLAYERS; ++p) launcher_binds_reload_player(m, p);
}

void save_gamepad(const Store& store, LauncherModel* m, int p) {
  if (!valid_player(p) || !keyed_gamepad(m, p - 1)) return;
  const int q = p - 1;
  char name[NAME];
  // The name is settled before saving, so that the store and the model end up with the same one
  // even when the player had only a placeholder.
  if (usable(m->pad_name[q]))
    set_name(name, m->pad_name[q]);
  else
    fallback_name(key_of(m, q), name);
  const char* file = store.file();
  // The present custom flag is read and handed back, so a save keeps a renamed controller marked
  // as renamed.
  const int custom = store.is_custom(file, key_of(m, q));
  // Only the saved deadzone is limited: a model value of 130 is stored as 100 but stays 130 in the
  // model until it is reloaded.
  store.save_profile(file, key_of(m, q), name, custom, clamp(m->settings.Deadzone[q], 0, 100));
  set_name(m->pad_name[q], name);
  if (store.reload_all)
    reload_all(m);
  else
    launcher_binds_reload_player(m, p);
}

void rename_gamepad(const Store& store, LauncherModel* m, int p, const char* name) {
  // The player need not be on gamepad at the moment; a remembered key is enough to rename or
  // delete its profile.
  if (!valid_player(p) || !has_key(m, p - 1) || !name || !name[0]) return;
  store.rename(store.file(), key_of(m, p - 1), name);
  set_name(m->pad_name[p - 1], name);
}

void delete_gamepad(const Store& store, LauncherModel* m, int p) {
  if (!valid_player(p) || !has_key(m, p - 1)) return;
  char key[KEY];
  // A copy is needed because the loop below changes the sources of players, and key_of points into
  // the very field that may change.
  snprintf(key, sizeof key, "%s", key_of(m, p - 1));
  store.remove(store.file(), key);
  // Every gamepad player on the deleted controller goes back to the keyboard, not just player p.
  // The bindings are reloaded once all of them have moved.
  for (int j = 0; j < PLAYERS; ++j)
    if (keyed_gamepad(m, j) && strcmp(key_of(m, j), key) == 0)
      launcher_model_set_source(m, j, SOURCE_KEYBOARD, 0, nullptr, nullptr);
  reload_all(m);
}

// The SNES profile section of player q's controller.
void snes_section(const LauncherModel* m, int q, char (&section)[SECTION]) {
  snprintf(section, sizeof section, "Controller.%s", key_of(m, q));
}

// Whether the SNES operation applies to player p.
bool snes_player(const LauncherModel* m, int p) {
  return on_platform(m, "snes") && valid_player(p) && has_key(m, p - 1);
}

void snes_write(const LauncherModel* m, int q, const char* key, const char* value) {
  char section[SECTION];
  snes_section(m, q, section);
  launcher_ini_kv_write(launcher_config_path(), section, key, value);
}

// Player q's profile when the store calls its name custom: the store's name,
// else the fallback. Otherwise the shown name, or the connected
// controller's own, which the player then shows.
void save_for_launch(LauncherModel* m, int q, const char* file, const LauncherGamepadInfo* pads, int count) {
  const char* key = key_of(m, q);
  // A custom name is taken from the store, since the name shown in the model may differ from it.
  // In the other case the connected controller has the last word.
  const int custom = fui_psx_pad_binds_name_is_custom(file, key);
  char name[NAME] = {};
  if (custom) {
    fui_psx_pad_binds_name(file, key, name, sizeof name);
    if (!name[0]) fallback_name(key, name);
  } else {
    if (usable(m->pad_name[q]))
      set_name(name, m->pad_name[q]);
    else
      fallback_name(key, name);
    // With nothing connected, the name chosen above stands and the player's instance is left
    // alone.
    const LauncherGamepadInfo* pad = count > 0 ? pad_with_key(pads, count, key) : nullptr;
    if (pad && pad->name[0]) {
      set_name(name, pad->name);
      set_name(m->pad_name[q], name);
      m->pad_instance[q] = pad->instance_id;
    }
  }
  // Passing custom back keeps the name's status; the deadzone is limited to 0 to 100 for the
  // store.
  fui_psx_pad_binds_save_profile(file, key, name, custom, clamp(m->settings.Deadzone[q], 0, 100));
}

}  // namespace

void launcher_binds_save_psx_gamepad(LauncherModel* m, int p) {
  if (on_platform(m, "psx")) save_gamepad(kPsxStore, m, p);
}

void launcher_binds_rename_psx_gamepad(LauncherModel* m, int p, const char* name) {
  if (on_platform(m, "psx")) rename_gamepad(kPsxStore, m, p, name);
}

void launcher_binds_delete_psx_gamepad(LauncherModel* m, int p) {
  if (on_platform(m, "psx")) delete_gamepad(kPsxStore, m, p);
}

void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int index) {
  if (!on_platform(m, "psx")) return;
  // This call takes an index from 0, not a player number, and pulls it into range: -1 becomes 0
  // and 9 becomes 7.
  const int q = clamp(index, 0, PLAYERS - 1);
  if (!keyed_gamepad(m, q)) return;
  const char* file = launcher_binds_psx_pad_file();
  char name[NAME] = {};
  fui_psx_pad_binds_name(file, key_of(m, q), name, sizeof name);
  if (usable(name)) set_name(m->pad_name[q], name);
  // The stored deadzone replaces the model's value, while a missing or placeholder name leaves the
  // shown one in place.
  m->settings.Deadzone[q] = fui_psx_pad_binds_deadzone(file, key_of(m, q));
  launcher_binds_reload_player(m, q + 1);
}

void launcher_binds_hydrate_psx_pad_names(LauncherModel* m) {
  if (!on_platform(m, "psx")) return;
  const char* file = launcher_binds_psx_pad_file();
  for (int q = 0; q < PLAYERS; ++q) {
    // Names already fit to show are kept, so only empty or placeholder ones cost a lookup.
    if (!keyed_gamepad(m, q) || usable(m->pad_name[q])) continue;
    // The store's name goes straight into the model; if that is no better than a placeholder, the
    // text made from the key replaces it.
    fui_psx_pad_binds_name(file, key_of(m, q), m->pad_name[q], sizeof m->pad_name[q]);
    if (!usable(m->pad_name[q])) fallback_name(key_of(m, q), m->pad_name[q]);
  }
}

int launcher_binds_psx_known_count() { return fui_psx_pad_binds_known_count(launcher_binds_psx_pad_file()); }

int launcher_binds_psx_known_at(int n, char* key, int key_capacity, char* name, int name_capacity) {
  return fui_psx_pad_binds_known_at(launcher_binds_psx_pad_file(), n, key, key_capacity, name, name_capacity) ? 1
                                                                                                               : 0;
}

int launcher_binds_psx_name_is_custom(const char* key) {
  if (!key || !key[0]) return 0;
  return fui_psx_pad_binds_name_is_custom(launcher_binds_psx_pad_file(), key) ? 1 : 0;
}

void launcher_binds_save_n64_gamepad(LauncherModel* m, int p) {
  if (on_platform(m, "n64")) save_gamepad(kN64Store, m, p);
}

void launcher_binds_rename_n64_gamepad(LauncherModel* m, int p, const char* name) {
  if (on_platform(m, "n64")) rename_gamepad(kN64Store, m, p, name);
}

void launcher_binds_delete_n64_gamepad(LauncherModel* m, int p) {
  if (on_platform(m, "n64")) delete_gamepad(kN64Store, m, p);
}

int launcher_binds_snes_profile_exists(const LauncherModel* m, int p) {
  if (!snes_player(m, p)) return 0;
  char value[NAME] = {};
  // Either a button list or a name makes a profile. Empty values count as absent, so a deleted
  // profile, whose values are blanked, is reported as missing.
  if (snes_profile_get(key_of(m, p - 1), "Controls", value, sizeof value)) return 1;
  return snes_profile_get(key_of(m, p - 1), "Name", value, sizeof value) ? 1 : 0;
}

void launcher_binds_save_snes_gamepad(LauncherModel* m, int p) {
  if (!snes_player(m, p)) return;
  const int q = p - 1;
  char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY];
  // The buttons come from the player's list in the configuration file, not from the texts on the
  // page, so an edit must be written there before it can be saved to a profile.
  snes_gamepad_read_config_order(q, entries);
  char list[LIST] = {};
  size_t used = 0;
  // snprintf returns the length it wanted, so a cut entry pushes used past the end. The loop
  // condition then stops before the next size is computed, leaving a shortened but terminated
  // list.
  for (int i = 0; i < SNES_PAD_SLOTS && used < sizeof list - 1; ++i) {
    const int wrote = snprintf(list + used, sizeof list - used, "%s%s", i ? ", " : "", entries[i]);
    if (wrote < 0) break;
    used += size_t(wrote);
  }
  snes_write(m, q, "Controls", list);
  char deadzone[16];
  snprintf(deadzone, sizeof deadzone, "%d", clamp(m->settings.Deadzone[q], 0, 100));
  snes_write(m, q, "Deadzone", deadzone);
  // Without a shown name, the Name already in the profile is kept.
  if (m->pad_name[q][0]) snes_write(m, q, "Name", m->pad_name[q]);
}

void launcher_binds_rename_snes_gamepad(LauncherModel* m, int p, const char* name) {
  if (!snes_player(m, p) || !name || !name[0]) return;
  snes_write(m, p - 1, "Name", name);
  // Marks the name as chosen by the user; deleting the profile sets this back to 0.
  snes_write(m, p - 1, "NameCustom", "1");
  set_name(m->pad_name[p - 1], name);
}

void launcher_binds_delete_snes_gamepad(LauncherModel* m, int p) {
  if (!snes_player(m, p)) return;
  // Deleting blanks the values and leaves the section in place. The player also stays on the
  // controller, unlike in delete_gamepad.
  snes_write(m, p - 1, "Controls", "");
  snes_write(m, p - 1, "Name", "");
  snes_write(m, p - 1, "NameCustom", "0");
  snes_write(m, p - 1, "Deadzone", "");
}

void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int p) {
  if (!snes_player(m, p)) return;
  const int q = p - 1;
  const char* key = key_of(m, q);
  char list[LIST] = {};
  // A profile without a button list leaves the player's current map alone.
  if (snes_profile_get(key, "Controls", list, sizeof list)) {
    char list_key[16];
    // The same naming as in the SNES pad map: player 1 uses "Controls" and player 2 "ControlsP2".
    if (p == 1)
      snprintf(list_key, sizeof list_key, "Controls");
    else
      snprintf(list_key, sizeof list_key, "ControlsP%d", p);
    launcher_ini_kv_write(launcher_config_path(), "GamepadMap", list_key, list);
  }
  char deadzone[16] = {};
  // A missing or blank deadzone gives 10. A stored "250" becomes 100, and text without a leading
  // number becomes 0.
  m->settings.Deadzone[q] =
      snes_profile_get(key, "Deadzone", deadzone, sizeof deadzone) ? clamp(atoi(deadzone), 0, 100) : 10;
  char name[NAME] = {};
  if (snes_profile_get(key, "Name", name, sizeof name)) set_name(m->pad_name[q], name);
  // Comes last, after the profile's list has been written to [GamepadMap].
  launcher_binds_reload_player(m, p);
}

void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherGamepadInfo* pads, int count) {
  if (!on_platform(m, "psx")) return;
  const char* file = launcher_binds_psx_pad_file();
  // A null list is handled as no controllers connected.
  if (!pads) count = 0;
  const int n = launcher_model_visible_player_count(m);
  for (int k = 0; k < n && k < PLAYERS; ++k) {
    if (!is_gamepad(m, k)) continue;
    if (!has_key(m, k)) {
      if (count > 0) {
        // The fallback when every controller is taken: the player then shares the first one.
        const LauncherGamepadInfo* pick = &pads[0];
        for (int i = 0; i < count; ++i)
          if (pads[i].guid[0] && !taken_by_key(m, pads[i].guid, k, PLAYERS)) {
            pick = &pads[i];
            break;
          }
        bind(m, k, *pick);
      } else {
        char key[KEY] = {};
        char name[NAME] = {};
        // With nothing connected, the player gets the first known controller from the store that
        // no other player uses, so its profile can still be shown. If the store has none left, the
        // player stays without a key.
        for (int i = 0; fui_psx_pad_binds_known_at(file, i, key, sizeof key, name, sizeof name); ++i) {
          // Both buffers are cleared before the next entry, so nothing of a skipped one can carry
          // over.
          if (key[0] && taken_by_key(m, key, k, PLAYERS)) {
            memset(key, 0, sizeof key);
            memset(name, 0, sizeof name);
            continue;
          }
          char shown[NAME];
          if (usable(name))
            set_name(shown, name);
          else
            fallback_name(key, shown);
          launcher_model_set_source(m, k, SOURCE_GAMEPAD, 0, shown, key);
          break;
        }
      }
    }
    // Looked up afresh, because the step above may just have given the player a key.
    if (!has_key(m, k)) continue;
    const char* key = key_of(m, k);
    const LauncherGamepadInfo* pad = count > 0 ? pad_with_key(pads, count, key) : nullptr;
    if (pad) {
      m->pad_instance[k] = pad->instance_id;
      // A name chosen by the user wins over the one the controller reports.
      if (fui_psx_pad_binds_name_is_custom(file, key)) {
        char stored[NAME] = {};
        fui_psx_pad_binds_name(file, key, stored, sizeof stored);
        if (stored[0]) set_name(m->pad_name[k], stored);
      } else if (usable(pad->name) && strcmp(pad->name, m->pad_name[k]) != 0) {
        set_name(m->pad_name[k], pad->name);
        fui_psx_pad_binds_remember(file, key, m->pad_name[k], -1);
      }
    } else {
      // The controller is known but not connected: the stored name comes first, then the name
      // already shown, then one made from the key.
      char stored[NAME] = {};
      fui_psx_pad_binds_name(file, key, stored, sizeof stored);
      if (usable(stored))
        set_name(m->pad_name[k], stored);
      else if (!usable(m->pad_name[k]))
        fallback_name(key, m->pad_name[k]);
      // Clears the instance of a controller that is gone, so that a stale number isn't kept.
      m->pad_instance[k] = 0;
    }
  }
}

void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherGamepadInfo* pads, int count) {
  if (!on_platform(m, "snes") || m->players < 1) return;
  const int players = m->players;
  const int c = players > PLAYERS ? PLAYERS : players;
  // A null list and an empty one differ here: null leaves the remembered controllers as they are,
  // while an empty list means none is connected and clears them.
  const bool listed = pads != nullptr;
  if (!listed) count = 0;
  if (listed && count > 0) {
    for (int i = 0; i < c; ++i) {
      if (!is_gamepad(m, i) || has_key(m, i)) continue;
      for (int n = 0; n < count; ++n) {
        // Compares instances rather than keys, so two controllers of the same model can go to two
        // players.
        if (!pads[n].guid[0] || taken_by_instance(m, pads[n].instance_id, i, players)) continue;
        bind(m, i, pads[n]);
        // Applied at once, so a newly bound player starts with the buttons, deadzone and name of
        // the profile.
        launcher_binds_apply_snes_pad_profile(m, i + 1);
        break;
      }
    }
  }
  if (listed) {
    for (int i = 0; i < c; ++i) {
      if (!keyed_gamepad(m, i)) continue;
      // A reference, so the assignments below change the saved setting itself.
      int32_t& remembered = m->settings.pad_index[i];
      if (remembered != 0) {
        if (count < 1) {
          remembered = 0;
          continue;
        }
        bool present = false;
        // A remembered controller that is still listed keeps its player. Otherwise the number is
        // forgotten and the search below looks for a free controller with the same key.
        for (int n = 0; n < count && !present; ++n) present = int32_t(uint32_t(pads[n].instance_id) + 1u) == remembered;
        if (present) continue;
        remembered = 0;
      }
      if (count < 1) continue;
      for (int n = 0; n < count; ++n) {
        if (strcmp(pads[n].guid, key_of(m, i)) != 0 || taken_by_instance(m, pads[n].instance_id, i, players))
          continue;
        // Stored plus one, as taken_by_instance expects, so later players in this loop already see
        // the controller as taken.
        remembered = int32_t(uint32_t(pads[n].instance_id) + 1u);
        m->pad_instance[i] = pads[n].instance_id;
        break;
      }
    }
  }
  for (int i = 0; i < c; ++i) {
    if (!keyed_gamepad(m, i)) continue;
    char name[NAME] = {};
    // A stored name wins, and the connected controller's instance is then not touched here.
    if (snes_profile_get(key_of(m, i), "Name", name, sizeof name)) {
      set_name(m->pad_name[i], name);
      continue;
    }
    const LauncherGamepadInfo* pad = count > 0 ? pad_with_key(pads, count, key_of(m, i)) : nullptr;
    if (pad) {
      set_name(m->pad_name[i], pad->name);
      m->pad_instance[i] = pad->instance_id;
    }
  }
}

void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherGamepadInfo* pads, int count) {
  if (!on_platform(m, "psx")) return;
  const char* file = launcher_binds_psx_pad_file();
  if (!pads) count = 0;
  // Goes over all eight player slots, whereas the sync stops at the visible ones.
  for (int k = 0; k < PLAYERS; ++k) {
    if (!is_gamepad(m, k)) continue;
    if (!has_key(m, k) && count > 0) {
      // Stays the choice when every controller is already taken, so a gamepad player is never left
      // unbound while one is connected.
      const LauncherGamepadInfo* pick = &pads[0];
      // Player 1 takes the first controller; the others the first one no
      // earlier player is on.
      for (int i = 0; k > 0 && i < count; ++i)
        if (!taken_by_key(m, pads[i].guid, k, k)) {
          pick = &pads[i];
          break;
        }
      bind(m, k, *pick);
    }
    // Also covers players bound earlier, so each one with a key has a profile in the store before
    // the launch. Those still without a key are skipped.
    if (has_key(m, k)) save_for_launch(m, k, file, pads, count);
  }
}
