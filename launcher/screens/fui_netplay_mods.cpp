// The lobby's mods and mod files.
#include <cstdio>

#include "launcher/screens/fui_netplay.h"

// Stand-in until the lobby's mod plan is read: the ids themselves, ", "-joined.
void np_missing_file_labels(const LauncherModel*, const char* ids, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  size_t n = 0;
  out[0] = 0;
  for (const char* p = ids ? ids : ""; *p && n + 1 < capacity; ++p) {
    if (*p == ';') {
      if (n + 3 > capacity) break;
      out[n++] = ',';
      out[n++] = ' ';
    } else {
      out[n++] = *p;
    }
  }
  out[n] = 0;
}

// Stand-in until the lobby's mod files are tracked: nothing is missing.
int32_t np_local_missing_files(const LauncherModel*, char* labels, size_t capacity) {
  if (labels && capacity) labels[0] = 0;
  return 0;
}

// Stand-ins until the lobby's mods are shown: no dialog.
void draw_netplay_lobby_mods_modal(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_mod_files_modal(LauncherModel*, const LauncherTheme*) {}
