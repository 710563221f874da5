// One SDL event's way through a launcher frame, the pad-navigation rule and
// the display fix for windows whose layout size differs from their size.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/screens/fui_capture.h"
#include "launcher/screens/fui_controller_view.h"
#include "launcher/screens/fui_mod_options.h"
#include "launcher/screens/launcher_backend_internal.h"
#include "launcher/screens/launcher_backend_state.h"

namespace {

// Video drivers whose global mouse position is meaningful, as name prefixes.
const char* const kWhitelist[] = {"windows", "cocoa", "x11", "DIVE", "VMAN"};

int to_logical(int v, float ratio) { return int(float(v) / ratio); }

void scale_mouse(SDL_Event* e, float ratio) {
  if (e->type == SDL_MOUSEMOTION) {
    e->motion.x = to_logical(e->motion.x, ratio);
    e->motion.y = to_logical(e->motion.y, ratio);
    e->motion.xrel = to_logical(e->motion.xrel, ratio);
    e->motion.yrel = to_logical(e->motion.yrel, ratio);
  } else if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) {
    e->button.x = to_logical(e->button.x, ratio);
    e->button.y = to_logical(e->button.y, ratio);
  }
}

bool is_close_request(const BackendRun& run, const SDL_Event& e) {
  if (e.type == SDL_QUIT) return true;
  if (run.close_event && e.type == run.close_event) return true;
  return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE && run.platform &&
         run.platform->window && e.window.windowID == SDL_GetWindowID(run.platform->window);
}

bool prep_active(const BackendRun& run) { return run.prep && run.prep->job.active; }

// A mod option's capture: true when the event stops here.
bool option_capture(SDL_Event* e) {
  ModBindingCapture& c = s_mod_binding_capture;
  switch (e->type) {
    case SDL_KEYDOWN:
      if (e->key.repeat) return false;
      if (e->key.keysym.sym == SDLK_ESCAPE) {
        c.owner = 0;
        c.value[0] = 0;
      } else if (e->key.keysym.scancode >= 1 && e->key.keysym.scancode <= 511) {
        std::snprintf(c.value, sizeof c.value, "key:%d", int(e->key.keysym.scancode));
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (e->button.button >= 1 && e->button.button <= 5)
        std::snprintf(c.value, sizeof c.value, "mouse:%d", int(e->button.button));
      return true;
    case SDL_MOUSEWHEEL: {
      int amount = e->wheel.y;
      if (e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
      if (c.allow_wheel && amount != 0) std::snprintf(c.value, sizeof c.value, "%s", amount > 0 ? "wheel:up" : "wheel:down");
      return true;
    }
    default:
      // Releases press nothing: Dear ImGui hears them (the Return that
      // started the capture would otherwise stay held for it).
      return false;
  }
}

// What a binding capture took stays its own while it is held: the keys
// (their repeats would reach the interface as new presses once the
// capture has ended), the mouse buttons (Dear ImGui 1.86 reads them from
// SDL's state as well as from the events) and the pads (read the same
// way, by ImGui's navigation and by the footer's shortcut), until each is
// let go.
SDL_Scancode s_taken_keys[8];
int s_taken_key_count = 0;
uint32_t s_taken_mouse = 0;  // SDL_BUTTON masks

bool key_taken(SDL_Scancode key) {
  for (int i = 0; i < s_taken_key_count; ++i)
    if (s_taken_keys[i] == key) return true;
  return false;
}

void forget_key(SDL_Scancode key) {
  for (int i = 0; i < s_taken_key_count; ++i)
    if (s_taken_keys[i] == key) s_taken_keys[i--] = s_taken_keys[--s_taken_key_count];
}

void note_taken(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      if (!key_taken(e.key.keysym.scancode) && s_taken_key_count < int(sizeof s_taken_keys / sizeof *s_taken_keys))
        s_taken_keys[s_taken_key_count++] = e.key.keysym.scancode;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button >= 1 && e.button.button <= 32) s_taken_mouse |= SDL_BUTTON(e.button.button);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION:
      s_capture_pad_held = true;
      break;
    default:
      break;
  }
}

// The binding capture's turn: true when it took the event.
bool captured(BackendRun& run, const SDL_Event& e) {
  if (!try_capture(run.model, &e)) return false;
  note_taken(e);
  return true;
}

bool escape_down(const SDL_Event& e) {
  return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat;
}

// Escape is Dear ImGui's while it has something of its own to close or undo:
// a popup or a combo's list, an edited text, a held or dragged item.
bool escape_is_imguis() {
  if (!ImGui::GetCurrentContext()) return true;
  return ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) ||
         ImGui::IsAnyItemActive() || ImGui::GetIO().WantTextInput;
}

// Tab and Shift+Tab move the focus as Down and Up do wherever no text is
// typed (Dear ImGui 1.86 tabs only between text fields, so Tab showed no
// focus at all). The key a press became, for its repeats and its release.
SDL_Keycode s_tab_as = SDLK_UNKNOWN;

