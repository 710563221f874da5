// The launcher themes: the colour tables, the shared sizes and the choice by
// name.
#include "launcher/core/launcher_theme.h"

#include <cstring>

namespace {

// Each public builder names one theme and passes it to console() or product(), which assemble
// sixteen role colours and hand them to fill(), the one place that writes the record. Console rows
// hold thirteen colours and take the last three roles from shared constants; product rows hold all
// sixteen. Enum values are used directly as row numbers, so enum and table must keep the same
// order. Nothing here keeps state between calls, and the caller's pointer comes back unchanged.
// That pointer is written without a null check, so it must point to a real record.
enum ConsoleTheme { DEFAULT, GENESIS, PSX, N64, NES, GB, GBC, GBA, NDS, CDI };
// Row numbers of kProductRoles: VASK must stay 0 and VASK_EMBER 1 as long as the rows stand in
// that order.
enum ProductTheme { VASK, VASK_EMBER };

// Role colours 0..12 (bg .. text_muted) of the default theme and the console
// themes, in the order of ConsoleTheme.
const float kConsoleRoles[][13][3] = {
    // default
    {
        {0.039f, 0.051f, 0.086f}, {0.071f, 0.09f, 0.145f}, {0.078f, 0.102f, 0.157f}, {0.125f, 0.165f, 0.243f},
        {0.106f, 0.137f, 0.208f}, {0.145f, 0.188f, 0.278f}, {0.169f, 0.208f, 0.314f}, {0.604f, 0.361f, 1.0f},
        {0.431f, 0.247f, 0.812f}, {1.0f, 1.0f, 1.0f}, {0.604f, 0.361f, 1.0f}, {0.925f, 0.933f, 0.965f},
        {0.529f, 0.565f, 0.659f},
    },
    // genesis
    {
        {0.035f, 0.047f, 0.075f}, {0.059f, 0.082f, 0.129f}, {0.067f, 0.094f, 0.149f}, {0.106f, 0.153f, 0.235f},
        {0.082f, 0.114f, 0.176f}, {0.122f, 0.173f, 0.263f}, {0.149f, 0.204f, 0.298f}, {0.09f, 0.635f, 0.902f},
        {0.055f, 0.451f, 0.702f}, {1.0f, 1.0f, 1.0f}, {0.09f, 0.635f, 0.902f}, {0.914f, 0.929f, 0.961f},
        {0.498f, 0.545f, 0.643f},
    },
    // psx
    {
        {0.039f, 0.047f, 0.078f}, {0.063f, 0.078f, 0.122f}, {0.071f, 0.094f, 0.149f}, {0.11f, 0.153f, 0.251f},
        {0.086f, 0.114f, 0.18f}, {0.129f, 0.176f, 0.271f}, {0.157f, 0.196f, 0.282f}, {0.18f, 0.49f, 1.0f},
        {0.102f, 0.353f, 0.839f}, {1.0f, 1.0f, 1.0f}, {0.18f, 0.49f, 1.0f}, {0.91f, 0.925f, 0.961f},
        {0.494f, 0.541f, 0.639f},
    },
    // n64
    {
        {0.075f, 0.078f, 0.086f}, {0.106f, 0.11f, 0.122f}, {0.098f, 0.102f, 0.114f}, {0.145f, 0.153f, 0.169f},
        {0.125f, 0.129f, 0.145f}, {0.176f, 0.184f, 0.204f}, {0.204f, 0.212f, 0.235f}, {0.878f, 0.227f, 0.184f},
        {0.686f, 0.145f, 0.114f}, {1.0f, 1.0f, 1.0f}, {0.204f, 0.451f, 0.878f}, {0.929f, 0.933f, 0.945f},
        {0.541f, 0.557f, 0.596f},
    },
    // nes
    {
        {0.051f, 0.055f, 0.063f}, {0.086f, 0.094f, 0.106f}, {0.098f, 0.106f, 0.118f}, {0.149f, 0.161f, 0.18f},
        {0.125f, 0.137f, 0.153f}, {0.173f, 0.188f, 0.212f}, {0.2f, 0.216f, 0.239f}, {0.898f, 0.196f, 0.153f},
        {0.659f, 0.118f, 0.09f}, {1.0f, 1.0f, 1.0f}, {0.898f, 0.196f, 0.153f}, {0.925f, 0.925f, 0.933f},
        {0.541f, 0.557f, 0.588f},
    },
    // gb
    {
        {0.043f, 0.055f, 0.031f}, {0.071f, 0.09f, 0.051f}, {0.082f, 0.102f, 0.059f}, {0.122f, 0.153f, 0.086f},
        {0.098f, 0.125f, 0.071f}, {0.141f, 0.176f, 0.098f}, {0.18f, 0.22f, 0.125f}, {0.545f, 0.675f, 0.059f},
        {0.376f, 0.51f, 0.098f}, {0.043f, 0.055f, 0.031f}, {0.604f, 0.361f, 1.0f}, {0.914f, 0.929f, 0.878f},
        {0.545f, 0.573f, 0.475f},
    },
    // gbc
    {
        {0.055f, 0.039f, 0.063f}, {0.09f, 0.063f, 0.102f}, {0.102f, 0.071f, 0.114f}, {0.157f, 0.106f, 0.176f},
        {0.129f, 0.09f, 0.145f}, {0.18f, 0.125f, 0.204f}, {0.235f, 0.161f, 0.263f}, {0.859f, 0.239f, 0.616f},
        {0.643f, 0.157f, 0.451f}, {1.0f, 1.0f, 1.0f}, {0.604f, 0.361f, 1.0f}, {0.937f, 0.918f, 0.945f},
        {0.596f, 0.541f, 0.62f},
    },
    // gba
    {
        {0.047f, 0.043f, 0.09f}, {0.082f, 0.075f, 0.145f}, {0.094f, 0.086f, 0.165f}, {0.145f, 0.133f, 0.247f},
        {0.118f, 0.11f, 0.2f}, {0.161f, 0.149f, 0.271f}, {0.204f, 0.188f, 0.325f}, {0.463f, 0.427f, 0.945f},
        {0.325f, 0.29f, 0.741f}, {1.0f, 1.0f, 1.0f}, {0.463f, 0.427f, 0.945f}, {0.922f, 0.918f, 0.957f},
        {0.525f, 0.51f, 0.647f},
    },
    // nds
    {
        {0.035f, 0.043f, 0.055f}, {0.059f, 0.071f, 0.086f}, {0.075f, 0.086f, 0.102f}, {0.114f, 0.133f, 0.157f},
        {0.094f, 0.11f, 0.129f}, {0.133f, 0.165f, 0.192f}, {0.204f, 0.235f, 0.267f}, {0.078f, 0.788f, 0.886f},
        {0.047f, 0.553f, 0.667f}, {0.02f, 0.043f, 0.055f}, {0.329f, 0.573f, 0.929f}, {0.925f, 0.941f, 0.957f},
        {0.557f, 0.596f, 0.639f},
    },
    // cdi
    {
        {0.025f, 0.043f, 0.059f}, {0.043f, 0.086f, 0.106f}, {0.055f, 0.098f, 0.122f}, {0.075f, 0.149f, 0.176f},
        {0.075f, 0.133f, 0.157f}, {0.102f, 0.192f, 0.22f}, {0.153f, 0.267f, 0.298f}, {0.29f, 0.855f, 0.784f},
        {0.161f, 0.647f, 0.592f}, {0.02f, 0.082f, 0.086f}, {0.941f, 0.757f, 0.388f}, {0.937f, 0.957f, 0.949f},
        {0.58f, 0.694f, 0.706f},
    },
};

// Role colours 0..15 (bg .. focus) of the two product themes, 8-bit steps.
const uint8_t kProductRoles[][16][3] = {
    // vask
    {
        {16, 47, 40}, {16, 47, 40}, {26, 66, 50}, {42, 91, 65}, {34, 78, 57}, {42, 91, 65}, {90, 141, 89},
        {255, 221, 94}, {255, 221, 94}, {16, 47, 40}, {255, 221, 94}, {255, 249, 214}, {191, 219, 174},
        {191, 219, 174}, {255, 221, 94}, {255, 221, 94},
    },
    // vask_ember
    {
        {43, 19, 29}, {43, 19, 29}, {117, 31, 43}, {140, 46, 50}, {88, 30, 40}, {140, 46, 50}, {230, 127, 59},
        {255, 190, 105}, {255, 190, 105}, {43, 19, 29}, {255, 190, 105}, {255, 249, 214}, {242, 197, 171},
        {191, 219, 174}, {255, 190, 105}, {255, 190, 105},
    },
};

// Roles 13 and 14 of the console themes; the product rows carry their own values for both.
constexpr LauncherThemeColor kGood = {0.275f, 0.89f, 0.608f, 1.0f};
constexpr LauncherThemeColor kWarn = {0.961f, 0.698f, 0.235f, 1.0f};
// Role 15 of every console theme except CDI.
constexpr LauncherThemeColor kFocus = {0.22f, 0.882f, 0.902f, 1.0f};
// The same numbers as entry 10 (highlight) of the cdi row, so focus and highlight share one colour
// there; change both to keep them equal.
constexpr LauncherThemeColor kCdiFocus = {0.941f, 0.757f, 0.388f, 1.0f};
// Black at 18 % alpha. fill() stores it for every theme, including those whose scanlines flag is
// 0.
constexpr LauncherThemeColor kScanline = {0.0f, 0.0f, 0.0f, 0.18f};

// The console tables store no alpha, so it is set to 1 here.
LauncherThemeColor opaque(const float rgb[3]) { return {rgb[0], rgb[1], rgb[2], 1.0f}; }

// The role colours in field order, then the sizes, the roundings and flags.
LauncherTheme* fill(LauncherTheme* out, const LauncherThemeColor roles[16], float frame_rounding,
                    float panel_rounding, int32_t flat, int32_t scanlines) {
  // This list ties a role number to a field: roles[7] lands in accent, roles[15] in focus. It must
  // follow the column order of both colour tables. All entries have the same type, so a swapped
  // pair would still compile and only show as wrong colours.
  LauncherThemeColor* colours[16] = {
      &out->bg,          &out->bg_mid,    &out->panel,     &out->panel_raised,
      &out->control,     &out->control_hover, &out->border, &out->accent,
      &out->accent_deep, &out->on_accent, &out->highlight, &out->text,
      &out->text_muted,  &out->good,      &out->warn,      &out->focus,
  };
  for (int i = 0; i < 16; ++i) *colours[i] = roles[i];
  // From here on, values not taken from a parameter are the same for all themes. A field added to
  // LauncherTheme needs a line in this function, or it keeps whatever the caller's record held
  // before.
  out->scanline = kScanline;
  out->space_xs = 4.0f;
  out->space_sm = 8.0f;
  out->space_md = 16.0f;
  out->space_lg = 24.0f;
  out->frame_rounding = frame_rounding;
  out->panel_rounding = panel_rounding;
  out->row_height = 44.0f;
  out->font_size = 18.0f;
  out->focus_width = 2.5f;
  out->flat = flat;
  out->scanlines = scanlines;
  return out;
}

// For GBA the row number is 7, so roles[7], the accent, becomes 0.463, 0.427, 0.945 with alpha 1.
LauncherTheme* console(LauncherTheme* out, ConsoleTheme theme) {
  LauncherThemeColor roles[16];
  // The bound 13 is the width of a console row; roles 13 to 15 are set below, so no element
  // reaches fill() unset.
  for (int i = 0; i < 13; ++i) roles[i] = opaque(kConsoleRoles[theme][i]);
  roles[13] = kGood;
  roles[14] = kWarn;
  roles[15] = theme == CDI ? kCdiFocus : kFocus;
  // The comparison yields 1 for these three themes and 0 for the other seven.
  const int32_t scanlines = theme == DEFAULT || theme == NES || theme == GENESIS;
  // Console themes share one shape: frame rounding 6, panel rounding 14 and flat 0. Only the
  // colours and the scanline flag vary.
  return fill(out, roles, 6.0f, 14.0f, 0, scanlines);
}

// Unlike console(), this reads good, warn and focus from the table too, so a product theme can
// choose its own.
LauncherTheme* product(LauncherTheme* out, ProductTheme theme) {
  LauncherThemeColor roles[16];
  for (int i = 0; i < 16; ++i) {
    const uint8_t* c = kProductRoles[theme][i];
    // Scales 0..255 to 0..1: 255 becomes exactly 1, and 16 becomes about 0.063.
    roles[i] = {float(c[0]) / 255.0f, float(c[1]) / 255.0f, float(c[2]) / 255.0f, 1.0f};
  }
  // Both product themes are flat and without scanlines; they differ in colours and corners, 10 and
  // 18 for VASK against 3 and 6 for VASK_EMBER.
  return theme == VASK ? fill(out, roles, 10.0f, 18.0f, 1, 0) : fill(out, roles, 3.0f, 6.0f, 1, 0);
}

// Folds ASCII letters only and ignores the locale; digits, punctuation and the closing NUL pass
// through unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// name's first characters are exactly these letters (any case) and digits.
int starts(const char* name, const char* lead) {
  // Only name is folded, so lead must be given in upper case. A name shorter than lead stops at
  // its NUL, which differs from the letter expected there, so nothing past its end is read.
  for (; *lead; ++lead, ++name)
    if (upper(*name) != *lead) return 0;
  // Whatever follows the lead is ignored: "gbp" matches "GB".
  return 1;
}

}  // namespace

