// The launcher library's C entry as a host calls it: the result, the user's
// settings record, the host-description record with its table of known ROM
// dumps, the records the host's BIOS, disc, card and pak callbacks fill, and
// the window run. The host fills and owns both records for the whole call;
// the library reads the integration record and changes the settings record
// in place.
//
// Texts are NUL-terminated UTF-8 (null counts as absent); a zero, null or
// empty field means that the feature is not offered or the value not given.
// Flags and counts are signed 32-bit; every list is a pointer with its own
// count and is used only when both are given. Callbacks return nonzero for
// success and write any message into the caller's buffer of the size passed.
//
// Sections: the result; the settings record; the records the host's
// callbacks fill; the callback types; the integration record; the entry.
#pragma once

#include <cstddef>
#include <cstdint>

struct CardServiceApi;
struct FerroxLauncherCModProvider;
struct FerroxLauncherCNetplayCallbacks;
struct LauncherModel;
struct SDL_Renderer;
struct SDL_Window;

// ---- The result ------------------------------------------------------------------

enum FerroxLauncherCResult : int32_t {
  FERROX_LAUNCHER_PLAY = 0,            // out path holds the chosen ROM, or is empty
  FERROX_LAUNCHER_CLOSED = 1,          // closed or quit; also a refused netplay hand-off
  FERROX_LAUNCHER_FAILED = 2,          // failed to start
  FERROX_LAUNCHER_RELAUNCH = 3,        // relaunch after a rebuild
  FERROX_LAUNCHER_HOST_ENDED = 4,      // ended by the host while identifying a disc
  FERROX_LAUNCHER_RETURN_TO_TITLE = 5,
};

enum : int32_t {
  FERROX_LAUNCHER_PLAYERS = 8,          // per-player arrays: players 1..8
  FERROX_LAUNCHER_BUTTONS = 24,         // binding rows of one player
  FERROX_LAUNCHER_ASSISTS = 16,         // assist bindings
  FERROX_LAUNCHER_PATH = 512,           // path fields of the settings record
  FERROX_LAUNCHER_NETPLAY_MATCH = 248,  // the settled match handed to the game
};

// ---- The settings record ---------------------------------------------------------

