// The model's set-up from the host's records and the commit back.
//
// Sections: copying the integration record; set-up and commit.
#include "launcher/core/launcher_model.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace {

// ---- Copying the integration record -----------------------------------------------

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
// Any nonzero value becomes 1, negative ones included, so the model's switches hold exactly 0 or
// 1.
uint8_t flag(int32_t v) { return v != 0; }

// A list is kept only with its pointer and a count of at least 1.
template <typename T>
void keep_list(T* out_list, int32_t* out_count, T list, int32_t count) {
  // Pointer and count are accepted or dropped together, so later code may test the pointer alone
  // and rely on at least one element.
  const bool kept = list && count >= 1;
  *out_list = kept ? list : nullptr;
  *out_count = kept ? count : 0;
}

void copy_lists(LauncherModel* m, const FerroxLauncherCIntegration& in) {
  if (in.expected_sha256 && in.expected_sha256_count >= 1) {
    m->expected_sha256 = in.expected_sha256;
    m->expected_sha256_count = in.expected_sha256_count;
  }
  if (in.expected_sha1 && in.expected_sha1_count >= 1) {
    m->expected_sha1 = in.expected_sha1;
    m->expected_sha1_count = in.expected_sha1_count;
  }
  keep_list(&m->known_dumps, &m->known_dump_count, in.known_dumps, in.known_dump_count);
  keep_list(&m->language_names, &m->language_count, in.language_names, in.language_count);
  keep_list(&m->aspect_names, &m->aspect_count, in.aspect_names, in.aspect_count);
  keep_list(&m->display_layout_names, &m->display_layout_count, in.display_layout_names,
            in.display_layout_count);
  keep_list(&m->audio_device_names, &m->audio_device_count, in.audio_device_names, in.audio_device_count);
  // Renderer identifiers may come without display names, and names alone.
  m->renderer_count = (in.renderer_names || in.renderer_ids) && in.renderer_count >= 1 ? in.renderer_count : 0;
  // A count of 3 with identifiers alone keeps the count and leaves the names null. Readers must
  // therefore test the pointer they use, not just the count; the resolution and texture filter
  // lists below follow the same rule.
  m->renderer_names = m->renderer_count ? in.renderer_names : nullptr;
  m->renderer_ids = m->renderer_count ? in.renderer_ids : nullptr;
  // Labels and values share one count; each pointer stands for itself.
  m->internal_res_count =
      (in.internal_res_labels || in.internal_res_values) && in.internal_res_count >= 1 ? in.internal_res_count : 0;
  m->internal_res_labels = m->internal_res_count ? in.internal_res_labels : nullptr;
  m->internal_res_values = m->internal_res_count ? in.internal_res_values : nullptr;
  m->texture_filter_count = (in.texture_filter_names || in.texture_filter_values) && in.texture_filter_count >= 1
                                ? in.texture_filter_count
                                : 0;
  m->texture_filter_names = m->texture_filter_count ? in.texture_filter_names : nullptr;
  m->texture_filter_values = m->texture_filter_count ? in.texture_filter_values : nullptr;
  // The cap matters beyond display: repair_settings uses assist_count to index the key and pad
  // arrays of the settings. A negative count becomes 0, which drops the list.
  keep_list(&m->assist_names, &m->assist_count, in.assist_names, clamp(in.assist_count, 0, LAUNCHER_MODEL_LIST_MAX));
  keep_list(&m->rom_patterns, &m->rom_pattern_count, in.rom_patterns, in.rom_pattern_count);
  keep_list(&m->bios_patterns, &m->bios_pattern_count, in.bios_patterns, in.bios_pattern_count);
}

void copy_build_group(LauncherModel* m, const FerroxLauncherCIntegration& in) {
  m->pgo = in.pgo;
  m->pgo_text = in.pgo_text;
  m->pgo_done_text = in.pgo_done_text;
  m->fmv_timing = in.fmv_timing;
  m->fmv_timing_text = in.fmv_timing_text;
  m->fmv_timing_done_text = in.fmv_timing_done_text;
  m->toolchain_status = in.toolchain_status;
  m->build_offered = flag(in.build_offered);
  // The fields above are taken whether or not builds are offered. Those below stay zero without
  // the offer, so their callbacks are null and later code need not check build_offered again
  // before testing them.
  if (!m->build_offered) return;
  m->setup_prepare = in.setup_prepare;
  m->setup_action_label = in.setup_action_label;
  m->setup_wizard = flag(in.setup_wizard);
  m->disc_prepare = in.disc_prepare;
  m->disc_prepare_text = in.disc_prepare_text;
  m->disc_prepare_done_text = in.disc_prepare_done_text;
  m->disc_prepare_restart = flag(in.disc_prepare_restart);
  m->disc_prepare_flag = flag(in.disc_prepare_flag);
  m->rebuild = in.rebuild;
  m->rebuild_text = in.rebuild_text;
  m->build_complete_text = in.build_complete_text;
  m->bios_regen = flag(in.bios_regen);
  m->toolchain_offered = flag(in.toolchain_offered);
  if (m->toolchain_offered) {
    m->toolchain_present = in.toolchain_present;
    m->toolchain_ensure = in.toolchain_ensure;
    m->toolchain_versions = in.toolchain_versions;
  }
  m->bios_prepare = in.bios_prepare;
  m->bios_prepare_title = in.bios_prepare_title;
  m->bios_prepare_note = in.bios_prepare_note;
  m->bios_prepare_button = in.bios_prepare_button;
  m->bios_prepare_status = in.bios_prepare_status;
  m->bios_ready_text = in.bios_ready_text;
}

