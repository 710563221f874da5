/*
 * Finds the ROM for each of the two games and puts into words why one is missing or why a game did
 * not start. find_files fills a HubFiles from the remembered paths and a folder scan, and
 * hub_rom_missing_reason explains an empty choice from that same state, so it has to run after the
 * scan. The log functions work as a pair: the size hub_log_size gives before a start serves as the
 * mark from which hub_game_refusal reads the log afterwards.
 */
#include "hub/hub_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "hub/launcher_discovery_internal.h"
#include "platform/files.h"

int hub_read_remembered_rom(const char* path, char* out, size_t cap) {
  if (!out || cap == 0) return 0;
  out[0] = 0;
  if (!path || !path[0]) return 0;
  const int fd = platform_file_open_regular(path, nullptr);
  if (fd < 0) return 0;
  char line[8192];
  // One byte is kept back for the terminator. A file without a line end works too, since the whole
  // of what was read then counts as the line.
  const long long n = platform_file_read(fd, line, sizeof line - 1);
  platform_file_close(fd);
  if (n < 0) return 0;
  line[n] = 0;
  line[std::strcspn(line, "\r\n")] = 0;
  // A NUL inside the line ends it the same way; an empty line names nothing.
  if (!line[0] || !ld_utf8_to_wide(line, out, cap)) {
    // Cleared again so that each failure leaves an empty string, whatever the conversion wrote.
    out[0] = 0;
    return 0;
  }
  return 1;
}

namespace {

// A path the launcher can be handed (its texts are UTF-8).
int utf8_path(const char* path) {
  char scratch[LD_PATH_MAX];
  // Only the success of the conversion matters; the converted text is thrown away.
  return ld_wide_to_utf8(path, scratch, sizeof scratch);
}

// A known dump of game whose path is not UTF-8, or null.
const DiscoveredFile* unusable_dump(const DiscoveryResult& r, int game) {
  for (uint64_t i = 0; i < r.count && i < LD_MAX_RESULTS; i++) {
    const DiscoveredFile& d = r.files[i];
    if (d.kind == LD_KIND_ROM && d.game == game && !utf8_path(d.path)) return &d;
  }
  return nullptr;
}

// The last part of path.
const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  // A path ending in a slash is returned whole, so the name shown is not empty.
  return slash && slash[1] ? slash + 1 : path;
}

}  // namespace

void find_files(HubFiles* f, char* status, size_t status_cap) {
  if (!f) return;
  // A ROM from the command line takes precedence, so the remembered files are not read at all.
  if (!f->command_rom) {
    for (int g = 0; g < 2; g++) hub_read_remembered_rom(f->cache_path[g], f->cached_rom[g], sizeof f->cached_rom[g]);
  }
  DiscoveryRequest request{};
  request.root = f->root_dir[0] ? f->root_dir : f->exe_dir;
  request.explicit_rom1 = f->cached_rom[0][0] ? f->cached_rom[0] : nullptr;
  request.explicit_rom2 = f->cached_rom[1][0] ? f->cached_rom[1] : nullptr;
  ld_scan(&request, &f->discovered);
  // Counted afresh, since find_files may run again on the same HubFiles.
  f->detected_patches = 0;
  for (uint64_t i = 0; i < f->discovered.count; i++) {
    const int kind = f->discovered.files[i].kind;
    if (kind == LD_KIND_BPS || kind == LD_KIND_IPS) f->detected_patches++;
  }
  for (int g = 0; g < 2; g++) {
    // Only a dump the launcher can be handed is chosen, so that the status
    // line and the settings speak of the same file.
    const DiscoveredFile* chosen = f->command_rom ? ld_requested_rom(&f->discovered, g + 1, f->command_rom)
                                                  : ld_best_rom_if(&f->discovered, g + 1, utf8_path);
    // The test is repeated because ld_requested_rom, unlike ld_best_rom_if, is not given it as a
    // filter.
    if (chosen && utf8_path(chosen->path)) {
      std::memcpy(f->selected_rom[g], chosen->path, std::strlen(chosen->path) + 1);
    } else {
      f->selected_rom[g][0] = 0;
    }
  }
  const char* word[2];
  for (int g = 0; g < 2; g++)
    word[g] = f->selected_rom[g][0]                    ? "ready"
              : unusable_dump(f->discovered, g + 1) ? "locate ROM (path not UTF-8)"
                                                      : "locate ROM";
  if (status && status_cap > 0)
    std::snprintf(status, status_cap, "KD1: %s   |   KD2: %s   |   %u patches found", word[0], word[1],
                  f->detected_patches);
}

