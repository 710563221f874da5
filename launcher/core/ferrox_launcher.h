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
// callbacks fill; the callback types; the integration record; the netplay
// client table; the entry.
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
  int32_t host_home;           // a run inside a host's own view: the dashboard shows "< Back", and
                               // it, Escape or the pad's B on the dashboard or the start page end
                               // the run with FERROX_LAUNCHER_CLOSED
};

static_assert(sizeof(FerroxLauncherCDisc) == 24, "the disc records are 24 bytes apart");
static_assert(sizeof(FerroxLauncherCTpakInfo) == 152, "the transfer pak record is 152 bytes");

// ---- The netplay client table ----------------------------------------------------

// Records the client fills for the netplay screens; the screens define them.
struct FerroxLauncherCNetplayLobby;
struct FerroxLauncherCNetplayMember;
struct FerroxLauncherCNetplayPlayer;
struct FerroxLauncherCNetplayChatLine;
struct FerroxLauncherCNetplayHostAddress;
struct FerroxLauncherCNetplayModPlanEntry;
struct FerroxLauncherCNetplayOffer;
struct FerroxLauncherCNetplayQueue;

// A settled match, 248 bytes, filled by the client and copied unchanged into
// the settings' netplay_match. The launcher reads only the three named
// fields; the rest is the client's.
struct FerroxLauncherCNetplayMatch {
  int32_t valid;  // non-zero when a match is present
  int32_t slot;   // the local player's slot
  uint8_t client_8[132];
  uint32_t session;  // session number
  uint8_t client_144[104];
};

static_assert(sizeof(FerroxLauncherCNetplayMatch) == FERROX_LAUNCHER_NETPLAY_MATCH, "the settled match is 248 bytes");
static_assert(offsetof(FerroxLauncherCNetplayMatch, valid) == 0 && offsetof(FerroxLauncherCNetplayMatch, slot) == 4 &&
                  offsetof(FerroxLauncherCNetplayMatch, session) == 140,
              "the settled match's valid, slot and session fields");

// An entry of the table that no code of the library calls.
typedef void (*FerroxLauncherCNetplayUnused)(void);

