// What the menu's files share: the allocator every list of the menu goes
// through (tests replace it to make allocations fail) and the text copy.
#pragma once

#include <cstddef>

// calloc and free by default.
extern void* (*ferrox_runtime_ui_calloc)(size_t count, size_t size);
extern void (*ferrox_runtime_ui_free)(void* block);

// Copies text (null as empty) into out, cut to size - 1 bytes; nothing when size is 0.
void ferrox_runtime_ui_copy_text(char* out, size_t size, const char* text);