// The user's launcher settings, in and out of the entry. The launcher works
// on a copy and writes the copy back whole at the end.
struct FerroxLauncherCSettings {
  int32_t OutputMethod;       // 0 "SDL", 1 "SDL-Software", 2 "OpenGL"
  int32_t WindowScale;
  int32_t Fullscreen;         // 0..2
  int32_t IgnoreAspectRatio;  // stretch to the window 0/1
  int32_t LinearFiltering;    // 0/1
  int32_t widescreen;         // widescreen view 0/1
  int32_t EnableAudio;        // 0/1
  int32_t AudioFreq;          // Hz
  int32_t Volume;             // 0..100
  // 0 none, 1 keyboard, 2 gamepad, 3 keyboard and gamepad (the last only on
  // the "genesis" profile).
  int32_t SourceP1[FERROX_LAUNCHER_PLAYERS];
  int32_t Deadzone[FERROX_LAUNCHER_PLAYERS];  // stick dead zone, percent
  int32_t SkipLauncher;                       // 0/1
  int32_t Msu1Enabled;                        // 0/1
  char Msu1Dir[FERROX_LAUNCHER_PATH];         // MSU-1 track folder
  // Controller type: an index into the profile's pad modes (1 six-button).
  int32_t pad_mode[FERROX_LAUNCHER_PLAYERS];
  int32_t DisplayAspect;   // aspect / view mode index
  int32_t window_width;    // 960, 1280, 1600 or 1920
  int32_t renderer_index;
  int32_t supersampling;   // 1..4
  int32_t msaa;            // 0, 2, 4 or 8
  int32_t texture_filter;
  int32_t screen_kind;     // screen model index
  int32_t frame_interp;    // 0/1
  int32_t interp_fps;      // 0 (display refresh), 90, 120, 144, 165 or 240
  int32_t spu_hq;          // 0/1
  int32_t skip_fmv;        // 0/1
  int32_t turbo_loads;     // 0/1
  int32_t language;        // index into the host's language names
  char bios_path[FERROX_LAUNCHER_PATH];
  char memcard_path[2][FERROX_LAUNCHER_PATH];  // slots 1 and 2
  int32_t memcard_inserted[2];
  char audio_device[128];                      // empty: the system default
  char tpak_rom[4][FERROX_LAUNCHER_PATH];      // transfer pak ROM of ports 1..4
  char tpak_save[4][FERROX_LAUNCHER_PATH];
  int32_t tpak_state[4];                       // 1 on, -1 off, 0 on when a ROM is set
  int32_t mouse_source;                        // player 1 is driven by the mouse
  float mouse_sensitivity;                     // 0.01..0.5
  int32_t mouse_invert_x;
  int32_t mouse_invert_y;
  int32_t mouse_binds[3];  // codes of the three mouse buttons; -1 none
  int32_t integer_scale;
  int32_t hdpack_enabled;
  char hdpack_dir[FERROX_LAUNCHER_PATH];
  int32_t widescreen_cells;  // widescreen extra width in cells
  int32_t adaptive_view;
  char netplay_name[64];
  // Cleared on every ending but play and relaunch.
  uint8_t netplay_match[FERROX_LAUNCHER_NETPLAY_MATCH];
  char GuidP1[FERROX_LAUNCHER_PLAYERS][40];  // SDL joystick GUID of each player's pad
  float gyro_sensitivity;                    // 0.25..4
  int32_t sharp_fractional;                  // off whenever LinearFiltering is on
  int32_t affine_filter;
  char solar_zip[16];     // at most 15 characters, blanks and tabs trimmed
  char solar_country[8];  // at most 7 characters
  int32_t solar_source;       // 0 or 1
  int32_t solar_manual_step;  // 0..8
  int32_t solar_full_sun;     // 300..1200
  int32_t display_layout;
  int32_t multitap;
  int32_t multitap_analog;
  int32_t assist_enabled;  // the assist shortcuts work only while it is on
  // Key codes of players 1..8, then their pad codes, 24 buttons each.
  int32_t player_bindings[2][FERROX_LAUNCHER_PLAYERS][FERROX_LAUNCHER_BUTTONS];
  // In units of the integration's fast_forward_scale (scale 10: 25 is 2.5x).
  int32_t fast_forward_speed;
  int32_t assist_keys[FERROX_LAUNCHER_ASSISTS];
  int32_t assist_pads[FERROX_LAUNCHER_ASSISTS];
  int32_t RewindDepth;     // 50, 100, 150 or 200
  int32_t RewindInterval;  // frames between rewind snapshots: 1, 4, 8, 12, 15 or 30
  char identity_name[64];
  char Shader[FERROX_LAUNCHER_PATH];  // shader preset file
  int32_t fmv_filter;                 // 1..4
  int32_t VSync;                      // 1 on, 2 off, 3 adaptive, 4 VRR
  int32_t rom_patch_enabled;
  char rom_patch_path[FERROX_LAUNCHER_PATH];
  char rom_patch_source[FERROX_LAUNCHER_PATH];  // the ROM the prepared patch belongs to
  char rom_patch_sha1[41];                      // 40 lower-case hexadecimal digits
  char rom_patch_crc32[9];                      // "%08x"
  int32_t RewindEnabled;                        // 0/1
  int32_t disc_number;                          // selected disc, 1-based
  int32_t virtual_stylus;
  int32_t FrameBlend;
  int32_t RunAhead;  // frames 0..4
  char Renderer[64];  // selected renderer identifier
  // SDL instance id + 1 of the pad last bound to each player, 0 none.
  int32_t pad_index[FERROX_LAUNCHER_PLAYERS];
  int32_t scanlines;
  int32_t scanline_strength;  // percent
  int32_t netplay_view;
  int32_t internal_resolution;
  int32_t zapper_mouse;       // 1 on, -1 off, 0 not set (counts as on)
  int32_t zapper_crosshair;   // the same coding
  int32_t render_pipeline[3];  // render thread, present thread, smooth motion
  int32_t fast_forward_mode;   // 0 hold, 1 toggle
};

// ---- The records the host's callbacks fill ---------------------------------------

