// The display option store's file reader and writer, for the store itself
// and its tests. Both work on the file that the last
// vask_visor_settings_load named.
#pragma once

#include <cstdint>

namespace vask_display {

enum : uint32_t {
  PATH_MAX_BYTES = 2048,  // folder, name and terminator
  FILE_MAX_BYTES = 1024,
  LINE_MAX_CHARS = 63,  // a written "key=value\n" line
  VALUE_MAGNITUDE_MAX = 64,
};

// The value of the key's one line, or def: for an unreadable, oversized or
// zero-holding file, no line or two lines of the key, a blank before the
// '=', a malformed value or one outside min..max.
int32_t loadvalue(const char* key, int32_t def, int32_t min, int32_t max);
// Rewrites the file with the key's first line replaced by "key=value\n"
// (later lines of the key dropped, every other line kept byte for byte), or
// that line appended. 1 written; 0 when the file cannot be read, the text
// would pass 1024 bytes or the replace fails (the old file then stays).
int savevalue(const char* key, int32_t value);
// The file's path; empty when the settings path gave none.
const char* path(void);

}  // namespace vask_display
