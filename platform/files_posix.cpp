#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int platform_file_commit(FILE* stream) {
  if (!stream || std::fflush(stream) != 0) return 0;
  return fsync(fileno(stream)) == 0;
}

// Commits the folder entries of the folder holding path. A file system that
// cannot sync a folder (EINVAL) is taken as committed.
static int commit_folder_of(const char* path) {
  char folder[4096];
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    std::strcpy(folder, ".");
  } else {
    size_t n = slash == path ? 1 : size_t(slash - path);
    if (n >= sizeof folder) return 0;
    std::memcpy(folder, path, n);
    folder[n] = 0;
  }
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int ok = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return ok;
}

int platform_file_replace(const char* from, const char* to) {
  if (!from || !to || !from[0] || !to[0]) return 0;
  if (std::rename(from, to) != 0) return 0;
  return commit_folder_of(to);
}

int platform_file_exists(const char* path) {
  struct stat st;
  return path && path[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}
