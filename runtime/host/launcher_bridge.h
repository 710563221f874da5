// The runner's side of the launcher: the launcher run before play and from
// inside a game, and the in-game menu's host record with its hooks.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Runs the launcher screens; mode 2 from inside a running game, else before
// play in the launcher's own window. On result 0 with a path in out (size
// bytes) *rom_path_slot points at out. The FerroxLauncherCResult.
int run_ferrox_launcher(const char* title, const char* default_rom_path, char* out, size_t out_size,
                        const char** rom_path_slot, const char* settings_path, const char* rom_cfg_path, int mode);

// The in-game menu's hooks (user: the RuntimeUiContext). 1 when handled.
int runtime_ui_get(void* user, const FerroxRuntimeUiItem* item, int32_t* value);
int runtime_ui_set(void* user, const FerroxRuntimeUiItem* item, int32_t value);
int runtime_ui_action(void* user, const FerroxRuntimeUiItem* item);
int runtime_ui_save(void* user);
// Drives the in-game menu or the game's modal from the first controller
// through the descriptor's menu-tick hook; once per frame.
void poll_host_menu_controls(void);
