// Stand-ins for the command server's frame timing ring, FM-write trace and
// memory-write log until they land: nothing is kept, traced or logged, and
// the command-line write log cannot be armed.
#include "runtime/state/cmd_server.h"

void cmd_server_record_timing(uint32_t, const uint32_t*) {}
void cmd_server_fm_trace_tick(void) {}
void cmd_server_mem_write_log_tick(void) {}
int cmd_server_mem_write_log_start_ranges(const uint32_t*, const uint32_t*, int, int, const char*) { return 0; }
