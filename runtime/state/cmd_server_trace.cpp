// The command server's write traces: the FM-write trace behind the core's
// FM hook, and the memory-write log behind its write hook (started by
// command or from the command line). Each is inactive (no file, no hook) or
// active (file open, hook installed). A write that fails stops it.
//
// Sections: shared; the FM trace; the memory-write log.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/host_services.h"
#include "runtime/state/cmd_server_internal.h"

namespace {

// ---- Shared ----------------------------------------------------------------------

const char kFmTraceName[] = "fm_trace_native.log";
// Used by the command only; a start through cmd_server_mem_write_log_start_ranges brings its own
// path.
const char kWriteLogName[] = "mem_write_log_native.log";

// The low 24 bits of the four longs on the guest stack from A7 up.
void stack_returns(uint32_t out[4]) {
  // The longs are taken as they lie, so if a routine has pushed registers, those appear among the
  // values in place of return addresses.
  const uint32_t a7 = g_cpu.a[7];
  for (uint32_t i = 0; i < 4; ++i) out[i] = cmd_server_stack_read32(a7 + 4 * i) & 0xFFFFFFu;
}

// Closes f; false when a buffered write failed on the way.
bool close_file(FILE** f) {
  // No open file counts as success, which lets the stop functions run when nothing is active.
  if (!*f) return true;
  // fclose writes out what is still buffered, so a full disk may show up only here.
  const bool ok = fclose(*f) == 0;
  *f = nullptr;
  return ok;
}

// ---- The FM trace ------------------------------------------------------------------

FILE* s_fm_trace_file;
bool s_fm_trace_active;
// Kept after a stop, so the status reply and the "off" message still give the last trace's length;
// only a new start sets it to 0.
int32_t s_fm_trace_frame_count;
int32_t s_fm_trace_max_frames;

// Closes the file and unhooks; says so when a write failed (now or earlier).
void fm_trace_stop(bool failed) {
  // close_file stands first in the || so that the file is closed even when failed is already true.
  failed = !close_file(&s_fm_trace_file) || failed;
  s_fm_trace_active = false;
  g_fm_write_trace_fn = nullptr;
  if (failed) fprintf(stderr, "[FM-TRACE] write failed; trace stopped\n");
}

}  // namespace

// Writes one line per call, stamped with the number of ticks since the start. A failed write stops
// the trace from inside the hook, and the file test makes a later call harmless.
void fm_trace_callback(uint32_t address, uint32_t value, uint32_t master_cycle) {
  if (!s_fm_trace_file) return;
  uint32_t ret[4];
  stack_returns(ret);
  if (fprintf(s_fm_trace_file, "%d %u 0x%06X 0x%02X 0x%06X 0x%06X 0x%06X 0x%06X 0x%06X\n", s_fm_trace_frame_count,
              master_cycle, address, value & 0xFFu, g_cpu.a[7] & 0xFFFFFFu, ret[0], ret[1], ret[2], ret[3]) < 0)
    fm_trace_stop(true);
}

bool cmd_fm_trace_active(void) { return s_fm_trace_active; }

void cmd_server_fm_trace_tick(void) {
  if (!s_fm_trace_active) return;
  // With a limit of 2, the first tick moves the count to 1 and the second to 2, which stops the
  // trace; its lines then carry frames 0 and 1.
  if (++s_fm_trace_frame_count < s_fm_trace_max_frames) return;
  fm_trace_stop(false);
  fprintf(stderr, "[FM-TRACE] Captured %d frames\n", s_fm_trace_frame_count);
}

// Without an "action" it only reports. "off" also succeeds when no trace is running, and "on"
// during a trace starts a new one over the same file.
void cmd_fm_trace(int32_t id, const char* line, CmdPollResult*) {
  char action[16];
  char text[320];
  if (!json_get_str(line, "action", action, sizeof action - 1)) {
    snprintf(text, sizeof text, "{\"id\":%d,\"active\":%s,\"frames\":%d}", id, s_fm_trace_active ? "true" : "false",
             s_fm_trace_frame_count);
    send_response(text);
    return;
  }
  if (strcmp(action, "off") == 0) {
    fm_trace_stop(false);
    fprintf(stderr, "[FM-TRACE] Stopped (%d frames)\n", s_fm_trace_frame_count);
    send_ok(id);
    return;
  }
  if (strcmp(action, "on") != 0) {
    send_err(id, "action must be on or off");
    return;
  }
  int32_t frames = json_get_int(line, "frames", CMD_FM_TRACE_FRAMES);
  // A missing, non-numeric, zero or negative "frames" all end up as the default, so a trace
  // started here has a limit.
  if (frames <= 0) frames = CMD_FM_TRACE_FRAMES;
  // The running trace must be closed before fopen empties the same file. If the open then fails,
  // the trace stays inactive.
  fm_trace_stop(false);
  const char* path = exe_relative(kFmTraceName);
  s_fm_trace_file = fopen(path, "w");
  if (!s_fm_trace_file) {
    send_err(id, "failed to open trace file");
    return;
  }
  fprintf(s_fm_trace_file, "# frame master_cycle address value a7 ret0 ret1 ret2 ret3\n");
  s_fm_trace_frame_count = 0;
  s_fm_trace_max_frames = frames;
  // The hook goes in after the header and the counter reset, so the first traced line follows the
  // header and starts at frame 0.
  g_fm_write_trace_fn = fm_trace_callback;
  s_fm_trace_active = true;
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"max_frames\":%d,\"start_frame\":%llu}", id,
           kFmTraceName, frames, static_cast<unsigned long long>(s_current_frame));
  send_response(text);
  fprintf(stderr, "[FM-TRACE] Started: %s (%d frames)\n", path, frames);
}

