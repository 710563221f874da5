// The model's console peripherals and per-game options: memory cards, the
// multitap, player and room counts, the stylus, the light gun, pak ports,
// the audio device, the native save file, MSU-1, the solar sensor, integer
// scaling, HD packs and the skip-launcher confirmation. Launcher thread only.
//
// Sections: memory cards; players; stylus and light gun; pak ports; audio and
// the native save; per-game options.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/binds/ferroxui_memcard.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "platform/files.h"

namespace {

// Changes and answers questions about the model's console options, and copies, backs up or clears
// the native save. A setter first checks its slot, its port or whether the option is offered, and
// otherwise returns without a change. Where a path has derived data, as with cards and paks, the
// old data is cleared before the file is inspected again. The visible player count feeds the
// selected player and the number of pak ports, so the multitap setting reaches both.
enum : int32_t {
  CARD_SLOTS = 2,
  CARD_BLOCKS = 15,
  // Bit i stands for block i: 1 + 4 + 32 = 37. Likewise 1 + 8 = 9 below.
  CARD_PREVIEW_SLOT0 = 37,  // blocks 0, 2 and 5
  CARD_PREVIEW_SLOT1 = 9,   // blocks 0 and 3
  ROOM_MAX = 8,
  BACKUP_PATH_MAX = 599,    // "%s.bak" of the native save
};

// Without a profile or platform name this is false, so rules tied to one platform stay off.
bool is_platform(const LauncherModel* m, const char* name) {
  return m->profile && m->profile->platform && strcmp(m->profile->platform, name) == 0;
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Includes the null check, so callers can use the model right after it.
bool card_slot(const LauncherModel* m, int32_t slot) { return m && slot >= 0 && slot < CARD_SLOTS; }

// True when all players share one pad mode and that mode is 2; the multitap's analog option is
// then withdrawn.
bool pad_modes_fixed_to_2(const LauncherModel* m) {
  return m->pad_modes_offered && !m->per_player_pad_modes && m->default_pad_mode == 2;
}

// The player count as the screens show it: 1..8, and two on "psx" until the
// multitap is on.
int32_t visible_players(const LauncherModel* m) {
  // Four players on "psx" show as 2 with the multitap off and 4 with it on; elsewhere they show as
  // 4. A count of 0 shows as 1.
  const int32_t n = clamp(m->players, 1, FERROX_LAUNCHER_PLAYERS);
  return is_platform(m, "psx") && n > 2 && !m->settings.multitap ? 2 : n;
}

// current_player counts from 0. With index 3 selected and two players visible it moves to 1.
void keep_selected_player_visible(LauncherModel* m) {
  const int32_t visible = visible_players(m);
  if (m->current_player >= visible) m->current_player = visible - 1;
}

// Needs an inspect callback and a path, which the caller has checked. The caller has also cleared
// the valid flag, so the early return leaves the slot marked as not read.
void inspect_card(LauncherModel* m, int32_t slot) {
  FerroxLauncherCMemcardInfo info;
  // Zeroed first, so a field the callback does not fill reads as 0.
  memset(&info, 0, sizeof info);
  if (!m->memcard_inspect(m->settings.memcard_path[slot], &info)) return;
  uint16_t mask = 0;
  // The 15 blocks fit the 16-bit mask. Blocks 0 and 3 in use give 1 + 8 = 9.
  for (int32_t i = 0; i < CARD_BLOCKS; ++i)
    if (info.blocks[i]) mask = uint16_t(mask | (1u << i));
  m->memcard_blocks[slot] = mask;
  m->memcard_formatted[slot] = info.formatted != 0;
  m->memcard_valid[slot] = 1;
}

// The upper bound follows the visible players, so a port can stop accepting changes when the
// multitap goes off.
bool pak_port(const LauncherModel* m, int32_t port) {
  return m && port >= 0 && port < launcher_model_pak_ports(m);
}

// Removes blanks and tabs at both ends and cuts to size - 1 characters.
void store_trimmed(char* out, size_t size, const char* text) {
  // Blanks inside the text stay: "  12 34 " becomes "12 34". The size must be at least 1, or size
  // - 1 would wrap around.
  const char* begin = text ? text : "";
  while (*begin == ' ' || *begin == '\t') ++begin;
  size_t n = strlen(begin);
  while (n > 0 && (begin[n - 1] == ' ' || begin[n - 1] == '\t')) --n;
  // The cut comes after the trimming, so blanks at the ends do not use up room.
  if (n > size - 1) n = size - 1;
  memcpy(out, begin, n);
  out[n] = 0;
}

// An answer of the room-size callback above 1, capped; 0 when none.
int32_t room_answer(const LauncherModel* m, int32_t hosting, int32_t players) {
  if (!m->netplay_available || !m->netplay || !m->netplay->room_max_players) return 0;
  const int32_t answer = m->netplay->room_max_players(m->netplay->user_data, hosting, players);
  // An answer of 1 or less counts as no answer, and 12 is capped to 8.
  return answer > 1 ? (answer > ROOM_MAX ? ROOM_MAX : answer) : 0;
}

}  // namespace

// ---- Memory cards -----------------------------------------------------------------------

int32_t launcher_model_memcard_slot_count(const LauncherModel* model, int32_t requested) {
  // A model limit of 0 or less means no limit, and a request below the limit is returned
  // unchanged.
  if (model && model->memcard_slots > 0 && requested > model->memcard_slots) return model->memcard_slots;
  return requested;
}

void launcher_model_set_memcard_path(LauncherModel* model, int32_t slot, const char* path) {
  if (!card_slot(model, slot)) return;
  safe_copy(model->settings.memcard_path[slot], sizeof model->settings.memcard_path[slot], path);
  // What was known about the old card is dropped before the new one is inspected, so a failed
  // inspection cannot leave the old card's blocks on show.
  model->memcard_new[slot] = 0;
  model->memcard_valid[slot] = 0;
  model->memcard_formatted[slot] = 0;
  if (model->memcard_inspect && model->settings.memcard_path[slot][0]) inspect_card(model, slot);
}

int32_t launcher_model_new_memcard(LauncherModel* model, int32_t slot, const char* path) {
  if (!card_slot(model, slot) || !path || !path[0]) return 0;
  // The formatter returns 0 on success. On failure the slot keeps its present card.
  if (ferroxui_memcard_format_file(path) != 0) return 0;
  launcher_model_set_memcard_path(model, slot, path);
  // Has to follow launcher_model_set_memcard_path, which clears this flag.
  model->memcard_new[slot] = 1;
  return 1;
}

void launcher_model_toggle_memcard(LauncherModel* model, int32_t slot) {
  if (!card_slot(model, slot)) return;
  model->settings.memcard_inserted[slot] = !model->settings.memcard_inserted[slot];
}

// Returns a bit mask with one bit per block, not a count. An inspected card comes first, then the
// empty answer, then a preview.
uint16_t launcher_model_memcard_blocks_used(const LauncherModel* model, int32_t slot) {
  if (!card_slot(model, slot)) return 0;
  if (model->memcard_valid[slot]) return model->memcard_blocks[slot];
  // A new card has no blocks in use. Where an inspector exists, a card it could not read also
  // shows none, because the preview would pass for real contents.
  if (model->memcard_new[slot] || model->memcard_inspect) return 0;
  if (model->profile && model->profile->card_preview && model->profile->card_preview(model, slot))
    return model->memcard_blocks[slot];
  // Reached only without an inspector and without a preview from the profile.
  return slot == 0 ? CARD_PREVIEW_SLOT0 : CARD_PREVIEW_SLOT1;
}

// ---- Players ------------------------------------------------------------------------------

bool launcher_model_multitap_available(const LauncherModel* model) {
  return model && model->players > 2 && is_platform(model, "psx");
}

bool launcher_model_multitap_enabled(const LauncherModel* model) {
  // The stored setting may still be on where the multitap is not available, so ask this function
  // rather than the setting.
  return launcher_model_multitap_available(model) && model->settings.multitap;
}

void launcher_model_toggle_multitap(LauncherModel* model) {
  if (!launcher_model_multitap_available(model)) return;
  model->settings.multitap = !model->settings.multitap;
  // Switching off hides the players past the second, and the selection must not stay on one of
  // them.
  keep_selected_player_visible(model);
}

bool launcher_model_multitap_analog_available(const LauncherModel* model) {
  // Does not depend on the multitap being switched on, so the analog choice can be made
  // beforehand.
  return launcher_model_multitap_available(model) && !pad_modes_fixed_to_2(model);
}

bool launcher_model_multitap_analog_enabled(const LauncherModel* model) {
  return launcher_model_multitap_analog_available(model) && model->settings.multitap_analog;
}

void launcher_model_toggle_multitap_analog(LauncherModel* model) {
  if (!launcher_model_multitap_analog_available(model)) return;
  model->settings.multitap_analog = !model->settings.multitap_analog;
}

int32_t launcher_model_visible_player_count(const LauncherModel* model) {
  return model ? visible_players(model) : 1;
}

// The callback's answer wins, then the game's player count, then 2. Without an answer 4 players
// give 4, 12 give 8, and both 1 and 0 give 2, so a room has at least two places.
int32_t launcher_model_netplay_room_max_players(const LauncherModel* model, int32_t hosting) {
  if (!model) return 2;
  const int32_t players = model->players;
  if (players > 0) {
    const int32_t answer = room_answer(model, hosting, players);
    if (answer) return answer;
    if (players != 1) return players > ROOM_MAX ? ROOM_MAX : players;
    return 2;
  }
  const int32_t answer = room_answer(model, hosting, 0);
  return answer ? answer : 2;
}

// ---- Stylus and light gun ---------------------------------------------------------------

bool launcher_model_virtual_stylus_available(const LauncherModel* model) {
  return model && model->stylus_offered;
}

bool launcher_model_virtual_stylus_enabled(const LauncherModel* model) {
  // Only a negative setting means off; 0 counts as on.
  return launcher_model_virtual_stylus_available(model) && model->settings.virtual_stylus >= 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* model) {
  if (!launcher_model_virtual_stylus_available(model)) return;
  // Writes -1 or 1 and not 0, so the first toggle from 0 switches the stylus off.
  model->settings.virtual_stylus = model->settings.virtual_stylus >= 0 ? -1 : 1;
}

namespace {

// After one of the light gun's flags flipped: the binding files, or the
// change value the host reads.
void zapper_changed(LauncherModel* m, bool mouse) {
  // Must be called after the flip, since it passes on the new values. Without host bindings both
  // flags are stored together; otherwise only the changed one is reported, as 1 for on and -1 for
  // off.
  if (!m->host_bindings) {
    launcher_binds_set_zapper(m->zapper_mouse, m->zapper_crosshair);
  } else if (mouse) {
    m->zapper_mouse_change = m->zapper_mouse ? 1 : -1;
  } else {
    m->zapper_crosshair_change = m->zapper_crosshair ? 1 : -1;
  }
}

}  // namespace

void launcher_model_toggle_zapper_mouse(LauncherModel* model) {
  if (!model || !model->light_gun_offered) return;
  model->zapper_mouse = !model->zapper_mouse;
  zapper_changed(model, true);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel* model) {
  if (!model || !model->light_gun_offered) return;
  model->zapper_crosshair = !model->zapper_crosshair;
  zapper_changed(model, false);
}

// ---- Pak ports ------------------------------------------------------------------------------

int32_t launcher_model_pak_ports(const LauncherModel* model) {
  if (!model) return 0;
  const int32_t n = visible_players(model);
  // With paks on every port the count follows the visible players alone. Otherwise the smaller
  // number wins: 4 players and 1 pak port give 1. Both are held between 0 and the array size.
  if (model->profile && model->profile->paks_every_port) return clamp(n, 0, LAUNCHER_MODEL_TPAK_PORTS);
  return clamp(n < model->tpak_ports ? n : model->tpak_ports, 0, LAUNCHER_MODEL_TPAK_PORTS);
}

void lm_inspect_tpak(LauncherModel* model, int32_t port) {
  // Checks against the array size and not the visible ports, so a port hidden at the moment can be
  // inspected too.
  if (!model || port < 0 || port >= LAUNCHER_MODEL_TPAK_PORTS) return;
  memset(&model->tpak_info[port], 0, sizeof model->tpak_info[port]);
  model->tpak_valid[port] = 0;
  const char* rom = model->settings.tpak_rom[port];
  const char* save = model->settings.tpak_save[port];
  // Without a callback or a ROM the port stays cleared and not valid.
  if (!model->tpak_inspect || !rom[0]) return;
  // The callback gets null when no save is chosen. If it refuses, the info is zeroed again,
  // because it may have been partly filled.
  if (model->tpak_inspect(rom, save[0] ? save : nullptr, &model->tpak_info[port], model))
    model->tpak_valid[port] = 1;
  else
    memset(&model->tpak_info[port], 0, sizeof model->tpak_info[port]);
}

void launcher_model_set_tpak_rom(LauncherModel* model, int32_t port, const char* path) {
  if (!pak_port(model, port)) return;
  safe_copy(model->settings.tpak_rom[port], sizeof model->settings.tpak_rom[port], path);
  // Choosing a ROM switches the port on even if it was switched off before. An empty path leaves
  // the state alone.
  if (model->settings.tpak_rom[port][0]) model->settings.tpak_state[port] = 1;
  lm_inspect_tpak(model, port);
}

void launcher_model_set_tpak_save(LauncherModel* model, int32_t port, const char* path) {
  if (!pak_port(model, port)) return;
  safe_copy(model->settings.tpak_save[port], sizeof model->settings.tpak_save[port], path);
  // The inspection takes the ROM and the save together, so a new save calls for a fresh one.
  lm_inspect_tpak(model, port);
}

void launcher_model_clear_tpak(LauncherModel* model, int32_t port) {
  if (!pak_port(model, port)) return;
  model->settings.tpak_rom[port][0] = 0;
  model->settings.tpak_save[port][0] = 0;
  // Back to 0, which follows the ROM; with the ROM gone the port reads as off.
  model->settings.tpak_state[port] = 0;
  memset(&model->tpak_info[port], 0, sizeof model->tpak_info[port]);
  model->tpak_valid[port] = 0;
}

bool launcher_model_tpak_enabled(const LauncherModel* model, int32_t port) {
  if (!pak_port(model, port)) return false;
  const int32_t state = model->settings.tpak_state[port];
  // Positive is on, negative is off, and 0 is on only while a ROM is set.
  return state > 0 || (state == 0 && model->settings.tpak_rom[port][0]);
}

void launcher_model_toggle_tpak(LauncherModel* model, int32_t port) {
  if (!pak_port(model, port)) return;
  // Stores an explicit choice: a port at 0 with a ROM reads as on and so becomes -1.
  model->settings.tpak_state[port] = launcher_model_tpak_enabled(model, port) ? -1 : 1;
}

// ---- Audio and the native save ------------------------------------------------------------

void launcher_model_set_audio_device(LauncherModel* model, const char* name) {
  if (!model) return;
  safe_copy(model->settings.audio_device, sizeof model->settings.audio_device, name);
}

// The result may point into the model's settings, so its text changes when another device is set.
const char* launcher_model_audio_device_label(const LauncherModel* model) {
  if (!model || !model->settings.audio_device[0]) return "(system default)";
  return model->settings.audio_device;
}

// Returns -1 when there is no path or the file cannot be opened, which keeps an absent save apart
// from an empty one of size 0.
long long launcher_native_save_size(const char* path) {
  if (!path || !path[0]) return -1;
  char* native = lm_native_save_path_wide(path);
  if (!native) return -1;
  uint64_t size = 0;
  const int fd = platform_file_open_regular(native, &size);
  free(native);
  if (fd < 0) return -1;
  platform_file_close(fd);
  return static_cast<long long>(size);
}

const char* launcher_model_native_save_path(const LauncherModel* model) {
  if (!model) return "";
  if (model->native_save_path) {
    const char* answer = model->native_save_path(model->native_save_user, model->rom_path);
    // Only null falls back to save_path. An empty answer is passed on, and callers take it to mean
    // that there is no save.
    if (answer) return answer;
  }
  return model->save_path ? model->save_path : "";
}

int32_t launcher_model_import_sram(LauncherModel* model, const char* source) {
  if (!model || !source || !source[0]) return 0;
  const char* save = launcher_model_native_save_path(model);
  // Importing the save onto its own path is refused.
  if (!save[0] || strcmp(save, source) == 0) return 0;
  return lm_import_file_atomic(source, save) ? 1 : 0;
}

void launcher_model_import_sram_refusal(const LauncherModel* model, char* out, size_t size) {
  if (!out || size == 0) return;
  const char* save = model ? launcher_model_native_save_path(model) : "";
  char leftover[640];
  // This name must stay in step with the one lm_import_file_atomic uses, or the leftover would not
  // be recognised.
  snprintf(leftover, sizeof leftover, "%s.import.tmp", save);
  // An import that was ended mid-copy leaves its temporary, and the next one
  // may not take it over (it is created exclusively): the player removes it.
  if (save[0] && platform_file_exists(leftover))
    snprintf(out, size,
             "Import refused: \"%s\" is left over from an import that did not finish. Remove that file, then "
             "import again.",
             leftover);
  else
    snprintf(out, size, "%s", "Import failed: the save file could not be copied. Nothing was changed.");
}

int32_t launcher_model_clear_sram(LauncherModel* model) {
  if (!model) return 0;
  const char* save = launcher_model_native_save_path(model);
  if (!save[0]) return 0;
  char backup[BACKUP_PATH_MAX + 1];
  const int n = snprintf(backup, sizeof backup, "%s.bak", save);
  // A cut name would put the backup elsewhere, so a save path over 595 characters is refused:
  // ".bak" takes 4 of the 599.
  if (n < 0 || n > BACKUP_PATH_MAX) return 0;
  char* from = lm_native_save_path_wide(save);
  char* to = lm_native_save_path_wide(backup);
  int ok = 0;
  // Without a save file nothing is touched, an older backup included, and the result is 0.
  if (from && to && platform_file_exists(from)) {
    // The copy replaces "<save>.bak" whole through the atomic replace, and
    // the save goes only once it is stored: a killed clear leaves the old
    // copy or the new one, never an empty or cut one.
    std::vector<uint8_t> bytes;
    // Each step runs only if the one before succeeded, so a failed read or store leaves the save
    // in place.
    ok = platform_file_read_all(from, &bytes) &&
         platform_atomic_store_in_place(platform_atomic_file_store(to, bytes.data(), bytes.size()), to,
                                        "launcher") &&
         platform_file_remove(from);
  }
  free(from);
  free(to);
  return ok;
}

// ---- Per-game options -------------------------------------------------------------------------

void launcher_model_toggle_msu1(LauncherModel* model) {
  if (!model || !model->msu1_offered) return;
  model->settings.Msu1Enabled = !model->settings.Msu1Enabled;
}

void launcher_model_set_msu1_dir(LauncherModel* model, const char* folder) {
  if (!model || !model->msu1_offered) return;
  safe_copy(model->settings.Msu1Dir, sizeof model->settings.Msu1Dir, folder);
}

void launcher_model_set_solar_zip(LauncherModel* model, const char* text) {
  if (!model || !model->solar_offered) return;
  // The text is trimmed but not checked for form.
  store_trimmed(model->settings.solar_zip, sizeof model->settings.solar_zip, text);
}

void launcher_model_set_solar_country(LauncherModel* model, const char* text) {
  if (!model || !model->solar_offered) return;
  store_trimmed(model->settings.solar_country, sizeof model->settings.solar_country, text);
}

void launcher_model_set_solar_source(LauncherModel* model, int32_t value) {
  if (!model || !model->solar_offered) return;
  // Any nonzero value is stored as 1.
  model->settings.solar_source = value != 0;
}

void launcher_model_set_solar_manual_step(LauncherModel* model, int32_t step) {
  if (!model || !model->solar_offered) return;
  // A value outside 0 to 8 is moved to the nearer end, not refused.
  model->settings.solar_manual_step = clamp(step, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel* model, int32_t level) {
  if (!model || !model->solar_offered) return;
  // Held to 300 to 1200, so 100 becomes 300 and 2000 becomes 1200.
  model->settings.solar_full_sun = clamp(level, 300, 1200);
}

void launcher_model_toggle_integer_scale(LauncherModel* model) {
  if (!model || !model->integer_scale_offered) return;
  model->settings.integer_scale = !model->settings.integer_scale;
}

void launcher_model_toggle_hdpack(LauncherModel* model) {
  if (!model || !model->hdpack_offered) return;
  model->settings.hdpack_enabled = !model->settings.hdpack_enabled;
}

// Stored whether or not HD packs are offered, unlike the toggle above.
void launcher_model_set_hdpack_dir(LauncherModel* model, const char* folder) {
  if (!model) return;
  safe_copy(model->settings.hdpack_dir, sizeof model->settings.hdpack_dir, folder);
}

// Switching the skip off takes effect at once. Switching it on only raises the confirmation, and
// the setting changes in launcher_model_skip_confirm.
void launcher_model_request_skip_toggle(LauncherModel* model) {
  if (!model) return;
  if (model->settings.SkipLauncher) {
    model->settings.SkipLauncher = 0;
  } else {
    model->skip_confirm = 1;
  }
}

void launcher_model_skip_confirm(LauncherModel* model) {
  if (!model) return;
  model->settings.SkipLauncher = 1;
  model->skip_confirm = 0;
}

// Lowers the question only; SkipLauncher keeps its value.
void launcher_model_skip_cancel(LauncherModel* model) {
  if (model) model->skip_confirm = 0;
}
