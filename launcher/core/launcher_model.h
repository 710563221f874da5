// The launcher's one state record for a session and its operations. The
// entry owns the model for one call; launcher_model_init fills it from the
// host's two records, the screens read its fields and change it only through
// the operations, launcher_model_commit hands the settings back.
//
// Texts are NUL-terminated UTF-8 buffers of the sizes given, or pointers to
// host texts (or static ones) that outlive the call; flags are bytes 0/1. No
// operation frees anything.
//
// Sections of the record: host identity; host offers and lists; profile and
// players; media; settings; assist and fast forward; peripherals; binding
// display and capture; netplay page state; mods; session state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_profiles.h"

enum : int32_t {
  LAUNCHER_MODEL_DISCS = 8,      // slots of a multi-disc set
  LAUNCHER_MODEL_TPAK_PORTS = 4,
  LAUNCHER_MODEL_CAMERA_BINDS = 12,
  LAUNCHER_MODEL_NP_ADDRESSES = 8,
  LAUNCHER_MODEL_LIST_MAX = 16,  // assist bindings and netplay views kept
};

// The launcher views (LauncherModel::view); 3 and 7..9 are netplay views.
enum LauncherView : int32_t {
  LAUNCHER_VIEW_DASHBOARD = 0,
  LAUNCHER_VIEW_SETTINGS = 1,
  LAUNCHER_VIEW_CONTROLLER = 2,
  LAUNCHER_VIEW_NETPLAY = 3,
  LAUNCHER_VIEW_MODS = 4,
  LAUNCHER_VIEW_ASSIST = 5,
  LAUNCHER_VIEW_CREDITS = 6,
  LAUNCHER_VIEW_LOBBY = 7,
  LAUNCHER_VIEW_NETPLAY_MODE = 8,
  LAUNCHER_VIEW_NETPLAY_SIGN_IN = 9,
};

// One line of a netplay chat box.
struct LauncherChatInput {
  char input[256];
  float last_marker;  // the marker of the newest line seen
  uint8_t refocus;
};

struct LauncherModel {
  // ---- Host identity
  const char* title;           // "Unknown Game" without one
  const char* region;          // "" without one
  const char* system_name;     // null without one
  const char* media_label;     // "ROM" without one
  const char* rom_cache_path;  // remembered-ROM file; null: "rom.cfg"
  uint8_t snes_host;           // set by the entry

  // ---- Host offers and lists (the integration's names; offers as flags)
  uint32_t expected_crc32;
  uint8_t has_expected_crc32;
  const uint8_t (*expected_sha256)[32];
  uint64_t expected_sha256_count;
  const char* const* expected_sha1;
  uint64_t expected_sha1_count;
  const FerroxLauncherCKnownDump* known_dumps;
  int32_t known_dump_count;
  const char* rom_hint;
  FerroxLauncherCDescribeRom describe_rom;
  void* describe_rom_user;
  uint8_t has_save;  // save_path or native_save_path given
  const char* save_path;
  FerroxLauncherCNativeSavePath native_save_path;
  void* native_save_user;
  const char* theme;
  const char* settings_path;
  const char* binds_path;
  const char* boxart_path;
  const char* brand_path;   // the host's brand picture; none of the records gives one yet
  const char* artwork_dir;  // the host's artwork folder; likewise
  const char* logo_path;
  const char* icon;
  const char* start_page;
  const char* credits_text;
  const char* assist_text;
  SDL_Window* sdl_window;
  SDL_Renderer* sdl_renderer;
  FerroxLauncherCBindingSnapshot binding_snapshot;
  uint8_t in_game;
  uint8_t title_return;
  uint8_t host_home;  // "< Back" on the dashboard and Escape end the run as closed
  int32_t first_view;  // the view the run started with
  uint8_t widescreen_offered;
  uint8_t adaptive_view_offered;
  uint8_t pad_modes_offered;
  uint8_t per_player_pad_modes;
  int32_t default_pad_mode;  // 0..2
  uint8_t window_size_offered;
  uint8_t renderer_offered;
  uint8_t supersampling_offered;
  uint8_t aa_offered;
  uint8_t texture_filter_offered;
  uint8_t screen_kind_offered;
  uint8_t frame_interp_offered;
  uint8_t spu_hq_offered;
  uint8_t skip_fmv_offered;
  uint8_t fmv_filter_offered;
  uint8_t deadzone_offered;
  uint8_t mouse_offered;
  uint8_t mouse_source_offered;
  uint8_t gyro_offered;
  uint8_t light_gun_offered;
  uint8_t integer_scale_offered;
  uint8_t hdpack_offered;
  uint8_t linear_filter_offered;
  uint8_t linear_filter_hidden;
  uint8_t affine_filter_offered;
  uint8_t frame_blend_offered;
  uint8_t run_ahead_offered;
  uint8_t rewind_offered;
  uint8_t vsync_offered;
  uint8_t vrr_offered;
  uint8_t scanlines_offered;
  uint8_t shader_offered;
  uint8_t render_pipeline_offered;
  uint8_t presentation_offered;
  uint8_t smooth_motion_hidden;
  uint8_t display_aspect_offered;
  uint8_t display_layout_offered;
  uint8_t hotkeys_offered;
  uint8_t open_launcher_hotkey;  // the "Open launcher" hotkey is offered
  uint8_t assist_offered;
  uint8_t host_bindings;
  uint8_t bindings_hidden;
  uint8_t identity_offered;
  const char* identity_note;
  uint8_t stylus_offered;
  uint8_t solar_offered;
  uint8_t tpak_offered;
  int32_t tpak_ports;  // 0..4
  FerroxLauncherCTpakInspect tpak_inspect;
  FerroxLauncherCMemcardInspect memcard_inspect;
  int32_t memcard_slots;
  const CardServiceApi* card_service;
  uint8_t msu1_offered;
  const char* msu1_note;
  const char* msu1_patch_path;
  uint8_t rom_patch_offered;
  const char* rom_patch_label;
  const char* rom_patch_cache_dir;
  const char* rom_patch_expected_sha1;
  const char* password_file;
  const char* password_label;
  const char* password_save_file;
  const char* password_note;
  int32_t password_save_size;
  int32_t password_offset;
  uint8_t quick_mods_offered;
  uint8_t host_saves_media;
  // Lists: kept only with their pointer and a count of at least 1.
  const char* const* language_names;
  int32_t language_count;
  const char* const* aspect_names;
  int32_t aspect_count;
  int32_t aspect_mask;
  uint8_t aspect_row;
  const char* aspect_label;
  const char* aspect_value_text;
  uint8_t aspect_experimental;
  const char* const* display_layout_names;
  int32_t display_layout_count;
  const char* const* audio_device_names;
  int32_t audio_device_count;
  const char* const* renderer_names;
  const char* const* renderer_ids;
  int32_t renderer_count;
  const char* renderer_note;
  const char* const* internal_res_labels;
  const int32_t* internal_res_values;
  int32_t internal_res_count;
  const char* internal_res_note;
  const char* const* texture_filter_names;
  const int32_t* texture_filter_values;
  int32_t texture_filter_count;
  const char* const* assist_names;
  int32_t assist_count;  // 0..16
  const char* const* rom_patterns;
  int32_t rom_pattern_count;
  const char* rom_filter_text;
  const char* const* bios_patterns;
  int32_t bios_pattern_count;
  const char* bios_filter_text;
  // Media set-up, BIOS and discs.
  uint8_t media_setup;
  uint8_t force_setup;
  const char* bios_label;
  FerroxLauncherCBiosCheckFn bios_check;
  void* bios_check_user;
  FerroxLauncherCBiosCheckSimple bios_check_simple;
  FerroxLauncherCDiscIdentify disc_identify;
  FerroxLauncherCSbiMerge sbi_merge;
  FerroxLauncherCRomLoad rom_load;  // kept only together with rom_free
  FerroxLauncherCRomFree rom_free;
  void* rom_load_user;
  FerroxLauncherCMediaSaved media_saved;
  FerroxLauncherCDiscsSaved discs_saved;
  void* media_saved_user;
  const FerroxLauncherCDisc* discs;
  // The build group, kept only with build_offered.
  uint8_t build_offered;
  FerroxLauncherCSetupPrepare setup_prepare;
  const char* setup_action_label;
  uint8_t setup_wizard;
  FerroxLauncherCBuildJob disc_prepare;
  const char* disc_prepare_text;
  const char* disc_prepare_done_text;
  uint8_t disc_prepare_restart;
  uint8_t disc_prepare_flag;
  FerroxLauncherCBuildJob rebuild;
  const char* rebuild_text;
  const char* build_complete_text;
  uint8_t bios_regen;
  uint8_t toolchain_offered;
  FerroxLauncherCToolchainPresent toolchain_present;  // also cleared without toolchain_offered
  FerroxLauncherCToolchainEnsure toolchain_ensure;
  FerroxLauncherCToolchainVersions toolchain_versions;
  FerroxLauncherCToolchainStatus toolchain_status;
  FerroxLauncherCBiosPrepare bios_prepare;
  const char* bios_prepare_title;
  const char* bios_prepare_note;
  const char* bios_prepare_button;
  const char* bios_prepare_status;
  const char* bios_ready_text;
  // Kept in every case.
  FerroxLauncherCBuildJob pgo;
  const char* pgo_text;
  const char* pgo_done_text;
  FerroxLauncherCBuildJob fmv_timing;
  const char* fmv_timing_text;
  const char* fmv_timing_done_text;
  // Netplay: offered only with both netplay_offered and the table.
  uint8_t netplay_available;
  const FerroxLauncherCNetplayCallbacks* netplay;
  uint8_t netplay_autojoin;
  const char* netplay_room_name;
  const char* const* netplay_view_choices;  // used only with netplay
  int32_t netplay_view_choice_count;        // 0..16
  FerroxLauncherCViewChanged view_changed;
  const FerroxLauncherCModProvider* mods;
  // The ROM fixed by the host.
  uint8_t host_rom;
  const char* host_rom_text;
  uint8_t media_locked;