// The host's way to an outside netplay client, given with a non-zero
// netplay_offered: the client's user data (entry 0) and 124 functions, each
// optional (an empty one switches its feature off), every one called with the
// user data first. The numbers are the entry positions. Results named "0 ok"
// are 0 on success; other int results are non-zero for yes or success. Text
// results may be null (absent). Text buffers come with their size.
//
// The model's set-up reads seven entries with meanings of its own: 1 the
// client's description line for the netplay page, 7 the player's name
// online, 16 whether a session waits to be joined, 32 that session's room
// size (below 2: 6), 39 whether its room is shown, 116 asked with (0, 0) for
// the client's room size, 117 told the room size (negative: no opinion, else
// whether the room is shown). The launch hand-off uses 118, 27, 30 and 26.
struct FerroxLauncherCNetplayCallbacks {
  void* user_data;                                                     // 0
  const char* (*lobby_url)(void* user);                                // 1
  void (*set_lobby_url)(void* user, const char* url);                  // 2
  void (*connect)(void* user);                                         // 3: present: online play exists
  int32_t (*connected)(void* user);                                    // 4
  void (*pump)(void* user);                                            // 5: per frame on netplay pages
  void (*set_player_name)(void* user, const char* name);               // 6
  const char* (*player_name)(void* user);                              // 7
  void (*refresh_lobbies)(void* user);                                 // 8
  int32_t (*lobby_count)(void* user);                                  // 9
  int32_t (*get_lobby)(void* user, int32_t index, FerroxLauncherCNetplayLobby* out);  // 10
  int32_t (*local_address)(void* user, char* text, size_t size);      // 11: 64 bytes
  int32_t (*public_address)(void* user, char* text, size_t size);     // 12: 64 bytes
  // 13: endpoint "address:port"; 0 ok, -4 port problem, other failure.
  int32_t (*create_lobby)(void* user, const char* name, const char* endpoint, const char* password,
                          const FerroxLauncherCSettings* settings, int32_t lan, int32_t max_players);
  // 14: lobby id ("lan:host:port" for LAN lobbies), guest bind
  // "0.0.0.0:port"; 0 ok, -2 wrong password, -3 no LAN lobby, other failure.
  int32_t (*join_lobby)(void* user, const char* lobby_id, const char* password, const char* guest_bind);
  void (*leave_lobby)(void* user);                                     // 15
  int32_t (*in_room)(void* user);                                      // 16
  int32_t (*is_host)(void* user);                                      // 17
  int32_t (*member_count)(void* user);                                 // 18
  int32_t (*get_member)(void* user, int32_t index, FerroxLauncherCNetplayMember* out);  // 19
  int32_t (*move_member)(void* user, int32_t from, int32_t to);       // 20: non-zero on failure
  FerroxLauncherCNetplayUnused entry_21;                               // 21
  FerroxLauncherCNetplayUnused entry_22;                               // 22
  void (*set_mods_ready)(void* user, int32_t ready);                   // 23
  int32_t (*start_match)(void* user, const FerroxLauncherCSettings* settings);  // 24: 0 ok
  int32_t (*launch_pending)(void* user);                               // 25
  void (*after_settle)(void* user);                                    // 26: a settled match was taken
  int32_t (*settle)(void* user, FerroxLauncherCNetplayMatch* match);   // 27: non-zero when settled
  int32_t (*host_address)(void* user, int32_t index, FerroxLauncherCNetplayHostAddress* out);  // 28: 0..7
  void (*kick_member)(void* user, int32_t member);                     // 29
  const char* (*last_error)(void* user);                               // 30
  void (*clear_error)(void* user);                                     // 31
  int32_t (*input_delay)(void* user);                                  // 32: frames
  void (*set_input_delay)(void* user, int32_t frames);                 // 33
  int32_t (*sync_value_34)(void* user);                                // 34: read, not used
  FerroxLauncherCNetplayUnused entry_35;                               // 35
  int32_t (*room_size)(void* user);                                    // 36
  int32_t (*sync_value_37)(void* user);                                // 37: read, not used
  FerroxLauncherCNetplayUnused entry_38;                               // 38
  int32_t (*rollback)(void* user);                                     // 39
  void (*set_rollback)(void* user, int32_t on);                        // 40
  int32_t (*prediction)(void* user);                                   // 41: frames
  void (*set_prediction)(void* user, int32_t frames);                  // 42
  int32_t (*multitap_analog)(void* user);                              // 43
  void (*set_multitap_analog)(void* user, int32_t on);                 // 44
  int32_t (*connecting)(void* user);                                   // 45
  FerroxLauncherCNetplayUnused entry_46;                               // 46
  FerroxLauncherCNetplayUnused entry_47;                               // 47
  FerroxLauncherCNetplayUnused entry_48;                               // 48
  FerroxLauncherCNetplayUnused entry_49;                               // 49
  void (*cancel_mod_download)(void* user);                             // 50
  int32_t (*mod_download_progress)(void* user);                        // 51: 0..99
  int32_t (*mod_transfer_error)(void* user, char* text, size_t size);  // 52: 256 bytes
  int32_t (*link_supported)(void* user);                               // 53
  int32_t (*lobby_kind)(void* user);                                   // 54: 1 link lobby
  void (*set_lobby_kind)(void* user, int32_t kind);                    // 55
  void (*mods_changed)(void* user);                                    // 56
  int32_t (*plan_count)(void* user);                                   // 57
  int32_t (*get_plan_entry)(void* user, int32_t index, FerroxLauncherCNetplayModPlanEntry* out);  // 58
  int32_t (*unavailable_mod_count)(void* user, int32_t flag);          // 59: asked with 1
  int32_t (*download_all_mods)(void* user);                            // 60: 0 started
  int32_t (*mod_download_supported)(void* user);                       // 61
  int32_t (*download_mod)(void* user, int32_t plan_index);             // 62: 0 started, -2 busy
  int32_t (*mod_download_state)(void* user, int32_t plan_index);       // 63: 0..99, -2 failed
  int32_t (*take_seat)(void* user, int32_t member);                    // 64: 0 ok
  int32_t (*request_swap)(void* user, int32_t member);                 // 65: 0 asked
  int32_t (*swap_request)(void* user, char* name, size_t size, int32_t* member);  // 66: 64 bytes
  void (*answer_swap)(void* user, int32_t accept);                     // 67
  int32_t (*swap_state)(void* user);                                   // 68: 1 waiting, -1 refused, 2 done
  void (*clear_swap_state)(void* user);                                // 69
  int32_t (*spectators_allowed)(void* user);                           // 70
  void (*set_spectators_allowed)(void* user, int32_t on);              // 71
  int32_t (*spectators_enabled)(void* user);                           // 72
  int32_t (*spectator_count)(void* user);                              // 73
  FerroxLauncherCNetplayUnused entry_74;                               // 74
  FerroxLauncherCNetplayUnused entry_75;                               // 75
  int32_t (*first_spectator)(void* user, int32_t place);               // 76
  void (*set_memcard_offer)(void* user, int32_t usable, int32_t offer);  // 77: offer -1 keeps
  int32_t (*guest_memcards_allowed)(void* user);                       // 78
  void (*set_guest_memcards)(void* user, int32_t on);                  // 79
  int32_t (*send_chat)(void* user, const char* text);                  // 80: non-zero on failure
  int32_t (*chat_count)(void* user);                                   // 81
  int32_t (*get_chat)(void* user, int32_t index, FerroxLauncherCNetplayChatLine* out);  // 82
  int32_t (*host_can_spectate)(void* user);                            // 83
  int32_t (*online_count)(void* user);                                 // 84
  int32_t (*get_online_player)(void* user, int32_t index, FerroxLauncherCNetplayPlayer* out);  // 85
  int32_t (*send_server_chat)(void* user, const char* text);           // 86
  int32_t (*server_chat_count)(void* user);                            // 87
  int32_t (*get_server_chat)(void* user, int32_t index, FerroxLauncherCNetplayChatLine* out);  // 88
  int32_t (*name_rejected)(void* user, const char* name);              // 89
  int32_t (*online_available)(void* user);                             // 90
  int32_t (*sign_in)(void* user);                                      // 91: non-zero when it cannot start
  int32_t (*sign_in_state)(void* user);                                // 92: 1 waiting, 2 in, 3 out
  const char* (*account_name)(void* user);                             // 93
  const char* (*account_handle)(void* user);                           // 94
  const char* (*sign_in_error)(void* user);                            // 95
  void (*sign_out)(void* user);                                        // 96
  int32_t (*set_account_name)(void* user, const char* name);           // 97: non-zero when refused
  // 98: 0 sent.
  int32_t (*report_message)(void* user, const char* const* message_ids, int32_t count, const char* reason,
                            const char* note);
  void (*set_blocked)(void* user, const char* account_ids);            // 99: ";"-joined
  void (*set_browse_mode)(void* user, int32_t mode);                   // 100: 1 LAN, 2 online
  int32_t (*automatch_available)(void* user);                          // 101
  int32_t (*queue_count)(void* user);                                  // 102
  int32_t (*get_queue)(void* user, int32_t index, FerroxLauncherCNetplayQueue* out);  // 103
  int32_t (*join_queue)(void* user, const char* queue_id);             // 104: 0 ok; empty id: default
  void (*leave_queue)(void* user);                                     // 105
  int32_t (*automatch_state)(void* user);                              // 106: 1 queued, 2 offer, 3 waiting
  int32_t (*queue_seconds)(void* user);                                // 107
  int32_t (*queue_waiting)(void* user);                                // 108
  int32_t (*get_offer)(void* user, FerroxLauncherCNetplayOffer* out);  // 109
  void (*answer_offer)(void* user, int32_t accept);                    // 110
  const char* (*automatch_error)(void* user);                          // 111
  int32_t (*connection_type_count)(void* user);                        // 112
  const char* (*connection_type_name)(void* user, int32_t index, int32_t* id);  // 113
  int32_t (*connection_type)(void* user);                              // 114
  void (*set_connection_type)(void* user, int32_t id);                 // 115
  // 116: profile_max 0 when not given.
  int32_t (*room_max_players)(void* user, int32_t lan, int32_t profile_max);
  int32_t (*set_max_players)(void* user, int32_t players);             // 117
  // 118: the launch record's text; 0 accepted, else refused with a reason
  // of at most reason_size - 1 (511) characters, or none, in reason.
  int32_t (*accept_launch_record)(void* user, const char* record, char* reason, size_t reason_size);
  FerroxLauncherCNetplayUnused entry_119;                              // 119
  void (*list_shown_2)(void* user, int32_t shown);                     // 120
  int32_t (*relay_info)(void* user, char* text, size_t size);          // 121: 200 bytes
  void (*set_local_ready)(void* user, int32_t ready);                  // 122
  int32_t (*relay_flag)(void* user, int32_t which);                    // 123
  void (*list_shown)(void* user, int32_t shown);                       // 124
};

