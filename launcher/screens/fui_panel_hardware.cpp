// Stand-in until these panels exist: they draw nothing; the pak kinds are
// none and the Transfer Pak, whose body is empty.
#include "launcher/screens/fui_panel_hardware.h"

#include "launcher/screens/fui_panels.h"

void panel_system_draw(LauncherModel*, const LauncherTheme*) {}
void panel_solar_draw(LauncherModel*, const LauncherTheme*) { panel_standin_box("solar", "SOLAR SENSOR", false); }
void panel_identity_draw(LauncherModel*, const LauncherTheme*) {}
void panel_tpak_draw(LauncherModel*, const LauncherTheme*) {}

const LauncherPakKind kPakKinds[2] = {{0, "None", nullptr}, {1, "Transfer Pak", pak_body_transfer}};

void pak_body_transfer(LauncherModel*, const LauncherTheme*, int32_t) {}
void draw_pak_card(LauncherModel*, const LauncherTheme*, int32_t, float) {}
void pak_kind_picker(LauncherModel*, int32_t, float) {}
