// The launcher's file, folder and save pickers over the system's dialogs,
// the picker self-test, the scripted UI runs (REZ_SCRIPT) and the frame
// capture into PNG files. Launcher thread only.
#pragma once

#include <cstddef>

// 1 when a desktop dialog program is installed here; without one every
// picker answers -1 and the screens use their built-in browser.
int launcher_native_file_picker_available();

// The chosen file's name against the picker's patterns: "*" and "*.*" take
// every file, "*.ext" an extension equal to ".ext" ignoring case. No
// patterns take every file.
bool launcher_picker_pattern_ok(const char* path, const char* const* patterns, int pattern_count);

// The pickers wait for their dialog. The buffer is cleared first; try forms
// answer -1 (no buffer, no dialog program, dialog failed), 0 (cancelled or a
// file the patterns refuse, after a warning) or 1 (chosen).
bool launcher_pick_rom(char* buffer, size_t size);
int launcher_try_pick_folder(const char* title, char* buffer, size_t size);
int launcher_try_pick_folder_in(const char* title, const char* start_folder, char* buffer, size_t size);
bool launcher_pick_folder(const char* title, char* buffer, size_t size);
int launcher_try_pick_file(const char* title, const char* const* patterns, int pattern_count,
                           const char* filter_description, char* buffer, size_t size);
bool launcher_pick_file(const char* title, const char* const* patterns, int pattern_count,
                        const char* filter_description, char* buffer, size_t size);
int launcher_try_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                                const char* filter_description, char* buffer, size_t size);
bool launcher_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                             const char* filter_description, char* buffer, size_t size);

// Shows "That file type is not allowed ..." in a warning box (not waited
// for) and on standard error.
void launcher_picker_warn_file_type(const char* title);

// Runs when FERROX_UI_PICKER_SELFTEST is set to anything but "", "0" or
// "false": reports on standard output and returns 1; otherwise 0.
int launcher_file_picker_selftest();

struct LauncherPlatform;
struct LauncherModel;

// Scripted runs: REZ_SCRIPT holds commands split at ";", one run per frame.
// Set-up rebuilds the list at every launcher run but keeps the position and
// the wait, so a second run in one process goes on where the first ended.
void launcher_debug_init();
bool launcher_debug_active();
// Runs the next command; when the script has ended the model's result
// becomes quit. Nothing when the model's result is already set.
void launcher_debug_step(LauncherPlatform* platform, LauncherModel* model);
// The step without a model (only the commands that need none run); true
// when the script has ended.
bool launcher_debug_step_pending(LauncherPlatform* platform);
// The end of a launcher run, however it ended: the scripted pad goes (the
// next run's first pad command attaches it again).
void launcher_debug_run_ended();

// The current OpenGL frame (width x height from the lower-left corner) as
// an RGB PNG at path. False for an empty size or on failure.
bool launcher_capture_png(const char* path, int width, int height);
