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

// Stand-ins until the option widgets exist: the label, and the value shown unchanged.
void mod_option_control(const char* label) { ImGui::TextUnformatted(label ? label : ""); }
bool draw_mod_integer_option(const FerroxLauncherCModOption* option, char* value, bool) {
  mod_option_control(option ? option->label : "");
  ImGui::TextUnformatted(value ? value : "");
  return false;
}
bool draw_mod_text_option(LauncherModel*, const char*, const char*, const FerroxLauncherCModOption* option,
                          char* value) {
  return draw_mod_integer_option(option, value, false);
}
bool draw_mod_binding_option(const FerroxLauncherCModOption* option, char* value) {
  return draw_mod_integer_option(option, value, false);
}
