// Display, stored and live-edit forms of text with colour emoji, over a
// renderer of this program's own that counts its calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "launcher/screens/fui_look.h"

namespace {

int g_calls = 0;
int g_side = 0;                   // side of every bitmap; 0: the pixel size asked for
std::set<std::string> g_refused;  // sequences the renderer cannot draw

}  // namespace

bool ferrox_emoji_render(const char* sequence, size_t length, int px, EmojiBitmap* out) {
  *out = EmojiBitmap{};
  if (!sequence || length == 0 || px <= 0) return false;
  ++g_calls;
  if (g_refused.count(std::string(sequence, length))) return false;
  const int side = g_side ? g_side : px;
  out->width = out->height = side;
  out->pixels = static_cast<uint8_t*>(std::calloc(size_t(side) * size_t(side), 4u));
  return true;
}

namespace {

const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600
const std::string kHeart = "\xE2\x9D\xA4\xEF\xB8\x8F";  // U+2764 U+FE0F
const std::string kPrivate0 = "\xEE\x80\x80";  // U+E000
const std::string kPrivate1 = "\xEE\x80\x81";  // U+E001

// U+1F300 + i as UTF-8: 1,280 distinct emoji for i below 1,280 (through U+1F7FF, all listed up to U+1F64F).
std::string nth_emoji(int i) {
  const uint32_t cp = i < 848 ? 0x1F300 + uint32_t(i) : 0x1F900 + uint32_t(i - 848);
  std::string s(4, '\0');
  s[0] = char(0xF0 | (cp >> 18));
  s[1] = char(0x80 | ((cp >> 12) & 0x3F));
  s[2] = char(0x80 | ((cp >> 6) & 0x3F));
  s[3] = char(0x80 | (cp & 0x3F));
  return s;
}

class EmojiText : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = 0;
    g_side = 0;
    g_refused.clear();
    g_emoji_sprites.clear();
    g_emoji_lookup.clear();
    g_emoji_sprite_bytes = 0;
    g_emoji_atlas_dirty = false;
    g_emoji_px = 18;
  }
  std::string display(const std::string& text, size_t capacity = 1024) {
    std::string out(capacity, 'X');
    emoji_display(text.c_str(), out.data(), capacity);
    return std::string(out.c_str());
  }
  std::string restore(const std::string& text) {
    char out[1024];
    std::memset(out, 'X', sizeof out);
    emoji_restore(text.c_str(), out);
    return out;
  }
};

TEST_F(EmojiText, DisplayAndRestoreRoundTrip) {
  const std::string text = "a" + kGrin + "b" + kHeart + "c" + kGrin;
  const std::string shown = display(text);
  EXPECT_EQ(shown, "a" + kPrivate0 + "b" + kPrivate1 + "c" + kPrivate0);
  EXPECT_TRUE(g_emoji_atlas_dirty);
  EXPECT_EQ(g_calls, 2);
  ASSERT_EQ(g_emoji_sprites.size(), 2u);
  EXPECT_EQ(g_emoji_sprites[1].sequence, kHeart);
  EXPECT_EQ(g_emoji_sprites[1].code_point, 0xE001u);
  EXPECT_EQ(g_emoji_sprite_bytes, 2u * 18u * 18u * 4u);
  EXPECT_EQ(restore(shown), text);

  g_emoji_atlas_dirty = false;  // known sequences render nothing new
  EXPECT_EQ(display(kGrin), kPrivate0);
  EXPECT_FALSE(g_emoji_atlas_dirty);
  EXPECT_EQ(g_calls, 2);
}

TEST_F(EmojiText, NoSpritesBeforeTheFontsAreBuilt) {
  g_emoji_px = 0;
  EXPECT_EQ(display("a" + kGrin), "a" + kGrin);
  EXPECT_EQ(g_calls, 0);
  EXPECT_TRUE(g_emoji_sprites.empty());
}

TEST_F(EmojiText, CapacityEndsTheTextBeforeWhatDoesNotFit) {
  const std::string text = "a" + kGrin + "b";
  EXPECT_EQ(display(text, 5), "a" + kPrivate0);  // four bytes and the terminator
  EXPECT_EQ(display(text, 4), "a");              // one byte short of the private character
  EXPECT_EQ(display("\xC3\xA9\xC3\xA9", 4), "\xC3\xA9");  // whole characters only
  g_emoji_px = 0;
  EXPECT_EQ(display(text, 4), "a");  // the sequence's own bytes do not fit either
  char one = 'X';
  emoji_display(text.c_str(), &one, 1);
  EXPECT_EQ(one, '\0');
}

TEST_F(EmojiText, FailedRenderingKeptAsText) {
  g_refused.insert(kGrin);
  EXPECT_EQ(display(kGrin + kHeart), kGrin + kPrivate1);
  EXPECT_EQ(display(kGrin), kGrin);
  EXPECT_EQ(g_calls, 2);  // not tried again
  ASSERT_EQ(g_emoji_sprites.size(), 2u);
  EXPECT_FALSE(g_emoji_sprites[0].valid);
  EXPECT_EQ(g_emoji_lookup.count(kGrin), 1u);
}

