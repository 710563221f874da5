// The scripted UI runs and the frame capture.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_pickers.h"
#include "launcher/core/launcher_platform.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

char g_script[2048];
const char* g_cmds[64];
int g_cmd_count;
int g_cmd_index;
int g_wait_frames;
bool g_active;
char s_text[256];

namespace {

enum { kQuitResult = 2, kSyntheticPad = 42 };

const char* after(const char* command, const char* prefix) {
  const size_t n = strlen(prefix);
  return strncmp(command, prefix, n) == 0 ? command + n : nullptr;
}

uint32_t window_id(LauncherPlatform* platform) {
  return platform && platform->window ? SDL_GetWindowID(platform->window) : 0;
}

// One half of a key press (down or up).
void push_key_edge(LauncherPlatform* platform, SDL_Keycode key, bool down) {
  SDL_Event e = {};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window_id(platform);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = 0;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

void push_key(LauncherPlatform* platform, SDL_Keycode key) {
  push_key_edge(platform, key, true);
  push_key_edge(platform, key, false);
}

SDL_Keycode key_named(const char* name) {
  const SDL_Keycode key = !strcmp(name, "escape") ? SDLK_ESCAPE : SDL_GetKeyFromName(name);
  if (key == SDLK_UNKNOWN) fprintf(stderr, "[dbg] unknown key: %s\n", name);
  return key;
}

// The scripted pad: an SDL virtual game controller, attached at the first
// pad command of a run and detached when the run ends, so that its presses
// reach whatever reads opened pads (Dear ImGui's back end, the footer's focus
// shortcut, the binding capture) as a real pad's do. A button goes down at its command and up at the next
// step, one frame later (a second press of the same button wants a "wait:"
// between); an axis keeps its value. Without SDL's joystick
// subsystem the events are only pushed, from the synthetic instance 42.
SDL_Joystick* s_pad = nullptr;
int s_pad_release = -1;  // the button that goes up at the next step

SDL_Joystick* scripted_pad() {
  if (s_pad || !SDL_WasInit(SDL_INIT_JOYSTICK)) return s_pad;
  // SDL drops pad events while none of the program's windows has the
  // keyboard focus, which a test display shared with other programs may
  // take away; the script's presses are meant whatever has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) return nullptr;
  s_pad = SDL_JoystickOpen(index);
  if (!s_pad) SDL_JoystickDetachVirtual(index);
  return s_pad;
}

int s_pad_wait = 0;  // steps a pad command has waited for the pad to open

// True once the launcher has the scripted pad open as a game controller (a
// press before that would make no controller event); false while a pad
// command should wait, at most 60 steps.
bool scripted_pad_ready() {
  SDL_Joystick* pad = scripted_pad();
  if (!pad || SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(pad)) || s_pad_wait >= 60) return true;
  ++s_pad_wait;
  return false;
}

void release_scripted_button() {
  if (s_pad && s_pad_release >= 0) SDL_JoystickSetVirtualButton(s_pad, s_pad_release, SDL_RELEASED);
  s_pad_release = -1;
}

void detach_scripted_pad() {
  s_pad_wait = 0;
  if (!s_pad) return;
  release_scripted_button();
  const SDL_JoystickID id = SDL_JoystickInstanceID(s_pad);
  SDL_JoystickClose(s_pad);
  s_pad = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id && SDL_JoystickIsVirtual(i)) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
}

