// Where the public per-instruction vectors are: $VASK_TESTDATA_DIR, else the
// folder configured at build time. Tests that need them skip when it is absent.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#ifndef VASK_TESTDATA_DEFAULT
#define VASK_TESTDATA_DEFAULT ""
#endif

inline std::string vask_testdata_dir() {
  const char* env = std::getenv("VASK_TESTDATA_DIR");
  return (env && *env) ? std::string(env) : std::string(VASK_TESTDATA_DEFAULT);
}

// Sub-folder of the vectors ("m68000", "z80"), or "" when it does not exist.
inline std::string vask_testdata_path(const char* sub) {
  std::string p = vask_testdata_dir() + "/" + sub;
  struct stat st;
  if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return p;
}
