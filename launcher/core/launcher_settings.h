// The settings file of a "SUPER NINTENDO" host: an ini file (the
// integration's settings_path, "config.ini" when empty) read into the
// settings record before the model is built and written back, changed rows
// only, after the session. Every other host is left alone: neither call
// opens the file. Rows, words and grammar in launcher_settings.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/core/ferrox_launcher.h"

// How a row's value is written in the file.
enum LauncherSettingKind : int32_t {
  LAUNCHER_SETTING_NUMBER,         // decimal, within the row's limits
  LAUNCHER_SETTING_FLAG,           // "true", "false" or a number 0..1
  LAUNCHER_SETTING_OUTPUT_METHOD,  // "SDL" 0, "SDL-Software" 1, "OpenGL" 2
  LAUNCHER_SETTING_VSYNC,          // "1"/"true" 1, "0"/"false" 2, "adaptive" 3
  LAUNCHER_SETTING_ASPECT,         // "4:3"/"CRT"/"0", "8:7"/"SquarePixels"/"1", "1:1"/"SquareFrame"/"2"
  LAUNCHER_SETTING_TEXT,           // the value as it stands, kept when it fits the field
};

enum : size_t {
  LAUNCHER_SETTING_ALWAYS = ~size_t(0),  // a row no integration flag switches off
};

enum : int {
  LAUNCHER_SETTINGS_ROWS = 26,
  LAUNCHER_SETTINGS_SECTION_MAX = 63,
};

// One ini key and the settings field it fills.
struct LauncherSettingRow {
  const char* section;
  const char* key;
  size_t field;  // offset in FerroxLauncherCSettings
  size_t size;   // bytes of a text field (NUL included); 4 for the others
  size_t offer;  // offset of the int32_t in FerroxLauncherCIntegration that must be non-zero, or ALWAYS
  LauncherSettingKind kind;
  int32_t min;
  int32_t max;
};

extern const LauncherSettingRow kSettings[LAUNCHER_SETTINGS_ROWS];

// 1 when the host's system_name is "SUPER NINTENDO" ignoring case, else 0
// (also without a record or a name).
int launcher_settings_supported(const FerroxLauncherCIntegration* integration);
// Reads the file into settings; a value that does not convert or lies
// outside its row's limits leaves the field alone, a later line wins. A
// missing or unreadable file loads nothing.
void launcher_settings_load(FerroxLauncherCSettings* settings, const FerroxLauncherCIntegration* integration);
// Writes each offered row whose value differs from start (text rows only
// when both values end within the field and the new one holds no line end;
// other rows only within their limits) with launcher_ini_kv_write_for under
// this file's header rules (so the line the reader takes changes), then
// [GamepadMap] EnableGamepad1 / EnableGamepad2 = "true" (source 2) or
// "false" for each of players 1 and 2 whose source changed.
void launcher_settings_save(const FerroxLauncherCSettings* current, const FerroxLauncherCSettings* start,
                            const FerroxLauncherCIntegration* integration);
// 1 when text and word are equal ignoring ASCII case; 0 otherwise or when
// either is null.
int equal(const char* text, const char* word);
