// Stand-in until the launcher's run loop over Dear ImGui exists: without a
// REZ_SCRIPT it answers play at once and draws nothing; with one it runs the
// script frame by frame over the theme's background.
#include <SDL.h>
#include <epoxy/gl.h>

#include "launcher/core/launcher_pickers.h"
#include "launcher/screens/launcher_backend.h"

namespace {

enum : int { kClosed = 0, kPlay = 1, kQuit = 2 };

// A quit event, the window's close or Escape.
bool close_asked(const SDL_Event& e, uint32_t window_id) {
  if (e.type == SDL_QUIT) return true;
  if (e.type == SDL_WINDOWEVENT) return e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == window_id;
  return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE;
}

uint8_t byte_of(float c) { return uint8_t(c <= 0.0f ? 0 : c >= 1.0f ? 255 : int(c * 255.0f + 0.5f)); }

void clear(LauncherPlatform* p, const LauncherThemeColor& c) {
  if (p->renderer) {
    SDL_SetRenderDrawColor(p->renderer, byte_of(c.r), byte_of(c.g), byte_of(c.b), 255);
    SDL_RenderClear(p->renderer);
  } else {
    glViewport(0, 0, p->drawable_width, p->drawable_height);
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

}  // namespace

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme) {
  launcher_debug_init();
  if (!launcher_debug_active()) {
    model->result_request = kPlay;
    return kPlay;
  }
  const uint32_t window_id = platform->window ? SDL_GetWindowID(platform->window) : 0;
  while (model->result_request == 0) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (close_asked(e, window_id) && model->result_request == 0) model->result_request = model->in_game ? kPlay : kQuit;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        launcher_platform_refresh_metrics(platform);
    }
    if (model->result_request != 0) break;
    clear(platform, theme->bg);
    launcher_debug_step(platform, model);
    launcher_platform_present(platform);
    SDL_Delay(16);
  }
  if (model->job_running) model->result_request = kClosed;
  return model->result_request;
}

const char* launcher_backend_name() { return "Dear ImGui"; }

uint32_t launcher_backend_close_event() { return 0; }
