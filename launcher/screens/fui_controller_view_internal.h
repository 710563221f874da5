// What the controller view's files share: the constants and small drawing
// helpers of fui_controller_view.cpp and the panels that have a file each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgui.h"
#include "launcher/screens/fui_controller_view.h"

namespace controller_view {

constexpr double kSavedSeconds = 2.5;
constexpr size_t kAlsoBoundMax = 160;

// ---- fui_controller_view.cpp

const char* T(const char* english);
int32_t source_of(const LauncherModel* m, int32_t p);
bool has_identified_pad(const LauncherModel* m, int32_t p);
const char* button_name(const LauncherModel* m, int32_t b);
void coloured(const LauncherThemeColor& c, const char* text);
float text_width(const char* text);
// A button with the accent face while active.
bool face_button(const char* label, ImVec2 size, bool active, const LauncherTheme* th);
bool unbound_text(const char* text);
// Right-aligns the next item of width w on the current line.
void same_line_right(float w);
// "Input Profile Saved!" beside the last item until the ImGui time until.
void saved_note(double until, const LauncherTheme* th);
const char* psx_key(const LauncherModel* m, int32_t p, int32_t b, int32_t slot);
int32_t psx_button_count(const LauncherModel* m);

// ---- One panel a file, each drawn only when it applies to player p

void pak_panel(LauncherModel* m, const LauncherTheme* th, int32_t p);        // fui_controller_pak.cpp
void mouse_panel(LauncherModel* m, const LauncherTheme* th, int32_t p);      // fui_controller_mouse.cpp
void motion_panel(LauncherModel* m, const LauncherTheme* th, int32_t p);     // fui_controller_motion.cpp
void camera_panel(LauncherModel* m, const LauncherTheme* th, int32_t p);     // fui_controller_camera.cpp
void psx_binds_panel(LauncherModel* m, const LauncherTheme* th, int32_t p);  // fui_controller_psx.cpp

}  // namespace controller_view
