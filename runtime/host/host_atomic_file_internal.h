// What only the atomic replace and its tests need.
#pragma once

#include <cstddef>

enum : unsigned { HOST_ATOMIC_ATTEMPTS = 16, HOST_ATOMIC_NAME_EXTRA = 64 };

// Creates the first free temporary name beside path, exclusively, for writing:
// "<path>.tmp-<pid>-<name's address>-<attempt>" into name (at least
// strlen(path) + 64 bytes). The descriptor, or -1 (errno EEXIST when all 16
// names were taken). For writers that stream into the file before moving it
// over path (platform_file_replace), as the store does.
int host_atomic_temporary_create(const char* path, char* name, size_t name_capacity);
// The store with a caller's name buffer (at least strlen(path) + 64 bytes):
// the temporary names are "<path>.tmp-<pid>-<buffer address>-<attempt>".
int host_atomic_file_store_named(const char* path, const void* bytes, size_t length, char* name,
                                 size_t name_capacity);
// The process id in a temporary name of this store's naming (the name part
// only, "<target>.tmp-<pid>-0x<hex>-<attempt>"); 0 when name is not one.
unsigned long host_atomic_temporary_pid(const char* name);
