// Stand-in until these panels exist: they draw nothing; the pak kinds are
// none and the Transfer Pak, whose body is empty.
#include "launcher/screens/fui_panel_hardware.h"

#include <utility>

#include "launcher/screens/fui_panels.h"
#include "launcher/screens/fui_pickers.h"

void panel_system_draw(LauncherModel*, const LauncherTheme*) {}
void panel_solar_draw(LauncherModel*, const LauncherTheme*) { panel_standin_box("solar", "SOLAR SENSOR", false); }
void panel_identity_draw(LauncherModel*, const LauncherTheme*) {}
void panel_tpak_draw(LauncherModel*, const LauncherTheme*) {}

const LauncherPakKind kPakKinds[2] = {{0, "None", nullptr}, {1, "Transfer Pak", pak_body_transfer}};

void pak_body_transfer(LauncherModel*, const LauncherTheme*, int32_t) {}
void draw_pak_card(LauncherModel*, const LauncherTheme*, int32_t, float) {}
void pak_kind_picker(LauncherModel*, int32_t, float) {}

// Stand-in until the system panel exists.
void request_bios_picker(LauncherModel* model, const char* title, bool in_setup) {
  PickRequest r;
  r.title = title && *title ? title : "Select BIOS file";
  for (int32_t i = 0; model && model->bios_patterns && i < model->bios_pattern_count; ++i)
    if (model->bios_patterns[i]) r.patterns.push_back(model->bios_patterns[i]);
  if (!r.patterns.empty()) {
    r.description = model->bios_filter_text && *model->bios_filter_text ? model->bios_filter_text : "BIOS image";
  } else {
    r.patterns = {"*.bin", "*.rom"};
    r.description = "BIOS image (.bin .rom)";
  }
  if (model && model->settings.bios_path[0]) r.start_path = model->settings.bios_path;
  r.in_setup = in_setup;
  r.completion = [model](const char* path) {
    if (path) launcher_model_request_bios_path(model, path);
  };
  ui_pick(model, std::move(r));
}
