// The crash report: its symbol table (read from the CSV symbol file), its
// block trail, the report and the crash log. Nothing in this system's
// generated code records blocks, so the trail stays empty unless a caller
// records them.
//
// Sections: the symbol table; the block trail; the report; the crash log.
#include "runtime/host/crash_report.h"
#include "runtime/host/crash_report_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/host/host_services.h"

namespace {

// ---- The symbol table ------------------------------------------------------------

struct Symbol {
  // One named address. Each entry owns its name, a malloc copy that free_symbols releases, and the
  // array is in address order once a load has finished. Lookups hand out the stored pointer, so a
  // name is good only until a later load opens its file.
  uint32_t address;
  char* name;
};

Symbol* s_symbols;
// Entries in use; the capacity below counts the entries allocated, not bytes.
int32_t s_symbol_count;
int32_t s_symbol_capacity;

// Leaves a null array with zero capacity, so the next add_line starts again from a realloc of
// null, which allocates like malloc.
void free_symbols(void) {
  for (int32_t i = 0; i < s_symbol_count; ++i) free(s_symbols[i].name);
  free(s_symbols);
  s_symbols = nullptr;
  s_symbol_count = s_symbol_capacity = 0;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One line of the file; false when memory ran out (loading stops there).
bool add_line(char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  // Header lines have to go before the parsing below: the a, d, d that begin "addr," are
  // hexadecimal digits and would read as address $ADD.
  if (!*line || *line == '\n' || *line == '\r' || *line == '#' || strncmp(line, "addr,", 5) == 0 ||
      strncmp(line, "address,", 8) == 0)
    return true;
  char* comma = strchr(line, ',');
  if (!comma) return true;
  const char* p = line;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint32_t address = 0;
  // Stops at the comma or at the first character that is no hexadecimal digit, so "0x1A2B,Foo"
  // gives $1A2B.
  for (int d; p < comma && (d = hex_digit(*p)) >= 0; ++p) address = address * 16 + uint32_t(d);
  // A zero result has two causes. "0,Start" names address 0 and is kept; "name,Start" has no
  // leading digit and is skipped.
  if (address == 0 && line[0] != '0') return true;
  char* name = comma + 1;
  char* end = strchr(name, ',');
  // Without a further column the name runs to the end of the line. Only trailing blanks are
  // trimmed: "Foo ,note" gives "Foo", while a space right after the first comma stays in the name.
  if (!end) end = name + strlen(name);
  while (end > name && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
  if (end == name) return true;
  if (s_symbol_count == s_symbol_capacity) {
    const int32_t capacity = s_symbol_capacity ? s_symbol_capacity * 2 : 1024;
    Symbol* grown = static_cast<Symbol*>(realloc(s_symbols, size_t(capacity) * sizeof(Symbol)));
    // A failed realloc leaves the old block alive and s_symbols still points to it, so the entries
    // read so far remain usable.
    if (!grown) return false;
    s_symbols = grown;
    s_symbol_capacity = capacity;
  }
  const size_t n = size_t(end - name);
  char* copy = static_cast<char*>(malloc(n + 1));
  // The count has not moved yet, so a failure here leaves no half-made entry behind.
  if (!copy) return false;
  memcpy(copy, name, n);
  copy[n] = 0;
  s_symbols[s_symbol_count++] = Symbol{address, copy};
  return true;
}

// The entry with the greatest address not above address, or null: the
// first entry above it, then one back.
const Symbol* entry_at_or_below(uint32_t address) {
  const Symbol* begin = s_symbols;
  // Needs the sorted table. With entries at $200 and $300, $2FF finds $300 and steps back to $200;
  // $1FF finds the first entry and gives null, as does an empty table. Of entries sharing an
  // address, the last in the array is taken.
  const Symbol* above =
      std::upper_bound(begin, begin + s_symbol_count, address, [](uint32_t a, const Symbol& s) { return a < s.address; });
  return above == begin ? nullptr : above - 1;
}

// "$%06X name" on the entry, "$%06X name+distance" within 512 bytes above
// it, else "$%06X".
void address_text(uint32_t address, char* out, size_t cap) {
  const Symbol* s = entry_at_or_below(address);
  // The distance is printed in decimal: with a symbol at $1000, $1200 shows "+512" and $1201 shows
  // no name.
  const uint32_t distance = s ? address - s->address : 0;
  if (s && distance == 0)
    snprintf(out, cap, "$%06X %s", address, s->name);
  else if (s && distance <= 512)
    snprintf(out, cap, "$%06X %s+%u", address, s->name, distance);
  else
    snprintf(out, cap, "$%06X", address);
}

// ---- The block trail -----------------------------------------------------------------

uint32_t s_block_ring[CRASH_REPORT_TRAIL];
// Counts up without being reduced; the modulo is applied at each use of the ring.
uint32_t s_block_head;
uint32_t s_block_total;

// ---- The report -------------------------------------------------------------------

void stack_walk(FILE* out, uint32_t a7) {
  fprintf(out, "\n  Stack walk (A7=$%06X, scanning for return addresses):\n", a7 & 0xFFFFFFu);
  // The long stored at A7 + j, read byte by byte from work RAM, only while
  // all four bytes lie inside it.
  const uint32_t s = a7 & 0xFFFFu;
  uint32_t printed = 0;
  // Steps by two because a long may start at any even offset, so neighbouring candidates overlap.
  // With s = $FFF8 only offsets 0, 2 and 4 are read, as a long at 6 would run past the end of RAM.
  for (uint32_t j = 0; j < 256u && s + j + 3 < GLUE_RAM_SIZE && printed < 12u; j += 2) {
    const uint8_t* b = g_ram + s + j;
    const uint32_t c = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    // The 68000 fetches instructions from even addresses only, so an odd value cannot be a return
    // address.
    if (c == 0 || c == 0xFFFFFFFFu || (c & 1)) continue;
    // The 68000 has a 24-bit address bus, so the top byte is dropped before the range test.
    const uint32_t a = c & 0xFFFFFFu;
    if (a < 0x200 || a > 0x3FFFFF) continue;
    char text[128];
    address_text(a, text, sizeof text);
    fprintf(out, "    [SP+$%03X] %s\n", j, text);
    printed += 1;
  }
  if (printed == 0) fprintf(out, "    (no plausible return addresses found in top 256 bytes)\n");
}

void trail(FILE* out) {
  if (s_block_total == 0) {
    fprintf(out, "\n  Recent execution trail: (empty \xE2\x80\x94 rdb_on_block hooks not firing;\n");
    fprintf(out, "                            regen with --reverse-debug to populate)\n");
    return;
  }
  uint32_t blocks[CRASH_REPORT_TRAIL];
  uint32_t total = 0;
  const uint32_t n = crash_report_recent_blocks(blocks, CRASH_REPORT_TRAIL, &total);
  fprintf(out, "\n  Recent execution trail (last %u of %u block transitions):\n", n, total);
  for (uint32_t i = 0; i < n; ++i) {
    char text[128];
    address_text(blocks[i], text, sizeof text);
    fprintf(out, "    [%2u] %s\n", i, text);
  }
}

}  // namespace

// The file is opened before the old table is freed, which is what keeps that table when the open
// fails. Running out of memory ends the reading early, but the entries already added are still
// sorted and counted.
int crash_report_load_symbols(const char* path) {
  if (!path || !*path) return 0;
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  free_symbols();
  char line[512];
  while (fgets(line, sizeof line, f))
    if (!add_line(line)) break;
  fclose(f);
  std::sort(s_symbols, s_symbols + s_symbol_count,
            [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
  return s_symbol_count;
}

const char* crash_report_lookup(uint32_t address) {
  const Symbol* hit = entry_at_or_below(address);
  // A tighter limit than address_text uses: 257 bytes above a symbol this gives null, while the
  // report still prints the name with its distance.
  return hit && address - hit->address <= 256 ? hit->name : nullptr;
}

uint32_t crash_report_record_block(uint32_t address) {
  s_block_ring[s_block_head % CRASH_REPORT_TRAIL] = address;
  s_block_head += 1;
  return ++s_block_total;
}

uint32_t crash_report_recent_blocks(uint32_t* out, uint32_t capacity, uint32_t* total) {
  uint32_t n = std::min(std::min(s_block_total, uint32_t(CRASH_REPORT_TRAIL)), capacity);
  // After 70 records with room for 64, this starts at slot (70 - 64) % 64 = 6, the oldest one
  // kept, and wraps round to slot 5, the newest. With capacity 10 it starts at slot 60.
  for (uint32_t i = 0; i < n; ++i) out[i] = s_block_ring[(s_block_head - n + i) % CRASH_REPORT_TRAIL];
  if (total) *total = s_block_total;
  return n;
}

void crash_report_dump(FILE* out, const char* reason, const M68kCpu* cpu, uint32_t address, int is_write,
                       uint64_t frame) {
  static const char rule[] = "=========================================================================";
  static_assert(sizeof rule == 74, "the rule is 73 characters");
  fprintf(out, "\n%s\n", rule);
  fprintf(out, "  CRASH REPORT  frame=%llu  reason: %s\n", (unsigned long long)frame,
          reason ? reason : "(unspecified)");
  fprintf(out, "%s\n", rule);
  fprintf(out, "  Last access: %s $%06X\n", is_write ? "WRITE" : "READ", address);
  // Only the registers and the stack walk depend on cpu; the trail and the symbol count follow in
  // either case.
  if (cpu) {
    fprintf(out, "\n  Registers:\n");
    fprintf(out, "    D0=$%08X D1=$%08X D2=$%08X D3=$%08X\n", cpu->d[0], cpu->d[1], cpu->d[2], cpu->d[3]);
    fprintf(out, "    D4=$%08X D5=$%08X D6=$%08X D7=$%08X\n", cpu->d[4], cpu->d[5], cpu->d[6], cpu->d[7]);
    fprintf(out, "    A0=$%08X A1=$%08X A2=$%08X A3=$%08X\n", cpu->a[0], cpu->a[1], cpu->a[2], cpu->a[3]);
    fprintf(out, "    A4=$%08X A5=$%08X A6=$%08X A7=$%08X (SP)\n", cpu->a[4], cpu->a[5], cpu->a[6], cpu->a[7]);
    fprintf(out, "    SR=$%04X\n", cpu->sr);
    stack_walk(out, cpu->a[7]);
  }
  trail(out);
  fprintf(out, "\n  Symbol table: %d entries loaded%s\n", s_symbol_count,
          s_symbol_count == 0 ? "  (call crash_report_load_symbols at startup)" : "");
  fprintf(out, "%s\n", rule);
}

void crash_report_dump_persistent(const char* reason, const M68kCpu* cpu, uint32_t address, int is_write,
                                  uint64_t frame) {
  // The stream comes first and is flushed, so the report is out even when the log is off or cannot
  // be opened.
  crash_report_dump(stderr, reason, cpu, address, is_write, frame);
  fflush(stderr);
  FILE* log = crash_log_open_entry("crash");
  if (!log) return;
  crash_report_dump(log, reason, cpu, address, is_write, frame);
  fclose(log);
}
