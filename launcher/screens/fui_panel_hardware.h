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
// Stand-in until the system panel exists: an open-file request for a BIOS
// image (title, else "Select BIOS file"), answered into
// launcher_model_request_bios_path.
void request_bios_picker(LauncherModel* model, const char* title, bool in_setup);
