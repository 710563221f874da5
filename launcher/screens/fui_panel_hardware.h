// The system and BIOS panel, the transfer-pak, solar-sensor and identity panels
// and the controller-pak card.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void panel_system_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_solar_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_identity_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_tpak_draw(LauncherModel* model, const LauncherTheme* theme);

// The system panel's body: the BIOS row, its status and its buttons.
void draw_system_controls(LauncherModel* model, const LauncherTheme* theme);
// The solar panel's body: light source, level or location and full sun.
void draw_solar_controls(LauncherModel* model, const LauncherTheme* theme);

// Asks for a BIOS image (title empty or null: "Select BIOS file"): the host's
// BIOS patterns and description, else "*.bin" and "*.rom"; starts at the
// current BIOS; a chosen path goes to launcher_model_request_bios_path.
void request_bios_picker(LauncherModel* model, const char* title, bool in_setup);

// A pak kind: its number, label and the body its card draws (null: none).
struct LauncherPakKind {
  int32_t kind;
  const char* label;
  void (*body)(LauncherModel* model, const LauncherTheme* theme, int32_t port);
};
extern const LauncherPakKind kPakKinds[2];

void pak_body_transfer(LauncherModel* model, const LauncherTheme* theme, int32_t port);
void draw_pak_card(LauncherModel* model, const LauncherTheme* theme, int32_t port, float width);
void pak_kind_picker(LauncherModel* model, int32_t port, float width);

// The solar panel's location editors, kept across frames: each buffer holds
// the text being edited while its flag is set.
extern char s_zip_buf[16];
extern bool s_zip_editing;
extern char s_cc_buf[8];
extern bool s_cc_editing;
