// The language option store's file, path and error text, for the store
// itself and its tests.
#pragma once

#include <cstdint>

namespace vask_language {

enum : uint32_t {
  PATH_BYTES = 1024,  // folder, name and terminator
  ERROR_BYTES = 160,
  LINE_CHARS = 99,  // what is read of each line of the file
};

// Writes "english=<requested>\n" over the file. 1 saved; 0 with the reason
// in error(): "Language settings path is unavailable" without a path,
// "Unable to save language settings" when the replace fails (the old file
// then stays) or when the file existed but could not be read or held no
// choice at the settings load (it is never replaced in that run).
int save_requested(void);
// The file's path; empty when the settings path gave none.
const char* path(void);
// The last error text, empty when none.
const char* error(void);

}  // namespace vask_language
