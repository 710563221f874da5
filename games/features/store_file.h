// The atomic replace of the game-feature stores (achievement profile,
// progress files, language and display options): a temporary file beside the
// target, committed, then renamed over it. The path is taken as bytes, as the
// file system takes it, so a user folder whose name is not UTF-8 works as the
// runner's own state files do.
#pragma once

#include <cstddef>

// Stores length bytes as the whole contents of path. 1 stored, also when the
// file is in place but its folder could not be synced (told on standard
// error as such); 0 for a null or empty path, null bytes with a non-zero
// length or any file error, and then the target is untouched and no
// temporary file is left.
int vask_store_file(const char* path, const void* bytes, size_t length);
