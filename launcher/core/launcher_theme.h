// Launcher themes: the one colour-and-size record every launcher surface and
// the in-game menu's renderers take their look from, rebuilt from a short
// theme name whenever it is needed (never stored).
#pragma once

#include <cstdint>

// Red, green, blue, alpha, each 0..1.
struct LauncherThemeColor {
  float r, g, b, a;
};

struct LauncherTheme {
  LauncherThemeColor bg;             // window background; the gradient's top and bottom
  LauncherThemeColor bg_mid;         // the gradient's colour at 42 % of the height
  LauncherThemeColor panel;          // panels, popups, scroll tracks; the menu panel and toast box
  LauncherThemeColor panel_raised;   // information blocks inside a panel
  LauncherThemeColor control;        // input frames and ordinary buttons
  LauncherThemeColor control_hover;  // hovered frames and buttons, list headers, the selected menu row
  LauncherThemeColor border;         // borders, separators, scroll thumbs, the menu panel's rules
  LauncherThemeColor accent;         // check marks, pressed buttons, primary buttons
  LauncherThemeColor accent_deep;    // lower end of the primary-button gradient
  LauncherThemeColor on_accent;      // text on accent-coloured buttons
  LauncherThemeColor highlight;      // titles, links, the menu outline and title, selected values
  LauncherThemeColor text;
  LauncherThemeColor text_muted;     // secondary text, hints, disabled text
  LauncherThemeColor good;
  LauncherThemeColor warn;
  LauncherThemeColor focus;          // focus ring, navigation cursor
  LauncherThemeColor scanline;       // the scanline overlay's lines
  float space_xs;
  float space_sm;
  float space_md;
  float space_lg;
  float frame_rounding;
  float panel_rounding;
  float row_height;
  float font_size;
  float focus_width;
  int32_t flat;       // plain fills: no gradients, no glows
  int32_t scanlines;  // a scanline overlay over the background
};

// Each builder fills the whole record and returns it.
LauncherTheme* launcher_theme_genesis(LauncherTheme* out);
LauncherTheme* launcher_theme_psx(LauncherTheme* out);
LauncherTheme* launcher_theme_n64(LauncherTheme* out);
LauncherTheme* launcher_theme_nes(LauncherTheme* out);
LauncherTheme* launcher_theme_gb(LauncherTheme* out);
LauncherTheme* launcher_theme_gbc(LauncherTheme* out);
LauncherTheme* launcher_theme_gba(LauncherTheme* out);
LauncherTheme* launcher_theme_nds(LauncherTheme* out);
LauncherTheme* launcher_theme_cdi(LauncherTheme* out);
LauncherTheme* launcher_theme_vask(LauncherTheme* out);
LauncherTheme* launcher_theme_vask_ember(LauncherTheme* out);

// The theme for name (null allowed): exactly "vask-ember" or "vask", else
// by its first one to three characters (letters in any case, digits
// exactly), else the default theme. Fills out and returns it.
LauncherTheme* launcher_theme_by_name(LauncherTheme* out, const char* name);
