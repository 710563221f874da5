// Colour emoji in text: the sequence scanner, the sprite cache and the
// display, stored and live-edit forms of a text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "launcher/screens/fui_look.h"

// Maps an emoji's UTF-8 sequence to its index in g_emoji_sprites. Display text holds one code
// point per sprite, kEmojiCodePointBase plus that index, in place of the sequence. Scanning finds
// the sequences, sprite_for looks them up here or adds them, and restore_into goes from code point
// to sequence through the index alone. Sprites are therefore only appended here: moving one would
// change the meaning of display text already made.
std::unordered_map<std::string, size_t, EmojiSequenceHash, std::equal_to<>> g_emoji_lookup;

namespace {

struct Range {
  uint32_t lo, hi;
};

// Emoji shown as emoji on their own (sorted).
constexpr Range kByItself[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Emoji only when U+FE0F follows them (sorted).
constexpr Range kWithSelector[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328},   {0x23CF, 0x23CF},
    {0x23ED, 0x23EF},   {0x23F1, 0x23F2},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FC},   {0x2600, 0x2604},   {0x260E, 0x260E},
    {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D},   {0x2620, 0x2620},   {0x2622, 0x2623},
    {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A},   {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},   {0x2668, 0x2668},
    {0x267B, 0x267B},   {0x267E, 0x267E},   {0x2692, 0x2692},   {0x2694, 0x2697},   {0x2699, 0x2699},
    {0x269B, 0x269C},   {0x26A0, 0x26A0},   {0x26A2, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CD},
    {0x26CF, 0x26CF},   {0x26D1, 0x26D1},   {0x26D3, 0x26D3},   {0x26E9, 0x26E9},   {0x26EB, 0x26F1},
    {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704},   {0x2708, 0x2709},   {0x270C, 0x270D},
    {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},
    {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},   {0x2763, 0x2764},
    {0x27A1, 0x27A1},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202},
    {0x1F237, 0x1F237},
};

constexpr uint32_t kSelector = 0xFE0F;
constexpr uint32_t kJoiner = 0x200D;
constexpr uint32_t kKeycap = 0x20E3;
constexpr uint32_t kTagCancel = 0xE007F;

template <size_t N>
bool listed(const Range (&ranges)[N], uint32_t cp) {
  // Finds the first range whose end is not below cp, then checks its start; this needs sorted
  // ranges that do not overlap. For 0x231C in kByItself the search lands on 0x23E9 to 0x23EC,
  // whose start is above it, so the answer is false.
  const Range* it = std::lower_bound(std::begin(ranges), std::end(ranges), cp,
                                     [](const Range& r, uint32_t value) { return r.hi < value; });
  return it != std::end(ranges) && it->lo <= cp;
}