static_assert(sizeof(void*) == 8, "the netplay table's entries are 64-bit");
static_assert(sizeof(FerroxLauncherCNetplayCallbacks) == 125 * 8, "FerroxLauncherCNetplayCallbacks: 125 entries");
static_assert(offsetof(FerroxLauncherCNetplayCallbacks, lobby_url) == 1 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, player_name) == 7 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, in_room) == 16 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, after_settle) == 26 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, settle) == 27 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, last_error) == 30 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, input_delay) == 32 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, rollback) == 39 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, cancel_mod_download) == 50 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, first_spectator) == 76 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, report_message) == 98 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, room_max_players) == 116 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, set_max_players) == 117 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, accept_launch_record) == 118 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, list_shown_2) == 120 * 8 &&
                  offsetof(FerroxLauncherCNetplayCallbacks, list_shown) == 124 * 8,
              "FerroxLauncherCNetplayCallbacks entry order");

// ---- The entry -------------------------------------------------------------------

// Runs the launcher screens: in their own window, or inside the host's when
// the integration record names a renderer and a window. Changes settings in
// place; a chosen ROM path goes into out_rom_path (out_size bytes).
FerroxLauncherCResult ferrox_launcher_run_window(const char* title, FerroxLauncherCSettings* settings,
                                                 const FerroxLauncherCIntegration* integration,
                                                 const char* assets_folder, const char* default_rom_path,
                                                 char* out_rom_path, size_t out_size);
// The program the last call's relaunch result names: 1 with it copied into
// buffer (cut to size), 0 without a buffer or when the last call gave none.
int32_t ferrox_launcher_relaunch_exe(char* buffer, size_t size);
// Nonzero: closing the launcher's own window leaves SDL running (for a host
// that goes on using it); zero: it shuts SDL down, as at first.
void ferrox_launcher_set_preserve_sdl(int32_t preserve);
