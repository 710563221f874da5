// What only the SRAM persistence and its tests need.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  RUNNER_SRAM_QUIET_FRAMES = 30,  // frames without a change before a write
  RUNNER_SRAM_NAME_MAX = 255,     // characters of a file name
  RUNNER_SRAM_PATH_MAX = 511,
  RUNNER_SRAM_BACKUP_NUMBERS = 999,  // kept copies "<file>.bak.1" and on: how far to look for a free name
};

// The SRAM file's name: game_name when non-empty (1), or 0 when it holds "/",
// "\" or ":", is "." or "..", or is longer than 255 characters; otherwise the
// ROM path's base name (after the last "/" or "\", at most 255 characters)
// without its last "." and what follows, with ".srm" (1). Into out.
int runner_sram_file_name(const char* rom_path, const char* game_name, char* out, size_t cap);
// Full path of the SRAM file ("" before set-up).
const char* runner_sram_path(void);
// 1 while a background write is in flight.
int runner_sram_io_pending(void);
// 1 while the persist writer exists.
int runner_sram_writer_exists(void);
// Waits for a background write and handles its failure.
void runner_sram_wait(void);
// Drops every file-scope state (writer included) as before set-up.
void runner_sram_reset(void);
