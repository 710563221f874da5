// Page-granular memory for fiber stacks and other large fixed blocks.
#pragma once

#include <cstddef>

// System page size (4096 when the system reports none).
size_t platform_page_size(void);
// A committed read-write block of `size` bytes, zero-filled; none on failure.
void* platform_map_committed(size_t size);
// Makes [addr, addr + size) inaccessible. 1 on success, 0 on failure.
int platform_protect_noaccess(void* addr, size_t size);
// Returns a block from platform_map_committed.
void platform_unmap(void* addr, size_t size);
