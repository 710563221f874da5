// Stand-ins until the packages page, the author links and the ROM patch
// panel exist: they draw nothing but the authors text.
#include "launcher/screens/fui_mods.h"

#include "imgui.h"

void draw_mod_packages(LauncherModel*, const LauncherTheme*) {}
void draw_rom_patch(LauncherModel*, const LauncherTheme*) {}
void draw_linkified_mod_author(const char* authors, const FerroxLauncherCModAuthorLink*, int32_t,
                               const LauncherTheme*) {
  ImGui::Text("by: %s", authors ? authors : "");
}
