// The system profiles: one constant row per console with what differs
// between consoles for the launcher (the pad's buttons and pictures, players,
// pad modes, save kind, panels, screen kinds, medium patterns, pictures,
// hotkeys), the names every row shares, and the choice of the row from the
// host's system name. Only the "genesis" row is used by this product's
// hosts; every text is static.
#pragma once

#include <cstdint>

struct FerroxLauncherCDiscCheck;
struct FerroxLauncherCIntegration;
struct LauncherModel;

struct LauncherPadButton {
  const char* name;
  int32_t id;  // the button's index
};

struct LauncherPadMode {
  int32_t id;  // the value stored in the settings' pad_mode
  const char* name;
  int32_t button_count;  // buttons of the pad in this mode
};

// A fixed layout of the binding table: cell j shows button
// index[j / rows + (j % rows) * columns].
struct LauncherBindingGrid {
  const int32_t* index;
  int32_t rows;
  int32_t columns;
};

enum LauncherSaveKind : int32_t {
  LAUNCHER_SAVE_NONE = 0,
  LAUNCHER_SAVE_CARTRIDGE = 1,  // shown only when the host gives a save path
  LAUNCHER_SAVE_MEMCARD = 2,    // always shown
};

enum LauncherMediaKind : int32_t {
  LAUNCHER_MEDIA_CARTRIDGE = 0,
  LAUNCHER_MEDIA_DISC = 1,
};

enum : int32_t {
  LAUNCHER_HOTKEYS = 20,             // entries of kHotkeyNames
  LAUNCHER_SCREEN_KINDS = 4,         // entries of kScreenKindNames
  LAUNCHER_GB_SCREEN_KINDS = 7,      // entries of kGbScreenKindNames
  LAUNCHER_SYSTEM_PROFILES = 12,
};

struct LauncherSystemProfile {
  const char* platform;  // short name, the binding model's key ("genesis")
  const char* system;    // the console name as hosts give it
  const LauncherPadButton* buttons;
  int32_t button_count;
  const char* pad_image;          // the pad picture file
  const char* pad_image_analog;   // consoles with two pad kinds; else empty
  const char* pad_image_digital;
  int32_t max_players;
  const LauncherPadMode* pad_modes;  // null: no selectable modes
  int32_t pad_mode_count;
  int32_t paks_every_port;  // the pak port count ignores the host's tpak_ports
  int32_t save_kind;        // LauncherSaveKind
  // Used-block preview of a memory card when the host gives no inspection.
  bool (*card_preview)(const LauncherModel* model, int32_t slot);
  int32_t widescreen_cells;  // widescreen cells offered
  int32_t disc_bios;         // disc medium needing a BIOS: discs are identified by the host
  // Asked when the host gives no disc_identify or its call fails.
  bool (*disc_check)(LauncherModel* model, FerroxLauncherCDiscCheck* result);
  uint32_t hotkey_mask;  // bit n offers kHotkeyNames[n]
  // Null-terminated panel ids of the dashboard, the settings and the
  // controller pages.
  const char* const* dashboard_panels;
  const char* const* settings_panels;
  const char* const* controller_panels;
  const char* const* screen_kinds;  // null: kScreenKindNames
  int32_t screen_kind_count;
  const char* const* patterns;      // file-dialog patterns of the medium
  int32_t pattern_count;
  const char* pattern_text;         // the dialog's description
  const char* renderer_labels[2];   // the renderer choice's own labels, or null
  int32_t audio_extra;              // the audio panel shows the console's extra option
  const char* brand_image;          // either may be empty
  const char* wordmark_image;
  // What the screens read besides.
  const char* media_noun;          // "ROM", "disc"
  int32_t media_kind;              // LauncherMediaKind
  int32_t checklist_style;         // the disc verdict shows region and disc-image rows
  int32_t verified_media;          // media must be verified before the mods open
  int32_t memcard_slots;
  int32_t key_slots;               // keys bound per button
  int32_t has_pad_bindings;
  const LauncherBindingGrid* grid;  // null: button order
  int32_t sample_rate_hidden;
};

// "Fullscreen" .. "Quick load", by hotkey index.
extern const char* const kHotkeyNames[LAUNCHER_HOTKEYS];
// "Raw", "CRT", "Composite", "Trinitron": the screen kinds of a profile
// without its own.
extern const char* const kScreenKindNames[LAUNCHER_SCREEN_KINDS];
// The screen kinds of the two Game Boy rows.
extern const char* const kGbScreenKindNames[LAUNCHER_GB_SCREEN_KINDS];

extern const LauncherSystemProfile kSystemProfile_smsgg;
extern const LauncherSystemProfile kSystemProfileCdi;
extern const LauncherSystemProfile kSystemProfile_vb;
extern const LauncherSystemProfile kSystemProfileNds;
extern const LauncherSystemProfile kSystemProfileGbc;
extern const LauncherSystemProfile kSystemProfileGb;
extern const LauncherSystemProfile kSystemProfileGenesis;
extern const LauncherSystemProfile kSystemProfileNes;
extern const LauncherSystemProfile kSystemProfileN64;
extern const LauncherSystemProfile kSystemProfileGba;
extern const LauncherSystemProfile kSystemProfilePsx;
extern const LauncherSystemProfile kSystemProfileSnes;

// 1 when both texts are equal ignoring the case of A..Z only; 0 otherwise or
// when either is null.
int lps_streq_ci(const char* text, const char* word);

// The row for the host's system_name, tried in a fixed order of names. No,
// empty or unknown name: "psx" when the host offers pad modes, window size,
// renderer or the media setup, else "psx" when it offers supersampling, else
// "snes". Without a record: "snes".
const LauncherSystemProfile* launcher_profile_choose(const FerroxLauncherCIntegration* integration);
