// Request members by text search, hexadecimal arguments, the escaper for
// echoed client strings and the growable reply builder.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/state/cmd_server_internal.h"

namespace {

// Reads members out of a request line by plain text search and builds replies in a buffer that
// doubles when full. The json_get readers find a name through json_member, then return the
// fallback or false if the value is not of the wanted kind. For a reply, jb_init comes first, the
// appenders add at the end and jb_free releases the buffer. A failed allocation sticks, so later
// appends do nothing.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of member key after the spaces and colons that follow it.
const char* member_value(const char* line, const char* key) {
  const char* p = json_member(line, key);
  if (!p) return nullptr;
  while (*p == ' ' || *p == ':') ++p;
  return p;
}

bool grow(JsonBuilder* jb, size_t needed) {
  // A builder that never got its buffer has capacity 0, which doubling cannot raise, so this test
  // must come first.
  if (jb->failed) return false;
  size_t capacity = jb->capacity;
  while (jb->length + needed + 1 > capacity) capacity *= 2;
  if (capacity == jb->capacity) return true;
  // On failure realloc leaves the old block alone, so jb->text stays owned and jb_free still
  // releases it.
  char* text = static_cast<char*>(realloc(jb->text, capacity));
  if (!text) {
    jb->failed = true;
    return false;
  }
  jb->text = text;
  jb->capacity = capacity;
  return true;
}

}  // namespace

// The closing quote is compared too, so "addr" does not match "addrs"; the result points just past
// that quote.
const char* json_member(const char* line, const char* key) {
  const size_t n = strlen(key);
  for (const char* p = strchr(line, '"'); p; p = strchr(p + 1, '"'))
    if (strncmp(p + 1, key, n) == 0 && p[1 + n] == '"') return p + n + 2;
  return nullptr;
}

int32_t json_get_int(const char* line, const char* key, int32_t fallback) {
  const char* p = member_value(line, key);
  if (!p || !(is_digit(*p) || *p == '-')) return fallback;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (!is_digit(*p)) return fallback;
  // Past 32 signed bits the text is not taken as a number.
  const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
  int64_t value = 0;
  for (; is_digit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Testing after each digit keeps the 64-bit value from overflowing on long input; -2147483648
    // passes, 2147483648 gives the fallback.
    if (value > limit) return fallback;
  }
  return int32_t(negative ? -value : value);
}

// out needs limit + 1 bytes. Longer text is cut to limit and still returns true.
bool json_get_str(const char* line, const char* key, char* out, size_t limit) {
  out[0] = 0;
  const char* p = member_value(line, key);
  if (!p || *p != '"') return false;
  ++p;
  size_t n = 0;
  while (p[n] && p[n] != '"' && n < limit) ++n;
  memcpy(out, p, n);
  out[n] = 0;
  return true;
}

// Stops at the first non-hex character, so "0x1Fz" gives 31 and empty text 0; past 32 bits it
// returns 0xFFFFFFFF.
uint32_t hex_to_u32(const char* text) {
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  uint64_t value = 0;
  for (int d; (d = hex_digit(*text)) >= 0; ++text) {
    value = value * 16 + uint64_t(d);
    if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return uint32_t(value);
}

size_t json_escape(const char* text, char* out) {
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p < 32) continue;
    const bool escaped = *p == '"' || *p == '\\';
    if (n + (escaped ? 2 : 1) > CMD_ECHO_MAX) break;
    if (escaped) out[n++] = '\\';
    out[n++] = char(*p);
  }
  out[n] = 0;
  return n;
}

bool jb_init(JsonBuilder* jb) {
  jb->text = static_cast<char*>(malloc(CMD_JSON_FIRST));
  jb->length = 0;
  jb->capacity = jb->text ? size_t(CMD_JSON_FIRST) : 0;
  jb->failed = jb->text == nullptr;
  if (jb->text) jb->text[0] = 0;
  return !jb->failed;
}

void jb_free(JsonBuilder* jb) {
  free(jb->text);
  jb->text = nullptr;
  jb->length = jb->capacity = 0;
}

void jb_printf(JsonBuilder* jb, const char* format, ...) {
  if (jb->failed) return;
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the second try after growing needs its own copy.
  va_copy(again, args);
  const int needed = vsnprintf(jb->text + jb->length, jb->capacity - jb->length, format, args);
  va_end(args);
  if (needed < 0) {
    va_end(again);
    return;
  }
  // length has not moved yet, so the second vsnprintf overwrites the cut text; if growing fails,
  // the NUL removes it.
  if (jb->length + size_t(needed) + 1 > jb->capacity) {
    if (grow(jb, size_t(needed))) vsnprintf(jb->text + jb->length, jb->capacity - jb->length, format, again);
    else jb->text[jb->length] = 0;
  }
  va_end(again);
  if (!jb->failed) jb->length += size_t(needed);
}

namespace {

void append_hex(JsonBuilder* jb, const uint8_t* bytes, size_t n, const char* digits) {
  // Two digits a byte plus two quotes, with the NUL added by grow: bytes 4E 71 need 6.
  if (!grow(jb, 2 * n + 2)) return;
  char* out = jb->text + jb->length;
  *out++ = '"';
  for (size_t i = 0; i < n; ++i) {
    *out++ = digits[bytes[i] >> 4];
    *out++ = digits[bytes[i] & 15];
  }
  *out++ = '"';
  *out = 0;
  jb->length += 2 * n + 2;
}

}  // namespace

void jb_append_hex(JsonBuilder* jb, const uint8_t* bytes, size_t n) { append_hex(jb, bytes, n, "0123456789abcdef"); }

void jb_append_hex_upper(JsonBuilder* jb, const uint8_t* bytes, size_t n) {
  append_hex(jb, bytes, n, "0123456789ABCDEF");
}