void copy_offers(LauncherModel* m, const FerroxLauncherCIntegration& in) {
  m->widescreen_offered = flag(in.widescreen_offered);
  m->adaptive_view_offered = flag(in.adaptive_view_offered);
  m->pad_modes_offered = flag(in.pad_modes_offered);
  m->per_player_pad_modes = flag(in.per_player_pad_modes);
  m->default_pad_mode = clamp(in.default_pad_mode, 0, 2);
  m->window_size_offered = flag(in.window_size_offered);
  m->renderer_offered = flag(in.renderer_offered);
  m->supersampling_offered = flag(in.supersampling_offered);
  m->aa_offered = flag(in.aa_offered);
  m->texture_filter_offered = flag(in.texture_filter_offered);
  m->screen_kind_offered = flag(in.screen_kind_offered);
  m->frame_interp_offered = flag(in.frame_interp_offered);
  m->spu_hq_offered = flag(in.spu_hq_offered);
  m->skip_fmv_offered = flag(in.skip_fmv_offered);
  m->fmv_filter_offered = flag(in.fmv_filter_offered);
  m->deadzone_offered = flag(in.deadzone_offered);
  m->mouse_offered = flag(in.mouse_offered);
  m->mouse_source_offered = flag(in.mouse_source_offered);
  m->gyro_offered = flag(in.gyro_offered);
  m->light_gun_offered = flag(in.light_gun_offered);
  m->integer_scale_offered = flag(in.integer_scale_offered);
  m->hdpack_offered = flag(in.hdpack_offered);
  m->linear_filter_offered = flag(in.linear_filter_offered);
  m->affine_filter_offered = flag(in.affine_filter_offered);
  m->frame_blend_offered = flag(in.frame_blend_offered);
  m->run_ahead_offered = flag(in.run_ahead_offered);
  m->rewind_offered = flag(in.rewind_offered);
  m->vsync_offered = flag(in.vsync_offered);
  m->vrr_offered = flag(in.vrr_offered);
  m->scanlines_offered = flag(in.scanlines_offered);
  m->shader_offered = flag(in.shader_offered);
  m->render_pipeline_offered = flag(in.render_pipeline_offered);
  m->presentation_offered = flag(in.presentation_offered);
  m->display_aspect_offered = flag(in.display_aspect_offered);
  m->display_layout_offered = flag(in.display_layout_offered);
  m->hotkeys_offered = flag(in.hotkeys_offered);
  m->assist_offered = flag(in.assist_offered);
  m->host_bindings = flag(in.host_bindings);
  m->identity_offered = flag(in.identity_offered);
  m->stylus_offered = flag(in.stylus_offered);
  m->solar_offered = flag(in.solar_offered);
  m->tpak_offered = flag(in.tpak_offered);
  m->msu1_offered = flag(in.msu1_offered);
  m->rom_patch_offered = flag(in.rom_patch_offered);
  m->quick_mods_offered = flag(in.quick_mods_offered);
  m->host_saves_media = flag(in.host_saves_media);
  m->media_setup = flag(in.media_setup);
  m->force_setup = flag(in.force_setup);
  m->aspect_row = flag(in.aspect_row);
  m->in_game = flag(in.in_game);
  m->host_home = flag(in.host_home);
  m->title_return = flag(in.title_return);
  m->has_expected_crc32 = flag(in.has_expected_crc32);
  m->host_rom = flag(in.host_rom);
}