  // ---- Profile and players
  const LauncherSystemProfile* profile;
  int32_t max_players;  // the profile's
  int32_t players;      // visible controller ports 1..8
  int32_t current_player;  // 0..7, the controller page's

  // ---- Media
  uint8_t rom_selected;
  char rom_path[512];
  char rom_name[128];       // the file-name part; "(none)" without a ROM
  char rom_size_text[48];   // "--" when the file could not be read
  char rom_sha256[65];
  char rom_sha1[41];
  char rom_crc32[9];        // "%08X"
  uint8_t rom_crc32_match;
  uint8_t rom_sha256_match;
  uint8_t rom_sha1_match;
  char rom_dump_name[128];  // the identified known dump
  int32_t rom_status;       // 0 none, 1 verified, 2 not verified, 3 wrong, 4 not recognized, 5 archive, 6 unreadable
  char rom_note[1024];
  char effective_rom_path[512];  // the prepared patched ROM, or empty
  char effective_rom_sha1[41];
  char rom_patch_status[256];
  uint8_t msu1_prompt_pending;
  uint8_t msu1_prompt_handled;
  char password[128];       // the current game password
  // The disc set.
  int32_t disc_count;       // 0..8
  int32_t disc_selected;    // slot, -1 without a set
  char disc_paths[LAUNCHER_MODEL_DISCS][512];  // the user's images
  char disc_labels[LAUNCHER_MODEL_DISCS][32];
  const char* disc_note;    // why the media is unfit for netplay
  // The disc check result.
  char disc_serial[16];
  char disc_region[8];
  uint8_t disc_region_matches;
  int32_t disc_verdict;     // 0 not recognised, 1 verified, 2 with warnings, 3 failed
  int32_t disc_tracks;
  int32_t disc_tracks_ok;
  char disc_title[65];
  char disc_check_note[160];
  int32_t disc_sbi_state;
  // The BIOS state.
  char bios_status[256];
  uint8_t bios_ok;
  int32_t bios_aux_flag;
  uint8_t bios_needs_generation;
  uint8_t bios_not_required;
  uint8_t bios_rejected;
  char bios_pending_path[512];
  uint8_t bios_confirm_pending;
  char bios_saved_path[512];
  uint8_t bios_swap_active;
  uint8_t return_to_setup;
  uint8_t bios_play_prompt;

  // ---- Settings
  FerroxLauncherCSettings settings;  // the working copy
  FerroxLauncherCSettings defaults;  // the host's, with restore_defaults_offered
  uint8_t restore_defaults_offered;
  uint8_t restore_defaults_confirm;
  uint8_t skip_confirm;

  uint8_t mouse_unset;  // the mouse settings were never set; defaults installed

  // ---- Assist and fast forward
  int32_t assist_default_keys[FERROX_LAUNCHER_ASSISTS];
  int32_t assist_default_pads[FERROX_LAUNCHER_ASSISTS];
  int32_t assist_pad_index;  // 0-based entry holding the pad chord, -1 none
  int32_t fast_forward_min;
  int32_t fast_forward_max;
  int32_t fast_forward_scale;  // 1..1000

  // ---- Peripherals
  uint8_t memcard_valid[2];
  uint8_t memcard_formatted[2];
  uint8_t memcard_new[2];
  uint16_t memcard_blocks[2];  // bit n: save block n used (15 blocks)
  uint8_t tpak_valid[LAUNCHER_MODEL_TPAK_PORTS];
  FerroxLauncherCTpakInfo tpak_info[LAUNCHER_MODEL_TPAK_PORTS];
  uint8_t zapper_mouse;      // the light gun aims with the mouse ("nes")
  uint8_t zapper_crosshair;  // and shows a crosshair
  int32_t zapper_mouse_change;  // for hosts that keep bindings: 1 on, -1 off
  int32_t zapper_crosshair_change;
  // Per player: the bound pad's instance id, its number (id + 1, 0 none),
  // name and identity.
  int32_t pad_instance[FERROX_LAUNCHER_PLAYERS];
  int32_t pad_number[FERROX_LAUNCHER_PLAYERS];
  char pad_name[FERROX_LAUNCHER_PLAYERS][64];
  char pad_guid[FERROX_LAUNCHER_PLAYERS][40];

  // ---- Binding display and capture
  char key_text[FERROX_LAUNCHER_PLAYERS][FERROX_LAUNCHER_BUTTONS][32];   // first key
  char key2_text[FERROX_LAUNCHER_PLAYERS][FERROX_LAUNCHER_BUTTONS][32];  // second key
  char pad_text[FERROX_LAUNCHER_PLAYERS][FERROX_LAUNCHER_BUTTONS][32];
  char pad2_text[FERROX_LAUNCHER_PLAYERS][FERROX_LAUNCHER_BUTTONS][32];
  char camera_text[LAUNCHER_MODEL_CAMERA_BINDS][32];
  char hotkey_text[LAUNCHER_HOTKEYS][32];
  // [KeyMap] lines shown but not yet written: bit i hotkey i, bit 20 + j
  // assist key j. Written again with the next hotkey or assist change.
  uint32_t keymap_unsaved;
  uint8_t capture_active;
  int32_t capture_button;
  int32_t capture_slot;
  uint8_t capture_pad;
  int32_t capture_pad_stage;  // a map-all run captures from a gamepad
  uint8_t capture_mouse_ok;  // mouse buttons accepted
  uint8_t map_all;
  int32_t map_all_pos;
  uint8_t wait_release;
  uint8_t assist_capture;
  uint8_t hk_capture;
  int32_t hk_capture_index;      // 0..19
  uint8_t camera_capture;
  int32_t camera_capture_index;  // 0..11

