// The patch notices: up to 128 records after the wrapped table's own.
#include "hub/hub_mod_inventory.h"

#include <cstdio>
#include <cstring>

#include "hub/launcher_discovery.h"
#include "launcher/core/ferrox_mod_provider.h"

namespace {

// kBaseCountCap is 2147483647 minus this number, so the two must change together.
constexpr size_t kMaxNotices = 128;
// The base's count is capped so that the notices still fit a 32-bit count.
constexpr int32_t kBaseCountCap = 2147483519;
// Bounds the search for the path's terminator in add_notice; a file name running past this many
// bytes is cut there.
constexpr size_t kNameScan = 2048;
constexpr size_t kNameBytes = 256;

// base is a copy of the wrapped table and answers the lower indices; provider is the table handed
// out. Only the first count entries of notices are valid.
struct Inventory {
  FerroxLauncherCModDiagnostic notices[kMaxNotices];
  int32_t count;
  FerroxLauncherCModProvider base;
  FerroxLauncherCModProvider provider;
};

Inventory s_inventory;

// The length of the whole UTF-8 character at s (at most n bytes there), or
// 0 when the bytes are no valid character (overlong, surrogate, above
// U+10FFFF, cut short).
size_t utf8_char(const unsigned char* s, size_t n) {
  const unsigned char c = s[0];
  if (c < 0x80) return 1;
  size_t len;
  uint32_t cp;
  // C0 and C1 are left out because they could only start overlong forms, and F5 upwards because
  // they would pass U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // Checked before the loop, so that a lead byte at the end of the text never reads past n.
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 has the right shape but decodes to 0,
  // which is below 0x800.
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return len;
}

// Copies n bytes of text into out (cap bytes with the terminator), a byte
// that starts no valid character as U+FFFD; a character that does not fit
// whole ends the text.
void copy_text(const char* text, size_t n, char* out, size_t cap) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t used = 0, at = 0;
  while (at < n) {
    size_t len = utf8_char(s + at, n - at);
    const char* piece = text + at;
    size_t out_len = len;
    // Only one input byte is skipped, so reading resumes at the very next byte. Three bytes are
    // written for it, so the output can be longer than the input.
    if (len == 0) {
      len = 1;
      piece = kReplacement;
      out_len = 3;
    }
    // The extra 1 keeps room for the terminator. With cap 256 and 254 bytes used, a one-byte
    // character still fits, while a two-byte one would need 257 and ends the text.
    if (used + out_len + 1 > cap) break;
    std::memcpy(out + used, piece, out_len);
    used += out_len;
    at += len;
  }
  out[used] = 0;
}

// Asks the base anew on each call, so its count may change between calls; a missing function or a
// negative count gives 0.
int32_t base_count(void) {
  const FerroxLauncherCModProvider& b = s_inventory.base;
  if (!b.notice_count) return 0;
  const int32_t n = b.notice_count(b.user);
  return n < 0 ? 0 : n > kBaseCountCap ? kBaseCountCap : n;
}

int32_t notice_count(void*) { return base_count() + s_inventory.count; }

// One index runs over both lists. With 3 base notices and 2 of this layer's, indices 0 to 2 go to
// the base, 3 and 4 become notices 0 and 1, and 5 returns 0.
int32_t notice_get(void*, int32_t index, FerroxLauncherCModDiagnostic* out) {
  if (!out || index < 0) return 0;
  const FerroxLauncherCModProvider& b = s_inventory.base;
  const int32_t own = base_count();
  if (index < own) return b.notice_get ? b.notice_get(b.user, index, out) : 0;
  if (index - own >= s_inventory.count) return 0;
  *out = s_inventory.notices[index - own];
  return 1;
}

// The caller must make sure that count is below kMaxNotices, as the entry is taken without a check
// here.
void add_notice(const DiscoveredFile& file, bool english) {
  const size_t length = strnlen(file.path, kNameScan);
  size_t name_at = 0;
  for (size_t i = 0; i < length; ++i)
    if (file.path[i] == '/' || file.path[i] == '\\') name_at = i + 1;
  char name[kNameBytes];
  copy_text(file.path + name_at, length - name_at, name, sizeof name);

  FerroxLauncherCModDiagnostic& n = s_inventory.notices[s_inventory.count++];
  n = FerroxLauncherCModDiagnostic{};
  n.severity = 0;
  copy_text(file.path, strnlen(file.path, sizeof file.path), n.id, sizeof n.id);
  char message[1024];
  std::snprintf(message, sizeof message,
                "%s: external %s file found. %s Extra ROM patches need a supported build of the game program; this "
                "file has not been applied.",
                name, file.kind == LD_KIND_BPS ? "BPS" : "IPS",
                english ? "Use the built-in English translation under Language."
                        : "This build does not include the English patch data.");
  copy_text(message, std::strlen(message), n.message, sizeof n.message);
}

}  // namespace

const FerroxLauncherCModProvider* vask_hub_mod_inventory(const FerroxLauncherCModProvider* table,
                                                         const DiscoveryResult* discovered, bool english) {
  // Copying the layer's own table into base would make base_count call notice_count, which calls
  // base_count again without end. A repeated call with that table therefore keeps the earlier
  // base.
  if (table != &s_inventory.provider) {
    s_inventory.base = table ? *table : FerroxLauncherCModProvider{};
    s_inventory.provider = s_inventory.base;
  }
  s_inventory.count = 0;
  if (discovered) {
    const uint64_t files = discovered->count < LD_MAX_RESULTS ? discovered->count : LD_MAX_RESULTS;
    for (uint64_t i = 0; i < files && size_t(s_inventory.count) < kMaxNotices; ++i)
      if (discovered->files[i].kind == LD_KIND_BPS || discovered->files[i].kind == LD_KIND_IPS)
        add_notice(discovered->files[i], english);
  }
  // Set after the copy of the base, which would overwrite them. Both functions ignore their user
  // argument and pass base.user on to the base's own functions.
  s_inventory.provider.notice_count = notice_count;
  s_inventory.provider.notice_get = notice_get;
  return &s_inventory.provider;
}
