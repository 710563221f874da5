// testcart_fixture: TestcartAOT with a scripted launcher in place of the
// launcher library's window and an SDL virtual game controller, taken from
// the environment:
//
//   VASK_FAKE_LAUNCHER_RESULT  the launcher's answer (default 2, failed to start)
//   VASK_FAKE_LAUNCHER_ROM     the chosen ROM for result 0
//   VASK_FAKE_LAUNCHER_POKE    inside the game, the launcher writes work RAM
//   VASK_FAKE_LAUNCHER_REWIND  inside the game, the launcher turns Rewind on
//   VASK_FAKE_LAUNCHER_SCALE   inside the game, the launcher sets that window scale
//   VASK_FAKE_OVERLAY          "A-B:MASK": a virtual controller, attached at the
//                              first frame, holds the buttons of player 1's
//                              overlay bits MASK while the frame tick lies in A..B
//                              (up to eight ranges, comma-separated)
//   VASK_FAKE_FRAME_TRACE      one "[frame]" line a frame: tick, pad 1, the
//                              cartridge's frame counter, the title detection, the
//                              FNV-1a 64 of work RAM as the frame begins, whether
//                              the in-game menu is open and the window's fullscreen
//                              flags (0 none, 1 desktop, 2 exclusive); and "[flush]" for each
//                              block the audio output mixes
//   VASK_FAKE_TITLE_AFTER      the title is detected only from that value of the
//                              cartridge's frame counter on
//   VASK_FAKE_REFUSE_SNAPSHOT  the rollback part refuses every save (no cold
//                              snapshot, so "Return to Title" fails)
//   VASK_FAKE_JOURNAL_IGNORE   journal entries not to note, comma-separated
//   VASK_FAKE_MODAL_CLOSE      a save-state modal that opens is reported as
//                              "[fixture] modal=MODE" and closed by an Escape
//                              press; the virtual controller lets go of its
//                              buttons until its range ends (the modal waits
//                              for them to be released)
//   VASK_FAKE_MENU_ACTION      "TICK:KEY": the in-game menu's row KEY is chosen
//                              at frame TICK and again at the next (confirmed)
//   VASK_FAKE_STATES_REFUSED   the game refuses save states (testcart_spec.cpp)
//   VASK_FAKE_READBACK(_AT)    a present read back (testcart_readback.cpp)
//   VASK_FAKE_FOLDER_SYNC      an errno value: every commit of a folder fails
//                              with it (fsync wrapped), so each replace moves
//                              its file into place and then fails
//
// The launcher prints what it was given; at exit the call journal
// is printed as one "[journal]" line, the presents made as "[presents] %llu"
// and the cartridge's sprite position as "[sprite] x=%u y=%u".
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/gamepad_internal.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/launcher_bridge.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/sim_step.h"
#include "runtime/sound/audio.h"
#include "runtime/state/local_states.h"
#include "tests/support/call_journal.h"
#include "tests/support/folder_sync_fault.h"
#include "tests/cart/e2e_cart.h"

FerroxLauncherCResult ferrox_launcher_run_window(const char* title, FerroxLauncherCSettings* settings,
                                                 const FerroxLauncherCIntegration* integration, const char*,
                                                 const char* default_rom_path, char* out_rom_path, size_t out_size) {
  fprintf(stderr, "[fake-launcher] title=%s default=%s out_size=%zu settings=%s rom_cfg=%s in_game=%d skip=%d\n",
          title ? title : "", default_rom_path ? default_rom_path : "", out_size,
          integration->settings_path ? integration->settings_path : "",
          integration->rom_cache_path ? integration->rom_cache_path : "", integration->in_game, settings->SkipLauncher);
  const char* result = getenv("VASK_FAKE_LAUNCHER_RESULT");
  const char* rom = getenv("VASK_FAKE_LAUNCHER_ROM");
  if (integration->in_game && getenv("VASK_FAKE_LAUNCHER_POKE")) g_ram[0x40] ^= 0x01;
  if (integration->in_game && getenv("VASK_FAKE_LAUNCHER_REWIND")) settings->RewindEnabled = 1;
  if (integration->in_game && getenv("VASK_FAKE_LAUNCHER_SCALE"))
    settings->WindowScale = atoi(getenv("VASK_FAKE_LAUNCHER_SCALE"));
  if (out_rom_path && out_size) snprintf(out_rom_path, out_size, "%s", rom ? rom : "");
  return FerroxLauncherCResult(result ? atoi(result) : 2);
}

int testcart_fixture_title_active(int flag) {
  static const char* s_after = getenv("VASK_FAKE_TITLE_AFTER");
  return flag && (!s_after || glue_peek32(E2E_RAM_FRAME_COUNT) >= strtoul(s_after, nullptr, 10));
}

size_t testcart_fixture_rb_save(void* buffer, size_t size) {
  static const int s_refuse = getenv("VASK_FAKE_REFUSE_SNAPSHOT") != nullptr;
  if (buffer && s_refuse) return 0;
  return e2e_adapter_rb_save(buffer, size);
}

