// What only the atomic replace and its tests need.
#pragma once

#include <cstddef>

enum : unsigned { HOST_ATOMIC_ATTEMPTS = 16, HOST_ATOMIC_NAME_EXTRA = 64 };

// The store with a caller's name buffer (at least strlen(path) + 64 bytes):
// the temporary names are "<path>.tmp-<pid>-<buffer address>-<attempt>".
int host_atomic_file_store_named(const char* path, const void* bytes, size_t length, char* name,
                                 size_t name_capacity);
