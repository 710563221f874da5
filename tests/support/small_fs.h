// A small file system of its own for tests of writers that meet a full disk
// or a read-only folder: a 1 MiB tmpfs mounted over a fresh folder, filled to
// the last byte on request and emptied again, or remounted read-only. Needs
// the right to mount (root in a container); without it, mounted() is false and
// the caller skips those cases.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class SmallFs {
 public:
  SmallFs() {
    char pattern[] = "/tmp/vask-small-fs-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    mounted_ = mount("tmpfs", root_.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
  }
  ~SmallFs() {
    if (mounted_) umount2(root_.c_str(), MNT_DETACH);
    if (!root_.empty()) rmdir(root_.c_str());
  }
  SmallFs(const SmallFs&) = delete;
  SmallFs& operator=(const SmallFs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& root() const { return root_; }

  // Takes every free block (and then every free inode) with filler files.
  void fill() {
    std::vector<char> block(4096, 'f');
    for (int n = 0;; ++n) {
      const std::string name = root_ + "/.filler-" + std::to_string(n);
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) break;
      fillers_.push_back(name);
      size_t written = 0;
      for (ssize_t w; (w = write(fd, block.data(), block.size())) > 0;) written += size_t(w);
      // Smaller writes take the last partial block.
      for (size_t size = block.size() / 2; size >= 1; size /= 2)
        while (write(fd, block.data(), size) > 0) {
        }
      close(fd);
      if (written == 0) break;
    }
  }
  // Gives the space back.
  void release() {
    for (const std::string& name : fillers_) unlink(name.c_str());
    fillers_.clear();
  }
  // Remounts read-only (true) or writable (false). True when it worked.
  bool read_only(bool on) {
    return mount("tmpfs", root_.c_str(), "tmpfs", MS_REMOUNT | (on ? MS_RDONLY : 0), "size=1m") == 0;
  }

 private:
  std::string root_;
  bool mounted_ = false;
  std::vector<std::string> fillers_;
};
