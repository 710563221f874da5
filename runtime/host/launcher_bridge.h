// The runner's side of the launcher library: the launcher run before play and
// from inside a game (the settings and host records filled from
// g_app_config, g_input_map and the descriptor, the choices copied back into
// settings.ini), the binding snapshot the launcher reads the live bindings
// through, and the in-game menu's hooks with the menu controls. Main thread
// only.
//
// The frame loop reads what the hooks ask of it between frames:
// s_open_full_settings and s_session_action (declared in host_loop.h) and
// s_quickstate_slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/host/input_map.h"

struct FerroxRuntimeUi;
struct FerroxRuntimeUiItem;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

// The in-game menu's host record (the user pointer of every hook).
struct RuntimeUiContext {
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture** texture;  // the frame texture
  FerroxRuntimeUi* menu;
  int32_t view_mode;  // 0 native, 1 the runner's side columns, 2 the game's wide view
};

// The slot 1..9 of the menu's "states.save" and "states.load" (initially 1).
extern int32_t s_quickstate_slot;

// Runs the launcher screens; mode 2 from inside a running game (in its window,
// theme "vask-ember"), else before play in the launcher's own window. On
// result 0 with a path in out (size bytes) *rom_path_slot (when given) points
// at out. Results 0, 1 and 5 copy the launcher's settings back and save
// settings_path; on 0 with a chosen path it is remembered in rom_cfg_path
// (inside a game only when it is not default_rom_path: the running game stays
// and the choice is the next start's). A failed write is kept for the retry
// and told in the game window (runtime_settings_notice). 2, 3 and 4 change
// nothing. 2 without running the launcher, after a line,
// when the table of known dumps cannot be allocated. The
// FerroxLauncherCResult.
int run_ferrox_launcher(const char* title, const char* default_rom_path, char* out, size_t out_size,
                        const char** rom_path_slot, const char* settings_path, const char* rom_cfg_path, int mode);
// The launcher's binding snapshot is runtime_binding_snapshot (input_map.h).

// The in-game menu's hooks (user: the RuntimeUiContext). get and set: 1 when
// the key is known and the value accepted; action: 1 when handled.
int runtime_ui_get(void* user, const FerroxRuntimeUiItem* item, int32_t* value);
int runtime_ui_set(void* user, const FerroxRuntimeUiItem* item, int32_t value);
int runtime_ui_action(void* user, const FerroxRuntimeUiItem* item);
// Writes settings.ini in the runner's file folder; 1 when stored, else 0
// after "[NOTE] Could not save runtime settings.ini", with the reason in
// reason (reason_size bytes) for the menu to show; without a buffer the game
// window tells it (runtime_settings_notice). The values stay for the run and
// go to the file with the next write that works.
int runtime_ui_save(void* user, char* reason, size_t reason_size);

// Writes that did not reach the disk: settings.ini (from the launcher's pages,
// the menu or a hotkey) and the remembered ROM chosen in the launcher. Once a
// frame: when no other notice shows, the next untold one, "Settings not
// saved: <reason>" or "ROM choice not saved: <reason>", goes to the game
// window.
void runtime_settings_notice(uint64_t now_ms);
// At the end of the run: what is still unwritten is written again; a line on
// standard error for what still fails. 1 when nothing is left unwritten.
int runtime_settings_flush(void);
// Forgets every unwritten write (tests).
void runtime_settings_reset(void);
// Drives the game's open modal, else the in-game menu, from the first
// controller through the descriptor's menu-tick hook, and blocks gameplay
// input while either is open or the hook says so. Once per frame; nothing
// without the hook.
void poll_host_menu_controls(void);
