// The system's open-file dialog. On this platform it is zenity's or
// kdialog's file selection, started directly (no shell); with neither
// program installed the dialog counts as cancelled.
#pragma once

#include <cstddef>

struct PlatformFileFilter {
  const char* name;      // "Genesis/Mega Drive ROM"
  const char* patterns;  // "*.bin;*.md" ("*.*" for every file)
};

// Asks for an existing file. 1 with its path in out (at most cap - 1
// characters); 0 when cancelled, when no dialog program runs or when the
// answer does not name a readable file.
int platform_open_file_dialog(const char* title, const PlatformFileFilter* filters, int filter_count, char* out,
                              size_t cap);