bool regional(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool skin_tone(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
bool tag(uint32_t cp) { return cp >= 0xE0020 && cp <= 0xE007E; }

// The code point at offset (its size in *size, 0 past the end).
uint32_t at(const char* text, size_t length, size_t offset, size_t* size) {
  // The size of 0 is what tells the end of the text from a real character; utf8_decode itself
  // reports at least 1.
  if (offset >= length) {
    *size = 0;
    return 0;
  }
  return utf8_decode(text + offset, length - offset, size);
}

// The end of an optional code point cp at offset.
size_t take(const char* text, size_t length, size_t offset, bool (*accept)(uint32_t)) {
  size_t size = 0;
  const uint32_t cp = at(text, length, offset, &size);
  // An unchanged offset means that nothing was accepted, so callers compare the result with what
  // they passed in.
  return size && accept(cp) ? offset + size : offset;
}

bool is_selector(uint32_t cp) { return cp == kSelector; }

// The length of the emoji element at offset, 0 when none starts there.
size_t element(const char* text, size_t length, size_t offset) {
  size_t size = 0;
  const uint32_t cp = at(text, length, offset, &size);
  if (!size) return 0;
  size_t end = offset + size;
  // Digits, # and * are ordinary text unless U+20E3 closes them, with or without the selector
  // between. "1", U+FE0F, U+20E3 gives 1 + 3 + 3 = 7 bytes, while a plain "1" gives 0.
  if (cp == '#' || cp == '*' || (cp >= '0' && cp <= '9')) {
    end = take(text, length, end, is_selector);
    const size_t capped = take(text, length, end, [](uint32_t c) { return c == kKeycap; });
    return capped > end ? capped - offset : 0;
  }
  // Two regional indicators form one flag of 8 bytes, and a third starts the next element. One
  // without a partner is still an element, of 4 bytes.
  if (regional(cp)) return take(text, length, end, regional) - offset;
  if (listed(kByItself, cp)) {
    end = take(text, length, end, is_selector);
    // A skin tone on its own is in kByItself too, and must not take a following tone as its
    // modifier.
    if (!skin_tone(cp)) end = take(text, length, end, skin_tone);
    size_t tags = end;
    for (size_t next = take(text, length, tags, tag); next > tags; next = take(text, length, tags, tag)) tags = next;
    // A run of tags belongs to the element only when the cancel tag closes it; otherwise the
    // element ends before the run.
    if (tags > end) {
      const size_t closed = take(text, length, tags, [](uint32_t c) { return c == kTagCancel; });
      if (closed > tags) end = closed;
    }
    return end - offset;
  }
  if (listed(kWithSelector, cp)) {
    const size_t selected = take(text, length, end, is_selector);
    // Without U+FE0F the character stays text, so a plain © is never replaced.
    if (selected == end) return 0;
    return take(text, length, selected, skin_tone) - offset;
  }
  return 0;
}

// Output of the text forms: whole pieces only, always room for the terminator.
struct Out {
  char* buf;
  size_t capacity;
  size_t length;
  bool put(const char* bytes, size_t n) {
    // The extra 1 keeps room for the terminator. With capacity 8 and length 4, a 3-byte piece fits
    // exactly and a 4-byte piece is refused with the buffer unchanged.
    if (length + n + 1 > capacity) return false;
    std::memcpy(buf + length, bytes, n);
    length += n;
    return true;
  }
  void end() {
    if (capacity) buf[length] = '\0';
  }
};

// Copies whole characters of bytes[0, n); false when one did not fit.
bool put_chars(Out& out, const char* bytes, size_t n) {
  // Going character by character fills the buffer as far as possible without splitting a UTF-8
  // sequence at the cut. An invalid byte has size 1 and is copied as it is.
  for (size_t p = 0; p < n;) {
    size_t size = 0;
    utf8_decode(bytes + p, n - p, &size);
    if (!out.put(bytes + p, size)) return false;
    p += size;
  }
  return true;
}

size_t put_utf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | (cp >> 6));
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (cp >> 18));
  out[1] = char(0x80 | ((cp >> 12) & 0x3F));
  out[2] = char(0x80 | ((cp >> 6) & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

// The sprite's code point for a sequence, 0 when it stays text; a new
// sequence gets its sprite (kept even when the rendering fails).
uint32_t sprite_for(std::string_view sequence) {
  if (g_emoji_px <= 0) return 0;
  const auto found = g_emoji_lookup.find(sequence);
  if (found != g_emoji_lookup.end()) {
    // An index past the sprite list is treated as text rather than read.
    if (found->second >= g_emoji_sprites.size()) return 0;
    const EmojiSprite& sprite = g_emoji_sprites[found->second];
    return sprite.valid ? sprite.code_point : 0;
  }
  // Both limits are tested before rendering, so the sprite that takes the byte count over the
  // budget is still kept and the next new sequence stays text.
  if (g_emoji_sprites.size() >= kEmojiSpriteLimit || g_emoji_sprite_bytes > kEmojiSpriteByteBudget) return 0;
  EmojiSprite sprite{};
  sprite.sequence.assign(sequence);
  // The number of sprites so far is the index this one gets below, which ties its code point to
  // its place in the list.
  sprite.code_point = kEmojiCodePointBase + uint32_t(g_emoji_sprites.size());
  sprite.glyph_id = -1;
  EmojiBitmap bitmap{};
  if (ferrox_emoji_render(sequence.data(), sequence.size(), g_emoji_px, &bitmap) && bitmap.pixels &&
      bitmap.width > 0 && bitmap.height > 0) {
    const size_t bytes = size_t(bitmap.width) * size_t(bitmap.height) * 4u;
    // The pixels, 4 bytes each, are copied into the sprite because the bitmap is freed below
    // whether or not rendering succeeded.
    sprite.pixels.assign(bitmap.pixels, bitmap.pixels + bytes);
    sprite.width = bitmap.width;
    sprite.height = bitmap.height;
    sprite.valid = true;
    g_emoji_sprite_bytes += bytes;
    g_emoji_atlas_dirty = true;
  }
  ferrox_emoji_free(&bitmap);
  // The map entry must come before push_back: the size is still the new sprite's index, and the
  // sequence has not yet been moved away. A failed sprite is entered too, so later lookups return
  // 0 without rendering again.
  g_emoji_lookup.emplace(sprite.sequence, g_emoji_sprites.size());
  g_emoji_sprites.push_back(std::move(sprite));
  return g_emoji_sprites.back().valid ? g_emoji_sprites.back().code_point : 0;
}

// The display form of text[0, length) into out; true when all of it fit.
bool display_into(const char* text, size_t length, Out& out) {
  size_t p = 0;
  size_t offset = 0, size = 0;
  // Each round copies the plain text before the next emoji, then the emoji as its sprite's code
  // point or, without a sprite, as its own characters. The rest after the last emoji is copied at
  // the end.
  while (p < length && ferrox_emoji_scan(text, length, p, &offset, &size)) {
    if (!put_chars(out, text + p, offset - p)) return false;
    const uint32_t cp = sprite_for(std::string_view(text + offset, size));
    if (cp) {
      char bytes[4];
      if (!out.put(bytes, put_utf8(cp, bytes))) return false;
    } else if (!put_chars(out, text + offset, size)) {
      return false;
    }
    p = offset + size;
  }
  return put_chars(out, text + p, length - p);
}

// The stored form of display[0, length) into out; true when all of it fit.
bool restore_into(const char* display, size_t length, Out& out) {
  for (size_t p = 0; p < length;) {
    size_t size = 0;
    const uint32_t cp = utf8_decode(display + p, length - p, &size);
    // Only code points already given to a sprite are turned back; any other character from the
    // same area passes through unchanged. With 2 sprites, the base and the base + 1 are restored
    // and the base + 2 is copied.
    const bool sprite = size == 3 && cp >= kEmojiCodePointBase &&
                        cp - kEmojiCodePointBase < std::min(g_emoji_sprites.size(), kEmojiSpriteLimit);
    if (sprite) {
      const std::string& sequence = g_emoji_sprites[cp - kEmojiCodePointBase].sequence;
      if (!out.put(sequence.data(), sequence.size())) return false;
    } else if (!out.put(display + p, size)) {
      return false;
    }
    p += size;
  }
  return true;
}

// The terminator is included, so a form holds at most 1023 bytes of text.
constexpr size_t kFormBytes = 1024;

}  // namespace

// Decodes one character strictly. Any malformed, cut off, overlong or surrogate input gives U+FFFD
// with size 1, so a caller's loop always advances and tries again at the next byte. E2 82 AC gives
// 2, then 0x82, then 0x20AC, with size 3.
uint32_t utf8_decode(const char* text, size_t length, size_t* size) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  *size = 1;
  if (!text || length == 0) return 0xFFFD;
  const unsigned char lead = s[0];
  if (lead < 0x80) return lead;
  size_t need = 0;
  uint32_t cp = 0, min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0xFFFD;
  }
  if (length < need + 1) return 0xFFFD;
  for (size_t i = 1; i <= need; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  // The lower bound rejects overlong forms: E0 80 80 decodes to 0, below the 0x800 that three
  // bytes must reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  *size = need + 1;
  return cp;
}

