// The achievement list self-test: opens the list at frame 30, compares the
// guest machine at every presentation of the open list with its state at the
// first, pushes the key events that drive the list through the host's input
// path, saves one frame as a BMP, and reports.
#include "games/features/achievement_smoke.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/features/achievement_session.h"
#include "games/features/achievement_ui.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/machine/machine.h"

namespace {

enum : int {
  RUNNING = 0,
  ESCAPE_SENT = 1,
  DONE = 2,
};

enum : uint64_t { OPEN_FRAME = 30 };

enum : uint32_t {
  PUSH_DOWN = 2,
  PUSH_RIGHT = 3,
  SAVE_BMP = 5,
  FINISH = 6,
};

const char* s_path;  // null: off
int s_started;
uint32_t s_presentations;
int s_finished;
uint8_t s_ram[GLUE_RAM_SIZE];
M68kCpu s_cpu;
GenesisVdp s_vdp;

// A key-down and a key-up with only the key code: no scan code, modifiers or
// window. A failed push ends the process.
void push_key(SDL_Keycode key) {
  static const Uint32 kTypes[] = {SDL_KEYDOWN, SDL_KEYUP};
  for (Uint32 type : kTypes) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    if (SDL_PushEvent(&e) != 1) abort();
  }
}

void save_bmp(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) abort();
  SDL_RWops* file = SDL_RWFromFile(s_path, "wb");
  if (!file || SDL_SaveBMP_RW(surface, file, 1) != 0) abort();
  SDL_FreeSurface(surface);
}

bool machine_unchanged(void) {
  return memcmp(s_ram, g_ram, sizeof s_ram) == 0 && memcmp(&s_cpu, &g_cpu, sizeof s_cpu) == 0 &&
         memcmp(&s_vdp, &g_machine.vdp, sizeof s_vdp) == 0;
}

}  // namespace

void vask_achievement_smoke_init(void) {
  const char* path = getenv("VASK_ACHIEVEMENT_UI_TEST");
  if (!path || !path[0]) {
    s_path = nullptr;
    return;
  }
  s_path = path;
  s_started = 0;
  s_presentations = 0;
  s_finished = RUNNING;
  vask_achievement_session_diagnostic();
}

void vask_achievement_smoke_frame(uint64_t frame) {
  if (!s_path) return;
  if (!s_started && frame >= OPEN_FRAME) {
    s_started = 1;
    vask_achievement_ui_open();
  }
  if (s_finished == ESCAPE_SENT && !vask_achievement_ui_is_open()) {
    fprintf(stderr, "[achievement-ui-test] PASS real SDL Back event closed modal\n");
    s_finished = DONE;
  }
}

void vask_achievement_smoke_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  vask_achievement_ui_render(pixels, width, height, pitch);
  if (!s_path || !s_started || s_finished != RUNNING || !vask_achievement_ui_is_open()) return;
  if (s_presentations == 0) {
    memcpy(s_ram, g_ram, sizeof s_ram);
    s_cpu = g_cpu;
    memcpy(&s_vdp, &g_machine.vdp, sizeof s_vdp);
  }
  if (!machine_unchanged()) {
    fprintf(stderr, "[achievement-ui-test] FAIL guest advanced inside modal\n");
    abort();
  }
  switch (++s_presentations) {
    case PUSH_DOWN:
      push_key(SDLK_DOWN);
      break;
    case PUSH_RIGHT:
      push_key(SDLK_RIGHT);
      break;
    case SAVE_BMP:
      save_bmp(pixels, width, height, pitch);
      break;
    case FINISH:
      fprintf(stderr, "[achievement-ui-test] PASS 6 modal presentations; CPU/RAM/VDP unchanged\n");
      push_key(SDLK_ESCAPE);
      s_finished = ESCAPE_SENT;
      break;
    default:
      break;
  }
}
