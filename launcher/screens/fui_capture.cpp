// The binding capture: the run loop offers every SDL event here before Dear
// ImGui sees it. A running key, pad, hotkey or camera capture takes the
// event, stores what it means through the binding store (or, for hosts that
// keep their bindings and for assist shortcuts, through the model) and ends
// or advances the capture; everything else is swallowed while one runs.
//
// Sections: helpers; keys; mouse; assist pad input; button pad input; the
// entry; the pad going away.
#include "launcher/screens/fui_capture.h"

#include <cstring>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_ini.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/launcher_backend_state.h"

namespace {

// A stick counts once it is pushed past this, either way.
constexpr int32_t kAxisThreshold = 19999;
// Modifier scancodes (left and right Ctrl, Shift, Alt, GUI) never bind a
// hotkey on their own.
constexpr int32_t kFirstModifier = SDL_SCANCODE_LCTRL;
constexpr int32_t kLastModifier = SDL_SCANCODE_RGUI;

// ---- Helpers ------------------------------------------------------------------------

bool on_platform(const LauncherModel* m, const char* platform) {
  return m->profile && m->profile->platform && std::strcmp(m->profile->platform, platform) == 0;
}

// Pads of these profiles bind only from the player's own pad.
bool restricted(const LauncherModel* m) {
  return on_platform(m, "psx") || on_platform(m, "n64") || on_platform(m, "gba");
}

int32_t key_slots(const LauncherModel* m) { return m->profile && m->profile->key_slots > 1 ? m->profile->key_slots : 1; }

int32_t player_of(const LauncherModel* m) {
  const int32_t p = m->current_player;
  return p < 0 ? 0 : p >= FERROX_LAUNCHER_PLAYERS ? FERROX_LAUNCHER_PLAYERS - 1 : p;
}

// The values go to the model instead of the binding store.
bool host_keeps(const LauncherModel* m) { return m->host_bindings && !on_platform(m, "psx"); }

// A map-all run moves on to its next entry; any other capture ends.
void finish(LauncherModel* m) {
  if (m->map_all)
    launcher_model_map_all_advance(m);
  else
    launcher_model_cancel_capture(m);
}

void cancel_all(LauncherModel* m) {
  launcher_model_cancel_capture(m);
  launcher_model_cancel_hk_capture(m);
  launcher_model_cancel_camera_capture(m);
}

// ---- Keys ---------------------------------------------------------------------------

void unbind(LauncherModel* m, bool keeps) {
  const int32_t player = player_of(m) + 1, button = m->capture_button, slot = m->capture_slot;
  if (m->camera_capture) {
    launcher_binds_set_camera(m, m->camera_capture_index, 0);
    launcher_model_cancel_camera_capture(m);
    return;
  }
  if (m->hk_capture) {
    launcher_binds_set_hotkey(m, m->hk_capture_index, 0, 0);
    launcher_model_cancel_hk_capture(m);
    return;
  }
  if (!m->capture_active) return;
  if (m->capture_pad) {
    if (keeps || m->assist_capture)
      launcher_model_set_captured_pad(m, 0);
    else
      launcher_binds_set_pad_button_slot(m, player, button, slot, 0, 0, 0);
  } else if (keeps || m->assist_capture) {
    launcher_model_set_captured_key(m, 0);
    if (m->assist_capture) launcher_binds_set_assist_key(m, button, 0);
  } else if (key_slots(m) < 2) {
    launcher_binds_set_button(m, player, button, 0);
  } else if (on_platform(m, "psx")) {
    launcher_binds_set_button_slot(m, player, button, slot, 0);
  } else {
    launcher_binds_set_field(m, player, button, slot, 0, -1);
  }
  finish(m);
}

void bind_key(LauncherModel* m, const SDL_KeyboardEvent& key, bool keeps) {
  const int32_t scancode = int32_t(key.keysym.scancode);
  if (m->camera_capture) {
    launcher_binds_set_camera(m, m->camera_capture_index, scancode);
    launcher_model_cancel_camera_capture(m);
    return;
  }
  if (m->hk_capture && !m->capture_active) {
    if (scancode >= kFirstModifier && scancode <= kLastModifier) return;  // waits for the key itself
    launcher_binds_set_hotkey(m, m->hk_capture_index, int32_t(key.keysym.sym), uint16_t(key.keysym.mod));
    launcher_model_cancel_hk_capture(m);
    return;
  }
  if (m->capture_pad) return;
  if (m->map_all && key.repeat) return;
  const int32_t player = player_of(m) + 1, button = m->capture_button, slot = m->capture_slot;
  if (keeps || m->assist_capture) {
    launcher_model_set_captured_key(m, scancode);
    if (m->assist_capture) launcher_binds_set_assist_key(m, button, scancode);
  } else if (key_slots(m) < 2) {
    launcher_binds_set_button(m, player, button, scancode);
  } else if (on_platform(m, "n64")) {
    launcher_binds_set_field(m, player, button, slot, 1, scancode);
  } else {
    launcher_binds_set_button_slot(m, player, button, slot, scancode);
  }
  finish(m);
}

bool key_down(LauncherModel* m, const SDL_KeyboardEvent& key, bool keeps) {
  if (key.keysym.sym == SDLK_ESCAPE) {
    cancel_all(m);
  } else if (key.keysym.sym == SDLK_BACKSPACE && !key.repeat) {
    unbind(m, keeps);
  } else {
    bind_key(m, key, keeps);
  }
  return true;
}

// ---- Mouse --------------------------------------------------------------------------

// Mouse buttons 1..5 bind as 513..517 where a button has a second slot. An
// assist action is no player button, so its key capture takes no mouse.
bool mouse_event(LauncherModel* m, const SDL_Event& e) {
  if (e.type != SDL_MOUSEBUTTONDOWN || key_slots(m) < 2 || !m->capture_mouse_ok || m->assist_capture) return true;
  const int button = e.button.button;
  if (button < 1 || button > 5) return true;
  launcher_binds_set_button_slot(m, player_of(m) + 1, m->capture_button, m->capture_slot, 512 + button);
  finish(m);
  return true;
}

// ---- Assist pad input ---------------------------------------------------------------

bool assist_pad_event(LauncherModel* m, const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    const int button = e.cbutton.button;
    uint32_t mask = launcher_input_gamepad_button_mask(int32_t(e.cbutton.which));
    if (button < 32) mask |= uint32_t(1) << button;
    if ((mask & (mask - 1)) != 0) {  // several buttons held: a chord
      launcher_model_set_captured_pad(m, int32_t(1000u + mask));
      launcher_model_cancel_capture(m);
    } else if (button != SDL_CONTROLLER_BUTTON_BACK) {  // "select" alone is the chord key
      launcher_model_set_captured_pad(m, launcher_model_assist_pad_button_capture_binding(m, m->capture_button, button));
      launcher_model_cancel_capture(m);
    }
  } else if (e.type == SDL_CONTROLLERAXISMOTION) {
    const int32_t value = e.caxis.value;
    if (value < -kAxisThreshold || value > kAxisThreshold) {
      launcher_model_set_captured_pad(m, 100 + 2 * int32_t(e.caxis.axis) + (value > 0 ? 1 : 0));
      launcher_model_cancel_capture(m);
    }
  }
  return true;
}