// Expects a zeroed model, because refused fields are simply not written. Texts, lists and callback
// tables are kept as pointers into the host's data, not copied, so the host has to keep them alive
// for as long as the model is used.
void copy_integration(LauncherModel* m, const FerroxLauncherCIntegration& in) {
  // Only a null title is replaced; an empty one stays empty, unlike media_label below, where both
  // give "ROM".
  m->title = in.title ? in.title : "Unknown Game";
  m->region = in.region ? in.region : "";
  m->system_name = in.system_name;
  m->media_label = in.media_label && in.media_label[0] ? in.media_label : "ROM";
  m->rom_cache_path = in.rom_cache_path;
  m->expected_crc32 = in.expected_crc32;
  m->rom_hint = in.rom_hint;
  m->describe_rom = in.describe_rom;
  m->describe_rom_user = in.describe_rom_user;
  m->has_save = in.save_path || in.native_save_path;
  m->save_path = in.save_path;
  m->native_save_path = in.native_save_path;
  m->native_save_user = in.native_save_user;
  m->theme = in.theme;
  m->settings_path = in.settings_path;
  m->binds_path = in.binds_path;
  m->boxart_path = in.boxart_path;
  m->logo_path = in.logo_path;
  m->icon = in.icon;
  m->start_page = in.start_page;
  m->credits_text = in.credits_text;
  m->assist_text = in.assist_text;
  m->sdl_window = in.sdl_window;
  m->sdl_renderer = in.sdl_renderer;
  m->binding_snapshot = in.binding_snapshot;
  m->identity_note = in.identity_note;
  m->tpak_ports = clamp(in.tpak_ports, 0, LAUNCHER_MODEL_TPAK_PORTS);
  m->tpak_inspect = in.tpak_inspect;
  m->memcard_inspect = in.memcard_inspect;
  m->memcard_slots = in.memcard_slots;
  m->card_service = in.card_service;
  m->msu1_note = in.msu1_note;
  m->msu1_patch_path = in.msu1_patch_path;
  m->rom_patch_label = in.rom_patch_label;
  m->rom_patch_cache_dir = in.rom_patch_cache_dir;
  m->rom_patch_expected_sha1 = in.rom_patch_expected_sha1;
  m->password_file = in.password_file;
  m->password_label = in.password_label;
  m->password_save_file = in.password_save_file;
  m->password_note = in.password_note;
  m->password_save_size = in.password_save_size;
  m->password_offset = in.password_offset;
  m->aspect_mask = in.aspect_mask;
  m->aspect_label = in.aspect_label;
  m->aspect_value_text = in.aspect_value_text;
  m->renderer_note = in.renderer_note;
  m->internal_res_note = in.internal_res_note;
  m->rom_filter_text = in.rom_filter_text;
  m->bios_filter_text = in.bios_filter_text;
  m->bios_label = in.bios_label;
  m->bios_check = in.bios_check;
  m->bios_check_user = in.bios_check_user;
  m->bios_check_simple = in.bios_check_simple;
  m->disc_identify = in.disc_identify;
  m->sbi_merge = in.sbi_merge;
  // A loader without its free function is ignored together with its user pointer, so the model
  // never holds one half of the pair.
  if (in.rom_load && in.rom_free) {
    m->rom_load = in.rom_load;
    m->rom_free = in.rom_free;
    m->rom_load_user = in.rom_load_user;
  }
  m->media_saved = in.media_saved;
  m->discs_saved = in.discs_saved;
  m->media_saved_user = in.media_saved_user;
  m->view_changed = in.view_changed;
  m->mods = in.mods;
  m->host_rom_text = in.host_rom_text;
  copy_offers(m, in);
  copy_lists(m, in);
  copy_build_group(m, in);

  // Ports: 0 means 2; the profile caps them later.
  m->players = in.players == 0 ? 2 : clamp(in.players, 1, FERROX_LAUNCHER_PLAYERS);
  m->fast_forward_scale = in.fast_forward_scale >= 1 && in.fast_forward_scale <= 1000 ? in.fast_forward_scale : 1;
  // A minimum below 1 becomes 2, while an explicit 1 is kept, and the maximum never falls below
  // the minimum. For example, 0 and 0 give 2 and 2, and 3 and 2 give 3 and 3.
  m->fast_forward_min = in.fast_forward_min < 1 ? 2 : in.fast_forward_min;
  m->fast_forward_max = in.fast_forward_max > m->fast_forward_min ? in.fast_forward_max : m->fast_forward_min;
  // The host counts from 1 and the model from 0, with -1 for none. With four assist names, 4
  // becomes 3, while 0 and 5 both become -1. This needs the assist_count that copy_lists has
  // already set.
  m->assist_pad_index =
      in.assist_pad_index >= 1 && in.assist_pad_index <= m->assist_count ? in.assist_pad_index - 1 : -1;

  // When this is 0, m->netplay stays null even if the host passed callbacks, so it may only be
  // used after this test.
  m->netplay_available = in.netplay_offered && in.netplay;
  if (m->netplay_available) {
    m->netplay = in.netplay;
    m->netplay_autojoin = flag(in.netplay_autojoin);
    m->netplay_room_name = in.netplay_room_name;
    keep_list(&m->netplay_view_choices, &m->netplay_view_choice_count, in.netplay_view_names,
              clamp(in.netplay_view_count, 0, LAUNCHER_MODEL_LIST_MAX));
  }

  // The disc set: the leading entries with a default path, at most 8.
  if (in.discs && in.disc_count >= 1) {
    m->discs = in.discs;
    const int32_t n = clamp(in.disc_count, 0, LAUNCHER_MODEL_DISCS);
    // Counting stops at the first entry without a path, so disc numbers stay contiguous: with
    // paths in entries 0, 1 and 3 and none in 2, the count is 2 and entry 3 is out of reach.
    while (m->disc_count < n && in.discs[m->disc_count].default_path && in.discs[m->disc_count].default_path[0])
      ++m->disc_count;
  }
}