void tab_as_arrow(SDL_Event* e) {
  if ((e->type != SDL_KEYDOWN && e->type != SDL_KEYUP) || e->key.keysym.sym != SDLK_TAB) return;
  if (e->type == SDL_KEYDOWN && !e->key.repeat) {
    const bool typing = ImGui::GetCurrentContext() && (ImGui::GetIO().WantTextInput || ImGui::IsAnyItemActive());
    s_tab_as = typing ? SDLK_UNKNOWN : (e->key.keysym.mod & KMOD_SHIFT) ? SDLK_UP : SDLK_DOWN;
  }
  const SDL_Keycode as = s_tab_as;
  if (e->type == SDL_KEYUP) s_tab_as = SDLK_UNKNOWN;
  if (as == SDLK_UNKNOWN) return;
  e->key.keysym.sym = as;
  e->key.keysym.scancode = as == SDLK_UP ? SDL_SCANCODE_UP : SDL_SCANCODE_DOWN;
  e->key.keysym.mod = Uint16(e->key.keysym.mod & ~KMOD_SHIFT);
}

}  // namespace

BackendEventRoute backend_route_event(BackendRun& run, SDL_Event* e) {
  LauncherPlatform* p = run.platform;
  if (p && p->window_ratio != 1.0f && p->window_ratio > 0.0f) scale_mouse(e, p->window_ratio);

  const bool close = is_close_request(run, *e);
  if (close) {
    if (prep_active(run))
      run.prep->close_when_finished = 1;
    else if (p)
      p->close_requested = 1;
  }
  if (prep_active(run)) return BACKEND_EVENT_IMGUI;
  if (!close && s_mod_binding_capture.owner != 0 && option_capture(e)) {
    note_taken(*e);
    return BACKEND_EVENT_OPTION_CAPTURE;
  }
  const bool escape = !close && escape_down(*e);
  const bool taken_repeat = e->type == SDL_KEYDOWN && e->key.repeat && key_taken(e->key.keysym.scancode);
  if (e->type == SDL_KEYUP) forget_key(e->key.keysym.scancode);
  if (escape && s_automap_i >= 0) {
    // Escape ends the automatic mapping as a whole, the capture it waits on included.
    try_capture(run.model, e);
    note_taken(*e);
    s_automap_i = s_automap_player = -1;
    return BACKEND_EVENT_CAPTURED;
  }
  // A release presses nothing: Dear ImGui hears it even while a capture
  // runs, or a key it saw go down (the Return that started the capture)
  // would stay held for it, and the next press of that key be lost.
  if (captured(run, *e)) return e->type == SDL_KEYUP ? BACKEND_EVENT_IMGUI : BACKEND_EVENT_CAPTURED;
  if (taken_repeat) return BACKEND_EVENT_CAPTURED;
  if (escape && run.model && !escape_is_imguis()) {
    s_escape_back = true;
    return BACKEND_EVENT_BACK;
  }
  tab_as_arrow(e);
  if (e->type == SDL_JOYBUTTONDOWN || e->type == SDL_CONTROLLERBUTTONDOWN) s_pad_nav_armed = true;
  return BACKEND_EVENT_IMGUI;
}

bool backend_pad_nav_wanted(const BackendRun& run) {
  const LauncherModel* m = run.model;
  if (prep_active(run) || !m) return false;
  if (m->capture_active || m->hk_capture || m->camera_capture || s_capture_pad_held) return false;
  return s_automap_i < 0 && s_pad_nav_armed;
}

void backend_hide_taken_mouse() {
  s_taken_mouse &= SDL_GetMouseState(nullptr, nullptr);
  fui_imgui_hide_mouse_buttons(s_taken_mouse);
}

void backend_forget_taken_inputs() {
  s_taken_key_count = 0;
  s_taken_mouse = 0;
  s_capture_pad_held = false;
}

bool sdl_has_global_mouse(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || !window) return false;
  bool listed = false;
  for (const char* name : kWhitelist)
    if (std::strncmp(driver, name, std::strlen(name)) == 0) listed = true;
  return listed && SDL_GetKeyboardFocus() == window && SDL_GetMouseFocus() != window;
}

bool backend_display_fix(const LauncherPlatform* p) {
  if (!p || !p->window || p->window_ratio == 1.0f || p->logical_width <= 0 || p->logical_height <= 0) return false;
  ImGuiIO& io = ImGui::GetIO();
  if (SDL_GetWindowFlags(p->window) & SDL_WINDOW_MINIMIZED) {
    io.DisplaySize = ImVec2(0.0f, 0.0f);
    return true;
  }
  io.DisplaySize = ImVec2(float(p->logical_width), float(p->logical_height));
  io.DisplayFramebufferScale = ImVec2(p->ui_scale, p->ui_scale);
  if (sdl_has_global_mouse(p->window)) {
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(p->window, &wx, &wy);
    fui_imgui_mouse_pos(io, float(gx - wx) / p->window_ratio, float(gy - wy) / p->window_ratio);
  }
  return true;
}

float backend_fit_display(const LauncherPlatform* p, ImVec2 min_size) {
  ImGuiIO& io = ImGui::GetIO();
  const ImVec2 d = io.DisplaySize;
  if (!p || d.x <= 0.0f || d.y <= 0.0f || p->drawable_width <= 0 || p->drawable_height <= 0) return 1.0f;
  const float s = std::max(1.0f, std::max(min_size.x / d.x, min_size.y / d.y));
  if (s <= 1.0f) return 1.0f;
  io.DisplaySize = ImVec2(d.x * s, d.y * s);
  io.DisplayFramebufferScale =
      ImVec2(float(p->drawable_width) / io.DisplaySize.x, float(p->drawable_height) / io.DisplaySize.y);
  fui_imgui_scale_mouse(io, s);
  return s;
}
