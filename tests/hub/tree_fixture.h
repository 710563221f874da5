// A temporary folder tree for the discovery tests, removed at the end, with
// files of given bytes, sparse files of a given size, links and FIFOs.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hub/launcher_discovery.h"

// Makes a unique folder and builds entries below it by relative path, creating missing parent
// folders on the way. Each maker returns the full path, which is the form find_hit compares with a
// scan's results; sparse, link and fifo return an empty string when their system call fails.
class TempTree {
 public:
  TempTree() {
    const char* base = std::getenv("GENESIS_USER_DIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/hub-tree.XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    root_ = mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
  }
  ~TempTree() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, and links are removed without
    // touching what they lead to.
    std::filesystem::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }
  std::string at(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

  std::string folder(const std::string& rel) const {
    std::filesystem::create_directories(at(rel));
    return at(rel);
  }
  std::string file(const std::string& rel, const std::string& bytes) const {
    const std::string p = at(rel);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // A file of size bytes, all zero, without writing them.
  std::string sparse(const std::string& rel, uint64_t size) const {
    const std::string p = file(rel, "");
    // Growing the empty file by truncate leaves a hole that reads as zeros.
    if (truncate(p.c_str(), off_t(size)) != 0) return {};
    return p;
  }
  std::string link(const std::string& rel, const std::string& target) const {
    const std::string p = at(rel);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    // The target is stored as given: it need not exist, and a relative one is resolved from the
    // link's own folder.
    if (symlink(target.c_str(), p.c_str()) != 0) return {};
    return p;
  }
  std::string fifo(const std::string& rel) const {
    const std::string p = at(rel);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    if (mkfifo(p.c_str(), 0600) != 0) return {};
    return p;
  }

 private:
  std::string root_;
};

inline uint32_t zcrc(const std::string& bytes) {
  return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

inline std::unique_ptr<DiscoveryResult> new_result() { return std::make_unique<DiscoveryResult>(); }

// Paths must match as exact text; the pointer leads into r, so r must outlive it.
inline const DiscoveredFile* find_hit(const DiscoveryResult& r, const std::string& path) {
  for (uint64_t i = 0; i < r.count; i++)
    if (path == r.files[i].path) return &r.files[i];
  return nullptr;
}
