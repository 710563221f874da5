// The runner's names for the atomic file replace (platform/files.h), the one
// road for every file the host rewrites whole (settings, remembered ROM,
// SRAM, state files, screenshots, profiles, thumbnails). A crash or power
// loss leaves the complete old file or the complete new one under the target
// name, never a mixture.
#pragma once

#include <cstddef>

#include "platform/files.h"

// Stores length bytes as the whole contents of path (any bytes). 1 stored, 0
// failed: a null or empty path, null bytes with a non-zero length, or any
// file error. On failure the target is untouched and no temporary file is
// left. A length of 0 stores an empty file. A replaced file keeps its mode;
// a symbolic link is written through to its target. Reentrant.
inline int genesis_atomic_file_store(const char* path, const void* bytes, size_t length) {
  return platform_atomic_file_store(path, bytes, length);
}
// The first half of the store, for a caller that commits two files in a
// chosen order: length bytes written and committed to a new temporary file
// beside path, whose name goes into name (capacity at least strlen(path) +
// 64). 1 staged: platform_file_replace(name, path) commits it,
// platform_file_remove(name) drops it. 0 failed, with nothing left behind.
inline int genesis_atomic_file_stage(const char* path, const void* bytes, size_t length, char* name,
                                     size_t name_capacity) {
  return platform_atomic_file_stage(path, bytes, length, name, name_capacity);
}
// Removes the temporaries of this store's naming ("<name>.tmp-<pid>-<id>-<n>")
// whose process no longer runs (what a killed store leaves), directly inside
// each of count folders once, each folder's removals told on the error stream
// as "[<tag>] removed N stale temporary file(s) of ended runs from <folder>".
// The number removed in all.
inline int genesis_atomic_sweep_folders(const char* const* folders, size_t count, const char* tag) {
  return platform_atomic_sweep_folders(folders, count, tag);
}
// 1 when text is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF), else 0: for readers of text that must be UTF-8.
inline int host_utf8_valid(const char* text) { return platform_utf8_valid(text); }