bool ferrox_emoji_scan(const char* text, size_t length, size_t start, size_t* out_offset, size_t* out_length) {
  if (!text || !out_offset || !out_length) return false;
  for (size_t p = start; p < length;) {
    const size_t first = element(text, length, p);
    if (first) {
      size_t end = p + first;
      for (;;) {
        size_t size = 0;
        // A joiner is taken only together with an element after it, so a trailing joiner stays
        // outside the sequence. Two 4-byte emoji joined by U+200D make one sequence of 4 + 3 + 4 =
        // 11 bytes.
        if (at(text, length, end, &size) != kJoiner || !size) break;
        const size_t next = element(text, length, end + size);
        if (!next) break;
        end += size + next;
      }
      *out_offset = p;
      *out_length = end - p;
      return true;
    }
    size_t size = 0;
    utf8_decode(text + p, length - p, &size);
    p += size;
  }
  return false;
}

// The pixels must come from malloc, since std::free releases them. Clearing the fields makes a
// second call harmless.
void ferrox_emoji_free(EmojiBitmap* bitmap) {
  if (!bitmap) return;
  std::free(bitmap->pixels);
  bitmap->pixels = nullptr;
  bitmap->width = bitmap->height = 0;
}

// A text too long for out is cut at a whole character or sprite and still terminated.
void emoji_display(const char* text, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  Out o{out, capacity, 0};
  if (text) display_into(text, std::strlen(text), o);
  o.end();
}

