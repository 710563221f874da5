// The crash report's symbol table (read from the CSV symbol file) and its
// block trail. Nothing in this system's generated code records blocks, so
// the trail stays empty unless a caller records them.
//
// Sections: the symbol table; the block trail.
#include "runtime/host/crash_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ---- The symbol table ------------------------------------------------------------

struct Symbol {
  uint32_t address;
  char* name;
};

Symbol* s_symbols;
int32_t s_symbol_count;
int32_t s_symbol_capacity;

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
  if (!*line || *line == '\n' || *line == '\r' || *line == '#' || strncmp(line, "addr,", 5) == 0 ||
      strncmp(line, "address,", 8) == 0)
    return true;
  char* comma = strchr(line, ',');
  if (!comma) return true;
  const char* p = line;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint32_t address = 0;
  for (int d; p < comma && (d = hex_digit(*p)) >= 0; ++p) address = address * 16 + uint32_t(d);
  if (address == 0 && line[0] != '0') return true;
  char* name = comma + 1;
  char* end = strchr(name, ',');
  if (!end) end = name + strlen(name);
  while (end > name && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n')) --end;
  if (end == name) return true;
  if (s_symbol_count == s_symbol_capacity) {
    const int32_t capacity = s_symbol_capacity ? s_symbol_capacity * 2 : 1024;
    Symbol* grown = static_cast<Symbol*>(realloc(s_symbols, size_t(capacity) * sizeof(Symbol)));
    if (!grown) return false;
    s_symbols = grown;
    s_symbol_capacity = capacity;
  }
  const size_t n = size_t(end - name);
  char* copy = static_cast<char*>(malloc(n + 1));
  if (!copy) return false;
  memcpy(copy, name, n);
  copy[n] = 0;
  s_symbols[s_symbol_count++] = Symbol{address, copy};
  return true;
}

// ---- The block trail -----------------------------------------------------------------

uint32_t s_block_ring[CRASH_REPORT_TRAIL];
uint32_t s_block_head;
uint32_t s_block_total;

}  // namespace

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
  // The first entry above address, then one back.
  const Symbol* first = s_symbols;
  const Symbol* end = s_symbols + s_symbol_count;
  const Symbol* above =
      std::upper_bound(first, end, address, [](uint32_t a, const Symbol& s) { return a < s.address; });
  if (above == first) return nullptr;
  const Symbol& hit = above[-1];
  return address - hit.address <= 256 ? hit.name : nullptr;
}

uint32_t crash_report_record_block(uint32_t address) {
  s_block_ring[s_block_head % CRASH_REPORT_TRAIL] = address;
  s_block_head += 1;
  return ++s_block_total;
}

uint32_t crash_report_recent_blocks(uint32_t* out, uint32_t capacity, uint32_t* total) {
  uint32_t n = std::min(std::min(s_block_total, uint32_t(CRASH_REPORT_TRAIL)), capacity);
  for (uint32_t i = 0; i < n; ++i) out[i] = s_block_ring[(s_block_head - n + i) % CRASH_REPORT_TRAIL];
  if (total) *total = s_block_total;
  return n;
}
