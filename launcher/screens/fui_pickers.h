// The launcher's file and folder pickers: one request type for every screen
// that needs a path, answered by the desktop's own dialog (polled, so frames
// go on) or by the built-in browser drawn with Dear ImGui. Every answer
// arrives through the request's completion, later and on the launcher's
// thread. Launcher thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// Called once with the chosen path, or with null when the player cancelled.
using PickCompletion = std::function<void(const char* path)>;

// One file filter of the built-in browser: its label and patterns.
struct PickFilter {
  std::string description;
  std::vector<std::string> patterns;
};

// A request for a path, passed by value and taken over by the picker.
struct PickRequest {
  int32_t mode = 0;                   // 0 open an existing file, 1 save a file, 2 choose a folder
  std::string title;                  // empty: the mode's default
  std::vector<std::string> patterns;  // "*.bin" ...; empty: every file
  std::string description;            // the filter's label; may be empty
  std::string start_path;             // a file or folder to start in; may be empty
  bool in_setup = false;              // the built-in browser draws inside the setup modal
  bool keep_existing = false;         // mode 1: an existing target is refused, never overwritten
  std::vector<PickFilter> other_filters;  // the built-in browser offers these after the first
  PickCompletion completion;          // may be empty
};

// The built-in browser. Closed, it is titled "Select file" with every other
// field empty.
struct BuiltinPicker {
  bool open = false;
  bool in_setup = false;
  bool focus_request = false;  // the selection field takes the keyboard focus once
  int32_t mode = 0;
  char title[96] = "Select file";
  char folder[1024] = {};
  char selection[1024] = {};
  char error[256] = {};
  bool overwrite_confirmed = false;
  bool keep_existing = false;
  std::vector<std::string> patterns;  // of the filter in use
  std::string description;
  std::vector<PickFilter> filters;  // every filter offered, the one in use at `filter`
  int32_t filter = 0;
  PickCompletion completion;
};

// One listed item of the browser.
struct PickerEntry {
  std::string path;
  bool folder;
};

// A desktop dialog's answer (longer paths are cut).
extern char g_pick_buf[512];
// Set when a desktop dialog failed; the game panel explains the built-in
// browser with it.
extern bool g_native_picker_failed;
extern BuiltinPicker g_picker;

// Asks for a path and returns at once: a desktop dialog when one is
// installed (any earlier request is dropped without its completion), else
// the built-in browser.
void ui_pick(LauncherModel* model, PickRequest request);
// ui_pick with an open-file request; title and description may be null.
void ui_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                  const char* description, PickCompletion completion);
// ui_pick with a folder request; title may be null.
void ui_pick_folder(LauncherModel* model, const char* title, PickCompletion completion);

// Looks at the running desktop dialog and, once it has ended, calls the
// completion (chosen or cancelled) or opens the built-in browser (failed).
// The pickers hook the Dear ImGui context current when they are asked: each
// of its frames runs this right after NewFrame, and its destruction (the
// run's end) runs ui_pick_shutdown. Without a context, call it once a frame.
void ui_pick_poll();
// True while a desktop dialog of a request is open.
bool ui_pick_dialog_running();
// Ends a running desktop dialog and closes the built-in browser; neither
// completion is called (they may hold the ended run's model).
void ui_pick_shutdown();

// Opens the built-in browser for the request (model may be null), replacing
// an open one without calling its completion.
void open_builtin_picker(const LauncherModel* model, PickRequest request);
// The open browser's contents in the current window; with in_popup a
// finishing action also closes the current popup.
void draw_builtin_rom_picker_contents(LauncherModel* model, const LauncherTheme* theme, bool in_popup);
// Whether a file name passes the browser's patterns.
bool builtin_picker_matches(const char* path);
// Closes the browser, then calls its completion with path (null: none). The
// completion may open a new picker.
void builtin_picker_finish(const char* path);