// One known ROM dump of the game.
struct FerroxLauncherCKnownDump {
  const char* name;    // shown as the identified dump
  const char* sha256;  // 64 hexadecimal digits, or empty
  const char* sha1;    // 40 hexadecimal digits, or empty
  const char* crc32;   // 8 upper-case hexadecimal digits ("%08X"), or empty
  int32_t accepted;    // non-zero: the game runs from this dump
  const char* note;    // appended to the ROM note when matched but not accepted
};

// One disc of a multi-disc set.
struct FerroxLauncherCDisc {
  int32_t number;            // 1-based; below 1: the slot + 1
  const char* label;         // empty: "Disc %d"
  const char* default_path;  // the host's image of this disc
};

// What a BIOS check says of a file; zeroed before each call.
struct FerroxLauncherCBiosCheck {
  int32_t usable;            // the file can be the BIOS now
  int32_t aux_flag;          // kept with the BIOS state; decides nothing
  char text[160];            // message for the player
  int32_t needs_generation;  // not in the current build: prepare or rebuild first
  int32_t not_required;      // the game needs no BIOS at all
};

// What a disc check says of an image; zeroed before each call.
struct FerroxLauncherCDiscCheck {
  char serial[16];  // at most 15 characters used
  char region[8];   // at most 7 characters used
  int32_t region_matches;
  int32_t verdict;  // 0 not recognised, 1 verified, 2 with warnings, 3 failed
  int32_t tracks;
  int32_t tracks_ok;
  char title[65];   // at most 64 characters used
  char note[160];   // at most 159 characters used
  int32_t sbi_state;  // 0 not applicable, 1 OK, 2 problem
  int32_t abort;      // the host asks the launcher to end now
};

// A memory-card file as the host reads it; cleared before each call.
struct FerroxLauncherCMemcardInfo {
  int32_t formatted;   // non-zero: the card holds a file system
  uint8_t blocks[15];  // non-zero: save block n is used
};

// A transfer pak's cartridge as the host reads it; cleared before each call.
struct FerroxLauncherCTpakInfo {
  char title[64];  // the cartridge's own title
  char name[64];
  char id[20];
  int32_t kind;    // 1..4, 0 unknown
};

// ---- The callback types ----------------------------------------------------------

// ROM identification: (user, ROM bytes without a copier header, size, text
// out, 256) -> nonzero with a sentence on an unrecognised ROM.
typedef int32_t (*FerroxLauncherCDescribeRom)(void* user, const uint8_t* rom, size_t size, char* text,
                                              size_t text_size);
// Told after each save of the media files: (user, ROM path or "", BIOS path
// or ""), and for a multi-disc set (user, disc paths, count, BIOS or "").
typedef void (*FerroxLauncherCMediaSaved)(void* user, const char* rom_path, const char* bios_path);
typedef void (*FerroxLauncherCDiscsSaved)(void* user, const char* const* disc_paths, int32_t count,
                                          const char* bios_path);

// Media: (user, path, image out, size out, error out, 1024) loads a ROM
// into memory, which rom_free (user, image) hands back.
typedef int32_t (*FerroxLauncherCRomLoad)(void* user, const char* path, uint8_t** image, size_t* size, char* error,
                                          size_t error_size);
typedef void (*FerroxLauncherCRomFree)(void* user, uint8_t* image);
// (user, BIOS path, selected ROM path or "", result), or without user data
// (BIOS path, result).
typedef int32_t (*FerroxLauncherCBiosCheckFn)(void* user, const char* bios_path, const char* rom_path,
                                              FerroxLauncherCBiosCheck* result);
typedef int32_t (*FerroxLauncherCBiosCheckSimple)(const char* bios_path, FerroxLauncherCBiosCheck* result);
typedef int32_t (*FerroxLauncherCDiscIdentify)(const char* disc_path, FerroxLauncherCDiscCheck* result);
// (disc path, SBI path, output path out, 512, error out, 256): a disc image
// with the SBI data merged in.
typedef int32_t (*FerroxLauncherCSbiMerge)(const char* disc_path, const char* sbi_path, char* out_path,
                                           size_t out_size, char* error, size_t error_size);