void push_click(LauncherPlatform* platform, float x, float y) {
  const uint32_t id = window_id(platform);
  if (platform && platform->window) SDL_WarpMouseInWindow(platform->window, int(x), int(y));
  SDL_Event e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = id;
  e.motion.x = int(x);
  e.motion.y = int(y);
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.clicks = 1;
  e.button.x = int(x);
  e.button.y = int(y);
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

// pixels: width x height x 4 read; written as RGB, rows swapped when flip.
bool write_png(const char* path, unsigned char* pixels, int width, int height, bool flip) {
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = pixels + size_t(flip ? height - 1 - y : y) * width * 4;
    unsigned char* dst = rgb.data() + size_t(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  if (!stbi_write_png(path, width, height, 3, rgb.data(), width * 3)) {
    fprintf(stderr, "[dbg] shot FAILED -> %s\n", path);
    return false;
  }
  fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, width, height);
  return true;
}

bool capture(LauncherPlatform* platform, const char* path, int width, int height) {
  unsigned char* pixels = static_cast<unsigned char*>(malloc(size_t(width) * height * 4));
  if (!pixels) return false;
  bool ok;
  if (platform && platform->renderer) {
    ok = SDL_RenderReadPixels(platform->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels, width * 4) == 0 &&
         write_png(path, pixels, width, height, false);
  } else {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    ok = write_png(path, pixels, width, height, true);
  }
  free(pixels);
  return ok;
}

const char* const kViews[] = {"dashboard", "settings", "controller", "netplay",     "mods",
                              "assist_tools", "credits", "lobby",     "netplay_mode"};

// Commands that need the model.
void run_model_command(LauncherModel* m, const char* c) {
  const char* a;
  if ((a = after(c, "view:"))) {
    for (int v = 0; v < int(sizeof kViews / sizeof *kViews); ++v) {
      if (strcmp(a, kViews[v]) != 0) continue;
      if (v == 3) m->np_list_requested = 0;
      launcher_model_set_view(m, v);
    }
  } else if ((a = after(c, "mod-select:"))) {
    m->mod_selected_feature = atoi(a);
  } else if ((a = after(c, "resource-import:"))) {
    const char* colon = strchr(a, ':');
    if (!colon || colon - a > 95 || !m->mods || !m->mods->feature_get) return;
    char resource[96];
    memcpy(resource, a, size_t(colon - a));
    resource[colon - a] = 0;
    FerroxLauncherCModFeature feature = {};
    if (!m->mods->feature_get(m->mods->user, m->mod_selected_feature, &feature)) return;
    launcher_model_import_mod_resource(m, feature.package_id, feature.id, resource, colon + 1);
    launcher_model_start_pending_mod_import(m);
  } else if ((a = after(c, "player:"))) {
    const int n = atoi(a);
    m->current_player = n < 0 ? 0 : n > 7 ? 7 : n;
  } else if ((a = after(c, "capbtn:"))) {
    launcher_model_begin_capture(m, atoi(a));
  } else if ((a = after(c, "cappad:"))) {
    launcher_model_begin_pad_capture(m, atoi(a));
  } else if ((a = after(c, "padbutton:"))) {
    const int n = atoi(a);
    if (n < 0 || n > 31) return;
    if (SDL_Joystick* pad = scripted_pad()) {
      release_scripted_button();
      if (n < SDL_CONTROLLER_BUTTON_MAX && SDL_JoystickSetVirtualButton(pad, n, SDL_PRESSED) == 0) s_pad_release = n;
      return;
    }
    SDL_Event e = {};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = kSyntheticPad;
    e.cbutton.button = uint8_t(n);
    e.cbutton.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    e.type = SDL_CONTROLLERBUTTONUP;
    e.cbutton.state = SDL_RELEASED;
    SDL_PushEvent(&e);
  } else if ((a = after(c, "padaxis:"))) {
    int axis = 0, value = 0;
    if (sscanf(a, "%d,%d", &axis, &value) != 2 || axis < 0 || axis > 5 || value < -32768 || value > 32767) return;
    if (SDL_Joystick* pad = scripted_pad()) {
      SDL_JoystickSetVirtualAxis(pad, axis, int16_t(value));
      return;
    }
    SDL_Event e = {};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = kSyntheticPad;
    e.caxis.axis = uint8_t(axis);
    e.caxis.value = int16_t(value);
    SDL_PushEvent(&e);
  } else if (!strcmp(c, "padunplug")) {
    detach_scripted_pad();
  } else if ((a = after(c, "caphk:"))) {
    launcher_model_begin_hk_capture(m, atoi(a));
  } else if ((a = after(c, "capassist:"))) {
    int action = 0, pad = 0;
    if (sscanf(a, "%d,%d", &action, &pad) == 2) launcher_model_begin_assist_capture(m, action, pad != 0);
  } else {
    fprintf(stderr, "[dbg] unknown command: %s\n", c);
  }
}

bool needs_model(const char* c) {
  static const char* const kFree[] = {"size:", "click:", "key:", "keydown:", "keyup:", "text:", "wait:", "shot:"};
  if (!strcmp(c, "quit")) return false;
  for (const char* p : kFree)
    if (after(c, p)) return false;
  return true;
}

// Presses left of a repeated "key:NAME*N" or "padbutton:B*N" command.
int s_repeat_left = 0;

// The count of a command's "*N" suffix (1 without one, at most 99), and the
// command without it in out.
int repeat_count(const char* c, char* out, size_t size) {
  const char* star = strrchr(c, '*');
  const int n = star ? atoi(star + 1) : 1;
  snprintf(out, size, "%.*s", int(star ? size_t(star - c) : strlen(c)), c);
  return n < 1 ? 1 : n > 99 ? 99 : n;
}

// After a press of a repeated command (two presses or more): wait frames
// pass before the next press, or after the last one before the next
// command; while presses are left, the same command runs again.
void repeat_press(int times, int wait) {
  if (times < 2) return;
  if (s_repeat_left == 0) s_repeat_left = times;
  if (--s_repeat_left > 0) --g_cmd_index;
  g_wait_frames = wait;
}

// True when the script has ended.
bool run_next(LauncherPlatform* platform, LauncherModel* model) {
  if (g_cmd_index >= g_cmd_count) return true;
  const char* c = g_cmds[g_cmd_index];
  if (!model && needs_model(c)) return false;
  if ((after(c, "padbutton:") || after(c, "padaxis:")) && !scripted_pad_ready()) return false;
  if (!strcmp(c, "wait-ready")) {
    if (model->job_running) return false;
    ++g_cmd_index;
    return false;
  }
  ++g_cmd_index;
  const char* a;
  if (!strcmp(c, "quit")) return true;
  if ((a = after(c, "size:"))) {
    int w = 0, h = 0;
    if (sscanf(a, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && platform && platform->window) {
      SDL_SetWindowSize(platform->window, w, h);
      launcher_platform_refresh_metrics(platform);
    }
  } else if ((a = after(c, "click:"))) {
    float x = 0, y = 0;
    if (sscanf(a, "%f,%f", &x, &y) == 2) push_click(platform, x, y);
  } else if ((a = after(c, "key:"))) {
    char name[64];
    const int times = repeat_count(a, name, sizeof name);
    const SDL_Keycode key = key_named(name);
    if (key != SDLK_UNKNOWN) {
      push_key(platform, key);
      repeat_press(times, 2);
    }
  } else if ((a = after(c, "keydown:")) || (a = after(c, "keyup:"))) {
    const SDL_Keycode key = key_named(a);
    if (key != SDLK_UNKNOWN) push_key_edge(platform, key, after(c, "keydown:") != nullptr);
  } else if ((a = after(c, "text:"))) {
    snprintf(s_text, sizeof s_text, "%s", a);
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_id(platform);
    const size_t n = strnlen(s_text, sizeof e.text.text - 1);
    memcpy(e.text.text, s_text, n);
    e.text.text[n] = 0;
    SDL_PushEvent(&e);
  } else if ((a = after(c, "wait:"))) {
    g_wait_frames = atoi(a);
  } else if ((a = after(c, "shot:"))) {
    if (platform && platform->drawable_width > 0 && platform->drawable_height > 0)
      capture(platform, a, platform->drawable_width, platform->drawable_height);
  } else if (after(c, "padbutton:")) {
    char once[64];
    const int times = repeat_count(c, once, sizeof once);
    run_model_command(model, once);
    repeat_press(times, 3);
  } else {
    run_model_command(model, c);
  }
  return false;
}

}  // namespace

void launcher_debug_init() {
  g_cmd_count = 0;
  s_repeat_left = 0;
  g_active = false;
  const char* env = getenv("REZ_SCRIPT");
  if (!env || !*env) return;
  snprintf(g_script, sizeof g_script, "%s", env);
  char* p = g_script;
  while (*p && g_cmd_count < 64) {
    char* end = strchr(p, ';');
    if (end) *end = 0;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) g_cmds[g_cmd_count++] = p;
    if (!end) break;
    p = end + 1;
  }
  g_active = g_cmd_count > 0;
  if (g_active) fprintf(stderr, "[dbg] script: %d commands\n", g_cmd_count);
}

bool launcher_debug_active() { return g_active; }

void launcher_debug_step(LauncherPlatform* platform, LauncherModel* model) {
  if (!g_active || !model || model->result_request != 0) return;
  release_scripted_button();
  if (g_wait_frames > 0) {
    --g_wait_frames;
    return;
  }
  if (run_next(platform, model)) {
    detach_scripted_pad();
    model->result_request = kQuitResult;
  }
}

void launcher_debug_run_ended() { detach_scripted_pad(); }

bool launcher_debug_step_pending(LauncherPlatform* platform) {
  release_scripted_button();
  if (g_wait_frames > 0) {
    --g_wait_frames;
    return false;
  }
  const bool ended = run_next(platform, nullptr);
  if (ended) detach_scripted_pad();
  return ended;
}

bool launcher_capture_png(const char* path, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  return capture(nullptr, path, width, height);
}