// ---- Repairs and page defaults ------------------------------------------------------

template <size_t N>
bool listed(const int32_t (&table)[N], int32_t v) {
  for (int32_t t : table)
    if (t == v) return true;
  return false;
}

bool listed(const int32_t* values, int32_t count, int32_t v) {
  for (int32_t i = 0; values && i < count; ++i)
    if (values[i] == v) return true;
  return false;
}

// An index past the end moves to the last entry, so 5 in a list of three becomes 2; an empty list
// gives 0.
int32_t clamp_to_list(int32_t v, int32_t count) { return count > 0 ? clamp(v, 0, count - 1) : 0; }

// Works on the model's own copy of the settings, so the host's record keeps its values until
// launcher_model_commit. It runs before a profile is chosen and must not read m->profile; repairs
// that need the profile are in pad_modes and repair_display.
void repair_settings(LauncherModel* m, const FerroxLauncherCIntegration* in) {
  FerroxLauncherCSettings& s = m->settings;
  if (s.netplay_view < 0 || s.netplay_view >= m->netplay_view_choice_count) s.netplay_view = 0;
  // disc_number counts from 1 and disc_selected from 0. With two discs, 0 and 1 both select index
  // 0, and 3 selects index 1; without discs the selection is -1. The saved number itself is not
  // changed here.
  m->disc_selected = m->disc_count > 0 ? clamp(s.disc_number - 1, 0, m->disc_count - 1) : -1;
  static const int32_t kDepths[] = {50, 100, 150, 200};
  // A depth off the list falls back to 50, not to its nearest neighbour: 120 becomes 50.
  if (!listed(kDepths, s.RewindDepth)) s.RewindDepth = 50;
  if (!listed(kRewindIntervals, s.RewindInterval)) s.RewindInterval = 15;
  if (!m->rom_patch_offered) {
    s.rom_patch_enabled = 0;
    s.rom_patch_path[0] = 0;
  } else {
    s.rom_patch_enabled = s.rom_patch_enabled && s.rom_patch_path[0];
  }
  s.rom_patch_source[0] = 0;
  s.rom_patch_sha1[0] = 0;
  s.rom_patch_crc32[0] = 0;
  s.fast_forward_mode = flag(s.fast_forward_mode);
  // With limits of 2 and 8, a saved 0 becomes 2 and a saved 12 becomes 8.
  s.fast_forward_speed =
      s.fast_forward_speed <= 0 ? m->fast_forward_min : clamp(s.fast_forward_speed, m->fast_forward_min, m->fast_forward_max);
  // The host's defaults count only when both tables are given. Otherwise the settings as they were
  // loaded become the defaults, so there is always something to return to.
  if (in && in->assist_default_keys && in->assist_default_pads) {
    // The copy length is that of the model's array, whatever assist_count says, so the host's
    // tables must be at least that long.
    memcpy(m->assist_default_keys, in->assist_default_keys, sizeof m->assist_default_keys);
    memcpy(m->assist_default_pads, in->assist_default_pads, sizeof m->assist_default_pads);
    for (int32_t i = 0; i < m->assist_count; ++i) {
      // Zero means unset here: only such entries take the default, key and pad separately, and a
      // choice already made is kept.
      if (!s.assist_keys[i]) s.assist_keys[i] = m->assist_default_keys[i];
      if (!s.assist_pads[i]) s.assist_pads[i] = m->assist_default_pads[i];
    }
  } else {
    memcpy(m->assist_default_keys, s.assist_keys, sizeof m->assist_default_keys);
    memcpy(m->assist_default_pads, s.assist_pads, sizeof m->assist_default_pads);
  }
  if (m->linear_filter_offered) {
    s.LinearFiltering = flag(s.LinearFiltering);
    // The two filters exclude each other and LinearFiltering wins: with both saved as 1,
    // sharp_fractional becomes 0.
    s.sharp_fractional = s.LinearFiltering ? 0 : flag(s.sharp_fractional);
  }
  if (m->frame_blend_offered) s.FrameBlend = flag(s.FrameBlend);
  if (m->run_ahead_offered) s.RunAhead = clamp(s.RunAhead, 0, 4);
  // A match held in the loaded settings must not carry over into this session, so it is wiped even
  // when netplay is not offered.
  memset(s.netplay_match, 0, sizeof s.netplay_match);
}