TEST_F(EmojiText, CacheLimitLeavesTheNextSequenceText) {
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(display(nth_emoji(i)).size(), 3u) << i;
  ASSERT_EQ(g_emoji_sprites.size(), 1024u);
  EXPECT_EQ(g_emoji_sprites.back().code_point, 0xE3FFu);
  const std::string next = nth_emoji(1024);
  EXPECT_EQ(display(next), next);
  EXPECT_EQ(g_emoji_sprites.size(), 1024u);
  EXPECT_EQ(display(nth_emoji(1023)), "\xEE\x8F\xBF");  // U+E3FF
  EXPECT_EQ(restore("\xEE\x8F\xBF" + kPrivate0), nth_emoji(1023) + nth_emoji(0));
}

TEST_F(EmojiText, ByteBudgetSpentLeavesNewSequencesText) {
  g_side = 1000;  // 4,000,000 bytes a sprite: the third passes 8,388,607
  for (int i = 0; i < 3; ++i) EXPECT_EQ(display(nth_emoji(i)).size(), 3u) << i;
  EXPECT_EQ(g_emoji_sprite_bytes, 12000000u);
  const std::string fourth = nth_emoji(3);
  EXPECT_EQ(display(fourth), fourth);
  EXPECT_EQ(g_calls, 3);
  EXPECT_EQ(g_emoji_lookup.count(fourth), 0u);  // not cached: tried again once the budget allows
}

TEST_F(EmojiText, PrivateCharactersWithoutSpritesStay) {
  display(kGrin);  // sprite 0 only
  const std::string text = "x\xEE\x80\x85y";  // U+E005
  EXPECT_EQ(restore(text), text);
  EXPECT_EQ(display(text), text);
  EXPECT_EQ(restore("\xEE\x80"), "\xEE\x80");  // malformed bytes copied one at a time
  EXPECT_EQ(restore(kPrivate0 + "\xFF"), kGrin + "\xFF");
}

TEST_F(EmojiText, RestoreStopsAt1023Bytes) {
  display(kGrin);
  std::string shown(1020, 'a');
  shown += kPrivate0;  // 1,020 + 4 bytes would pass 1,023
  EXPECT_EQ(restore(shown), std::string(1020, 'a'));
  shown = std::string(1019, 'a') + kPrivate0;
  EXPECT_EQ(restore(shown), std::string(1019, 'a') + kGrin);
}

ImGuiInputTextCallbackData edit_event(char* buf, int size, int cursor) {
  ImGuiInputTextCallbackData data;
  data.EventFlag = ImGuiInputTextFlags_CallbackEdit;
  data.Buf = buf;
  data.BufSize = size;
  data.BufTextLen = int(std::strlen(buf));
  data.CursorPos = data.SelectionStart = data.SelectionEnd = cursor;
  return data;
}

TEST_F(EmojiText, LiveEditKeepsTheCursorAfterTheRewrittenEmoji) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "x%sy%s", kGrin.c_str(), kHeart.c_str());
  ImGuiInputTextCallbackData data = edit_event(buf, sizeof buf, 5);  // just after the face
  EXPECT_EQ(emoji_input_callback(&data), 0);
  EXPECT_EQ(std::string(buf), "x" + kPrivate0 + "y" + kPrivate1);
  EXPECT_EQ(data.BufTextLen, 8);
  EXPECT_TRUE(data.BufDirty);
  EXPECT_EQ(data.CursorPos, 4);
  EXPECT_EQ(data.SelectionStart, 4);
  EXPECT_EQ(data.SelectionEnd, 4);

  // Already in display form: nothing changes.
  data.BufDirty = false;
  data.CursorPos = 2;
  emoji_input_callback(&data);
  EXPECT_FALSE(data.BufDirty);
  EXPECT_EQ(data.CursorPos, 2);
}

TEST_F(EmojiText, LiveEditOtherEventsAndLongTextsChangeNothing) {
  char buf[2048];
  std::snprintf(buf, sizeof buf, "%s", kGrin.c_str());
  ImGuiInputTextCallbackData data = edit_event(buf, sizeof buf, 4);
  data.EventFlag = ImGuiInputTextFlags_CallbackCharFilter;
  emoji_input_callback(&data);
  EXPECT_EQ(std::string(buf), kGrin);
  EXPECT_EQ(g_calls, 0);

  // A text whose stored form passes 1,023 bytes is left whole rather than cut.
  std::string long_text(1500, 'z');
  long_text += kGrin;
  std::snprintf(buf, sizeof buf, "%s", long_text.c_str());
  data = edit_event(buf, sizeof buf, 1504);
  emoji_input_callback(&data);
  EXPECT_EQ(std::string(buf), long_text);
  EXPECT_FALSE(data.BufDirty);
  EXPECT_EQ(data.CursorPos, 1504);
}

}  // namespace