// Background jobs, run on the launcher's worker thread: progress (job,
// fraction 0..1 or -1, label or null) may be called from there at any time.
typedef void (*FerroxLauncherCProgress)(void* job, float fraction, const char* label);
// Disc preparation, rebuild and the two FMV optimisations: (input path,
// output path out, 512, message out, 256, progress, job).
typedef int32_t (*FerroxLauncherCBuildJob)(const char* input_path, char* out_path, size_t out_size, char* message,
                                           size_t message_size, FerroxLauncherCProgress progress, void* job);
// The simple disc preparation: (input path, output path out, 512, message
// out, 256).
typedef int32_t (*FerroxLauncherCSetupPrepare)(const char* input_path, char* out_path, size_t out_size,
                                               char* message, size_t message_size);
// (mode 0 install from the archive, 1 download and install, 2 download an
// update; archive path or null, message out, 256, progress, job).
typedef int32_t (*FerroxLauncherCToolchainEnsure)(int32_t mode, const char* archive_path, char* message,
                                                  size_t message_size, FerroxLauncherCProgress progress, void* job);
// (BIOS path, message out, 256, progress, job).
typedef int32_t (*FerroxLauncherCBiosPrepare)(const char* bios_path, char* message, size_t message_size,
                                              FerroxLauncherCProgress progress, void* job);
// Nonzero when a usable toolchain is installed.
typedef int32_t (*FerroxLauncherCToolchainPresent)(void);
// (installed version out, 64, latest version out, 64).
typedef int32_t (*FerroxLauncherCToolchainVersions)(char* installed, size_t installed_size, char* latest,
                                                    size_t latest_size);
// A status text of at most 255 characters, or null.
typedef const char* (*FerroxLauncherCToolchainStatus)(void);

// Peripherals: (card path, result); (pak ROM path, save path or null,
// result, model); (user, selected ROM path) -> the game's native save file.
typedef int32_t (*FerroxLauncherCMemcardInspect)(const char* card_path, FerroxLauncherCMemcardInfo* result);
typedef int32_t (*FerroxLauncherCTpakInspect)(const char* rom_path, const char* save_path,
                                              FerroxLauncherCTpakInfo* result, LauncherModel* model);
typedef const char* (*FerroxLauncherCNativeSavePath)(void* user, const char* rom_path);

// Called with 1 when the user enters a netplay view and 0 back on the
// dashboard.
typedef void (*FerroxLauncherCViewChanged)(int32_t netplay_view);

// (player 0..5, button 0..11, in/out scancode, pad kind, pad index, pad
// sign): non-zero when the four values are the host's binding.
typedef int (*FerroxLauncherCBindingSnapshot)(int32_t player, int32_t button, int32_t* scancode, int32_t* kind,
                                              int32_t* index, int32_t* sign);

// ---- The integration record ------------------------------------------------------

