// The digests Debian's tools print for bytes written to a temporary file:
// `sha1sum`, `sha256sum` and Python's zlib.crc32, the oracles of the
// checksum tests. Each returns an empty text when the tool fails.
#pragma once

#include <unistd.h>

#include <string>

#include "tests/support/child_process.h"

inline std::string tool_digest_of(const std::string& program, std::vector<std::string> args,
                                  const std::string& bytes) {
  char path[] = "/tmp/vask-digest-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  const bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  args.push_back(path);
  const ChildResult r = ok ? run_child(program, args) : ChildResult{-1, ""};
  unlink(path);
  if (r.exit_code != 0) return "";
  return r.output.substr(0, r.output.find_first_of(" \n"));
}

inline std::string sha1sum_of(const std::string& bytes) { return tool_digest_of("/usr/bin/sha1sum", {}, bytes); }
inline std::string sha256sum_of(const std::string& bytes) {
  return tool_digest_of("/usr/bin/sha256sum", {}, bytes);
}
inline std::string python_crc32_of(const std::string& bytes) {
  return tool_digest_of("/usr/bin/python3",
                        {"-c", "import sys, zlib; print('%08x' % zlib.crc32(open(sys.argv[1], 'rb').read()))"},
                        bytes);
}