LauncherTheme* launcher_theme_genesis(LauncherTheme* out) { return console(out, GENESIS); }
LauncherTheme* launcher_theme_psx(LauncherTheme* out) { return console(out, PSX); }
LauncherTheme* launcher_theme_n64(LauncherTheme* out) { return console(out, N64); }
LauncherTheme* launcher_theme_nes(LauncherTheme* out) { return console(out, NES); }
LauncherTheme* launcher_theme_gb(LauncherTheme* out) { return console(out, GB); }
LauncherTheme* launcher_theme_gbc(LauncherTheme* out) { return console(out, GBC); }
LauncherTheme* launcher_theme_gba(LauncherTheme* out) { return console(out, GBA); }
LauncherTheme* launcher_theme_nds(LauncherTheme* out) { return console(out, NDS); }
LauncherTheme* launcher_theme_cdi(LauncherTheme* out) { return console(out, CDI); }
LauncherTheme* launcher_theme_vask(LauncherTheme* out) { return product(out, VASK); }
LauncherTheme* launcher_theme_vask_ember(LauncherTheme* out) { return product(out, VASK_EMBER); }

LauncherTheme* launcher_theme_by_name(LauncherTheme* out, const char* name) {
  // Must come first, since strcmp and starts() both read through name.
  if (!name) return console(out, DEFAULT);
  // The two product names are compared whole and with case, so "VASK" or "vask2" matches neither
  // and ends at the default theme.
  if (strcmp(name, "vask-ember") == 0) return launcher_theme_vask_ember(out);
  if (strcmp(name, "vask") == 0) return launcher_theme_vask(out);
  // CDI is the one console name that must also end after its lead: "cdi" matches, "CDIX" falls
  // through to the default. Reading name[3] is within the string because three characters have
  // already matched.
  if (starts(name, "CDI") && name[3] == 0) return launcher_theme_cdi(out);
  if (starts(name, "PS")) return launcher_theme_psx(out);
  // GBA and GBC must be tested before GB, which would otherwise take both: "gba" also starts with
  // "GB".
  if (starts(name, "GBA")) return launcher_theme_gba(out);
  if (starts(name, "GBC")) return launcher_theme_gbc(out);
  if (starts(name, "GB")) return launcher_theme_gb(out);
  // Two letters are enough here, so "gen" and "Genesis" both match; neither starts with "GB", so
  // the tests above let them through.
  if (starts(name, "GE")) return launcher_theme_genesis(out);
  if (starts(name, "NDS")) return launcher_theme_nds(out);
  if (starts(name, "N64")) return launcher_theme_n64(out);
  if (starts(name, "NES")) return launcher_theme_nes(out);
  // Reached by the empty string and by names with another beginning, such as "SNES", whose first
  // letter already differs from "NES".
  return console(out, DEFAULT);
}
