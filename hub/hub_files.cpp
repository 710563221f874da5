#include "hub/hub_files.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

int hub_read_remembered_rom(const char* path, char* out, size_t cap) {
  if (!out || cap == 0) return 0;
  out[0] = 0;
  if (!path || !path[0]) return 0;
  const int fd = platform_file_open_regular(path, nullptr);
  if (fd < 0) return 0;
  char line[8192];
  const long long n = platform_file_read(fd, line, sizeof line - 1);
  platform_file_close(fd);
  if (n < 0) return 0;
  line[n] = 0;
  line[std::strcspn(line, "\r\n")] = 0;
  // A NUL inside the line ends it the same way; an empty line names nothing.
  if (!line[0] || !ld_utf8_to_wide(line, out, cap)) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

void find_files(HubFiles* f, char* status, size_t status_cap) {
  if (!f) return;
  if (!f->command_rom) {
    for (int g = 0; g < 2; g++) hub_read_remembered_rom(f->cache_path[g], f->cached_rom[g], sizeof f->cached_rom[g]);
  }
  DiscoveryRequest request{};
  request.root = f->root_dir[0] ? f->root_dir : f->exe_dir;
  request.explicit_rom1 = f->cached_rom[0][0] ? f->cached_rom[0] : nullptr;
  request.explicit_rom2 = f->cached_rom[1][0] ? f->cached_rom[1] : nullptr;
  ld_scan(&request, &f->discovered);
  f->detected_patches = 0;
  for (uint64_t i = 0; i < f->discovered.count; i++) {
    const int kind = f->discovered.files[i].kind;
    if (kind == LD_KIND_BPS || kind == LD_KIND_IPS) f->detected_patches++;
  }
  for (int g = 0; g < 2; g++) {
    const DiscoveredFile* chosen = f->command_rom ? ld_requested_rom(&f->discovered, g + 1, f->command_rom)
                                                  : ld_best_rom(&f->discovered, g + 1);
    if (chosen) {
      std::memcpy(f->selected_rom[g], chosen->path, std::strlen(chosen->path) + 1);
    } else {
      f->selected_rom[g][0] = 0;
    }
  }
  if (status && status_cap > 0)
    std::snprintf(status, status_cap, "KD1: %s   |   KD2: %s   |   %u patches found",
                  f->selected_rom[0][0] ? "ready" : "locate ROM", f->selected_rom[1][0] ? "ready" : "locate ROM",
                  f->detected_patches);
}