  // ---- Netplay page state (the netplay screens own its meaning)
  uint8_t netplay_active;  // a netplay view is shown
  char nickname[64];
  int32_t np_mode;
  int32_t np_selected_lobby;
  uint8_t np_list_requested;
  char np_status[160];
  char np_name_entry[64];
  char np_name_error[128];
  uint8_t np_name_modal_open;
  uint8_t np_name_prompted;
  char np_host_error[128];
  uint8_t np_host_modal_open;
  uint8_t np_network_settings_open;
  uint8_t np_join_lobby_open;
  uint8_t np_moderation_open;
  uint8_t np_report_open;
  char np_report_message_id[40];
  char np_report_player[64];
  int32_t np_report_reason;
  char np_report_note[512];
  char np_report_error[160];
  uint8_t np_lan_room;
  char np_lobby_url[256];
  char np_lobby_name[96];
  char np_lobby_password[64];
  char np_host_port[16];
  char np_host_address[64];
  char np_preferred_ip[64];
  int32_t np_host_address_count;
  struct {
    char address[64];
    char label[64];
  } np_host_addresses[LAUNCHER_MODEL_NP_ADDRESSES];
  char np_lan_room_address[96];
  uint8_t np_host_from_lan;
  uint8_t np_join_direct_open;
  uint8_t np_match_offer_seen;
  uint8_t np_automatch_open;
  char np_direct_host[64];
  char np_direct_port[16];
  char np_join_password[64];
  uint8_t np_room_info_open;
  uint8_t np_lobby_mods_open;
  uint32_t np_input_delay;
  uint8_t np_input_delay_manual;
  uint32_t np_prediction;
  uint8_t np_prediction_manual;
  char np_public_ip[64];
  uint8_t np_public_ip_queried;
  char np_relay_text[200];
  uint8_t np_rollback;
  int32_t np_host_max_players;  // the room size
  int32_t np_room_max_players;
  uint8_t np_session_waiting;
  uint8_t np_room_shown;
  char np_client_text[256];  // the client's description line
  LauncherChatInput np_lobby_chat;
  LauncherChatInput np_server_chat;

  // ---- Mods
  uint8_t mods_page;
  char mod_search[96];
  char mod_status[256];  // the Mods view notice
  int32_t mod_selected_feature;
  int32_t mod_selected_package;
  uint8_t quick_mods_request;

  // ---- Session state
  int32_t view;            // LauncherView
  int32_t result_request;  // end code for the screens: 1 play, 2 quit, 3 relaunch ...
  uint8_t host_abort;      // a disc host ended the launcher during identification
  char relaunch_path[512];
  // The setup wizard.
  uint8_t setup_active;
  int32_t setup_step;      // 0 toolchain, 1 BIOS and disc
  uint8_t build_done;
  uint8_t toolchain_ready;
  uint8_t toolchain_auto_download;
  uint8_t toolchain_update_available;
  uint8_t toolchain_update_skipped;
  char toolchain_archive[512];
  char toolchain_installed[64];
  char toolchain_latest[64];
  // The job display.
  uint8_t job_running;
  float job_spinner;   // 0..1, for an indeterminate bar
  float job_progress;  // -1 unknown
  char job_title[128];
  uint8_t pgo_confirm;
  uint8_t fmv_timing_confirm;
  char status_text[256];  // the one-line status
  char error_text[256];
};

// Builds the model from the host's records; settings, integration and the
// default ROM path may each be null. Never fails: what is absent or invalid
// gets its default.
void launcher_model_init(LauncherModel* model, const FerroxLauncherCSettings* settings,
                         const FerroxLauncherCIntegration* integration, const char* default_rom_path);

// Copies the working settings back into settings (all of it); either may be
// null; then remembers a verified ROM (lm_persist_cart_rom).
void launcher_model_commit(LauncherModel* model, FerroxLauncherCSettings* settings);

// ---- ROM identification, remembered media and the file helpers
// (launcher_model_rom.cpp: identification, headline and report, the disc set,
// the remembered media; launcher_files.cpp: the path and file helpers). Paths
// are UTF-8; files that replace others go through the atomic replace.

#include <cstdio>  // FILE, for lm_copy_open_files

enum : int32_t {
  LM_ROM_REQUIREMENT_SIZE = 640,  // lm_rom_requirement's buffer
  LM_CACHE_LINE_MAX = 1023,       // a remembered path, without its line feed
  LM_PATH_STEM_SIZE = 128,        // lm_path_stem's buffer
};

// Identifies the whole file of size bytes (null only with size 0): strips a
// 16-byte "NES" header or a 512-byte copier header, fills the three digests,
// the expectation flags, the identified dump, the status and the note.
void lm_identify_rom(LauncherModel* model, const uint8_t* bytes, size_t size);
// The status headline ("ROM verified", "Wrong ROM", ... with the media label)
// into buffer; the length written (0 without a model or buffer).
int32_t launcher_model_rom_headline(const LauncherModel* model, char* buffer, size_t size);
// The multi-line report: title and headline, file, digests, identified dump,
// requirement and note. The length written.
int32_t launcher_model_rom_report(const LauncherModel* model, char* buffer, size_t size);
// 1 when the host expects a CRC-32, a SHA-256 or a SHA-1, or accepts a known dump.
int32_t launcher_model_rom_has_fingerprint(const LauncherModel* model);
// 1 when a ROM is selected and its status is verified.
int32_t launcher_model_rom_verified(const LauncherModel* model);
// The selected ROM path; the prepared patched ROM when there is one, else the
// selected path. Empty texts without a model.
const char* launcher_model_rom_path(const LauncherModel* model);
const char* launcher_model_effective_rom_path(const LauncherModel* model);
// The text the notes quote after "needs": the accepted dumps joined by " or ",
// else the host's first expected digest; empty without either.
void lm_rom_requirement(const LauncherModel* model, char buffer[LM_ROM_REQUIREMENT_SIZE]);

// Remembers a verified cartridge ROM's absolute path in the remembered-ROM
// file, in the working folder and in the program's folder.
void lm_persist_cart_rom(LauncherModel* model);
// Writes "rom.cfg", "disc.cfg" and "bios.cfg" (unless the host stores the
// media itself) and tells the host what was saved.
void lm_persist_setup_sidecars(LauncherModel* model);
// The path remembered in the file name (bare names in the working folder,
// then in the program's folder) into out: 1 when it names a readable file
// and fits, else 0 (out untouched).
int32_t lm_try_cached_rom_name(const char* name, char* out, size_t out_size);
// name inside folder ("%s/%s"), or name itself when it has a folder part or
// a drive, or when folder is empty. 0 for an empty name or a result that
// does not fit.
int32_t lm_cache_candidate_path(const char* folder, const char* name, char* buffer, size_t size);
// 1 when the file-name parts of a and b are equal byte for byte; 0 when
// either is empty.
int32_t lm_same_cache_name(const char* a, const char* b);
// Writes text and a line feed to name inside folder through the atomic
// replace, or removes the file for an empty text. 1 when the file holds the
// text (or is gone) afterwards.
int32_t lm_write_sidecar_in_dir(const char* folder, const char* name, const char* text);

