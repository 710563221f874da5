// The start-up sweep of the hub's folders.
#include "hub/hub_temporaries.h"

#include "platform/files.h"

int hub_sweep_stale_temporaries(const char* profile_dir, const char* exe_dir) {
  const char* const folders[] = {profile_dir, exe_dir};
  return platform_atomic_sweep_folders(folders, 2, "hub");
}
