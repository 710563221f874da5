// The digest `sha256sum` prints for a file or for bytes written to a
// temporary file: the oracle of the SHA-256 tests.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

inline std::string sha256sum_file(const std::string& path) {
  const std::string command = "sha256sum '" + path + "'";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "";
  char line[128] = {};
  const bool ok = fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  return ok ? std::string(line, 64) : "";
}

inline std::string sha256sum_bytes(const std::string& bytes) {
  char path[] = "/tmp/vask-sha256-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  const bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  const std::string digest = ok ? sha256sum_file(path) : "";
  unlink(path);
  return digest;
}

inline std::string hex_digest(const unsigned char* d, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[d[i] >> 4]);
    out.push_back(kDigits[d[i] & 15]);
  }
  return out;
}