// The disc set: count (0 without one), selected slot (-1 without one),
// number, label ("Disc %d" kept in the model), path (the user's, else the
// host's default), suggested file name, readable slots. Slots outside the set
// give 0 or empty texts.
int32_t launcher_model_disc_count(const LauncherModel* model);
int32_t launcher_model_disc_selected(const LauncherModel* model);
int32_t launcher_model_disc_number(const LauncherModel* model, int32_t slot);
const char* launcher_model_disc_label(LauncherModel* model, int32_t slot);
const char* launcher_model_disc_path(const LauncherModel* model, int32_t slot);
const char* launcher_model_disc_suggested_name(const LauncherModel* model, int32_t slot);
int32_t launcher_model_disc_ready(const LauncherModel* model, int32_t slot);
int32_t launcher_model_discs_ready_count(const LauncherModel* model);

// Copies source over destination: through destination + ".import.tmp"
// (created exclusively, mode 0600, removed on every failure), a ".bak" copy
// of an existing destination, then the write-through replace. 1 done, 0 not
// (an existing ".import.tmp" blocks the import and is left alone).
int lm_import_file_atomic(const char* source, const char* destination);
// Removes what killed runs left of the atomic replace's temporaries
// ("<name>.tmp-<pid>-<id>-<n>" of a process that no longer runs) in every
// folder the launcher writes into: the working folder and its
// "saves/netplay", the program's folder, and the folders of the host's
// settings, binding, remembered-ROM and save files, of the patched-ROM cache
// and of the default ROM. Each folder with removals is told on the error
// stream. The number removed.
int lm_sweep_stale_temporaries(const FerroxLauncherCIntegration* integration, const char* default_rom_path);
// The path in the platform's form for its file calls, in a new buffer
// (release with free): here the same UTF-8 bytes once they pass the strict
// check. Null with errno EINVAL for a null or invalid text, ENOMEM without
// memory.
char* lm_native_save_path_wide(const char* path);
// Removes the file at path. 1 removed, 0 not.
int lm_remove_utf8(const char* path);
// Copies the open source into the open destination in 8,192-byte blocks and
// closes both. 1 only when every read, write and close succeeded.
int lm_copy_open_files(FILE* source, FILE* destination);
// Reads the whole file into a new buffer (release with free; an empty file
// gives a 1-byte buffer and size 0). 1 read, 0 failed (nothing to free).
int lm_read_whole_file(const char* path, uint8_t** bytes, size_t* size);
// The file name of path without its last extension, A..Z lowered, at most
// 127 characters.
void lm_path_stem(const char* path, char out[LM_PATH_STEM_SIZE]);
// Appends formatted text to the NUL-terminated buffer, cut to fit, when at
// least one byte of room is left.
void lm_appendf(char* buffer, size_t size, const char* format, ...);
// Copies text (null as empty) cut to size - 1 bytes; nothing when size is 0.
void safe_copy(char* buffer, size_t size, const char* text);
// Tells a change that could not be stored: "<file> not saved: <reason>" on
// the model's status line (file: path's last part) and on the error stream.
void launcher_status_not_saved(LauncherModel* model, const char* path, const char* reason);
// The file at path took a change again: a status line that said it was not
// saved is cleared (and copied over, when also is given, a copy of it in
// that buffer of also_size bytes).
void launcher_status_saved(LauncherModel* model, const char* path, char* also = nullptr, size_t also_size = 0);

// ---- Settings operations (launcher_model_settings.cpp) ----------------------
//
// The screens change the working settings only through these. An operation
// that needs a host offer does nothing without it. A cycle moves to the next
// value of its fixed order and wraps; a value outside the order goes to the
// operation's fallback. A cycle over a list of n entries goes to
// (index clamped to 0..n-1) + 1, modulo n. A label is a constant or host text,
// or a text in a buffer of the operation's own that its next call overwrites.
// Operations marked null-safe accept a null model (labels then give their
// first value); the others do nothing with one. Launcher thread only.

typedef void (*LauncherModelCycleOp)(LauncherModel* model);
typedef const char* (*LauncherModelLabelOp)(const LauncherModel* model);
typedef void (*LauncherModelLabelVisitor)(const char* label, void* user);

enum : int32_t {
  LAUNCHER_MODEL_CYCLE_LABELS = 64,     // labels each_cycle_label lists at most
  LAUNCHER_MODEL_CYCLE_LABEL_MAX = 63,  // characters kept of each
};

// "Dashboard" .. "Lobby" for views 0..7; views 8 and 9 have no name.
extern const char* const kLauncherViewNames[8];
// "4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)" by aspect index.
extern const char* const kLabels[3];
// "Off", "Borderless", "Exclusive" by fullscreen mode.
extern const char* const kFullscreenLabels[3];
// Frame interpolation targets in fps, 0 the display's refresh, in cycle order.
extern const int32_t kInterpFpsTable[6];
// Frames between rewind snapshots, in cycle order.
extern const int32_t kRewindIntervals[6];

// Lists every choice of an option: on a scratch copy of the model, takes the
// label (null counts as empty, at most 63 characters kept), hands it to the
// visitor, applies the cycle, until a label repeats or 64 are listed. The
// real model is not changed. The number of labels listed; 0 when the model,
// either operation or the visitor is null.
int32_t launcher_model_each_cycle_label(const LauncherModel* model, LauncherModelCycleOp cycle,
                                        LauncherModelLabelOp label, LauncherModelLabelVisitor visitor, void* user);

// Views above 9 (and below 0) are ignored. Entering a netplay view (3, 7, 8,
// 9) with netplay offered and not active makes it active and tells the host
// (view_changed 1); entering view 0 ends an active netplay (view_changed 0).
// Leaving view 3 clears np_list_requested so that the rooms are listed again.
void launcher_model_set_view(LauncherModel* model, int32_t view);
// Going back where there is no step back inside a host's own view (host_home,
// no game running): on the dashboard and on the view the run opened on it
// ends the run as closed (result_request 2) and answers 1. Elsewhere 0, and
// nothing changes. Escape and a pad's B both go back through it.
int launcher_model_back_to_host(LauncherModel* model);
// The controller view for a player (clamped 0..7).
void launcher_model_open_config(LauncherModel* model, int32_t player);

// Restoring the host's default settings, behind a confirmation. The restore
// copies the defaults whole, then repairs the rewind depth (50), interval
// (15) and run-ahead (0..4) as the set-up does, and lowers the confirmation.
bool launcher_model_can_restore_defaults(const LauncherModel* model);  // null-safe
void launcher_model_request_restore_defaults(LauncherModel* model);
void launcher_model_cancel_restore_defaults(LauncherModel* model);
void launcher_model_restore_defaults(LauncherModel* model);

// View mode: one control over widescreen, the aspect choice and adaptive
// view. With host aspect names it steps through them and then to adaptive
// view; with an aspect mask through 16:9 and 21:9 as offered, then adaptive
// view; with neither Native -> 16:9 fixed -> Adaptive, skipping what is not
// offered. Both null-safe ("Native").
void launcher_model_cycle_view_mode(LauncherModel* model);
const char* launcher_model_view_mode_label(const LauncherModel* model);
// The aspect alone: host names, else 4:3 -> 16:9 -> 21:9 as the mask offers;
// ignored while adaptive view is on in fullscreen.
void launcher_model_cycle_aspect(LauncherModel* model);
const char* launcher_model_aspect_label(const LauncherModel* model);
// Choice 0 (4:3) always; 1 (16:9) and 2 (21:9) by mask bits 1 and 2.
bool launcher_model_aspect_offered(const LauncherModel* model, int32_t choice);

