// What the crash report and the crash log share.
#pragma once

#include <cstdio>

// The crash log opened for appending with its dated header written
// ("crash", "start-up refused"), or null when the log is off or cannot be
// opened. The caller closes it.
FILE* crash_log_open_entry(const char* kind);