// ---- The memory-write log ------------------------------------------------------------

namespace {

FILE* s_mem_write_log_file;
bool s_mem_write_log_active;
int32_t s_mem_write_log_frame_count;
int32_t s_mem_write_log_max_frames;  // 0 or less: no limit
// The count and the ranges outlive a stop; the status reply goes on showing the last count.
int32_t s_mem_write_log_watch_count;
// Both bounds are inclusive 24-bit addresses with lo not above hi; a single address has the same
// value in both.
uint32_t s_mem_write_log_watch_lo[CMD_WRITE_LOG_RANGES];
uint32_t s_mem_write_log_watch_hi[CMD_WRITE_LOG_RANGES];

// Closes the file and unhooks; says so when a write failed (now or earlier).
void write_log_stop(bool failed) {
  failed = !close_file(&s_mem_write_log_file) || failed;
  s_mem_write_log_active = false;
  g_mem_write_trace_fn = nullptr;
  if (failed) fprintf(stderr, "[MEM-WRITE-LOG] write failed; log stopped\n");
}

const char kWriteLogHeader[] =
    "# wall_frame internal_frame game_mode address value a7 ret0 ret1 ret2 ret3 target_cycle yield\n";

// Opens path for a new log over the ranges held (the running one stops
// first); false when it does not open.
bool write_log_open(const char* path) {
  // Stopping first matters when path is the file already being written. It also means that a
  // failed open still ends the old log.
  write_log_stop(false);
  s_mem_write_log_file = fopen(path, "w");
  return s_mem_write_log_file != nullptr;
}

// Call it last, with the file open, the ranges filled and the header written, because writes can
// be logged from the moment the hook is set.
void write_log_arm(int32_t max_frames) {
  s_mem_write_log_frame_count = 0;
  s_mem_write_log_max_frames = max_frames;
  g_mem_write_trace_fn = mem_write_log_callback;
  s_mem_write_log_active = true;
}

// Commas count as blanks, so "1,,2" and "1 2" give the same list.
bool blank_or_comma(char c) { return c == '\t' || c == '\n' || c == ' ' || c == ','; }

}  // namespace

void mem_write_log_callback(uint32_t address, uint8_t value, uint32_t cycle) {
  if (!s_mem_write_log_file) return;
  // Guest addresses are compared in 24 bits: a write to 0xFFFFF604 matches a watch on 0xFFF604.
  const uint32_t a = address & 0xFFFFFFu;
  for (int32_t i = 0; i < s_mem_write_log_watch_count; ++i) {
    if (a < s_mem_write_log_watch_lo[i] || a > s_mem_write_log_watch_hi[i]) continue;
    uint32_t ret[4];
    stack_returns(ret);
    // The game's own frame counter is read from guest memory at the time of the write, so it can
    // differ from the log's tick count in the first column.
    const uint32_t internal_frame = cmd_server_stack_read32(g_game_layout.frame_counter_addr);
    const uint8_t game_mode = g_ram[g_game_layout.game_mode_addr & 0xFFFFu];
    if (fprintf(s_mem_write_log_file, "%d %u %u 0x%06X 0x%02X 0x%06X 0x%06X 0x%06X 0x%06X 0x%06X %u %llu \n",
                s_mem_write_log_frame_count, internal_frame, unsigned(game_mode), a, unsigned(value),
                g_cpu.a[7] & 0xFFFFFFu, ret[0], ret[1], ret[2], ret[3], cycle,
                static_cast<unsigned long long>(g_chunk_yield_count)) < 0)
      write_log_stop(true);
    // The first matching range ends the search, so a write inside overlapping ranges is logged
    // once. Leaving here also matters after a failure, when the file is already closed.
    return;
  }
}

bool cmd_mem_write_log_active(void) { return s_mem_write_log_active; }

void cmd_server_mem_write_log_tick(void) {
  if (!s_mem_write_log_active) return;
  ++s_mem_write_log_frame_count;
  // A limit of 0 keeps the log running until it is turned off, restarted or fails to write.
  if (s_mem_write_log_max_frames <= 0 || s_mem_write_log_frame_count < s_mem_write_log_max_frames) return;
  write_log_stop(false);
  fprintf(stderr, "[MEM-WRITE-LOG] Captured %d frames\n", s_mem_write_log_frame_count);
}