// The renderer choice: host identifiers (with optional display names, kept
// in Renderer so that the choice survives list changes), host names only, or
// two built-in choices (the profile's labels, else "Software" / "OpenGL").
void launcher_model_apply_renderer_settings(LauncherModel* model);
void launcher_model_toggle_renderer(LauncherModel* model);
void launcher_model_set_renderer(LauncherModel* model, int32_t choice);
void launcher_model_set_renderer_id(LauncherModel* model, const char* id);  // unknown ids change nothing
int32_t launcher_model_renderer_count(const LauncherModel* model);
bool launcher_model_renderer_offered(const LauncherModel* model);
const char* launcher_model_renderer_id(const LauncherModel* model);    // "" without a model
const char* launcher_model_renderer_note(const LauncherModel* model);  // the host's, or null
const char* launcher_model_renderer_label_at(const LauncherModel* model, int32_t index);  // "" outside
const char* launcher_model_renderer_label(const LauncherModel* model);
// The render pipeline switches apply to renderer 1 only.
bool launcher_model_render_pipeline_offered(const LauncherModel* model);
bool launcher_model_render_pipeline_children_enabled(const LauncherModel* model);
// A shader preset (at most 511 characters; null empties it). A non-empty
// path also selects OpenGL output and renderer 1 with its identifier.
void launcher_model_set_shader_path(LauncherModel* model, const char* path);
void launcher_model_clear_shader_path(LauncherModel* model);
// The display name (else the id) of the first enabled mod feature that
// forces vsync off; null when none does. Null-safe.
const char* launcher_model_vsync_forced_off_by(const LauncherModel* model);

// Internal resolution: all need the supersampling offer and both host lists;
// otherwise 0, "", -1 or nothing.
bool launcher_model_internal_resolution_offered(const LauncherModel* model);
int32_t launcher_model_internal_resolution_count(const LauncherModel* model);
const char* launcher_model_internal_resolution_label_at(const LauncherModel* model, int32_t index);
int32_t launcher_model_internal_resolution_index(const LauncherModel* model);  // -1: value not listed
const char* launcher_model_internal_resolution_label(const LauncherModel* model);
void launcher_model_set_internal_resolution(LauncherModel* model, int32_t index);
const char* launcher_model_internal_resolution_note(const LauncherModel* model);
// A value that is not listed becomes the first listed value.
void launcher_model_apply_internal_resolution_settings(LauncherModel* model);

// Texture filter: the host's values with their names, else 0 "Nearest" and
// 1 "Bilinear".
void launcher_model_toggle_texture_filter(LauncherModel* model);
int32_t launcher_model_normalize_texture_filter(const LauncherModel* model, int32_t value);
const char* launcher_model_texture_filter_label(const LauncherModel* model);

// Window scale 1..6 (set null-safe).
void launcher_model_set_scale(LauncherModel* model, int32_t scale);
void launcher_model_cycle_scale(LauncherModel* model);
// Scaling filter: Nearest -> Linear -> Sharp fractional (label null-safe).
void launcher_model_toggle_filter(LauncherModel* model);
void launcher_model_cycle_scaling_filter(LauncherModel* model);
const char* launcher_model_scaling_filter_label(const LauncherModel* model);
void launcher_model_toggle_affine_filter(LauncherModel* model);      // null-safe
void launcher_model_toggle_frame_blend(LauncherModel* model);        // null-safe
void launcher_model_set_run_ahead(LauncherModel* model, int32_t frames);  // 0..4, null-safe
void launcher_model_toggle_widescreen(LauncherModel* model);
void launcher_model_toggle_adaptive_view(LauncherModel* model);
// The host's display layouts (both null-safe; "Default" without a list).
void launcher_model_cycle_display_layout(LauncherModel* model);
const char* launcher_model_display_layout_label(const LauncherModel* model);
// Widescreen width in cells 1..16 (0 counts as 8): "%d cells".
void launcher_model_ws_cells_delta(LauncherModel* model, int32_t step);
const char* launcher_model_ws_cells_label(const LauncherModel* model);
// Sample rate: 32040 -> 32000 -> 44100 -> 48000 -> 32040; "%d Hz".
void launcher_model_cycle_freq(LauncherModel* model);
const char* launcher_model_freq_label(const LauncherModel* model);
void launcher_model_volume_delta(LauncherModel* model, int32_t step);  // 0..100
// Window width 960 -> 1280 -> 1600 -> 1920; "%d × %d" with the height of
// the chosen aspect.
void launcher_model_cycle_window_size(LauncherModel* model);
const char* launcher_model_window_size_label(const LauncherModel* model);
void launcher_model_cycle_supersampling(LauncherModel* model);  // 1..4
const char* launcher_model_supersampling_label(const LauncherModel* model);
void launcher_model_cycle_aa(LauncherModel* model);  // 0, 2, 4, 8
const char* launcher_model_aa_label(const LauncherModel* model);
void launcher_model_cycle_fmv_filter(LauncherModel* model);  // 1..4, null-safe
const char* launcher_model_fmv_filter_label(const LauncherModel* model);
// Screen kinds: the profile's, else kScreenKindNames (set null-safe).
void launcher_model_cycle_screen_kind(LauncherModel* model);
void launcher_model_set_screen_kind(LauncherModel* model, int32_t kind);
int32_t launcher_model_screen_kind_count(const LauncherModel* model);
const char* launcher_model_screen_kind_name(const LauncherModel* model, int32_t kind);  // clamped
const char* launcher_model_screen_kind_label(const LauncherModel* model);
// Scanlines and their strength 1..100 (50 unset); null-safe.
void launcher_model_toggle_scanlines(LauncherModel* model);
void launcher_model_set_scanline_strength_pct(LauncherModel* model, int32_t pct);
int32_t launcher_model_scanline_strength_pct(const LauncherModel* model);
void launcher_model_toggle_frame_interp(LauncherModel* model);
// Interpolation target: kInterpFpsTable; "Display refresh" or "%d fps".
void launcher_model_cycle_interp_fps(LauncherModel* model);
const char* launcher_model_interp_fps_label(const LauncherModel* model);
void launcher_model_toggle_spu_hq(LauncherModel* model);
void launcher_model_toggle_skip_fmv(LauncherModel* model);
void launcher_model_toggle_turbo_loads(LauncherModel* model);
// Rewind: switch, depth 50..200 and interval kRewindIntervals (null-safe;
// labels show 50 and 15 for values outside their orders).
void launcher_model_toggle_rewind_enabled(LauncherModel* model);
void launcher_model_cycle_rewind_depth(LauncherModel* model);
const char* launcher_model_rewind_depth_label(const LauncherModel* model);
void launcher_model_cycle_rewind_interval(LauncherModel* model);
const char* launcher_model_rewind_interval_label(const LauncherModel* model);
// Vsync 1 on, 2 off, 3 adaptive, 4 VRR (only with the VRR offer); null-safe.
void launcher_model_set_vsync(LauncherModel* model, int32_t mode);
void launcher_model_cycle_vsync(LauncherModel* model);
void launcher_model_toggle_vsync(LauncherModel* model);
const char* launcher_model_vsync_label(const LauncherModel* model);
// Fullscreen 0..2 (set null-safe).
void launcher_model_set_fullscreen(LauncherModel* model, int32_t mode);
void launcher_model_cycle_fullscreen(LauncherModel* model);
void launcher_model_toggle_fullscreen(LauncherModel* model);
const char* launcher_model_fullscreen_label(const LauncherModel* model);
// The host's languages ("" without a list or for a null name).
void launcher_model_cycle_language(LauncherModel* model);
const char* launcher_model_language_label(const LauncherModel* model);
// Stick dead zone in steps of 5 up to 50, then 0; written for players 1 and
// 2; "%d%%".
void launcher_model_cycle_deadzone_pct(LauncherModel* model);
const char* launcher_model_deadzone_pct_label(const LauncherModel* model);

