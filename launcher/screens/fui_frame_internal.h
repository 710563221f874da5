// What the window frame's files and their tests share: the layout rules of
// the header and the footer, PLAY's hover reason, the mods frame's notice
// reader and the global modals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgui.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// Header buttons and the footer row.
inline constexpr float kFrameButtonW = 110.0f;
inline constexpr float kFrameButtonH = 34.0f;
inline constexpr float kFrameButtonGap = 6.0f;
inline constexpr float kFrameFooterReserve = 92.0f;  // kept below the body for the footer
inline constexpr float kFrameFooterRowH = 46.0f;
inline constexpr float kFramePlayW = 210.0f;

// The largest box the brand picture of width x height is fitted into.
ImVec2 frame_brand_box(const LauncherModel* model, int width, int height);
// The size image_fit draws a width x height picture at in box.
ImVec2 frame_fit_size(ImVec2 box, int width, int height);
// Where "< Back" leads from view: 8 from the lobby list and sign-in page, else 0.
int32_t frame_back_view(int32_t view);
// Width of each in-game secondary button for a footer width of avail.
float frame_secondary_width(float avail);

// One dashboard header button, its left edge x in window coordinates.
struct FrameHeaderButton {
  const char* label;       // untranslated
  int32_t view;            // the view it opens; kFrameViewHostHome ends the run as closed
  bool enabled;
  const char* hover;       // shown while it is disabled, untranslated; or null
  float x;
};
inline constexpr int32_t kFrameViewHostHome = -1;
inline constexpr int kFrameHeaderButtons = 5;
// The dashboard's buttons, right-aligned so that the last ends at right.
int frame_dashboard_buttons(const LauncherModel* model, float right, FrameHeaderButton out[kFrameHeaderButtons]);

// The first reason PLAY is disabled, into out. True when it is the ROM's
// headline with its problem text on the next line (shown wrapped).
bool frame_play_reason(const LauncherModel* model, char* out, size_t size);

// One of the provider's notices, every text cut at its field.
struct FrameNotice {
  int32_t attention;  // non-zero draws attention (2 warning)
  char detail[sizeof(FerroxLauncherCModDiagnostic::id) + 1];
  char message[sizeof(FerroxLauncherCModDiagnostic::message) + 1];
};
// Reads notice index into a cleared record; false when the provider refuses.
bool frame_read_notice(const FerroxLauncherCModProvider* provider, int32_t index, FrameNotice* out);

// The assist page's slider format for speed: the speed itself with one
// decimal ("2.0x") when the host counts in base units, else "%dx".
void frame_fast_forward_format(const LauncherModel* model, int32_t speed, char* out, size_t size);

// The smallest display the frame is laid out in: below it the run loop lays
// the frame out at this size (keeping the window's shape) and draws it
// scaled down, so that the header's and the footer's rows keep their labels.
inline constexpr float kFrameMinWidth = 640.0f;
inline constexpr float kFrameMinHeight = 420.0f;
ImVec2 frame_min_size(const LauncherModel* model);

// The header's and the footer's controls as the last frame laid them out,
// in display coordinates: each control's box and its label's box (the
// title is a control whose label is itself).
struct FrameControlBox {
  const char* name;  // untranslated label, or "title"
  ImVec2 min, max;
  ImVec2 label_min, label_max;
};
inline constexpr int kFrameLayoutBoxes = 12;
struct FrameLayout {
  int count;
  FrameControlBox boxes[kFrameLayoutBoxes];
};
extern FrameLayout g_frame_layout;

// The global modals, in their order (fui_frame_modals.cpp).
void frame_draw_modals(LauncherModel* model, const LauncherTheme* theme);
