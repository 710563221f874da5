// Runner services the execution core and the machine use: the file folder,
// the crash report (crash_report.h), the pacing mode, the yield log and the
// widescreen margin.
//
// host_services.cpp holds a minimal file folder until the runner's start-up
// replaces it under the same names; the pacing mode is defined by pacing
// (host_pacing.cpp), the crash report by crash_report.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/host/crash_report.h"

// name appended to the runner's file folder (GENESIS_USER_DIR when set, else the
// program's folder), in one static buffer (at most 512 characters) that the next
// call overwrites. A longer path is never cut: "" after a line that says so.
const char* exe_relative(const char* name);
// A path as the runner's file calls take it (state files, screenshots): one
// that starts with "/" or "\" or with a drive letter and ":" unchanged, any
// other under the runner's file folder as exe_relative puts it; into out. 1,
// or 0 for a null or empty path or one that does not fit in cap.
int resolve_runner_path(const char* path, char* out, size_t cap);

// Pacing mode of the run: 1 "accurate", 0 "fiber" (until start-up sets it).
extern uint32_t g_pacing_mode;
// Yield log opened by the runner's --yield-log option (none when off).
extern FILE* g_yield_log_file;
// Extra widescreen width of the frame, pixels; carried by the "sched" section.
extern uint32_t g_ws_margin;