// ---- Controller sources, pad modes and binding capture (launcher_model_input.cpp)
//
// Players are clamped to 0..7; out-of-range buttons, hotkeys, camera bindings
// and mouse-bind indexes are ignored; an operation on a feature the host does
// not offer does nothing; a null model does nothing (labels give their first
// value). Pad modes are changeable when the host offers pad modes per player
// (pad_modes_offered and per_player_pad_modes). Launcher thread only.

struct LauncherGamepadInfo;

enum : int32_t {
  LAUNCHER_BUTTON_NAMES = 12,  // entries of kButtonNames
};

// "Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Start",
// "Select".
extern const char* const kButtonNames[LAUNCHER_BUTTON_NAMES];
// "Dashboard" .. "Lobby": the names of views 0..7 (kLauncherViewNames).
extern const char* const (&kViewNames)[8];
// The PSX buttons a map-all run asks for, in order: the d-pad, the left
// stick, Cross, Circle, Square, Triangle, the right stick, L1, L2, R1, R2,
// Start, Select, L3, R3.
extern const int32_t kPsxGamepadBindOrder[FERROX_LAUNCHER_BUTTONS];

// A negative source sets none and clears the player's pad (id, number, name,
// GUID). Otherwise the source is capped at 3 on "genesis" and 2 elsewhere;
// source 2 stores the pad (name cut to 63 characters, "Gamepad" without one;
// GUID cut to 39, empty without one), any other clears it. With changeable
// pad modes and no profile mode list, keyboard sets pad mode 2 and gamepad 1.
void launcher_model_set_source(LauncherModel* model, int32_t player, int32_t source, int32_t pad_id,
                               const char* pad_name, const char* pad_guid);
// none -> keyboard -> gamepad (-> keyboard + gamepad on "genesis") -> none,
// with the same pad-mode adjustment; the pad is left as it is.
void launcher_model_cycle_player_src(LauncherModel* model, int32_t player);
// Every launcher frame with the polled pads, "genesis" only: each visible
// player on gamepad or keyboard + gamepad takes the pad of its own index in
// the list, or has its pad cleared when the list is shorter.
void launcher_model_sync_genesis_pad_sources(LauncherModel* model, const LauncherGamepadInfo* pads, int32_t count);

// Player 0 has its own pad mode; every other player uses player 1's. With a
// profile mode list only listed modes are taken; without one a keyboard
// player takes only mode 2 and others 1..2 (negative: 1).
void launcher_model_set_pad_mode(LauncherModel* model, int32_t player, int32_t mode);
// The button count of the player's mode row, else the profile's, 0..24; 12
// without a profile or model.
int32_t launcher_model_active_button_count(const LauncherModel* model, int32_t player);
// Dead zone percent, 0..100.
void launcher_model_set_deadzone(LauncherModel* model, int32_t player, int32_t percent);
void launcher_model_deadzone_delta(LauncherModel* model, int32_t player, int32_t change);

// With the mouse-source offer: player 0 becomes a keyboard player without a
// pad (pad mode 2 when changeable without a list) and the flag is stored.
void launcher_model_set_mouse_source(LauncherModel* model, int32_t on);
void launcher_model_set_mouse_sensitivity(LauncherModel* model, float value);  // 0.01..0.5
void launcher_model_toggle_mouse_invert_x(LauncherModel* model);
void launcher_model_toggle_mouse_invert_y(LauncherModel* model);
// Mouse button 0..2's code; negative stores -1.
void launcher_model_set_mouse_bind(LauncherModel* model, int32_t index, int32_t code);
// With the gyro offer: 0.25..4.
void launcher_model_set_gyro_sensitivity(LauncherModel* model, float value);

// The capture state machine. Key and pad captures target a button below
// the profile's button count (at most 24; 12 without a profile): 1 when one
// starts, else the count (a pad capture then only switches an active capture
// to pad capture). Starting one turns assist, hotkey and camera captures off.
int32_t launcher_model_begin_capture(LauncherModel* model, int32_t button);
int32_t launcher_model_begin_capture_slot(LauncherModel* model, int32_t button, int32_t slot);  // slot 0 or 1
int32_t launcher_model_begin_pad_capture(LauncherModel* model, int32_t button);
// An assist capture for an action below the assist count, into the assist
// key or (pad nonzero) pad table.
void launcher_model_begin_assist_capture(LauncherModel* model, int32_t action, int32_t pad);
// "psx" only: 24 captures in kPsxGamepadBindOrder for the current player, as
// pad captures when the player's source is a gamepad with a GUID, else as key
// captures. The screens call advance after each stored input; it sets
// capture_pad_stage while the run captures from a gamepad (and wait_release,
// so the next entry waits for the pad to be let go) and ends the run (every
// capture flag off) after the 24th.
void launcher_model_begin_map_all(LauncherModel* model);
void launcher_model_map_all_advance(LauncherModel* model);
// Ends key, pad, assist and map-all captures and the release wait (hotkey and
// camera have their own).
void launcher_model_cancel_capture(LauncherModel* model);
// Stores a key (not during a pad capture) or a pad code (only during one)
// into the assist table, or into the current player's row when the target is
// below the player's active button count. The capture stays active.
void launcher_model_set_captured_key(LauncherModel* model, int32_t code);
void launcher_model_set_captured_pad(LauncherModel* model, int32_t code);
// The assist pad code of a pad button: 0 outside 0..31; 1000 + 2^button for
// the host's button-mask action; else button + 1.
int32_t launcher_model_assist_pad_button_capture_binding(const LauncherModel* model, int32_t action,
                                                         int32_t button);
// Hotkey 0..19 and camera binding 0..11 captures; each begin turns the
// ordinary capture off (camera also pad and hotkey capture, hotkey also
// camera capture).
void launcher_model_begin_hk_capture(LauncherModel* model, int32_t hotkey);
void launcher_model_cancel_hk_capture(LauncherModel* model);
void launcher_model_begin_camera_capture(LauncherModel* model, int32_t binding);
void launcher_model_cancel_camera_capture(LauncherModel* model);
// The player's key and pad rows from the host's defaults, when the host
// keeps the bindings and gave defaults; the assist tables from their defaults.
void launcher_model_reset_player_bindings(LauncherModel* model, int32_t player);
void launcher_model_reset_assist_bindings(LauncherModel* model);

// "Automatic: %s + Keyboard" ("no gamepad" without a pad) for keyboard +
// gamepad on "genesis", "None", "Keyboard" ("Keyboard + Mouse" for player 0
// with the mouse source on), or the pad's name, else its GUID, else
// "Gamepad"; in a buffer per player that the next call for it overwrites.
const char* launcher_model_player_src_label(const LauncherModel* model, int32_t player);
// Table names; "?" outside the table.
const char* launcher_button_name(int32_t index);
const char* launcher_hotkey_name(int32_t index);
const char* launcher_view_name(int32_t index);
// "%dx" of the window scale (0 or below as 1), in one shared buffer.
const char* launcher_model_scale_label(const LauncherModel* model);
// The player's text for a netplay relay error code, with the client's flag;
// null for a null or unknown code.
const char* launcher_model_relay_error_text(const char* code, int32_t flag);