// game is 0 or 1 here, while a DiscoveredFile carries 1 or 2, and 0 for a dump that is not
// supported; hence the game + 1 below. *head is set only for the last message, to the length of
// the cause ahead of the advice.
void hub_rom_missing_reason(const HubFiles* f, int game, char* out, size_t cap, std::string* named,
                            size_t* head) {
  if (named) named->clear();
  if (head) *head = 0;
  if (!out || cap == 0) return;
  out[0] = 0;
  if (!f || game < 0 || game > 1) return;
  const DiscoveryResult& r = f->discovered;
  const char* chosen = f->command_rom ? f->command_rom : f->cached_rom[game];
  if (chosen && chosen[0]) {
    const char* name = base_name(chosen);
    if (named) *named = name;
    // Tested before the encoding: utf8_path works in a buffer of LD_PATH_MAX, so an overlong path
    // must not be reported as not being UTF-8.
    if (std::strlen(chosen) >= LD_PATH_MAX) {
      std::snprintf(out, cap, "its path is longer than %u bytes", unsigned(LD_PATH_MAX - 1));
      return;
    }
    if (!utf8_path(chosen)) {
      std::snprintf(out, cap, "its path is not UTF-8");
      return;
    }
    char path[LD_PATH_MAX];
    const char* root = f->root_dir[0] ? f->root_dir : f->exe_dir;
    // The choice is resolved against the same root find_files scanned, so that it can be compared
    // with the scan's paths.
    if (!ld_chosen_path(root, chosen, path, sizeof path)) {
      std::snprintf(out, cap, "%s cannot be reached", name);
      return;
    }
    // If the scan listed the file, its kind and game give the reason; only a file it did not list
    // is looked at on disk below.
    for (uint64_t i = 0; i < r.count && i < LD_MAX_RESULTS; i++) {
      const DiscoveredFile& d = r.files[i];
      if (std::strcmp(d.path, path) != 0) continue;
      if (d.kind != LD_KIND_ROM)
        std::snprintf(out, cap, "%s is a patch, not a ROM", name);
      else if (d.game == 0)
        std::snprintf(out, cap, "%s is not a supported dump (CRC-32 %08X)", name, unsigned(d.crc32));
      else if (d.game != game + 1)
        std::snprintf(out, cap, "%s is a dump of the other game", name);
      else
        std::snprintf(out, cap, "%s was not chosen", name);
      return;
    }
    uint64_t size = 0;
    const bool missing = platform_path_missing(path);
    const int fd = missing ? -1 : platform_file_open_regular(path, &size);
    // errno is saved straight after the open, before closing or another call can change it.
    const int open_error = fd < 0 ? errno : 0;
    if (fd >= 0) platform_file_close(fd);
    // The order decides the message: absence first, then the kind of file, then its name, and only
    // then reading and size.
    if (missing) {
      // Where it was looked for: a relative --rom is taken below the root.
      const char* slash = std::strrchr(path, '/');
      // The length of the folder part: 0 without a slash, 1 for "/game.md" to keep the root's
      // slash, 5 for "/roms/game.md".
      const int folder = !slash ? 0 : slash == path ? 1 : int(slash - path);
      std::snprintf(out, cap, "%s was not found in %.*s", name, folder, path);
    } else if (fd < 0 && open_error == EINVAL)  // a FIFO, a device, a link to one
      std::snprintf(out, cap, "%s is not a regular file", name);
    else if (ld_classify(path) == LD_KIND_NONE)
      std::snprintf(out, cap, "%s is not named as a ROM (.md, .bin, .gen, .68k)", name);
    else if (fd < 0)
      std::snprintf(out, cap, "%s cannot be read as a file", name);
    else if (size > LD_MAX_FILE_SIZE)
      std::snprintf(out, cap, "%s is larger than 16 MiB", name);
    else
      std::snprintf(out, cap, "%s could not be read", name);
    return;
  }
  // What the scan saw and refused, and where the player chooses a file: the
  // settings open on their display page, the chooser is on the dashboard.
  const DiscoveredFile* unsupported = nullptr;
  for (uint64_t i = 0; i < r.count && i < LD_MAX_RESULTS && !unsupported; i++)
    if (r.files[i].kind == LD_KIND_ROM && r.files[i].game == 0) unsupported = &r.files[i];
  if (const DiscoveredFile* d = unusable_dump(r, game + 1)) {
    if (named) *named = base_name(d->path);
    std::snprintf(out, cap, "the path of %s is not UTF-8; rename it or choose another in Settings (< Back, then "
                  "Browse For ROM)", base_name(d->path));
    return;
  }
  char what[LD_PATH_MAX + 64];
  // Overflow comes first, since the wanted dump may be among the files that were not read.
  if (r.overflow) {
    std::snprintf(what, sizeof what, "the folders hold more files than one scan reads");
  } else if (r.links > 0 && r.link[0]) {
    if (named) *named = base_name(r.link);
    std::snprintf(what, sizeof what, "%s is a link; links are not followed", base_name(r.link));
  } else if (unsupported) {
    if (named) *named = base_name(unsupported->path);
    std::snprintf(what, sizeof what, "%s is not a supported dump (CRC-32 %08X)", base_name(unsupported->path),
                  unsigned(unsupported->crc32));
  } else {
    std::snprintf(what, sizeof what, "no dump of this game was found");
  }
  std::snprintf(out, cap, "%s; choose one in Settings (< Back, then Browse For ROM)", what);
  // out may have been cut short, so head is held to its length: "no dump of this game was found"
  // gives 30, but 15 when cap is 16.
  if (head) *head = std::min(std::strlen(what), std::strlen(out));
}

