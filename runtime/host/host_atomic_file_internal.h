// What only the atomic replace's writers that stream into their own
// temporary need (platform/files.h holds the replace itself).
#pragma once

#include <cstddef>

#include "platform/files.h"

enum : unsigned {
  HOST_ATOMIC_ATTEMPTS = PLATFORM_ATOMIC_ATTEMPTS,
  HOST_ATOMIC_NAME_EXTRA = PLATFORM_ATOMIC_NAME_EXTRA,
};

// Creates the first free temporary name beside path, exclusively, for writing:
// "<path>.tmp-<pid>-<name's address>-<attempt>" into name (at least
// strlen(path) + 64 bytes). The descriptor, or -1 (errno EEXIST when all 16
// names were taken). For writers that stream into the file before moving it
// over path (platform_file_replace), as the store does.
inline int host_atomic_temporary_create(const char* path, char* name, size_t name_capacity) {
  return platform_atomic_temporary_create(path, name, name_capacity);
}
// The store with a caller's name buffer (at least strlen(path) + 64 bytes):
// the temporary names are "<path>.tmp-<pid>-<buffer address>-<attempt>".
inline int host_atomic_file_store_named(const char* path, const void* bytes, size_t length, char* name,
                                        size_t name_capacity) {
  return platform_atomic_file_store_named(path, bytes, length, name, name_capacity);
}