// ---- Media selection and setup gates (launcher_model_media.cpp) ---------------
//
// Choosing the ROM or disc image, the slots of a multi-disc set and the BIOS,
// and what blocks PLAY, finishing the setup and the Mods view. A BIOS applies
// exactly when the host prepares the game from the user's media
// (media_setup). Null models are ignored: queries answer false, texts their
// defaults. Nothing here fails loudly: refusals become model texts. Launcher
// thread only.

// Selects path as the ROM or disc image (null or empty deselects). With the
// host's lock only the selected path goes on (it identifies the file again).
// A ".sbi" file (any case) is merged into the selected disc through the host,
// or error_text says to select the disc first. Reads the file (through the
// host's loader when it gives one) and fills the size text ("--" when it
// cannot be read), the identification or status 6 with its note, the disc
// slot and number, the disc check, the MSU-1 prompt and the BIOS check.
// Writes no file.
void launcher_model_set_rom(LauncherModel* model, const char* path);
// Selects a slot of the set (not the selected one) and its image.
void launcher_model_select_disc(LauncherModel* model, int32_t slot);
// The slot's image (at most 511 characters; null empties it), selected when
// the slot is; a ".sbi" path is merged into the slot's image instead.
void launcher_model_set_disc_path(LauncherModel* model, int32_t slot, const char* path);
// Fills the slots whose image does not open from the first one that does:
// "Disc 1" or "CD1" (word in any case, kept as written; never followed by a
// further digit) becomes the slot's number. The number of slots filled.
int32_t launcher_model_autofill_sibling_discs(LauncherModel* model);

// The BIOS state from the host's check (else the file itself, or the open
// BIOS for an empty path): bios_ok, the status text and the flags.
void launcher_model_refresh_bios_status(LauncherModel* model);
bool launcher_model_bios_applies(const LauncherModel* model);
bool launcher_model_bios_missing(const LauncherModel* model);
bool launcher_model_bios_blocks_play(const LauncherModel* model);
// The player's choice (empty: the open BIOS), made absolute: taken when
// usable, refused with a text, or, when it must be generated first, swapped
// in at once inside the setup and put up for confirmation outside it. The
// same path byte for byte is not checked again.
void launcher_model_request_bios_path(LauncherModel* model, const char* path);
// Sets the BIOS path without a check of its own, checks it and remembers it.
void launcher_model_set_bios_path(LauncherModel* model, const char* path);
// An active swap kept (commit) or undone to the saved path (revert); both
// write the remembered media. Nothing without an active swap.
void launcher_model_bios_swap_commit(LauncherModel* model);
void launcher_model_bios_swap_revert(LauncherModel* model);
// The confirmation of a BIOS that must be generated, the PLAY prompt and its
// three answers; accepting and generating start the generation (a job, the
// setup or nothing, by the host's build offers).
void launcher_model_bios_confirm_accept(LauncherModel* model);
void launcher_model_bios_confirm_cancel(LauncherModel* model);
void launcher_model_bios_play_prompt(LauncherModel* model);
void launcher_model_bios_play_cancel(LauncherModel* model);
void launcher_model_bios_play_use_openbios(LauncherModel* model);
void launcher_model_bios_play_generate(LauncherModel* model);
// Generation from the setup: needed, why not (a static text, or null), and
// the start.
bool launcher_model_setup_needs_bios_regen(const LauncherModel* model);
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* model);
bool launcher_model_can_start_bios_regen(const LauncherModel* model);
void launcher_model_setup_start_bios_regen(LauncherModel* model);
// The BIOS prepare offer and its texts (the host's, else the defaults).
bool launcher_model_bios_prepare_available(const LauncherModel* model);
const char* launcher_model_bios_prepare_title(const LauncherModel* model);
const char* launcher_model_bios_prepare_note(const LauncherModel* model);
const char* launcher_model_bios_prepare_button(const LauncherModel* model);
// The setup only confirms the media (no build before it finishes).
bool launcher_model_setup_media_confirm_only(const LauncherModel* model);
// The gates: PLAY, finishing the setup (and doing it: the remembered media
// written, the setup closed, status and error texts cleared), the Mods view,
// and whether the media suits netplay.
bool launcher_model_can_launch(const LauncherModel* model);
bool launcher_model_can_finish_setup(const LauncherModel* model);
void launcher_model_finish_setup(LauncherModel* model);
bool launcher_model_can_open_mods(const LauncherModel* model);
bool launcher_model_netplay_disc_ok(const LauncherModel* model);
// The background job's starters the generation calls: the BIOS prepare job
// on the BIOS path, the disc prepare job on path.
void launcher_model_begin_bios_prepare(LauncherModel* model);
void launcher_model_start_prepare_disc(LauncherModel* model, const char* path);

// ---- The background job (launcher_model_job.cpp, record in launcher_job.h) -----
//
// One job at a time, run on a detached worker; the operations ignore a null
// model and do nothing while the model's job runs unless stated otherwise.
// The two starters above belong here too: kind 0 on path (needs disc_prepare
// or setup_prepare), kind 5 on the BIOS path (needs bios_prepare).
void launcher_model_start_rebuild(LauncherModel* model);  // needs rebuild and a ROM
void launcher_model_begin_rebuild_locked(LauncherModel* model);  // no checks
// The confirmations of the two FMV jobs; cancelling works while a job runs.
void launcher_model_request_pgo_optimize(LauncherModel* model);
void launcher_model_pgo_confirm_accept(LauncherModel* model);
void launcher_model_pgo_confirm_cancel(LauncherModel* model);
void launcher_model_request_fmv_timing_optimize(LauncherModel* model);
void launcher_model_fmv_timing_confirm_accept(LauncherModel* model);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel* model);
// The setup's toolchain step: whether Next may be pressed, keeping the
// installed toolchain (also while a job runs), and installing or updating.
bool launcher_model_can_advance_toolchain(const LauncherModel* model);
void launcher_model_skip_toolchain_update(LauncherModel* model);
void launcher_model_start_ensure_toolchain(LauncherModel* model);
// Fills the import of a mod resource (notices in mod_status) and leaves it
// pending; the Mods screen starts its thread once it has shown the job.
void launcher_model_import_mod_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                                        const char* resource_id, const char* source_path);
void launcher_model_start_pending_mod_import(LauncherModel* model);
// Once per frame: the spinner, progress and, when the job has ended, its
// result in the model's texts and state.
void launcher_model_poll_prepare_disc(LauncherModel* model);

// ---- The patched-ROM cache, the MSU-1 patch and the game password
// (launcher_model_patch.cpp)
//
// All three do nothing unless the host offers them (a ROM patch offer, an
// MSU-1 patch file, a password file or save file). Failures of the ROM patch
// become the status text; the MSU-1 step reports on standard error; the
// password never reports. Launcher thread only; a null model does nothing.

enum : int32_t {
  LM_PASSWORD_DIGITS = 12,
  LM_PASSWORD_RECORD_SIZE = 22,  // "TRBPASS", 0, version 1, 12 digits, check byte
  LM_PASSWORD_SAVE_SIZE = 2048,  // the save's size when the host gives none
  LM_PASSWORD_ZERO_PIECE = 256,  // a short save grows by at most this per write
  LM_PASSWORD_CHECK_START = 0x5A,
  LM_PASSWORD_CHECK_MULTIPLIER = 0x1F,
};

