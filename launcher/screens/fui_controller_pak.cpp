// The controller view's pak panel: the Controller Pak kind of a port and its
// body.
#include "launcher/screens/fui_controller_view_internal.h"

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_panel_hardware.h"

namespace controller_view {

void pak_panel(LauncherModel* m, const LauncherTheme* th, int32_t p) {
  if (p >= launcher_model_pak_ports(m)) return;
  if (fui_imgui_begin_child_auto("cfg_pak", true)) {
    coloured(th->highlight, T("CONTROLLER PAK"));
    pak_kind_picker(m, p, ImGui::GetContentRegionAvail().x);
    const LauncherPakKind& kind = kPakKinds[launcher_model_tpak_enabled(m, p) ? 1 : 0];
    if (kind.body) {
      ImGui::Dummy(ImVec2(0.0f, 8.0f));
      kind.body(m, th, p);
    }
  }
  fui_imgui_end_child_auto();
}

}  // namespace controller_view
