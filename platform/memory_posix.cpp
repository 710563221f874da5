#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

size_t platform_page_size(void) {
  long p = sysconf(_SC_PAGESIZE);
  return p > 0 ? (size_t)p : 4096;
}

void* platform_map_committed(size_t size) {
  // Private anonymous memory without MAP_NORESERVE is charged against the
  // commit limit up front, the counterpart of a committed reservation.
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

int platform_protect_noaccess(void* addr, size_t size) {
  return mprotect(addr, size, PROT_NONE) == 0 ? 1 : 0;
}

void platform_unmap(void* addr, size_t size) {
  if (addr) munmap(addr, size);
}
