// The crash report's symbol table and block trail: ROM addresses named from
// an optional symbol file (annotations_from_disasm.csv beside the ROM), and
// the ring of the 64 most recent translated-block transitions. The report
// itself (crash_report_dump_persistent) is host_services.cpp's. Main thread;
// the table is loaded once at start-up and then only read.
#pragma once

#include <cstdint>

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
