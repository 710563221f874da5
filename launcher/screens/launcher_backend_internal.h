// The run loop's pieces for its own files and tests: one run's state, the
// routing of one SDL event, the pad-navigation rule, the display fix and
// the pictures.
#pragma once

#include <SDL.h>

#include "imgui.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/fui_mod_prep.h"

struct BackendRun {
  LauncherPlatform* platform;
  LauncherModel* model;
  const LauncherTheme* theme;
  LauncherModPreparation* prep;
  uint32_t close_event;  // the registered close request's type
};

// Where an event went.
enum BackendEventRoute {
  BACKEND_EVENT_IMGUI,           // to the platform back end
  BACKEND_EVENT_OPTION_CAPTURE,  // taken (or swallowed) by a mod option's capture
  BACKEND_EVENT_CAPTURED,        // taken by the binding capture
  BACKEND_EVENT_BACK,            // Escape with nothing to close: one step back (s_escape_back)
};

// Brings the event's mouse coordinates to logical units, notes close
// requests, and feeds the mod option capture and the binding capture; the
// caller hands BACKEND_EVENT_IMGUI events to the platform back end.
BackendEventRoute backend_route_event(BackendRun& run, SDL_Event* event);

// Gamepad navigation: no preparation job, no capture of the model, no
// automatic mapping, no pad input a capture took still held, and a pad
// button seen.
bool backend_pad_nav_wanted(const BackendRun& run);

// After the platform back end's new frame: the mouse buttons a capture
// took, while they are held, are not down for Dear ImGui.
void backend_hide_taken_mouse();

// At the start of a run: nothing taken by a capture is held.
void backend_forget_taken_inputs();

// True when the video driver is one whose global mouse position can be
// used (the names as prefixes), the keyboard focus is on window and the
// pointer is outside it (over it, SDL's motion tracking is current).
bool sdl_has_global_mouse(SDL_Window* window);

// The display size, framebuffer scale and mouse position for a window whose
// logical size differs from its size; false (nothing changed) when the ratio
// is 1, or without a window or logical size.
bool backend_display_fix(const LauncherPlatform* platform);

// Lays the frame out at no less than min_size: a smaller display is enlarged
// by one factor on both axes (keeping its shape), drawn scaled down into the
// drawable and the mouse position scaled up to match. Returns the factor (1
// when the display is large enough or has no size).
float backend_fit_display(const LauncherPlatform* platform, ImVec2 min_size);

// Loads the run's pictures (asset paths) for the model's profile.
void backend_load_pictures(const LauncherModel* model);
// Releases every picture of the run and empties the gallery.
void backend_release_pictures();
// The pad picture: colour-keyed at 24 unless the TGA header says 32 bits.
void backend_load_pad_picture(LauncherTexture* texture, const char* path);