// The saved name is settled first, because the nickname and the lobby title are both derived from
// it. A saved name beats the one the host's client reports, and without either the lobby title
// stays empty.
void netplay_names(LauncherModel* m) {
  FerroxLauncherCSettings& s = m->settings;
  const FerroxLauncherCNetplayCallbacks* np = m->netplay_available ? m->netplay : nullptr;
  if (!s.netplay_name[0] && np && np->player_name) {
    const char* name = np->player_name(np->user_data);
    if (name && name[0]) safe_copy(s.netplay_name, sizeof s.netplay_name, name);
  }
  safe_copy(m->nickname, sizeof m->nickname, s.netplay_name);
  if (np && np->lobby_url) safe_copy(m->np_client_text, sizeof m->np_client_text, np->lobby_url(np->user_data));
  if (s.netplay_name[0]) snprintf(m->np_lobby_name, sizeof m->np_lobby_name, "%s's Lobby", s.netplay_name);
}

void netplay_page_defaults(LauncherModel* m) {
  safe_copy(m->np_host_port, sizeof m->np_host_port, "7777");
  safe_copy(m->np_host_address, sizeof m->np_host_address, "Detecting...");
  safe_copy(m->np_direct_host, sizeof m->np_direct_host, "127.0.0.1");
  safe_copy(m->np_direct_port, sizeof m->np_direct_port, "7777");
  // A provisional size: netplay_room_size replaces it once the player count is capped by the
  // profile, and it remains 6 only where netplay is not available.
  m->np_host_max_players = 6;
  m->np_input_delay = 10;
  // The netplay screens' own starting values: prediction 10 frames, rollback on.
  m->np_prediction = 10;
  m->np_rollback = 1;
  m->view = LAUNCHER_VIEW_DASHBOARD;
}

void netplay_room_size(LauncherModel* m) {
  m->np_room_shown = 1;
  if (!m->netplay_available) return;
  const FerroxLauncherCNetplayCallbacks* np = m->netplay;
  const int32_t asked = np->room_max_players ? np->room_max_players(np->user_data, 0, 0) : 0;
  // A client's answer above 1 is used up to 8, so 12 becomes 8. An answer of 0 or 1, or no
  // callback, falls back to the port count, raised to 2 for a single-player game because a room
  // needs a second seat.
  if (asked > 1)
    m->np_host_max_players = asked > 8 ? 8 : asked;
  else
    m->np_host_max_players = m->players == 1 ? 2 : m->players;
  if (np->set_max_players) {
    const int32_t answer = np->set_max_players(np->user_data, m->np_host_max_players);
    // A negative answer leaves the room shown as set above; 0 hides it and a positive one shows
    // it.
    if (answer >= 0) m->np_room_shown = answer != 0;
  }
}

void pad_modes(LauncherModel* m) {
  if (!m->pad_modes_offered) return;
  FerroxLauncherCSettings& s = m->settings;
  const LauncherSystemProfile* p = m->profile;
  for (int32_t i = 0; i < FERROX_LAUNCHER_PLAYERS; ++i) {
    if (!m->per_player_pad_modes) {
      s.pad_mode[i] = m->default_pad_mode;
    } else if (p->pad_modes && p->pad_mode_count > 0) {
      bool known = false;
      for (int32_t k = 0; k < p->pad_mode_count; ++k) known = known || p->pad_modes[k].id == s.pad_mode[i];
      // A mode missing from the profile's table falls back to the table's first entry, which the
      // count test above guarantees to exist.
      if (!known) s.pad_mode[i] = p->pad_modes[0].id;
    } else {
      if (s.pad_mode[i] == 0) s.pad_mode[i] = 1;
      // Comes after the zero repair so that it wins: a source of 1 forces mode 2 whatever mode was
      // saved.
      if (s.SourceP1[i] == 1) s.pad_mode[i] = 2;
    }
  }
}