// ---- Button pad input ---------------------------------------------------------------

// The pad a player's capture listens to: the bound pad, else the connected
// pad with the player's identity. *known is false when there is neither.
int32_t counted_pad(const LauncherModel* m, int32_t p, bool* known) {
  *known = m->pad_number[p] != 0 || m->pad_instance[p] != 0;
  if (*known) return m->pad_instance[p];
  const char* identity = m->settings.GuidP1[p];
  if (m->settings.SourceP1[p] != 2 || !identity[0]) return 0;
  const int count = g_pad_count < LAUNCHER_GAMEPAD_SLOTS ? g_pad_count : LAUNCHER_GAMEPAD_SLOTS;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(g_pads[i].guid, identity) == 0) {
      *known = true;
      return g_pads[i].instance_id;
    }
  }
  return 0;
}

void bind_pad_button(LauncherModel* m, int button, bool keeps) {
  const int32_t entry = m->capture_button;
  if (on_platform(m, "psx")) {
    const bool dpad = button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    if (entry >= 0 && entry <= 3 ? button != entry + SDL_CONTROLLER_BUTTON_DPAD_UP : dpad) return;
  }
  if (keeps)
    launcher_model_set_captured_pad(m, button + 1);
  else
    launcher_binds_set_pad_button_slot(m, player_of(m) + 1, entry, m->capture_slot, 1, button, 0);
  finish(m);
}

