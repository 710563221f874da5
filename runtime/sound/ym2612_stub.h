// Stand-in for the YM2612 glue's rollback section "fm" and its part of the
// direct state file; the glue replaces this header and its .cpp.
#pragma once

#include <cstddef>
#include <cstdio>

// Rollback section "fm". Null buffer -> size (0 here: the section is empty).
size_t ym2612_rb_save(void* buffer, size_t capacity);
// 1 when loaded; 0 (nothing changed) for a malformed section.
int ym2612_rb_load(const void* buffer, size_t length);
// The FM part of the direct state file: none here. 1 for an open file.
int ym2612_save_state(FILE* file);
// Reads the FM part (nothing here). 1 for an open file.
int ym2612_load_state(FILE* file);