// The patch path (at most 511 characters; null empties it), enabled exactly
// when it is non-empty; clears the effective ROM and the status text.
void launcher_model_set_rom_patch(LauncherModel* model, const char* path);
// Disables the patch and empties its path and every prepared text.
void launcher_model_clear_rom_patch(LauncherModel* model);
// Flips the patch on or off; without a path, off with "Select a patch file
// first.".
void launcher_model_toggle_rom_patch(LauncherModel* model);
// Before launch: with the patch on, applies it to the verified ROM, checks
// the image against the host's expected SHA-1 and rewrites its cache file,
// which becomes the effective ROM. 1 when the launch may go on, 0 when it
// must not (the status text says why). Without the patch the selected ROM
// is launched and 1 returned.
int32_t launcher_model_prepare_rom_patch(LauncherModel* model);
// The cache file's path: folder, "/" unless it ends in "/" or "\\", the
// ROM's SHA-1, "-", the patch's SHA-1 and the ROM's extension (at most 12
// characters with its dot, else ".rom"). 1 when it is under 512 characters
// and fits size, else 0 (out empty).
int32_t lm_rom_patch_cache_path(const char* folder, const char* rom_sha1, const char* patch_sha1,
                                const char* rom_path, char* out, size_t size);
// The two answers to the MSU-1 prompt. Applying writes the IPS-patched ROM
// beside the selected one as "<name>.msu1<extension>" and selects it; an
// output path the ROM path cannot hold (512 characters or more) writes
// nothing.
void launcher_model_apply_msu1_patch(LauncherModel* model);
void launcher_model_skip_msu1_patch(LauncherModel* model);
// "<folder><name>.msu1<extension>" of rom_path into out; 0 (out empty) when
// it does not fit size.
int32_t lm_msu1_output_path(const char* rom_path, char* out, size_t size);
// The password text from the save's record ("1234-5678-1234"), or without a
// save file the text file's first line; empty when neither gives one.
void launcher_model_password_reload(LauncherModel* model);
// Stores the player's entry: into the text file (replaced whole) without a
// save file; else, for exactly twelve digits 1..8 (blanks, tabs, line ends
// and "-" skipped), as the record at the offset of the save, which is grown
// with zeros to max(save size, offset + 22) first. Then reloads.
void launcher_model_password_commit(LauncherModel* model, const char* text);
// The record's check byte over the twelve digits.
uint8_t lm_password_check_byte(const uint8_t digits[LM_PASSWORD_DIGITS]);

// ---- Console peripherals and per-game options (launcher_model_peripherals.cpp)
// Each takes the model first; slots and ports outside their range are
// ignored, texts are cut to their field with a NUL and null means empty, and
// an operation on a feature the host does not offer does nothing.
//
// Memory cards (slots 0..1): the requested slot count, at most the host's
// when that is above 0; setting a path clears the new, inspected and content
// flags and inspects through the host's callback; a new card is formatted
// first (1 done, 0 with nothing changed); the used-block mask is the
// inspected one, 0 for a new card or with an inspect callback, the stored one
// when the profile's preview says so, else 37 (slot 0) or 9 (slot 1).
int32_t launcher_model_memcard_slot_count(const LauncherModel* model, int32_t requested);
void launcher_model_set_memcard_path(LauncherModel* model, int32_t slot, const char* path);
int32_t launcher_model_new_memcard(LauncherModel* model, int32_t slot, const char* path);
void launcher_model_toggle_memcard(LauncherModel* model, int32_t slot);
uint16_t launcher_model_memcard_blocks_used(const LauncherModel* model, int32_t slot);
// The multitap: more than 2 players on "psx"; turning it off keeps the
// selected player visible. The analog variant is refused when the host fixes
// every pad to mode 2.
bool launcher_model_multitap_available(const LauncherModel* model);
bool launcher_model_multitap_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap(LauncherModel* model);
bool launcher_model_multitap_analog_available(const LauncherModel* model);
bool launcher_model_multitap_analog_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap_analog(LauncherModel* model);
// Players 1..8; on "psx" only 2 of more unless the multitap is on; 1 without
// a model.
int32_t launcher_model_visible_player_count(const LauncherModel* model);
// The netplay room size: the host's room maximum above 1 (capped at 8), else
// a player count other than 1 (capped at 8), else 2.
int32_t launcher_model_netplay_room_max_players(const LauncherModel* model, int32_t hosting);
// The virtual stylus: state 0 or above is on; toggling gives -1 or 1.
bool launcher_model_virtual_stylus_available(const LauncherModel* model);
bool launcher_model_virtual_stylus_enabled(const LauncherModel* model);
void launcher_model_toggle_virtual_stylus(LauncherModel* model);
// The light gun: flips the flag, then writes both flags to the binding file,
// or, when the host keeps the bindings, records the change value (1 / -1).
void launcher_model_toggle_zapper_mouse(LauncherModel* model);
void launcher_model_toggle_zapper_crosshair(LauncherModel* model);
// Pak ports: the visible players, limited by the host's port count unless
// the profile has paks on every port, 0..4. Ports at or above it are ignored.
int32_t launcher_model_pak_ports(const LauncherModel* model);
// Clears the port's information and asks the host's callback (ROM path, save
// path or null) when a ROM path is set; marks the port inspected on success.
void lm_inspect_tpak(LauncherModel* model, int32_t port);
void launcher_model_set_tpak_rom(LauncherModel* model, int32_t port, const char* path);
void launcher_model_set_tpak_save(LauncherModel* model, int32_t port, const char* path);
void launcher_model_clear_tpak(LauncherModel* model, int32_t port);
// State above 0 on, below 0 off, 0 on exactly when a ROM path is set.
bool launcher_model_tpak_enabled(const LauncherModel* model, int32_t port);
void launcher_model_toggle_tpak(LauncherModel* model, int32_t port);
void launcher_model_set_audio_device(LauncherModel* model, const char* name);
// The device name, or "(system default)".
const char* launcher_model_audio_device_label(const LauncherModel* model);
// The file's size in bytes; -1 for an empty path or a file that cannot be
// opened or measured.
long long launcher_native_save_size(const char* path);
// The host callback's path for the selected ROM, else the host's fixed path,
// else "".
const char* launcher_model_native_save_path(const LauncherModel* model);
// Imports source over the native save, keeping the old one as ".bak". 1 done.
int32_t launcher_model_import_sram(LauncherModel* model, const char* source);
// After a refused import: why, for the player (a leftover "<save>.import.tmp"
// is named), into out.
void launcher_model_import_sram_refusal(const LauncherModel* model, char* out, size_t size);
// Copies the native save whole to "<save>.bak" (under 600 characters), then
// deletes the save; a failed copy leaves it in place. 1 deleted.
int32_t launcher_model_clear_sram(LauncherModel* model);
void launcher_model_toggle_msu1(LauncherModel* model);
void launcher_model_set_msu1_dir(LauncherModel* model, const char* folder);
// Blanks and tabs at both ends removed, cut to 15 / 7 characters.
void launcher_model_set_solar_zip(LauncherModel* model, const char* text);
void launcher_model_set_solar_country(LauncherModel* model, const char* text);
void launcher_model_set_solar_source(LauncherModel* model, int32_t value);       // 0 or 1
void launcher_model_set_solar_manual_step(LauncherModel* model, int32_t step);   // 0..8
void launcher_model_set_solar_full_sun(LauncherModel* model, int32_t level);     // 300..1200
void launcher_model_toggle_integer_scale(LauncherModel* model);
void launcher_model_toggle_hdpack(LauncherModel* model);
void launcher_model_set_hdpack_dir(LauncherModel* model, const char* folder);  // no offer check
// Skip launcher: on turns off at once; off asks for confirmation first.
void launcher_model_request_skip_toggle(LauncherModel* model);
void launcher_model_skip_confirm(LauncherModel* model);
void launcher_model_skip_cancel(LauncherModel* model);
