// The host title-menu item's self-test: once the host item has opened Extras,
// every presentation of the open modal is compared with the guest machine at
// the first (RAM, CPU registers, VDP), the modal is driven by real SDL key
// events through the host's input path, one frame is saved as a BMP and the
// run is reported. Two modes: "level" walks to the level list and confirms
// the INDEXth level; the back mode closes the modal with Escape.
//
// Sections: state and switches; events and capture; the hooks.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/features/achievement_session.h"
#include "games/features/extras_ui.h"
#include "games/kd1/kd1_title_menu.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/machine/machine.h"

namespace {

// ---- State and switches ----------------------------------------------------------

enum : uint32_t {
  INDEX_DEFAULT = 1,
  INDEX_MAX = 96,
  LEVEL_HOME = 2,  // presentations of the level mode
  LEVEL_LIST = 3,
  LEVEL_SELECTED = 4,
  BACK_CAPTURE = 5,  // and of the back mode
  BACK_FINISH = 6,
  PAGE_HOME = 0,
  PAGE_LEVELS = 1,
  CAPTURE_MAX = 8192,
};

enum Phase : int {
  WAITING = 0,   // for the host item to open Extras
  OPEN = 1,      // presentations counted
  CLOSING = 2,   // the last key was sent
  DONE = 3,
};

const char* s_path;  // null: off
int s_level_mode;
uint32_t s_index;
Phase s_phase;
uint32_t s_presentations;
uint8_t s_ram[GLUE_RAM_SIZE];
M68kCpu s_cpu;
GenesisVdp s_vdp;

[[noreturn]] void fail(const char* why) {
  fprintf(stderr, "[title-ui-test] FAIL %s\n", why);
  abort();
}

// Decimal digits only; the value is bounded while reading, so that a long
// string is out of range rather than wrapped.
void read_index(const char* text) {
  s_index = INDEX_DEFAULT;
  if (!text) return;
  if (!text[0]) fail("invalid level test index");
  uint32_t value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') fail("invalid level test index");
    if (value <= INDEX_MAX) value = value * 10 + (uint32_t)(*c - '0');
  }
  if (value > INDEX_MAX) fail("level test index out of range");
  s_index = value;
}

// ---- Events and capture -----------------------------------------------------------

void push(Uint32 type, SDL_Keycode key) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = type;
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  if (SDL_PushEvent(&e) != 1) fail(type == SDL_KEYDOWN ? "unable to queue SDL test keydown" : "unable to queue SDL test keyup");
}

void press(SDL_Keycode key) {
  push(SDL_KEYDOWN, key);
  push(SDL_KEYUP, key);
}

void capture(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  if (!pixels || width < 1 || width > (int32_t)CAPTURE_MAX || height < 1 || height > (int32_t)CAPTURE_MAX ||
      pitch % 4 || (int64_t)pitch < (int64_t)width * 4)
    fail("invalid capture geometry");
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) fail("unable to create BMP surface");
  const int saved = SDL_SaveBMP(surface, s_path);
  SDL_FreeSurface(surface);
  if (saved != 0) fail("unable to save BMP capture");
}

bool machine_unchanged(void) {
  return memcmp(s_ram, g_ram, sizeof s_ram) == 0 && memcmp(&s_cpu, &g_cpu, sizeof s_cpu) == 0 &&
         memcmp(&s_vdp, &g_machine.vdp, sizeof s_vdp) == 0;
}

void level_step(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  ExtrasUiState ui;
  vask_extras_ui_state(&ui);
  switch (s_presentations) {
    case LEVEL_HOME:
      if (ui.page_kind != PAGE_HOME) fail("level test expected Extras home");
      press(SDLK_RETURN);
      break;
    case LEVEL_LIST:
      if (ui.page_kind != PAGE_LEVELS || ui.selection != 0) fail("level test expected first starting level");
      for (uint32_t i = 0; i < s_index; ++i) press(SDLK_DOWN);
      break;
    case LEVEL_SELECTED:
      if (ui.page_kind != PAGE_LEVELS || ui.selection != s_index) fail("level test expected requested selection");
      capture(pixels, width, height, pitch);
      fprintf(stderr, "[title-ui-test] PASS 4 level modal presentations; CPU/RAM/VDP unchanged\n");
      press(SDLK_RETURN);
      s_phase = CLOSING;
      break;
    default:
      break;
  }
}

void back_step(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  if (s_presentations == BACK_CAPTURE) {
    capture(pixels, width, height, pitch);
  } else if (s_presentations == BACK_FINISH) {
    fprintf(stderr, "[title-ui-test] PASS 6 modal presentations; CPU/RAM/VDP unchanged\n");
    press(SDLK_ESCAPE);
    s_phase = CLOSING;
  }
}

}  // namespace

// ---- The hooks -------------------------------------------------------------------

void kd1_title_menu_smoke_init(void) {
  const char* path = getenv("VASK_KD1_TITLE_UI_TEST");
  s_path = nullptr;
  if (!path || !path[0]) return;
  const char* mode = getenv("VASK_KD1_TITLE_UI_MODE");
  s_level_mode = mode && strcmp(mode, "level") == 0;
  read_index(getenv("VASK_KD1_TITLE_UI_INDEX"));
  s_path = path;
  s_phase = WAITING;
  s_presentations = 0;
  vask_achievement_session_diagnostic();
}

void kd1_title_menu_smoke_opened(void) {
  if (s_path && s_phase == WAITING) s_phase = OPEN;
}

void kd1_title_menu_smoke_frame(void) {
  if (!s_path || s_phase != CLOSING || vask_extras_ui_is_open()) return;
  fprintf(stderr, "[title-ui-test] PASS real SDL %s closed modal\n", s_level_mode ? "level confirm" : "Back event");
  s_phase = DONE;
}

void kd1_title_menu_smoke_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  if (!s_path || s_phase != OPEN || !vask_extras_ui_is_open()) return;
  if (s_presentations == 0) {
    memcpy(s_ram, g_ram, sizeof s_ram);
    s_cpu = g_cpu;
    memcpy(&s_vdp, &g_machine.vdp, sizeof s_vdp);
  }
  if (!machine_unchanged()) fail("guest advanced inside title Extras modal");
  ++s_presentations;
  if (s_level_mode)
    level_step(pixels, width, height, pitch);
  else
    back_step(pixels, width, height, pitch);
}
