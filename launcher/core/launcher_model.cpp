// The model's set-up from the host's records and the commit back.
//
// Sections: copying the integration record; set-up and commit.
#include "launcher/core/launcher_model.h"

#include <cstring>

namespace {

// ---- Copying the integration record -----------------------------------------------

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
uint8_t flag(int32_t v) { return v != 0; }

// A list is kept only with its pointer and a count of at least 1.
template <typename T>
void keep_list(T* out_list, int32_t* out_count, T list, int32_t count) {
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
  m->title_return = flag(in.title_return);
  m->has_expected_crc32 = flag(in.has_expected_crc32);
  m->host_rom = flag(in.host_rom);
}

void copy_integration(LauncherModel* m, const FerroxLauncherCIntegration& in) {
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
  m->fast_forward_min = in.fast_forward_min < 1 ? 2 : in.fast_forward_min;
  m->fast_forward_max = in.fast_forward_max > m->fast_forward_min ? in.fast_forward_max : m->fast_forward_min;
  m->assist_pad_index =
      in.assist_pad_index >= 1 && in.assist_pad_index <= m->assist_count ? in.assist_pad_index - 1 : -1;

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
    while (m->disc_count < n && in.discs[m->disc_count].default_path && in.discs[m->disc_count].default_path[0])
      ++m->disc_count;
  }
}

}  // namespace

// ---- Set-up and commit --------------------------------------------------------------

void launcher_model_init(LauncherModel* m, const FerroxLauncherCSettings* settings,
                         const FerroxLauncherCIntegration* integration, const char* default_rom_path) {
  (void)default_rom_path;
  if (!m) return;
  memset(m, 0, sizeof *m);
  // Without a record every rule meets an empty one: "Unknown Game", no
  // region, 2 ports, "ROM", no assist pad chord.
  static const FerroxLauncherCIntegration kNoHost = {};
  copy_integration(m, integration ? *integration : kNoHost);
  m->disc_selected = -1;
  if (settings) memcpy(&m->settings, settings, sizeof m->settings);
  if (integration && integration->default_settings) {
    memcpy(&m->defaults, integration->default_settings, sizeof m->defaults);
    m->restore_defaults_offered = 1;
  }

  m->profile = launcher_profile_choose(integration);
  m->max_players = m->profile->max_players;
  if (m->players > m->max_players) m->players = m->max_players;
  if (m->players < 1) m->players = 1;

  launcher_model_password_reload(m);
}

void launcher_model_commit(LauncherModel* m, FerroxLauncherCSettings* settings) {
  if (!m) return;
  if (settings) memcpy(settings, &m->settings, sizeof *settings);
  lm_persist_cart_rom(m);
}