namespace {

// The bytes of the regular file at path from offset mark on (at most the
// last 64 KiB of them); false when there is no such file.
bool read_after(const char* path, long long mark, std::string* out) {
  out->clear();
  if (!path || !path[0]) return false;
  const int fd = platform_file_open_regular(path, nullptr);
  if (fd < 0) return false;
  constexpr size_t kKeep = 64 * 1024;
  char block[8192];
  long long at = 0;
  for (long long n; (n = platform_file_read(fd, block, sizeof block)) > 0; at += n) {
    // Bytes before mark are read and dropped: with mark 10000, the block at 8192 loses its first
    // 1808 bytes. A file shorter than mark gives an empty text and still true.
    const long long skip = mark > at ? std::min(mark - at, n) : 0;
    out->append(block + skip, size_t(n - skip));
    // Trimming waits until 128 KiB have gathered and then keeps the last 64, so long logs are not
    // shifted at every block.
    if (out->size() > 2 * kKeep) out->erase(0, out->size() - kKeep);
  }
  platform_file_close(fd);
  if (out->size() > kKeep) out->erase(0, out->size() - kKeep);
  return true;
}

}  // namespace

long long hub_log_size(const char* path) {
  uint64_t size = 0;
  const int fd = path && path[0] ? platform_file_open_regular(path, &size) : -1;
  // No log yet gives 0, so a log created later is read from its start.
  if (fd < 0) return 0;
  platform_file_close(fd);
  return (long long)size;
}

int hub_game_refusal(const char* path, long long mark, char* out, size_t cap) {
  if (!out || cap == 0) return 0;
  out[0] = 0;
  std::string text;
  if (!read_after(path, mark, &text)) return 0;
  static const char kRefused[] = "========== start-up refused @ ";
  // The last refusal after the mark counts, and it outranks a crash entry, which is looked for
  // only without one.
  const size_t entry = text.rfind(kRefused);
  if (entry == std::string::npos) {
    if (text.find("========== crash @ ") == std::string::npos) return 0;
    std::snprintf(out, cap, "It crashed; its report is in %s.", path);
    return 1;
  }
  const size_t body = text.find('\n', entry);
  std::string reason = body == std::string::npos ? std::string() : text.substr(body + 1);
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be taken
  // for control characters.
  for (char& c : reason)
    if ((unsigned char)c < 0x20 && c != '\n') c = ' ';
  const size_t last = reason.find_last_not_of(" \n");
  // A reason of nothing but blanks is erased whole here, and the function then returns 0.
  reason.erase(last == std::string::npos ? 0 : last + 1);
  const size_t first = reason.find_first_not_of(" \n");
  reason.erase(0, first == std::string::npos ? reason.size() : first);
  if (reason.empty()) return 0;
  // Passed as an argument, not as the format, so a percent sign in the log is copied as it stands.
  std::snprintf(out, cap, "%s", reason.c_str());
  return 1;
}