// Needs the profile, so it runs after launcher_profile_choose. Most values are repaired only when
// their row is offered; otherwise the saved value passes through to the commit untouched, so
// hiding a row does not lose the player's choice.
void repair_display(LauncherModel* m) {
  FerroxLauncherCSettings& s = m->settings;
  if (m->aspect_names) {
    s.DisplayAspect = clamp_to_list(s.DisplayAspect, m->aspect_count);
  } else if (m->aspect_mask) {
    s.DisplayAspect = clamp(s.DisplayAspect, 0, 2);
    // Bit n of the mask permits aspect n, and 0 is permitted whatever the mask says. A refused 2
    // steps down to 1 if bit 1 is set, and a refused 1 goes to 0. With mask 2, a saved 2 becomes
    // 1; with mask 4, a saved 1 becomes 0.
    if (s.DisplayAspect != 0 && !(m->aspect_mask & (1 << s.DisplayAspect)))
      s.DisplayAspect = s.DisplayAspect == 1 ? 0 : (m->aspect_mask & 2) ? 1 : 0;
  }
  s.display_layout = m->display_layout_names && s.display_layout >= 0
                         ? clamp_to_list(s.display_layout, m->display_layout_count)
                         : 0;
  static const int32_t kWidths[] = {960, 1280, 1600, 1920};
  if (m->window_size_offered && !listed(kWidths, s.window_width)) s.window_width = 960;
  if (m->supersampling_offered) {
    s.supersampling = clamp(s.supersampling, 1, 4);
    // The setting holds a value from the list, not an index into it. A non-null values pointer
    // implies a count of at least 1, so the first element can be read as the fallback.
    if (m->internal_res_values && !listed(m->internal_res_values, m->internal_res_count, s.internal_resolution))
      s.internal_resolution = m->internal_res_values[0];
  }
  if (m->screen_kind_offered) {
    // A profile that names no screen kinds is treated as having four, which allows 0 to 3.
    const int32_t kinds = m->profile->screen_kind_count > 0 ? m->profile->screen_kind_count : 4;
    s.screen_kind = clamp(s.screen_kind, 0, kinds - 1);
  }
  if (m->texture_filter_offered) {
    if (m->texture_filter_values) {
      if (!listed(m->texture_filter_values, m->texture_filter_count, s.texture_filter))
        s.texture_filter = m->texture_filter_values[0];
    } else {
      s.texture_filter = flag(s.texture_filter);
    }
  }
  if (m->fmv_filter_offered && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
  launcher_model_apply_renderer_settings(m);
  if (m->frame_interp_offered && !listed(kInterpFpsTable, s.interp_fps)) s.interp_fps = 0;
  // The value 4 exists only with VRR offered; saved by a host that has it and loaded by one that
  // does not, it resets to 1, not to 3.
  if (m->vsync_offered && (s.VSync < 1 || s.VSync > (m->vrr_offered ? 4 : 3))) s.VSync = 1;
  if (m->language_names) s.language = clamp_to_list(s.language, m->language_count);
  if (m->deadzone_offered) {
    // Rounds down to a step of 5 before limiting: 23 becomes 20, and 57 becomes 55 and then 50.
    // The second entry follows the first, so its own saved value is not used.
    s.Deadzone[0] = clamp(s.Deadzone[0] - s.Deadzone[0] % 5, 0, 50);
    s.Deadzone[1] = s.Deadzone[0];
  }
  if (m->mouse_source_offered) {
    // A sensitivity of 0 or less marks mouse settings that were never filled in, so the whole
    // group gets starting values together. A positive one keeps the saved source, inversion and
    // buttons, and is only limited to 0.01 to 0.5.
    if (s.mouse_sensitivity <= 0.0f) {
      m->mouse_unset = 1;
      s.SourceP1[0] = 1;
      s.mouse_source = 1;
      s.mouse_sensitivity = 0.06f;
      s.mouse_invert_x = 0;
      s.mouse_invert_y = 1;
      s.mouse_binds[0] = 0;
      s.mouse_binds[1] = 2;
      s.mouse_binds[2] = -1;
    } else {
      s.mouse_sensitivity = s.mouse_sensitivity < 0.01f ? 0.01f : s.mouse_sensitivity > 0.5f ? 0.5f : s.mouse_sensitivity;
    }
  }
  if (m->gyro_offered) {
    float& g = s.gyro_sensitivity;
    // Zero or less means unset and gives 1.0, while a small positive value is raised only to the
    // lower limit: 0.1 becomes 0.25, and 9 becomes 4.
    g = g <= 0.0f ? 1.0f : g < 0.25f ? 0.25f : g > 4.0f ? 4.0f : g;
  }
  // Zero selects the default of 8 cells; other values are limited, so 20 becomes 16 and -3 becomes
  // 1.
  if (m->profile->widescreen_cells)
    s.widescreen_cells = s.widescreen_cells == 0 ? 8 : clamp(s.widescreen_cells, 1, 16);
}

bool opens(const char* path) {
  if (!path || !path[0]) return false;
  FILE* f = platform_file_read_stream(path, 1);
  if (!f) return false;
  fclose(f);
  return true;
}

void remembered_rom(LauncherModel* m, const char* default_rom_path) {
  // A ROM run by the host is taken without trying to open its path. Otherwise the default path
  // must open now, or the remembered names are tried, so a moved or deleted file does not hide a
  // usable earlier choice.
  if (m->host_rom || opens(default_rom_path)) {
    launcher_model_set_rom(m, default_rom_path);
  } else {
    const char* cache = m->rom_cache_path && m->rom_cache_path[0] ? m->rom_cache_path : "rom.cfg";
    char found[LM_CACHE_LINE_MAX + 1];
    // The first hit ends the search and leaves its name in found: the host's cache file, then
    // rom.cfg, then disc.cfg. The name comparisons keep a file that was already tried as the
    // host's cache from being read a second time.
    const bool hit = lm_try_cached_rom_name(cache, found, sizeof found) ||
                     (!lm_same_cache_name(cache, "rom.cfg") && lm_try_cached_rom_name("rom.cfg", found, sizeof found)) ||
                     (!lm_same_cache_name(cache, "disc.cfg") && lm_try_cached_rom_name("disc.cfg", found, sizeof found));
    // With no hit, the default path is handed on although it did not open, and it may be null.
    launcher_model_set_rom(m, hit ? found : default_rom_path);
  }
  m->media_locked = m->host_rom;
}

void inspect_memcards(LauncherModel* m) {
  if (!m->memcard_inspect) return;
  for (int32_t slot = 0; slot < 2; ++slot) {
    if (!m->settings.memcard_path[slot][0]) continue;
    FerroxLauncherCMemcardInfo info = {};
    if (!m->memcard_inspect(m->settings.memcard_path[slot], &info)) continue;
    m->memcard_valid[slot] = 1;
    m->memcard_formatted[slot] = flag(info.formatted);
    // Bit b stands for block b, so nonzero blocks 0 and 3 give 9. Fifteen blocks fit the 16-bit
    // mask with the top bit always clear. Slots without a path or with a failed inspection keep
    // the zeros from launcher_model_init.
    uint16_t mask = 0;
    for (int32_t b = 0; b < 15; ++b)
      if (info.blocks[b]) mask = static_cast<uint16_t>(mask | (1u << b));
    m->memcard_blocks[slot] = mask;
  }
}

int32_t start_view(const char* page) {
  if (!page) return LAUNCHER_VIEW_DASHBOARD;
  if (!strcmp(page, "settings")) return LAUNCHER_VIEW_SETTINGS;
  if (!strcmp(page, "controller")) return LAUNCHER_VIEW_CONTROLLER;
  if (!strcmp(page, "mods")) return LAUNCHER_VIEW_MODS;
  return LAUNCHER_VIEW_DASHBOARD;
}

void start_state(LauncherModel* m) {
  launcher_model_refresh_bios_status(m);
  if (m->netplay_available && m->netplay_autojoin) {
    const FerroxLauncherCNetplayCallbacks* np = m->netplay;
    // Joining at once overrides the host's start page, but first_view was stored earlier and still
    // names that page.
    m->view = LAUNCHER_VIEW_NETPLAY;
    m->netplay_active = 1;
    if (m->view_changed) m->view_changed(1);
    if (np->in_room && np->in_room(np->user_data)) {
      m->np_session_waiting = 1;
      safe_copy(m->np_lobby_name, sizeof m->np_lobby_name, m->netplay_room_name);
      if (np->rollback) m->np_room_shown = flag(np->rollback(np->user_data));
      const int32_t size = np->input_delay ? np->input_delay(np->user_data) : 0;
      m->np_host_max_players = size < 2 ? 6 : size;
    }
  }
  // Setup can open only where builds are offered; elsewhere a missing ROM leaves the chosen view
  // as it is. The ROM tests read what remembered_rom stored, so this must follow it, and
  // launcher_model_can_finish_setup is asked only when a ROM is selected.
  if (m->build_offered &&
      (!m->rom_selected || m->rom_status == 6 || (m->media_setup && !launcher_model_can_finish_setup(m)) ||
       m->force_setup))
    m->setup_active = 1;
  if (m->toolchain_offered && m->toolchain_present) {
    // Without a toolchain_present callback this block is skipped and toolchain_ready stays 0.
    // Versions are asked for only when the toolchain is there; when it is not, the host's status
    // text is shown instead, if it supplies one.
    m->toolchain_ready = flag(m->toolchain_present());
    if (!m->toolchain_ready) {
      if (m->toolchain_status) safe_copy(m->status_text, sizeof m->status_text, m->toolchain_status());
    } else if (m->toolchain_versions) {
      m->toolchain_versions(m->toolchain_installed, sizeof m->toolchain_installed, m->toolchain_latest,
                            sizeof m->toolchain_latest);
    }
  }
}

void binding_texts(LauncherModel* m) {
  static const char* const kDefaultKeys[12] = {"Up", "Down", "Left", "Right", "X",     "Z",
                                               "S",  "A",    "D",    "C",     "Enter", "RShift"};
  // The profile's button count is limited to the size of the text tables, since it is used as
  // their index bound.
  const int32_t buttons = clamp(m->profile->button_count, 0, FERROX_LAUNCHER_BUTTONS);
  for (int32_t p = 0; p < FERROX_LAUNCHER_PLAYERS; ++p)
    for (int32_t b = 0; b < buttons; ++b) {
      // Only the first player gets key names, and only for the first twelve buttons; button 12 and
      // up, counted from 0, start unbound.
      safe_copy(m->key_text[p][b], sizeof m->key_text[p][b], p == 0 && b < 12 ? kDefaultKeys[b] : "(unbound)");
      safe_copy(m->key2_text[p][b], sizeof m->key2_text[p][b], "(unbound)");
      safe_copy(m->pad_text[p][b], sizeof m->pad_text[p][b], "(unbound)");
      safe_copy(m->pad2_text[p][b], sizeof m->pad2_text[p][b], "(unbound)");
    }
}

}  // namespace

