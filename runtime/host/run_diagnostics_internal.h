// Run diagnostics: the pieces the module's tests call on their own data.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameLayout;

// One frame-log line, "\n" included, from a 64 KiB work RAM image and the
// game layout's offsets (every offset wraps modulo 65,536). The length, as
// snprintf gives it.
int runner_framelog_line(const uint8_t* ram, const GameLayout* layout, uint32_t frame, char* out, size_t cap);

// Where an input-script dump goes: a relative path without a ".." component
// under the runner's file folder. 0 (refused, out holds the path as given)
// for an absolute path, a ".." component, an empty path or one too long.
int runner_dump_path(const char* path, char* out, size_t cap);

// The table addresses the VRAM dump's line names, from VDP registers 2, 3,
// 4, 5 and 13.
struct RunnerVramTables {
  uint32_t plane_a, plane_b, window, sprites, hscroll;
};
RunnerVramTables runner_vram_tables(const uint8_t* regs);
