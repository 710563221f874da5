// Stand-in until the mod option widgets exist: the capture record, and each
// option shown as its label and value.
#include "launcher/screens/fui_mod_options.h"

#include "imgui.h"

ModBindingCapture s_mod_binding_capture = {};

void draw_mod_feature_option(LauncherModel*, const FerroxLauncherCModFeature*, const FerroxLauncherCModOption* option) {
  if (!option) return;
  ImGui::PushID(option->key);
  ImGui::Text("%.128s: %.128s", option->label[0] ? option->label : option->key, option->value);
  ImGui::PopID();
}
