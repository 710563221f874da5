// The crash report, written when the guest reaches a state the runner cannot
// go on from (a runaway fiber stack, the bus watchdog, a failed input-script
// assertion): the reason, the frame, the last bus access, the 68000
// registers, a stack walk for return addresses and the trail of recent
// translated-block transitions, with ROM addresses named from an optional
// symbol file (annotations_from_disasm.csv beside the ROM). To a stream, or
// to stderr and appended to the crash log. Main thread; the table is loaded
// once at start-up and then only read.
#pragma once

#include <cstdint>
#include <cstdio>

struct M68kCpu;

enum : uint32_t { CRASH_REPORT_TRAIL = 64 };

// Reads the symbol file at path: one "address,name[,...]" line an entry
// (hexadecimal address, "0x" allowed), comments "#" and header lines "addr,"
// or "address," skipped, sorted by address. The number of entries; 0 (an
// earlier table kept) when path is null or does not open.
int crash_report_load_symbols(const char* path);
// The name of the entry with the greatest address not above address, when it
// lies at most 256 bytes below; null otherwise.
const char* crash_report_lookup(uint32_t address);
// Records a block transition at address in the trail; the new total.
uint32_t crash_report_record_block(uint32_t address);
// The last min(total, 64, capacity) addresses of the trail, oldest first,
// into out; their number. *total (when given) gets every record made.
uint32_t crash_report_recent_blocks(uint32_t* out, uint32_t capacity, uint32_t* total);
// The crash log's path (at most 255 characters kept; a relative one under
// the runner's file folder), or null to disable the log. The runner keeps
// the default, "last_error.log" in its file folder.
void crash_report_set_log_path(const char* path);
// The report onto stream; with cpu null no registers and no stack walk. The
// walk reads the longs stored at A7 + 0, 2, 4 ... (at most 256 bytes, 12
// addresses), never a byte outside the 64 KiB of work RAM.
void crash_report_dump(FILE* stream, const char* reason, const M68kCpu* cpu, uint32_t address, int is_write,
                       uint64_t frame);
// A start-up refusal (the printf-style text, one or more lines): on stderr,
// then appended to the crash log under a dated "start-up refused" header, so
// that a program that started this one without its streams (the hub) can
// tell the player why it ended. Returns; the caller ends the process.
void crash_report_refusal(const char* format, ...);
// The report on stderr (flushed), then appended to the crash log under a
// dated header. Returns; the caller ends the process.
void crash_report_dump_persistent(const char* reason, const M68kCpu* cpu, uint32_t address, int is_write,
                                  uint64_t frame);
