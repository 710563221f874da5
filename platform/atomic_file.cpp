// Atomic file replace: write a temporary file beside the target, commit it to
// the disk, rename it over the target, then commit the folder entry. Built on
// the file calls of files.h only.
#include "platform/files.h"
#include "platform/files_internal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"

int platform_utf8_valid(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned c = *p++;
    if (c < 0x80) continue;
    int more;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      more = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return 0;
    }
    for (int i = 0; i < more; ++i) {
      if ((*p & 0xC0) != 0x80) return 0;  // also stops at the terminator
      cp = cp << 6 | (*p++ & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  }
  return 1;
}

namespace {

// Writes, commits and closes the new contents. 1 when all of it succeeded.
int write_temporary(int fd, const void* bytes, size_t length) {
  int ok = length == 0 || platform_file_write_all(fd, bytes, length);
  ok = ok && platform_file_sync(fd);
  int closed = platform_file_close(fd);
  return ok && closed;
}

}  // namespace

int platform_atomic_temporary_create(const char* path, char* name, size_t name_capacity) {
  unsigned long pid = platform_process_id();
  // A target whose name leaves no room for the suffix within a folder
  // entry's 255 bytes gets a short temporary of fixed length in the same
  // folder instead, of the same shape, so the sweep knows it all the same.
  const char* slash = strrchr(path, '/');
  const size_t folder = slash ? size_t(slash - path) + 1 : 0;
  const bool short_name = strlen(path) - folder + PLATFORM_ATOMIC_SUFFIX_MAX > PLATFORM_NAME_MAX;
  for (unsigned attempt = 0; attempt < PLATFORM_ATOMIC_ATTEMPTS; ++attempt) {
    int n = short_name ? snprintf(name, name_capacity, "%.*s%s.tmp-%lu-%p-%u", int(folder), path,
                                  PLATFORM_ATOMIC_SHORT_STEM, pid, static_cast<void*>(name), attempt)
                       : snprintf(name, name_capacity, "%s.tmp-%lu-%p-%u", path, pid, static_cast<void*>(name), attempt);
    if (n < 0 || size_t(n) >= name_capacity) {
      errno = ENAMETOOLONG;
      return -1;
    }
    int fd = platform_file_create_exclusive(name);
    if (fd >= 0 || errno != EEXIST) return fd;  // EEXIST: someone else's temporary, take the next number
  }
  return -1;
}

namespace {

// The temporary written and committed beside path, its name in name; the
// path's bytes are taken as they are. A file already at path lends the
// temporary its permission bits, so a replaced file keeps its mode.
int stage_bytes(const char* path, const void* bytes, size_t length, char* name, size_t name_capacity) {
  if (!path || !path[0] || (!bytes && length > 0) || !name) {
    errno = EINVAL;
    return 0;
  }
  unsigned mode = 0;
  const bool keep_mode = platform_file_mode_of(path, &mode);
  int fd = platform_atomic_temporary_create(path, name, name_capacity);
  if (fd < 0) return 0;
  bool ok;
  if (keep_mode && !platform_file_set_mode(fd, mode)) {
    const int saved = errno;
    platform_file_close(fd);
    errno = saved;
    ok = false;
  } else {
    ok = write_temporary(fd, bytes, length);
  }
  if (ok) return 1;
  int saved = errno;
  platform_file_remove(name);
  errno = saved;
  return 0;
}

}  // namespace

int platform_atomic_file_stage(const char* path, const void* bytes, size_t length, char* name, size_t name_capacity) {
  return stage_bytes(path, bytes, length, name, name_capacity);
}

int platform_atomic_file_store_named(const char* path, const void* bytes, size_t length, char* name,
                                 size_t name_capacity) {
  platform_file_set_moved_unsynced(0);
  if (!path || !path[0]) {
    errno = EINVAL;
    return 0;
  }
  // Through a symbolic link to the file it names: replacing the link itself
  // would leave its target with the old contents.
  std::string target;
  if (!platform_path_follow_links(path, &target)) return 0;
  if (!stage_bytes(target.c_str(), bytes, length, name, name_capacity)) return 0;
  // The target is first touched by the replace: every earlier failure keeps
  // the old file.
  if (platform_file_replace(name, target.c_str())) return 1;
  int saved = errno;
  if (!platform_file_moved_unsynced()) platform_file_remove(name);  // once moved, the name is free again
  errno = saved;
  return 0;
}

