/*
 * Wraps the POSIX calls for creating, writing, committing, moving, locking, listing and reading
 * files. A caller that replaces a file whole creates a new one, writes it, syncs it and then moves
 * it over the target; the sync has to come before the move, or the new name could outlast its
 * contents in a power loss. Both move calls clear a per-thread flag at the start and set it when
 * the move worked but the folder's commit did not. Failure paths that must close a descriptor keep
 * the errno of the real failure. Reading and appending streams are opened without blocking and
 * checked on the descriptor itself.
 */
#include "platform/files.h"
#include "platform/files_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Per thread, as errno: the SRAM and state writers replace on workers.
thread_local int t_moved_unsynced;

// The commit of the folder entry after a move that took place.
int commit_moved(const char* to) {
  if (platform_folder_sync_of(to)) return 1;
  // The errno of the failed folder sync is left as it is, to go with the flag.
  t_moved_unsynced = 1;
  return 0;
}

int create_exclusive(const char* path, mode_t mode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  int fd;
  do {
    // O_EXCL makes the check and the creation one step, and it refuses a symbolic link at path as
    // well, even one that leads nowhere.
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int platform_file_create_exclusive(const char* path) { return create_exclusive(path, 0666); }

// The mode is applied whatever the process's umask says.
int platform_file_create_private(const char* path) {
  const int fd = create_exclusive(path, 0600);
  // The umask can take bits away from the mode given to open, so it is set again on the
  // descriptor. If that fails the new file is removed, and errno still tells of the fchmod.
  if (fd >= 0 && fchmod(fd, 0600) != 0) {
    const int saved = errno;
    close(fd);
    unlink(path);
    errno = saved;
    return -1;
  }
  return fd;
}

FILE* platform_file_stream(int fd) { return fd < 0 ? nullptr : fdopen(fd, "wb"); }

// A write may take fewer bytes than asked: of 10 bytes it takes 4, and the next call starts at p +
// 4 with 6 left. A length of 0 succeeds without a write.
int platform_file_write_all(int fd, const void* bytes, size_t length) {
  const char* p = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t n = write(fd, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    // No progress and no error would loop forever, so it is turned into an I/O error.
    if (n == 0) {
      errno = EIO;
      return 0;
    }
    p += n;
    length -= size_t(n);
  }
  return 1;
}

int platform_file_sync(int fd) {
  int r;
  do {
    r = fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// A close interrupted by a signal has still released the descriptor on Linux;
// it is not retried.
int platform_file_close(int fd) { return close(fd) == 0; }

// The flush hands the stream's own buffer to the kernel; fsync alone would commit without those
// bytes.
int platform_file_commit(FILE* stream) {
  if (!stream || std::fflush(stream) != 0) return 0;
  return platform_file_sync(fileno(stream));
}

void platform_file_set_moved_unsynced(int moved) { t_moved_unsynced = moved; }

int platform_file_moved_unsynced(void) { return t_moved_unsynced; }

int platform_file_replace(const char* from, const char* to) {
  // Cleared before the arguments are checked, so a later question is answered for this call and
  // not for an earlier move on the thread.
  t_moved_unsynced = 0;
  if (!from || !to || !from[0] || !to[0]) {
    errno = EINVAL;
    return 0;
  }
  // rename swaps the name in one step, but within one file system only, so a temporary file
  // belongs beside its target.
  if (std::rename(from, to) != 0) return 0;
  return commit_moved(to);
}

int platform_file_move_new(const char* from, const char* to) {
  t_moved_unsynced = 0;
  if (!from || !to || !from[0] || !to[0]) {
    errno = EINVAL;
    return 0;
  }
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) {
    // These two errors mean the flag or the call is not supported. Others, EEXIST among them, are
    // the real answer and are returned.
    if (errno != EINVAL && errno != ENOSYS) return 0;
    // A file system without the no-replace rename: a hard link fails the
    // same way when the name is taken.
    if (link(from, to) != 0) return 0;
    // After the link both names lead to the same file; taking the old one away completes the move.
    unlink(from);
  }
  return commit_moved(to);
}

int platform_file_mode_of(const char* path, unsigned* mode) {
  struct stat st;
  if (!path || !path[0] || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  if (mode) *mode = unsigned(st.st_mode & 07777);
  return 1;
}

int platform_file_set_mode(int fd, unsigned mode) { return fchmod(fd, mode_t(mode & 07777)) == 0; }

int platform_path_follow_links(const char* path, std::string* out) {
  if (!path || !path[0] || !out) {
    errno = EINVAL;
    return 0;
  }
  std::string now = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    // A path that lstat cannot read ends the walk as well, which is how a link to a file not yet
    // made gives that file's name.
    if (lstat(now.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *out = now;
      return 1;
    }
    // One byte more than the reported size, so that a completely filled buffer shows a target that
    // did not fit, for example because the link changed in between. Where the size is reported as
    // 0, room for 255 bytes is taken.
    std::string target(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(now.c_str(), &target[0], target.size());
    if (n < 0 || size_t(n) >= target.size()) {
      if (n >= 0) errno = ENAMETOOLONG;
      return 0;
    }
    target.resize(size_t(n));
    const size_t slash = now.rfind('/');
    // A relative target replaces the last part of the path: "/home/u/save" linking to "../sram/a"
    // becomes "/home/u/../sram/a". An absolute target replaces the whole path.
    now = target[0] == '/' || slash == std::string::npos ? target : now.substr(0, slash + 1) + target;
  }
  errno = ELOOP;
  return 0;
}

// The folder is the text before the last "/": "/x/a.bin" gives "/x", "/a.bin" gives "/" and
// "a.bin" gives ".". path must not be null.
int platform_folder_sync_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  std::string folder = !slash ? std::string(".") : slash == path ? std::string("/") : std::string(path, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int ok = platform_file_sync(fd);
  // Some file systems cannot sync a folder; the rename itself has happened.
  if (!ok && (errno == EINVAL || errno == ENOTSUP)) ok = 1;
  int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

int platform_file_remove(const char* path) { return unlink(path) == 0; }

// A flock belongs to the open file description, and each call opens the folder anew. A second call
// in the process that holds the lock would therefore wait for itself.
int platform_file_lock(const char* path) {
  if (!path || !path[0]) {
    errno = EINVAL;
    return -1;
  }
  const char* slash = strrchr(path, '/');
  const std::string folder = !slash ? std::string(".") : slash == path ? std::string("/") : std::string(path, slash);
  int fd;
  do {
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int locked;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return fd;
  const int saved = errno;
  close(fd);
  errno = saved;
  return -1;
}

void platform_file_unlock(int lock) {
  if (lock < 0) return;
  const int saved = errno;  // callers report the write's error, not this one
  flock(lock, LOCK_UN);
  close(lock);
  errno = saved;
}

int platform_file_exists(const char* path) {
  struct stat st;
  return path && path[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The kind is checked before the open, because opening a FIFO for reading would wait for a writer.
int platform_file_readable(const char* path) {
  if (!platform_file_exists(path)) return 0;
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

int platform_path_missing(const char* path) {
  struct stat st;
  if (!path || !path[0]) return 0;
  // Other errors, such as a folder that may not be searched, leave it open whether the file is
  // there, so they do not count as missing.
  return stat(path, &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

int platform_folder_exists(const char* path) {
  struct stat st;
  return path && path[0] && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int platform_folder_files(const char* path, std::vector<std::string>* names) {
  DIR* dir = path && path[0] ? opendir(path) : nullptr;
  if (!dir) return 0;
  const std::string folder = std::string(path) + (path[strlen(path) - 1] == '/' ? "" : "/");
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    struct stat st;
    // Some file systems do not report the entry's kind in the listing; then stat has to be asked
    // with the full path.
    if (e->d_type == DT_REG || (e->d_type == DT_UNKNOWN && stat((folder + e->d_name).c_str(), &st) == 0 &&
                                S_ISREG(st.st_mode)))
      names->push_back(e->d_name);
  }
  const int ok = errno == 0;
  closedir(dir);
  return ok;
}

int platform_path_resolved(const char* path, char* out, size_t cap) {
  if (!out || cap == 0) return 0;
  char* real = path ? realpath(path, nullptr) : nullptr;
  // A failed realpath is given the length cap, so the one comparison below covers both failure and
  // a result that does not fit.
  const size_t n = real ? strlen(real) : cap;
  const int ok = n < cap;
  if (ok) memcpy(out, real, n + 1);
  free(real);
  if (!ok) out[0] = 0;
  return ok;
}

int platform_path_absolute(const char* path, char* out, size_t cap) {
  if (!out || cap == 0) return 0;
  out[0] = 0;
  if (!path || !path[0]) return 0;
  std::string whole;
  if (path[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    whole = cwd;
    whole += '/';
  }
  whole += path;
  // Lexical clean-up: each part kept, "." dropped, ".." takes the last kept
  // part away (never above the root).
  std::vector<std::string> parts;
  // With the working folder "/home/u", "../x//./a" becomes "/home/u/../x//./a". The parts kept are
  // home, then u until ".." removes it, then x and a: "/home/x/a". After the last part at is size
  // + 1, which ends the loop.
  for (size_t at = 0; at <= whole.size();) {
    size_t end = whole.find('/', at);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string clean;
  for (const std::string& part : parts) clean += "/" + part;
  if (clean.empty()) clean = "/";
  // The terminator needs a byte too, so the longest result is cap - 1 characters.
  if (clean.size() >= cap) return 0;
  std::memcpy(out, clean.c_str(), clean.size() + 1);
  return 1;
}

int platform_folder_create(const char* path) {
  if (!path || !path[0]) return 0;
  if (mkdir(path, 0777) == 0) return 1;
  struct stat st;
  // mkdir also reports EEXIST for a plain file, so stat decides; a link to a folder counts as a
  // folder.
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Works from the top down: "/a/b/" loses its last "/", then "/a" and "/a/b" are made in turn. The
// search starts at index 1 so that the root gives no empty prefix. On a failure the folders
// already made stay.
int platform_folder_create_all(const char* path) {
  if (!path || !path[0]) {
    errno = EINVAL;
    return 0;
  }
  std::string folder(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Each prefix that ends before a "/", then the whole path.
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
    // An existing entry is no failure yet; the stat below tells a folder from something else.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return 0;
    struct stat st;
    if (stat(part.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return 0;
    }
    if (at == std::string::npos) return 1;
  }
}

FILE* platform_memory_stream_open(char** bytes, size_t* length) {
  if (!bytes || !length) {
    errno = EINVAL;
    return nullptr;
  }
  *bytes = nullptr;
  *length = 0;
  // The library updates both variables when the stream is flushed or closed, so they must stay
  // valid until fclose.
  return open_memstream(bytes, length);
}

FILE* platform_memory_reader_open(const void* bytes, size_t length) {
  if (!bytes || length == 0) {
    errno = EINVAL;
    return nullptr;
  }
  // The stream only reads; fmemopen's buffer argument is not const.
  return fmemopen(const_cast<void*>(bytes), length, "rb");
}

int platform_file_read_all(const char* path, std::vector<uint8_t>* out) {
  // Regular files only: a FIFO or a device would stall the open or never end.
  FILE* f = path ? platform_file_read_stream(path, 1) : nullptr;
  if (!f) return 0;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  // fread returns 0 at the end and on an error alike; ferror tells them apart. What was read
  // before an error stays in out.
  const int ok = !ferror(f);
  fclose(f);
  return ok;
}

int platform_file_open_regular(const char* path, uint64_t* size) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  int fd;
  do {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer before the kind could be
    // checked. O_NOCTTY keeps a terminal from becoming the process's controlling one.
    fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  // Regular files ignore O_NONBLOCK; clearing it keeps later reads plain.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // Only a hint for read-ahead, so its result is not looked at.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (size) *size = uint64_t(st.st_size);
  return fd;
}

FILE* platform_file_read_stream(const char* path, int binary) {
  const int fd = platform_file_open_regular(path, nullptr);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, binary ? "rb" : "r");
  // A failed fdopen does not take the descriptor over, so it is closed here, with the errno of the
  // failure kept.
  if (!f) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return f;
}

FILE* platform_file_append_stream(const char* path) {
  if (!path) {
    errno = EINVAL;
    return nullptr;
  }
  int fd;
  do {
    // O_APPEND puts each write at the file's current end, even when another process has added to
    // it meanwhile. A FIFO without a reader fails here at once instead of waiting.
    fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "a");
  if (!f) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return f;
}

const char* platform_file_open_error(int error) {
  // The system's text may be overwritten by a later strerror, so it should be used or copied soon.
  return error == EINVAL ? "not a regular file" : strerror(error);
}

// Asked for 100 bytes of a 60-byte file, it reads 60, then gets 0 and returns 60. An error after
// some bytes returns -1, and the count read so far is not told.
long long platform_file_read(int fd, void* bytes, size_t length) {
  char* p = static_cast<char*>(bytes);
  size_t done = 0;
  while (done < length) {
    ssize_t n = read(fd, p + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return (long long)done;
}

int platform_path_is_link(const char* path) {
  struct stat st;
  return path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

static PlatformEntryKind entry_kind_of(int dir_fd, const dirent* e) {
  switch (e->d_type) {
    case DT_REG: return PLATFORM_ENTRY_FILE;
    case DT_DIR: return PLATFORM_ENTRY_FOLDER;
    case DT_LNK: return PLATFORM_ENTRY_LINK;
    case DT_UNKNOWN: break;
    default: return PLATFORM_ENTRY_OTHER;
  }
  struct stat st;
  // The name is looked up relative to the open folder, so no path has to be joined. Not following
  // links lets a link be reported as a link.
  if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return PLATFORM_ENTRY_OTHER;
  if (S_ISREG(st.st_mode)) return PLATFORM_ENTRY_FILE;
  if (S_ISDIR(st.st_mode)) return PLATFORM_ENTRY_FOLDER;
  if (S_ISLNK(st.st_mode)) return PLATFORM_ENTRY_LINK;
  return PLATFORM_ENTRY_OTHER;
}

int platform_folder_each(const char* path, PlatformFolderVisit visit, void* user) {
  if (!path || !visit) return 0;
  DIR* dir = opendir(path);
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    // The name lies in the listing's own entry, which the next readdir may overwrite; a visit that
    // needs it longer must copy it.
    if (!visit(user, e->d_name, entry_kind_of(dirfd(dir), e))) break;
  }
  closedir(dir);
  return 1;
}
