// The emoji sprites in the font atlas, with a renderer of this program's own
// that counts its calls, and the one-time back-end line.
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/launcher/screens_test_support.h"

namespace {

int g_calls = 0;
int g_last_px = 0;
int g_side = 0;  // side of every bitmap; 0: the pixel size asked for

}  // namespace

// Square bitmaps of a solid colour that tells the sprites apart.
bool ferrox_emoji_render(const char* sequence, size_t length, int px, EmojiBitmap* out) {
  *out = EmojiBitmap{};
  if (!sequence || length == 0 || px <= 0) return false;
  ++g_calls;
  g_last_px = px;
  const int side = g_side ? g_side : px;
  out->width = out->height = side;
  out->pixels = static_cast<uint8_t*>(std::malloc(size_t(side) * size_t(side) * 4u));
  for (int i = 0; i < side * side; ++i) {
    out->pixels[i * 4 + 0] = uint8_t(sequence[0]);
    out->pixels[i * 4 + 1] = 0x40;
    out->pixels[i * 4 + 2] = 0x80;
    out->pixels[i * 4 + 3] = 0xFF;
  }
  return true;
}

namespace {

class Sprites : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    g_calls = 0;
    g_side = 0;
    g_emoji_px = 0;
    g_emoji_sprite_bytes = 0;
    g_emoji_sprites.clear();
  }
  void add(const char* sequence) {
    EmojiSprite s{};
    s.sequence = sequence;
    s.code_point = kEmojiCodePointBase + uint32_t(g_emoji_sprites.size());
    s.glyph_id = -1;
    g_emoji_sprites.push_back(s);
  }
};

// Kept first: the line is printed by the process's first build only. The
// colour font beside this program makes the FreeType renderer's probe succeed.
TEST_F(Sprites, BackendLinePrintedOnce) {
  testing::internal::CaptureStderr();
  screens_apply(&theme_, 1.0f);
  screens_apply(&theme_, 2.0f);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[fui] color emoji backend: freetype; flags: provider\n");
}

TEST_F(Sprites, RenderedAgainOnlyWhenTheRoundedSizeChanges) {
  add("A");
  add("B");
  theme_.font_size = 17.6f;
  g_emoji_atlas_dirty = true;
  screens_apply(&theme_, 1.0f);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(g_last_px, 18);
  EXPECT_EQ(g_emoji_px, 18);
  EXPECT_FALSE(g_emoji_atlas_dirty);
  EXPECT_EQ(g_emoji_sprite_bytes, 2u * 18u * 18u * 4u);

  theme_.font_size = 18.2f;
  screens_apply(&theme_, 1.0f);
  EXPECT_EQ(g_calls, 2);

  screens_apply(&theme_, 2.0f);  // 36.4 texels
  EXPECT_EQ(g_calls, 4);
  EXPECT_EQ(g_last_px, 36);

  // Each sprite is a glyph of the base font at its code point, its pixels in the atlas.
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFont* base = atlas->Fonts[0];
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
  for (size_t i = 0; i < g_emoji_sprites.size(); ++i) {
    const EmojiSprite& s = g_emoji_sprites[i];
    ASSERT_TRUE(s.valid);
    ASSERT_GE(s.glyph_id, 0);
    const ImFontGlyph* glyph = base->FindGlyphNoFallback(ImWchar(kEmojiCodePointBase + i));
    ASSERT_NE(glyph, nullptr);
    EXPECT_FLOAT_EQ(glyph->AdvanceX, 37.0f);
    EXPECT_NEAR(glyph->Y0, (18.2f * 2.0f - 36.0f) * 0.5f, 0.01f);
    const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(s.glyph_id);
    const unsigned char* px = pixels + (size_t(r->Y + 5) * size_t(w) + r->X + 7) * 4u;
    EXPECT_EQ(px[0], uint8_t(s.sequence[0]));
    EXPECT_EQ(px[1], 0x40);
    EXPECT_EQ(px[2], 0x80);
    EXPECT_EQ(px[3], 0xFF);
  }
}

TEST_F(Sprites, PastTheByteBudgetStayInvalid) {
  g_side = 700;  // 1,960,000 bytes each: the fifth passes the budget
  for (const char* s : {"A", "B", "C", "D", "E", "F"}) add(s);
  screens_apply(&theme_, 1.0f);
  EXPECT_EQ(g_calls, 5);
  for (size_t i = 0; i < g_emoji_sprites.size(); ++i) {
    EXPECT_EQ(g_emoji_sprites[i].valid, i < 5) << i;
    EXPECT_EQ(g_emoji_sprites[i].glyph_id >= 0, i < 5) << i;
  }
  EXPECT_TRUE(g_emoji_sprites[5].pixels.empty());
  EXPECT_EQ(g_emoji_sprite_bytes, 5u * 1960000u);
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(ImWchar(kEmojiCodePointBase + 5)), nullptr);
}

}  // namespace