// Returns 1 once the log runs, otherwise 0. Bad arguments are refused before write_log_open, so
// they leave a running log as it was. lo and hi must each hold count entries.
int cmd_server_mem_write_log_start_ranges(const uint32_t* lo, const uint32_t* hi, int count, int frames,
                                          const char* path) {
  if (count < 1 || count > int(CMD_WRITE_LOG_RANGES) || !path) return 0;
  if (!write_log_open(path)) return 0;
  s_mem_write_log_watch_count = count;
  fputs(kWriteLogHeader, s_mem_write_log_file);
  fputs("# watching:", s_mem_write_log_file);
  for (int i = 0; i < count; ++i) {
    // Bounds given in reverse are swapped after masking: 0xFFF700 and 0xFF0000 become
    // 0xFF0000-0xFFF700.
    uint32_t a = lo[i] & 0xFFFFFFu, b = hi[i] & 0xFFFFFFu;
    if (a > b) {
      const uint32_t t = a;
      a = b;
      b = t;
    }
    s_mem_write_log_watch_lo[i] = a;
    s_mem_write_log_watch_hi[i] = b;
    if (a == b) fprintf(s_mem_write_log_file, " 0x%06X", a);
    else fprintf(s_mem_write_log_file, " 0x%06X-0x%06X", a, b);
  }
  fputc('\n', s_mem_write_log_file);
  // Zero or negative frames mean no limit here, while the command turns them into its default.
  write_log_arm(frames >= 0 ? frames : 0);
  fprintf(stderr, "[MEM-WRITE-LOG] Started (CLI): %s (%d addrs, %d frames)\n", path, count, frames);
  return 1;
}

// Passing one array as both bounds makes each address a range of one byte.
int cmd_server_mem_write_log_start(const uint32_t* addresses, int count, int frames, const char* path) {
  return cmd_server_mem_write_log_start_ranges(addresses, addresses, count, frames, path);
}

// The whole list is parsed into a local array before the running log is touched, so a refused
// request changes neither that log nor its ranges.
void cmd_memory_write_log(int32_t id, const char* line, CmdPollResult*) {
  char action[16];
  char text[320];
  if (!json_get_str(line, "action", action, sizeof action - 1)) {
    snprintf(text, sizeof text, "{\"id\":%d,\"active\":%s,\"frames\":%d,\"addrs\":%d}", id,
             s_mem_write_log_active ? "true" : "false", s_mem_write_log_frame_count, s_mem_write_log_watch_count);
    send_response(text);
    return;
  }
  if (strcmp(action, "off") == 0) {
    write_log_stop(false);
    fprintf(stderr, "[MEM-WRITE-LOG] Stopped (%d frames)\n", s_mem_write_log_frame_count);
    send_ok(id);
    return;
  }
  if (strcmp(action, "on") != 0) {
    send_err(id, "action must be on or off");
    return;
  }
  const char* p = json_member(line, "addrs");
  if (!p) {
    send_err(id, "missing addrs array");
    return;
  }
  p = strchr(p, '[');
  if (!p) {
    send_err(id, "addrs must be an array");
    return;
  }
  // Up to 32 unsigned numbers of any base C reads (0x hexadecimal, a leading
  // 0 octal); anything else in the list refuses the request.
  uint32_t addrs[CMD_WRITE_LOG_RANGES];
  int32_t n = 0;
  for (++p; n < int32_t(CMD_WRITE_LOG_RANGES);) {
    while (blank_or_comma(*p)) ++p;
    // The end of the line closes the list as well as a bracket does. After 32 numbers the loop
    // ends without looking at the rest.
    if (*p == ']' || *p == 0) break;
    char* end;
    const unsigned long value = strtoul(p, &end, 0);
    // strtoul leaves end at p when it finds no number; without this test the loop would never
    // advance.
    if (end == p) {
      send_err(id, "addrs must hold numbers");
      return;
    }
    addrs[n++] = uint32_t(value) & 0xFFFFFFu;
    p = end;
  }
  if (n == 0) {
    send_err(id, "addrs empty");
    return;
  }
  int32_t frames = json_get_int(line, "frames", CMD_WRITE_LOG_FRAMES);
  if (frames <= 0) frames = CMD_WRITE_LOG_FRAMES;
  const char* path = exe_relative(kWriteLogName);
  if (!write_log_open(path)) {
    send_err(id, "failed to open log file");
    return;
  }
  // The old log is stopped by now, so no write can be matched against a half-filled list.
  s_mem_write_log_watch_count = n;
  fputs(kWriteLogHeader, s_mem_write_log_file);
  fputs("# watching:", s_mem_write_log_file);
  for (int32_t i = 0; i < n; ++i) {
    s_mem_write_log_watch_lo[i] = s_mem_write_log_watch_hi[i] = addrs[i];
    fprintf(s_mem_write_log_file, " 0x%06X", addrs[i]);
  }
  fputc('\n', s_mem_write_log_file);
  write_log_arm(frames);
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"max_frames\":%d,\"addrs\":%d}", id,
           kWriteLogName, frames, n);
  send_response(text);
  fprintf(stderr, "[MEM-WRITE-LOG] Started: %s (%d addrs, %d frames)\n", path, n, frames);
}
