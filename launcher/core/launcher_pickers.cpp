/*
 * Turns a request for a file, folder or save path into one blocking system dialog and folds the
 * outcome into -1, 0 or 1. The public pickers set a kind and a title and end in run, which builds
 * the filter and leaves the buffer empty unless something was chosen. File and save requests pass
 * through pick_file first, which also checks an opened file against its patterns and raises a
 * warning box on a mismatch. That box outlives the call: its handle stays in s_warning, unlocked,
 * and is polled when the next dialog or warning begins.
 */
#include "launcher/core/launcher_pickers.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dialog.h"

namespace {

const char kWrongType[] =
    "That file type is not allowed for this picker.\n"
    "Please choose a file matching the filter (for PlayStation discs, select the .cue sheet).";

// The warning box last shown; reaped when it has closed.
PlatformDialog s_warning;

void reap_warning() {
  if (s_warning.pid > 0) platform_dialog_poll(&s_warning);
}

int answer(PlatformDialogStatus status) {
  return status == PLATFORM_DIALOG_CHOSEN ? 1 : status == PLATFORM_DIALOG_CANCELLED ? 0 : -1;
}

// Runs one dialog into buffer: -1 / 0 / 1; an empty answer is cancelled.
int run(PlatformDialogRequest& request, const char* const* patterns, int pattern_count, const char* description,
        char* buffer, size_t size) {
  // This comes before the first write, because even the empty answer needs one byte for its
  // terminator.
  if (!buffer || !size) return -1;
  buffer[0] = 0;
  reap_warning();
  std::string joined;
  // Null and empty patterns are skipped without leaving a stray separator: "*.cue", null, "*.bin"
  // becomes "*.cue;*.bin".
  for (int i = 0; i < pattern_count; ++i) {
    if (!patterns || !patterns[i] || !*patterns[i]) continue;
    if (!joined.empty()) joined += ';';
    joined += patterns[i];
  }
  // The filter points into joined and the request points at the filter, so both must stay alive
  // and unchanged until platform_dialog_run returns.
  PlatformFileFilter filter = {description && *description ? description : "Files", joined.c_str()};
  if (!joined.empty()) {
    request.filters = &filter;
    request.filter_count = 1;
  }
  const int result = answer(platform_dialog_run(request, buffer, size));
  // Whatever the dialog left in the buffer is wiped unless the answer counts as chosen, so callers
  // can test either the result or the text.
  if (result != 1 || !buffer[0]) {
    buffer[0] = 0;
    return result == 1 ? 0 : result;
  }
  return 1;
}

int pick_file(PlatformDialogKind kind, const char* title, const char* fallback, const char* const* patterns,
              int pattern_count, const char* description, char* buffer, size_t size) {
  PlatformDialogRequest request;
  request.kind = kind;
  request.title = title && *title ? title : fallback;
  const int result = run(request, patterns, pattern_count, description, buffer, size);
  // Only opened files are checked; a save name is returned whatever its extension. The warning
  // takes request.title, which already has the fallback in place of a missing title.
  if (result == 1 && kind == PLATFORM_DIALOG_OPEN && !launcher_picker_pattern_ok(buffer, patterns, pattern_count)) {
    launcher_picker_warn_file_type(request.title);
    buffer[0] = 0;
    return 0;
  }
  return result;
}

}  // namespace

int launcher_native_file_picker_available() { return platform_dialog_available(); }

bool launcher_picker_pattern_ok(const char* path, const char* const* patterns, int pattern_count) {
  if (!patterns || pattern_count <= 0) return true;
  const char* name = path ? path : "";
  // Both separators count on every platform. Cutting the folders off first keeps a dot in a folder
  // name from passing as an extension: "/games.v2/track" has none.
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  // The last dot decides, so "disc.1.CUE" yields ".CUE" and matches "*.cue".
  const char* dot = strrchr(name, '.');
  const char* ext = dot ? dot : "";
  for (int i = 0; i < pattern_count; ++i) {
    const char* pattern = patterns[i];
    // A pattern that does not begin with "*" can't match. If no pattern in the list is usable, the
    // file is refused, unlike with an empty list.
    if (!pattern || pattern[0] != '*') continue;
    if (!strcmp(pattern, "*") || !strcmp(pattern, "*.*")) return true;
    if (pattern[1] == '.' && pattern[2] && !strcasecmp(pattern + 1, ext)) return true;
  }
  return false;
}

void launcher_picker_warn_file_type(const char* title) {
  fprintf(stderr, "%s\n", kWrongType);
  reap_warning();
  // A box still open after the poll is cancelled, since s_warning has room for one dialog and is
  // about to be reused.
  if (s_warning.pid > 0) platform_dialog_cancel(&s_warning);
  PlatformDialogRequest request;
  request.kind = PLATFORM_DIALOG_WARNING;
  request.title = title;
  request.text = kWrongType;
  platform_dialog_start(&s_warning, request);
}

bool launcher_pick_rom(char* buffer, size_t size) {
  return pick_file(PLATFORM_DIALOG_OPEN, "Select game file", "Select game file", nullptr, 0, nullptr, buffer, size) ==
         1;
}

int launcher_try_pick_folder_in(const char* title, const char* start_folder, char* buffer, size_t size) {
  PlatformDialogRequest request;
  request.kind = PLATFORM_DIALOG_FOLDER;
  request.title = title && *title ? title : "Select folder";
  request.start_folder = start_folder;
  return run(request, nullptr, 0, nullptr, buffer, size);
}

int launcher_try_pick_folder(const char* title, char* buffer, size_t size) {
  return launcher_try_pick_folder_in(title, nullptr, buffer, size);
}

// The bool forms fold "cancelled" and "no dialog" into false; a screen that must fall back to its
// own browser on -1 needs the try form.
bool launcher_pick_folder(const char* title, char* buffer, size_t size) {
  return launcher_try_pick_folder(title, buffer, size) == 1;
}

int launcher_try_pick_file(const char* title, const char* const* patterns, int pattern_count,
                           const char* filter_description, char* buffer, size_t size) {
  return pick_file(PLATFORM_DIALOG_OPEN, title, "Select file", patterns, pattern_count, filter_description, buffer,
                   size);
}

bool launcher_pick_file(const char* title, const char* const* patterns, int pattern_count,
                        const char* filter_description, char* buffer, size_t size) {
  return launcher_try_pick_file(title, patterns, pattern_count, filter_description, buffer, size) == 1;
}

int launcher_try_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                                const char* filter_description, char* buffer, size_t size) {
  return pick_file(PLATFORM_DIALOG_SAVE, title, "Save file", patterns, pattern_count, filter_description, buffer,
                   size);
}

bool launcher_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                             const char* filter_description, char* buffer, size_t size) {
  return launcher_try_pick_save_file(title, patterns, pattern_count, filter_description, buffer, size) == 1;
}

int launcher_file_picker_selftest() {
  const char* flag = getenv("FERROX_UI_PICKER_SELFTEST");
  if (!flag || !*flag || !strcmp(flag, "0") || !strcmp(flag, "false")) return 0;
  const int available = launcher_native_file_picker_available();
  printf("[picker-selftest] native_available=%d\n", available);
  static char path[4096];
  const int result = launcher_pick_rom(path, sizeof path) ? 1 : 0;
  if (!result) path[0] = 0;
  printf("[picker-selftest] result=%d path=[%s]\n", result, path);
  // This line follows from availability alone, so a cancelled dialog still prints "no".
  printf("[picker-selftest] builtin_fallback=%s\n", available ? "no" : "yes");
  fflush(stdout);
  return 1;
}
