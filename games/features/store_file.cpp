// The feature stores' atomic replace over the host's temporary-name scheme.
#include "games/features/store_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/host/host_atomic_file_internal.h"

int vask_store_file(const char* path, const void* bytes, size_t length) {
  if (!path || !path[0] || (!bytes && length > 0)) {
    errno = EINVAL;
    return 0;
  }
  const size_t capacity = strlen(path) + HOST_ATOMIC_NAME_EXTRA;
  char* name = static_cast<char*>(malloc(capacity));
  if (!name) return 0;
  const int stored = host_atomic_file_store_named(path, bytes, length, name, capacity);
  const int error = errno;
  free(name);
  errno = error;
  // In place counts as stored: the features keep no copy to retry with.
  return platform_atomic_store_in_place(stored, path, "files");
}
