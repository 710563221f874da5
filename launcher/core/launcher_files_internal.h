// What the model's file code shares with its tests: where the program's
// folder comes from (tests point it at a folder of their own) and the
// file-name part of a path.
#pragma once

#include <cstddef>

// platform_program_folder by default.
extern int (*lm_program_folder)(char* out, unsigned long cap);

// The part of path after its last "/" or "\\" (path itself without one).
const char* lm_file_name_part(const char* path);
// 1 when path (UTF-8) names a regular file that opens for reading.
int lm_file_readable(const char* path);
