// The start-up sweep of the hub's folders.
#include "hub/hub_temporaries.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

int hub_sweep_stale_temporaries(const char* profile_dir, const char* exe_dir) {
  int total = 0;
  for (const char* folder : {profile_dir, exe_dir}) {
    if (!folder || !folder[0] || (folder == exe_dir && profile_dir && std::strcmp(profile_dir, exe_dir) == 0))
      continue;
    const int removed = platform_atomic_sweep_stale(folder);
    if (removed > 0)
      std::fprintf(stderr, "[hub] removed %d stale temporary file%s of ended runs from %s\n", removed,
                   removed == 1 ? "" : "s", folder);
    total += removed;
  }
  return total;
}