namespace {

// The virtual controller of VASK_FAKE_OVERLAY: attached on the first frame
// (SDL runs by then; the loop's events hand it to the controllers module),
// its buttons set for the frame. SDL takes them in at the next event pump.
std::atomic<int> s_let_go;  // the modal closer released the buttons
std::atomic<SDL_JoystickID> s_pad_id{-1};

void set_buttons(uint32_t mask) {
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(s_pad_id);
  if (!joystick) return;  // not opened by the controllers module yet
  for (const auto& b : kGamepadOverlayButtons) SDL_JoystickSetVirtualButton(joystick, b.button, (mask & b.bit) ? 1 : 0);
}

struct OverlayRange {
  unsigned long long from, to, mask;
};

// Up to eight ranges, comma-separated; the count read.
int overlay_ranges(OverlayRange* out) {
  const char* text = getenv("VASK_FAKE_OVERLAY");
  int n = 0;
  for (const char* p = text; p && n < 8; p = strchr(p, ',') ? strchr(p, ',') + 1 : nullptr) {
    if (sscanf(p, "%llu-%llu:%llx", &out[n].from, &out[n].to, &out[n].mask) != 3) break;
    ++n;
  }
  return n;
}

void scripted_overlay(uint32_t tick) {
  static OverlayRange s_ranges[8];
  static const int s_count = overlay_ranges(s_ranges);
  if (s_count == 0) return;
  if (s_pad_id < 0) {
    // The window of SDL's dummy driver never has the keyboard focus, without
    // which SDL drops button presses.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc d = {};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    d.name = "Fixture Pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    s_pad_id = index < 0 ? -2 : SDL_JoystickGetDeviceInstanceID(index);
    if (index < 0) fprintf(stderr, "[fixture] virtual controller refused: %s\n", SDL_GetError());
    return;
  }
  uint32_t mask = 0;
  for (int i = 0; i < s_count; ++i)
    if (tick >= s_ranges[i].from && tick <= s_ranges[i].to) mask |= uint32_t(s_ranges[i].mask);
  if (!mask) s_let_go = 0;  // the let-go lasts to the end of its range
  set_buttons(s_let_go ? 0 : mask);
}

// VASK_FAKE_MODAL_CLOSE: the modal runs on the main thread without frames,
// so an SDL timer watches for it, reports it and presses Escape once per
// opening.
uint32_t modal_closer(uint32_t interval, void*) {
  static int s_seen;
  const int mode = genesis_local_states_is_open();
  if (mode && !s_seen) {
    fprintf(stderr, "[fixture] modal=%d\n", mode);
    s_let_go = 1;
    set_buttons(0);
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&e);
  }
  s_seen = mode != 0;
  return interval;
}

// VASK_FAKE_MENU_ACTION: the row chosen twice, as a confirmation asks.
void scripted_menu_action(uint32_t tick) {
  static unsigned long s_at;
  static char s_key[64];
  static const int s_parsed =
      getenv("VASK_FAKE_MENU_ACTION") && sscanf(getenv("VASK_FAKE_MENU_ACTION"), "%lu:%63s", &s_at, s_key) == 2;
  static FerroxRuntimeUiItem s_row;
  if (!s_parsed || (tick != s_at && tick != s_at + 1)) return;
  s_row.key = s_key;
  s_row.kind = FERROX_RUNTIME_UI_ACTION;
  fprintf(stderr, "[fixture] menu action %s -> %d\n", s_key, runtime_ui_action(&s_runtime_ui, &s_row));
}

}  // namespace

void testcart_fixture_frame_begin(uint32_t tick) {
  static const int s_closer = getenv("VASK_FAKE_MODAL_CLOSE") && SDL_AddTimer(20, modal_closer, nullptr) != 0;
  (void)s_closer;
  scripted_overlay(tick);
  scripted_menu_action(tick);
  static const int s_trace = getenv("VASK_FAKE_FRAME_TRACE") != nullptr;
  if (!s_trace) return;
  const int flag = glue_peek16(E2E_RAM_TITLE_FLAG) != 0;
  uint64_t ram = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < GLUE_RAM_SIZE; ++i) ram = (ram ^ g_ram[i]) * 0x100000001b3ull;
  const Uint32 window = s_runtime_ui.window ? SDL_GetWindowFlags(s_runtime_ui.window) : 0;
  const int fullscreen = (window & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP ? 1
                         : (window & SDL_WINDOW_FULLSCREEN)                                        ? 2
                                                                                                   : 0;
  fprintf(stderr, "[frame] tick=%u p1=%03X count=%u title=%d wram=%016llX menu=%d fs=%d\n", tick, genesis_sim_pad(0),
          glue_peek32(E2E_RAM_FRAME_COUNT), testcart_fixture_title_active(flag), static_cast<unsigned long long>(ram),
          ferrox_runtime_ui_is_open(s_runtime_ui.menu), fullscreen);
}

namespace {

void traced_flush(const int16_t*, size_t, double, const int16_t*) { fprintf(stderr, "[flush]\n"); }

struct Scripts {
  Scripts() {
    if (getenv("VASK_FAKE_FRAME_TRACE")) audio_set_extra_source(traced_flush);
    if (const char* error = getenv("VASK_FAKE_FOLDER_SYNC")) g_folder_sync_fault = atoi(error);
    if (const char* ignore = getenv("VASK_FAKE_JOURNAL_IGNORE")) {
      char text[256];
      snprintf(text, sizeof text, "%s", ignore);
      for (char* name = strtok(text, ","); name; name = strtok(nullptr, ",")) call_journal_ignore(name);
    }
  }
  ~Scripts() {
    const size_t count = call_journal_count();
    fprintf(stderr, "[journal]");
    for (size_t i = 0; i < count; ++i) fprintf(stderr, " %s", call_journal_entry(i));
    fprintf(stderr, "\n");
    fprintf(stderr, "[presents] %llu\n", (unsigned long long)runner_present_count());
    fprintf(stderr, "[sprite] x=%u y=%u\n", unsigned(glue_peek16(E2E_RAM_SPRITE_X)),
            unsigned(glue_peek16(E2E_RAM_SPRITE_Y)));
  }
} s_scripts;

}  // namespace