// There is no capacity parameter: out must have room for kFormBytes bytes.
void emoji_restore(const char* display, char* out) {
  if (!out) return;
  Out o{out, kFormBytes, 0};
  if (display) restore_into(display, std::strlen(display), o);
  o.end();
}

int emoji_input_callback(ImGuiInputTextCallbackData* data) {
  if (!data || data->EventFlag != ImGuiInputTextFlags_CallbackEdit || !data->Buf) return 0;
  const size_t length = size_t(std::max(data->BufTextLen, 0));
  // A text whose forms do not fit whole is left as it stands, never cut.
  char restored[kFormBytes];
  Out r{restored, sizeof restored, 0};
  // Restoring first lets new input join an emoji already shown as a sprite. A skin tone typed
  // after one is then scanned with the original sequence and both become a single sprite.
  if (!restore_into(data->Buf, length, r)) return 0;
  char shown[kFormBytes];
  Out s{shown, sizeof shown, 0};
  if (!display_into(restored, r.length, s)) return 0;
  // An edit that changes nothing in the display form returns here, leaving the cursor and
  // selection alone.
  if (s.length == length && std::memcmp(shown, data->Buf, length) == 0) return 0;
  if (s.length + 1 > size_t(std::max(data->BufSize, 0))) return 0;

  // The new cursor is found by converting the text before the old one in the same way and taking
  // its length. If a 4-byte emoji was just typed at the start, the cursor moves from 4 to 3, the
  // size of its sprite's code point.
  const size_t cursor = std::min(size_t(std::max(data->CursorPos, 0)), std::min(length, kFormBytes - 1));
  char before[kFormBytes];
  Out rb{before, sizeof before, 0};
  restore_into(data->Buf, cursor, rb);
  char before_shown[kFormBytes];
  Out sb{before_shown, sizeof before_shown, 0};
  display_into(before, rb.length, sb);

  std::memcpy(data->Buf, shown, s.length);
  data->Buf[s.length] = '\0';
  data->BufTextLen = int(s.length);
  // ImGui takes over an edit made to its buffer in a callback only when BufDirty is set and
  // BufTextLen matches.
  data->BufDirty = true;
  // The part before the cursor can come out longer than the whole when the cursor stood inside a
  // sequence that became one sprite, hence the limit.
  const int new_cursor = int(std::min(sb.length, s.length));
  data->CursorPos = data->SelectionStart = data->SelectionEnd = new_cursor;
  return 0;
}