// The host's description of itself; read-only for the library.
struct FerroxLauncherCIntegration {
  const char* title;   // absent: "Unknown Game"
  const char* region;
  uint32_t expected_crc32;
  int32_t has_expected_crc32;
  const uint8_t (*expected_sha256)[32];  // raw digests
  uint64_t expected_sha256_count;
  const char* const* expected_sha1;      // 40 hexadecimal digits each, any case
  uint64_t expected_sha1_count;
  int32_t widescreen_offered;
  int32_t players;            // controller ports: 0 means 2, above 8 means 8
  int32_t msu1_offered;
  const char* msu1_note;
  const char* msu1_patch_path;  // IPS patch applied when MSU-1 is on
  const char* save_path;        // the game's save file
  const char* system_name;      // picks the system profile ("SEGA GENESIS")
  const char* theme;
  const char* settings_path;    // the host's settings file
  const char* binds_path;       // the binding file
  int32_t pad_modes_offered;
  int32_t per_player_pad_modes;
  int32_t default_pad_mode;     // every player's, without per-player modes (0..2)
  int32_t tpak_offered;
  int32_t aspect_mask;          // without aspect names: bit 0 4:3, 1 16:9, 2 21:9
  int32_t window_size_offered;
  int32_t renderer_offered;
  int32_t supersampling_offered;
  int32_t aa_offered;
  int32_t texture_filter_offered;
  int32_t screen_kind_offered;
  int32_t frame_interp_offered;
  int32_t spu_hq_offered;
  int32_t skip_fmv_offered;
  int32_t media_setup;          // the host prepares the game from the user's own media
  int32_t deadzone_offered;
  const char* media_label;      // word for the game medium ("ROM")
  const char* const* language_names;
  int32_t language_count;
  FerroxLauncherCDiscIdentify disc_identify;
  FerroxLauncherCMemcardInspect memcard_inspect;
  const char* boxart_path;
  const char* const* aspect_names;
  int32_t aspect_count;
  int32_t aspect_row;           // the aspect choice is its own row
  const char* const* audio_device_names;
  int32_t audio_device_count;
  const char* const* renderer_names;
  int32_t renderer_count;
  const char* const* renderer_ids;  // stored in the settings' Renderer
  const char* renderer_note;
  int32_t tpak_ports;           // 0..4
  FerroxLauncherCTpakInspect tpak_inspect;
  int32_t mouse_offered;
  int32_t mouse_source_offered;
  int32_t integer_scale_offered;
  int32_t hdpack_offered;
  const char* password_file;       // its first line is the game password
  const char* password_label;
  const char* password_save_file;  // holds the binary game-password record
  const char* password_note;
  int32_t password_save_size;      // 0 or less: 2048
  int32_t password_offset;
  int32_t light_gun_offered;
  int32_t solar_offered;
  int32_t adaptive_view_offered;
  int32_t netplay_offered;         // needs netplay as well
  const FerroxLauncherCNetplayCallbacks* netplay;
  int32_t netplay_autojoin;
  const char* netplay_room_name;   // up to 95 characters
  int32_t force_setup;
  FerroxLauncherCBiosCheckSimple bios_check_simple;
  FerroxLauncherCSetupPrepare setup_prepare;
  const char* setup_action_label;
  const char* rom_cache_path;      // remembered-ROM file (absent: "rom.cfg")
  FerroxLauncherCMediaSaved media_saved;
  void* media_saved_user;          // also of discs_saved
  const FerroxLauncherCModProvider* mods;
  int32_t gyro_offered;
  int32_t linear_filter_offered;
  int32_t affine_filter_offered;
  const char* const* display_layout_names;
  int32_t display_layout_count;
  int32_t setup_wizard;
  const char* disc_prepare_text;
  const char* disc_prepare_done_text;
  FerroxLauncherCBuildJob disc_prepare;
  FerroxLauncherCBuildJob rebuild;
  int32_t disc_prepare_restart;    // a prepared disc starts the rebuild at once
  int32_t disc_prepare_flag;       // a finished build ends with a relaunch
  const char* rebuild_text;
  const char* build_complete_text;
  FerroxLauncherCBuildJob pgo;
  const char* pgo_text;
  const char* pgo_done_text;
  FerroxLauncherCBuildJob fmv_timing;
  const char* fmv_timing_text;
  const char* fmv_timing_done_text;
  int32_t bios_regen;              // the setup needs a build before it can finish
  int32_t toolchain_offered;
  FerroxLauncherCToolchainPresent toolchain_present;
  FerroxLauncherCToolchainEnsure toolchain_ensure;
  int32_t rewind_offered;
  int32_t vsync_offered;
  int32_t build_offered;           // setup, disc and BIOS preparation, rebuild
  FerroxLauncherCToolchainVersions toolchain_versions;
  FerroxLauncherCToolchainStatus toolchain_status;
  const char* aspect_label;        // absent: "Aspect ratio"
  const char* aspect_value_text;
  const FerroxLauncherCSettings* default_settings;  // restore defaults; absent: not offered
  int32_t assist_offered;
  const char* assist_text;
  const char* credits_text;
  int32_t host_bindings;           // the host keeps the bindings: no binding file is written
  const char* const* assist_names;
  int32_t assist_count;            // 0..16
  int32_t identity_offered;
  const char* identity_note;
  int32_t shader_offered;
  int32_t fmv_filter_offered;
  const int32_t* assist_default_keys;  // 16
  const int32_t* assist_default_pads;  // 16
  int32_t fast_forward_min;        // in units of fast_forward_scale; below 1 means 2
  int32_t fast_forward_max;
  int32_t rom_patch_offered;
  const char* rom_patch_label;
  const char* rom_patch_cache_dir;
  const char* rom_patch_expected_sha1;
  const FerroxLauncherCDisc* discs;
  int32_t disc_count;              // at most 8 are used
  const char* icon;                // window icon picture
  FerroxLauncherCDiscsSaved discs_saved;
  int32_t stylus_offered;
  FerroxLauncherCSbiMerge sbi_merge;
  int32_t frame_blend_offered;
  int32_t run_ahead_offered;
  int32_t display_aspect_offered;
  int32_t in_game;                 // the launcher runs over a game in progress
  int32_t title_return;            // "Return to Title" offered
  int32_t hotkeys_offered;
  int32_t scanlines_offered;
  const char* const* netplay_view_names;
  int32_t netplay_view_count;      // 0..16
  const char* const* rom_patterns;  // file-dialog patterns of the ROM
  int32_t rom_pattern_count;
  const char* rom_filter_text;
  const char* bios_label;          // word for the BIOS ("Select %s")
  const char* const* bios_patterns;
  int32_t bios_pattern_count;
  const char* bios_filter_text;
  FerroxLauncherCBiosCheckFn bios_check;
  void* bios_check_user;
  int32_t host_saves_media;        // rom.cfg, disc.cfg and bios.cfg are not written
  const char* const* internal_res_labels;
  const int32_t* internal_res_values;
  int32_t internal_res_count;
  const char* internal_res_note;
  int32_t render_pipeline_offered;
  FerroxLauncherCViewChanged view_changed;
  FerroxLauncherCBiosPrepare bios_prepare;
  const char* bios_prepare_title;
  const char* bios_prepare_note;
  const char* bios_prepare_button;
  const char* bios_prepare_status;
  const char* bios_ready_text;
  int32_t assist_pad_index;        // 1-based assist binding holding the pad chord, 0 none
  const char* const* texture_filter_names;
  const int32_t* texture_filter_values;
  int32_t texture_filter_count;
  const FerroxLauncherCKnownDump* known_dumps;
  int32_t known_dump_count;
  const char* rom_hint;            // appended to every "Wrong" and "not recognized" note
  FerroxLauncherCDescribeRom describe_rom;
  void* describe_rom_user;
  int32_t fast_forward_scale;      // units of fast_forward_speed per 1.0x; outside 1..1000: 1
  int32_t host_rom;                // the host fixes the ROM
  const char* host_rom_text;
  int32_t quick_mods_offered;      // only with host_rom
  int32_t display_layout_offered;
  const CardServiceApi* card_service;
  int32_t vrr_offered;
  int32_t presentation_offered;
  int32_t memcard_slots;
  FerroxLauncherCNativeSavePath native_save_path;
  void* native_save_user;
  FerroxLauncherCRomLoad rom_load;
  FerroxLauncherCRomFree rom_free;
  void* rom_load_user;             // of rom_load and rom_free
  FerroxLauncherCBindingSnapshot binding_snapshot;
  SDL_Window* sdl_window;      // host window to draw in, or none (own window)
  SDL_Renderer* sdl_renderer;  // host renderer to draw with, or none
  const char* logo_path;
  const char* start_page;      // "settings", "controller" or "mods"; else the dashboard
};

static_assert(sizeof(FerroxLauncherCDisc) == 24, "the disc records are 24 bytes apart");
static_assert(sizeof(FerroxLauncherCTpakInfo) == 152, "the transfer pak record is 152 bytes");

// ---- The entry -------------------------------------------------------------------

// Runs the launcher screens: in their own window, or inside the host's when
// the integration record names a renderer and a window. Changes settings in
// place; a chosen ROM path goes into out_rom_path (out_size bytes).
FerroxLauncherCResult ferrox_launcher_run_window(const char* title, FerroxLauncherCSettings* settings,
                                                 const FerroxLauncherCIntegration* integration,
                                                 const char* assets_folder, const char* default_rom_path,
                                                 char* out_rom_path, size_t out_size);
