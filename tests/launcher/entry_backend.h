// A scripted run loop linked in place of the launcher screens' for the
// entry's tests: records what the entry handed it, lets the case change the
// model and the window, and returns the case's end code. Include in one
// source file of a test program.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/launcher_backend.h"

struct EntryBackend {
  int end = 1;                                                // what the run returns
  std::function<void(LauncherPlatform*, LauncherModel*)> act;  // the user's doings
  // Seen at the last run.
  int calls = 0;
  bool attached = false;
  bool window = false;
  int32_t logical_width = 0, logical_height = 0;
  int window_width = 0, window_height = 0;
  LauncherTheme theme = {};
  uint8_t snes_host = 0, in_game = 0;
  std::string rom;  // the model's selected ROM
};

inline EntryBackend g_entry_backend;

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme) {
  EntryBackend& b = g_entry_backend;
  ++b.calls;
  b.attached = platform->attached;
  b.window = platform->window != nullptr;
  b.logical_width = platform->logical_width;
  b.logical_height = platform->logical_height;
  b.window_width = b.window_height = 0;
  if (platform->window) SDL_GetWindowSize(platform->window, &b.window_width, &b.window_height);
  b.theme = *theme;
  b.snes_host = model->snes_host;
  b.in_game = model->in_game;
  b.rom = model->rom_path;
  if (b.act) b.act(platform, model);
  model->result_request = b.end;
  return b.end;
}

const char* launcher_backend_name() { return "entry test"; }

uint32_t launcher_backend_close_event() { return 0; }
