/*
 * Looks up one value in INI text in a single pass, without allocating. hub_ini_value takes a line
 * at a time, keeps in one flag whether the latest section header matched, and returns at the first
 * matching key under it. Its helpers narrow and compare pointer pairs into the caller's buffer, so
 * the text needs no terminator.
 */
#include "hub/hub_ini.h"

#include <cstring>

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

void trim(const char*& b, const char*& e) {
  while (b < e && blank(*b)) b++;
  while (e > b && (blank(e[-1]) || e[-1] == '\r')) e--;
}

bool same_name(const char* b, const char* e, const char* name) {
  const size_t n = std::strlen(name);
  if (size_t(e - b) != n) return false;
  for (size_t i = 0; i < n; i++) {
    char x = b[i], y = name[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

int hub_ini_value(const char* text, size_t length, const char* section, const char* key, char* out, size_t cap,
                  size_t* full_length) {
  if (out && cap > 0) out[0] = 0;
  if (full_length) *full_length = 0;
  if (!text || !section || !key) return 0;
  const char* p = text;
  const char* end = text + length;
  bool in_section = false;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* line_end = nl ? nl : end;
    const char* b = p;
    const char* e = line_end;
    // Moved on before the checks below, since each continue would otherwise read the same line
    // forever.
    p = nl ? nl + 1 : end;
    trim(b, e);
    if (b == e || *b == ';' || *b == '#') continue;
    if (*b == '[') {
      const char* close = static_cast<const char*>(std::memchr(b, ']', size_t(e - b)));
      // A header without its bracket is skipped and the current section goes on.
      if (!close) continue;
      const char* nb = b + 1;
      const char* ne = close;
      trim(nb, ne);
      in_section = same_name(nb, ne, section);
      continue;
    }
    if (!in_section) continue;
    const char* eq = static_cast<const char*>(std::memchr(b, '=', size_t(e - b)));
    if (!eq) continue;
    const char* kb = b;
    const char* ke = eq;
    trim(kb, ke);
    if (!same_name(kb, ke, key)) continue;
    const char* vb = eq + 1;
    const char* ve = e;
    trim(vb, ve);
    const size_t n = size_t(ve - vb);
    if (full_length) *full_length = n;
    if (out && cap > 0) {
      // One byte is kept for the terminator: a value of 10 bytes with cap 8 leaves 7 in out, while
      // full_length says 10.
      const size_t kept = n < cap - 1 ? n : cap - 1;
      std::memcpy(out, vb, kept);
      out[kept] = 0;
    }
    return 1;
  }
  return 0;
}