void bind_pad_axis(LauncherModel* m, int axis, int32_t value, bool keeps) {
  if (value >= -kAxisThreshold && value <= kAxisThreshold) return;
  const int32_t entry = m->capture_button;
  if (on_platform(m, "psx") && axis >= 0 && axis <= 3 && !(entry >= 16 && entry <= 23)) return;
  if (keeps)
    launcher_model_set_captured_pad(m, 100 + 2 * axis + (value >= 0 ? 1 : 0));
  else
    launcher_binds_set_pad_button_slot(m, player_of(m) + 1, entry, m->capture_slot, 2, axis, value < 0 ? -1 : 1);
  finish(m);
}

bool button_pad_event(LauncherModel* m, const SDL_Event& e, bool keeps) {
  int32_t which;
  if (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP)
    which = int32_t(e.cbutton.which);
  else if (e.type == SDL_CONTROLLERAXISMOTION)
    which = int32_t(e.caxis.which);
  else
    return true;
  bool known = false;
  const int32_t pad = counted_pad(m, player_of(m), &known);
  if (known ? which != pad : restricted(m)) return true;
  if (e.type == SDL_CONTROLLERBUTTONUP || m->wait_release) {
    if (m->wait_release && launcher_input_gamepad_at_rest(which)) m->wait_release = 0;
    return true;
  }
  if (e.type == SDL_CONTROLLERBUTTONDOWN)
    bind_pad_button(m, e.cbutton.button, keeps);
  else
    bind_pad_axis(m, e.caxis.axis, e.caxis.value, keeps);
  return true;
}

}  // namespace

// ---- The entry ----------------------------------------------------------------------

bool try_capture(LauncherModel* model, const SDL_Event* event) {
  if (!model || !event) return false;
  LauncherModel* m = model;
  if (!m->capture_active && !m->hk_capture && !m->camera_capture) return false;
  const bool keeps = host_keeps(m);
  const SDL_Event& e = *event;
  if (e.type == SDL_KEYDOWN) return key_down(m, e.key, keeps);
  if (m->camera_capture || !m->capture_active) return true;  // camera, or a hotkey alone
  if (!m->capture_pad) {
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION ||
        e.type == SDL_MOUSEWHEEL)
      return mouse_event(m, e);
    return true;
  }
  if (m->assist_capture) return assist_pad_event(m, e);
  return button_pad_event(m, e, keeps);
}

// ---- The pad going away ---------------------------------------------------------------

namespace {

bool s_feeder_seen = false;  // a connected pad fed the running pad capture last frame
bool s_pad_lost = false;     // the last pad capture ended because its pad went away
bool s_lost_assist = false;  // and it was an assist action's
int32_t s_lost_view = -1, s_lost_player = -1;

// Whether a connected pad can feed the running pad capture: the counted
// pad when there is one, else (profiles that take any pad, and assist
// actions) any pad.
bool feeder_connected(const LauncherModel* m) {
  const int count = g_pad_count < LAUNCHER_GAMEPAD_SLOTS ? g_pad_count : LAUNCHER_GAMEPAD_SLOTS;
  if (m->assist_capture) return count > 0;
  bool known = false;
  const int32_t pad = counted_pad(m, player_of(m), &known);
  if (!known) return !restricted(m) && count > 0;
  for (int i = 0; i < count; ++i)
    if (g_pads[i].instance_id == pad) return true;
  return false;
}

}  // namespace

bool capture_follow_pads(LauncherModel* model) {
  if (!model || !model->capture_active || !model->capture_pad) {
    s_feeder_seen = false;
    return false;
  }
  const bool fed = feeder_connected(model);
  const bool lost = s_feeder_seen && !fed;
  s_feeder_seen = fed;
  if (!lost) return false;
  // Nothing could end it but Escape: every key but Escape and Backspace is
  // ignored while a pad is awaited.
  s_lost_assist = model->assist_capture != 0;
  launcher_model_cancel_capture(model);
  s_feeder_seen = false;
  s_pad_lost = true;
  s_lost_view = model->view;
  s_lost_player = model->current_player;
  return true;
}

const char* capture_pad_lost_text(const LauncherModel* model, bool assist) {
  if (!model || !s_pad_lost) return nullptr;
  if (model->capture_active || model->hk_capture || model->camera_capture || model->view != s_lost_view ||
      model->current_player != s_lost_player) {
    s_pad_lost = false;
    return nullptr;
  }
  if (assist != s_lost_assist) return nullptr;
  return launcher_i18n_text("Controller disconnected - binding cancelled");
}