// ---- Set-up and commit --------------------------------------------------------------

void launcher_model_init(LauncherModel* m, const FerroxLauncherCSettings* settings,
                         const FerroxLauncherCIntegration* integration, const char* default_rom_path) {
  if (!m) return;
  // The steps below depend on this zeroing, for example disc_count, which is counted up from 0.
  // Initialising a model again forgets the pointers it held without releasing anything.
  memset(m, 0, sizeof *m);
  // Paths are UTF-8 on this platform: there is no code page to warn about.
  // Without a record every rule meets an empty one: "Unknown Game", no
  // region, 2 ports, "ROM", no assist pad chord.
  static const FerroxLauncherCIntegration kNoHost = {};
  // Has to come first: the repairs below test the offers, counts and limits copied here.
  copy_integration(m, integration ? *integration : kNoHost);
  m->disc_selected = -1;
  // Without settings the repairs start from zeros, which still gives usable values, such as a
  // rewind interval of 15.
  if (settings) memcpy(&m->settings, settings, sizeof m->settings);
  repair_settings(m, integration);
  netplay_names(m);
  netplay_page_defaults(m);
  if (integration && integration->default_settings) {
    // The host's defaults are stored as given, without the repairs applied to the current
    // settings.
    memcpy(&m->defaults, integration->default_settings, sizeof m->defaults);
    m->restore_defaults_offered = 1;
  }

  m->profile = launcher_profile_choose(integration);
  m->max_players = m->profile->max_players;
  // Must precede netplay_room_size, which may take its size from players. A host asking for 5 on a
  // profile with 2 ports gets 2, and the floor of 1 covers a profile that reports none.
  if (m->players > m->max_players) m->players = m->max_players;
  if (m->players < 1) m->players = 1;
  netplay_room_size(m);
  pad_modes(m);
  const int32_t paks = launcher_model_pak_ports(m);
  for (int32_t port = 0; port < paks; ++port) lm_inspect_tpak(m, port);
  repair_display(m);
  remembered_rom(m, default_rom_path);
  launcher_model_password_reload(m);
  inspect_memcards(m);
  m->view = start_view(m->start_page);
  // Stored before start_state, which may switch to the netplay view.
  m->first_view = m->view;
  start_state(m);
  binding_texts(m);
}

void launcher_model_commit(LauncherModel* m, FerroxLauncherCSettings* settings) {
  if (!m) return;
  // The whole record goes back, including values that the repairs changed, not only what the
  // player edited.
  if (settings) memcpy(settings, &m->settings, sizeof *settings);
  // Runs even when settings is null, so a caller that discards the settings still has this step
  // carried out.
  lm_persist_cart_rom(m);
}
