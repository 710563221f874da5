// The fixture of Vaskorin1AOT_synth_title, the game-1 program over the
// synthetic modules for runs in a window with keys from the X display:
// - a small Extras in place of the real one: a home page (0) and a level
//   list (1); Return on the home page opens the list, Down moves its
//   selection, Escape, or Return on the list, closes; it prints a hash of
//   guest RAM and of the VDP state with the frame's size as it is first
//   drawn and as it closes;
// - saved progress's level request posted on the first input frame after the
//   file VASK_FAKE_NAV_REQUEST names exists (once), and the navigation texts
//   saved progress is given, on standard error, before the real service;
// - while the level navigation owns the input, each input frame waits
//   VASK_FAKE_NAV_FRAME_MS milliseconds (0..2000), so that a key typed during
//   the run reaches it on a loaded machine;
// - one "[fixture] frame=..." line per input frame with the keyboard's part
//   of pad 1, the title menu's state and the code entry screen's word.
// The two progress services are wrapped (-Wl,--wrap on their C++ symbol
// names); the rest of saved progress is the real one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/features/extras_ui.h"
#include "games/kd1/kd1_internal.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/input_map.h"
#include "runtime/machine/machine.h"

// vask_progress_runtime_take_navigation_request() and
// vask_progress_runtime_navigation_status(const char*, int32_t), as the linker
// names them.
extern "C" int __real__Z45vask_progress_runtime_take_navigation_requestv(void);
extern "C" void __real__Z39vask_progress_runtime_navigation_statusPKci(const char* text, int32_t cancel);

namespace {

enum : uint32_t {
  PAGE_HOME = 0,
  PAGE_LEVELS = 1,
  SCREEN_STATE = 0xFF001E,  // the synthetic program's screen word: 2 the code entry screen
  FRAME_MS_MAX = 2000,
};

struct Extras {
  int open;
  int shown;  // drawn since it opened
  ExtrasUiState page;
};
Extras s_extras;
uint32_t s_frames;
int s_posted;

uint32_t fnv(const void* data, size_t size, uint32_t h = 2166136261u) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void print_machine(const char* what) {
  fprintf(stderr, "[fixture] extras %s page=%u selection=%u ram=%08X vdp=%08X", what, s_extras.page.page_kind,
          s_extras.page.selection, fnv(g_ram, GLUE_RAM_SIZE), fnv(&g_machine.vdp, sizeof g_machine.vdp));
}

void close_extras(void) {
  print_machine("closed");
  fprintf(stderr, "\n");
  s_extras.open = 0;
  s_extras.page = ExtrasUiState{};
}

uint32_t frame_ms(void) {
  const char* text = getenv("VASK_FAKE_NAV_FRAME_MS");
  const long ms = text ? strtol(text, nullptr, 10) : 0;
  return ms > 0 && ms <= long(FRAME_MS_MAX) ? uint32_t(ms) : 0;
}

}  // namespace

// ---- Extras -------------------------------------------------------------------

void vask_extras_ui_init(int32_t, const char*) { s_extras = Extras{}; }
void vask_extras_ui_reset(void) { s_extras = Extras{}; }
void vask_extras_ui_set_level_provider(const ExtrasLevelProvider*) {}
void vask_extras_ui_notice(const char*) {}
void vask_extras_ui_open(void) {
  if (s_extras.open) return;
  s_extras.open = 1;
  s_extras.shown = 0;
  fprintf(stderr, "[fixture] extras opened\n");
}
int vask_extras_ui_is_open(void) { return s_extras.open; }
void vask_extras_ui_state(ExtrasUiState* out) { *out = s_extras.page; }
// Key repeats count for nothing.
void vask_extras_ui_input(int32_t action, int32_t pressed, int32_t repeat) {
  if (!pressed || repeat || !s_extras.open) return;
  ExtrasUiState& p = s_extras.page;
  if (action == FERROX_UI_BACK || (action == FERROX_UI_ACCEPT && p.page_kind == PAGE_LEVELS)) {
    close_extras();
  } else if (action == FERROX_UI_ACCEPT) {
    p.page_kind = PAGE_LEVELS;
    p.selection = 0;
  } else if (action == FERROX_UI_DOWN && p.page_kind == PAGE_LEVELS) {
    ++p.selection;
  }
}
void vask_extras_ui_render(uint32_t*, int32_t width, int32_t height, int32_t) {
  if (!s_extras.open || s_extras.shown) return;
  s_extras.shown = 1;
  print_machine("shown");
  fprintf(stderr, " frame=%dx%d\n", width, height);
}

// ---- Saved progress ---------------------------------------------------------------

// The input filter asks first thing in every input frame of pad 1: the frame
// line, the run's wait, then the request.
extern "C" int __wrap__Z45vask_progress_runtime_take_navigation_requestv(void) {
  ++s_frames;
  fprintf(stderr, "[fixture] frame=%u pad=%03X title=%u cursor=%u host=%u modal=%u screen=%u\n", s_frames,
          uint32_t(input_map_key_mask(0)), kd1::native_title_mature, kd1::title_cursor(), kd1::title_menu.on_host,
          kd1::title_menu.modal, uint32_t(glue_peek16(SCREEN_STATE)));
  if (kd1_password_nav_owns(&kd1::password_nav)) {
    if (const uint32_t ms = frame_ms()) usleep(ms * 1000);
  }
  const int real = __real__Z45vask_progress_runtime_take_navigation_requestv();
  const char* trigger = getenv("VASK_FAKE_NAV_REQUEST");
  if (!s_posted && trigger && trigger[0] && access(trigger, F_OK) == 0) {
    s_posted = 1;
    fprintf(stderr, "[fixture] navigation request posted\n");
    return 1;
  }
  return real;
}

extern "C" void __wrap__Z39vask_progress_runtime_navigation_statusPKci(const char* text, int32_t cancel) {
  fprintf(stderr, "[fixture] navigation status \"%s\" failure=%d\n", text ? text : "", cancel ? 1 : 0);
  __real__Z39vask_progress_runtime_navigation_statusPKci(text, cancel);
}
