// Where a process test keeps the per-case user folders of the programs it
// runs: inside the test program's own temporary per-user folder (removed when
// it ends, so a run leaves nothing in the build tree), or, with
// VASK_KEEP_TEST_WORK set, the build tree's work folder given, so the
// pictures and logs stay to be looked at.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

// The folder exists when this returns the temporary form.
inline std::string test_work_dir(const char* kept) {
  const char* keep = getenv("VASK_KEEP_TEST_WORK");
  const char* user = getenv("GENESIS_USER_DIR");
  if ((keep && keep[0]) || !user || !user[0]) return kept;
  const std::string work = std::string(user) + "/work";
  mkdir(work.c_str(), 0755);
  return work;
}