unsigned long platform_atomic_temporary_pid(const char* name) {
  // "<target>.tmp-<pid>-0x<hex>-<attempt>" at the end of the name; the target
  // may hold ".tmp-" itself, so the last one counts.
  const char* tag = nullptr;
  for (const char* p = strstr(name, ".tmp-"); p; p = strstr(p + 1, ".tmp-")) tag = p;
  if (!tag || tag == name) return 0;
  const char* p = tag + 5;
  unsigned long pid = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && p - digits < 10) pid = pid * 10 + unsigned(*p++ - '0');
  if (p == digits || pid == 0 || p[0] != '-' || p[1] != '0' || p[2] != 'x') return 0;
  p += 3;
  const char* hex = p;
  while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')) ++p;
  if (p == hex || *p++ != '-') return 0;
  const char* attempt = p;
  while (*p >= '0' && *p <= '9') ++p;
  return p != attempt && *p == '\0' ? pid : 0;
}

int platform_atomic_sweep_stale(const char* folder) {
  std::vector<std::string> names;
  if (!folder || !platform_folder_files(folder, &names)) return 0;
  const std::string prefix = std::string(folder) + (folder[strlen(folder) - 1] == '/' ? "" : "/");
  int removed = 0;
  for (const std::string& name : names) {
    const unsigned long pid = platform_atomic_temporary_pid(name.c_str());
    if (pid && !platform_process_alive(pid) && platform_file_remove((prefix + name).c_str())) ++removed;
  }
  return removed;
}

void platform_tell_unsynced(const char* tag, const char* path, int error) {
  fprintf(stderr, "[%s] %s written, but its folder could not be synced: %s; it may not survive a power cut\n",
          tag ? tag : "files", path ? path : "", strerror(error));
}

int platform_atomic_store_in_place(int stored, const char* path, const char* tag) {
  if (stored || !platform_file_moved_unsynced()) return stored;
  platform_tell_unsynced(tag, path, errno);
  return 1;
}

int platform_atomic_file_store(const char* path, const void* bytes, size_t length) {
  platform_file_set_moved_unsynced(0);
  if (!path || !path[0] || (!bytes && length > 0)) {
    errno = EINVAL;
    return 0;
  }
  std::string target;
  if (!platform_path_follow_links(path, &target)) return 0;
  size_t capacity = target.size() + PLATFORM_ATOMIC_NAME_EXTRA;
  char* name = static_cast<char*>(malloc(capacity));
  if (!name) return 0;
  int stored = platform_atomic_file_store_named(target.c_str(), bytes, length, name, capacity);
  free(name);
  return stored;
}

int platform_user_folder_usable(const char* folder, char* message, size_t capacity) {
  std::string path = folder ? folder : "";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const char* longest = platform_user_folder_longest_name();
  const size_t most = PLATFORM_USER_PATH_MAX - 1 - strlen(longest);
  if (path.size() > most) {
    if (message && capacity)
      snprintf(message, capacity,
               "user folder '%s' cannot be used: its path is too long for the files kept in it (%zu characters, "
               "at most %zu, so that its longest file name, %s, fits)",
               path.c_str(), path.size(), most, longest);
    return 0;
  }
  const char* reason = platform_folder_unusable(path.c_str());
  if (!reason) return 1;
  if (message && capacity) snprintf(message, capacity, "user folder '%s' cannot be used: %s", path.c_str(), reason);
  return 0;
}

int platform_user_dir_value_usable(const char* value, char* message, size_t capacity) {
  if (value && value[0] == '/' && strlen(value) <= 510) return 1;
  if (message && capacity) snprintf(message, capacity, "GENESIS_USER_DIR must be an absolute directory path");
  return 0;
}

int platform_atomic_sweep_folders(const char* const* folders, size_t count, const char* tag) {
  int total = 0;
  for (size_t i = 0; folders && i < count; ++i) {
    const char* folder = folders[i];
    if (!folder || !folder[0]) continue;
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = folders[j] && strcmp(folders[j], folder) == 0;
    if (seen) continue;
    const int removed = platform_atomic_sweep_stale(folder);
    if (removed > 0)
      fprintf(stderr, "[%s] removed %d stale temporary file%s of ended runs from %s\n", tag ? tag : "files", removed,
              removed == 1 ? "" : "s", folder);
    total += removed;
  }
  return total;
}

const char* platform_folder_unusable(const char* folder) {
  const char* path = folder ? folder : "";
  if (platform_folder_create_all(path)) {
    // Staged only, never moved under a name of its own: a run killed before
    // the removal leaves a temporary the next start-up sweep takes away.
    const std::string probe = std::string(path) + (path[0] && path[strlen(path) - 1] == '/' ? "" : "/") +
                              "user-folder-check";
    std::vector<char> name(probe.size() + PLATFORM_ATOMIC_NAME_EXTRA);
    if (platform_atomic_file_stage(probe.c_str(), "probe\n", 6, name.data(), name.size())) {
      platform_file_remove(name.data());
      return nullptr;
    }
    // The folder is there, yet a new file in it "does not exist": a file
    // system of the system's own (/proc, /sys) that makes no files.
    if (errno == ENOENT) return "no files can be created in it (a system folder such as /proc)";
  }
  return errno == ENOTDIR ? "not a folder" : strerror(errno);
}
