// Colour emoji on screen: a name with emoji turned into its display form,
// the sprites rendered by FreeType over the colour font beside this
// program, added to the atlas and drawn through SDL's software renderer;
// the picture is written as PNG beside the test and probed by pixel.
#include <string>

#include "launcher/core/fui_imgui_compat.h"
#include "tests/launcher/screens_test_support.h"

namespace {

class EmojiPixels : public RendererContext {
 protected:
  void SetUp() override {
    RendererContext::SetUp();
    open_renderer(kW, kH);
  }
  // Pixels of the band x0..x1 that are mostly of one hue: yellow (red and
  // green high, blue low) or red (red high, green and blue low).
  int count(int x0, int x1, bool yellow) const {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = at(x, y);
        const bool hit = yellow ? (p[0] > 200 && p[1] > 150 && p[2] < 90) : (p[0] > 160 && p[1] < 60 && p[2] < 80);
        n += hit;
      }
    return n;
  }
  static constexpr int kW = 260;
  static constexpr int kH = 60;
};

TEST_F(EmojiPixels, NameWithEmojiShowsInColour) {
  ASSERT_STREQ(ferrox_emoji_backend_name(), "freetype");
  screens_apply(&theme_, 2.0f);
  ImGui::GetIO().FontGlobalScale = 1.0f;  // the atlas at full size: emoji 36 pixels high
  ASSERT_EQ(g_emoji_px, 36);
  char shown[256];
  emoji_display("Ada \xF0\x9F\x98\x80 \xF0\x9F\x87\xAF\xF0\x9F\x87\xB5", shown, sizeof shown);
  EXPECT_STREQ(shown, "Ada \xEE\x80\x80 \xEE\x80\x81");
  ASSERT_TRUE(g_emoji_atlas_dirty);
  screens_apply(&theme_, 2.0f);  // as the run loop does before the next frame
  ImGui::GetIO().FontGlobalScale = 1.0f;
  ASSERT_TRUE(g_emoji_sprites[0].valid && g_emoji_sprites[1].valid);

  float face_x = 0, flag_x = 0, end_x = 0;
  render(
      [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(float(kW), float(kH)));
        ImGui::Begin("emoji", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        ImGui::TextUnformatted(shown);
        face_x = origin.x + ImGui::CalcTextSize("Ada ").x;
        flag_x = origin.x + ImGui::CalcTextSize("Ada \xEE\x80\x80 ").x;
        end_x = origin.x + ImGui::CalcTextSize(shown).x;
        ImGui::End();
      },
      0, 0, 0, VASK_SCREENS_SHOT_DIR, "emoji_name");

  // The glyphs are as wide as their sprites (plus one), side by side after the text.
  EXPECT_NEAR(flag_x - face_x, float(g_emoji_sprites[0].width + 1) + ImGui::CalcTextSize(" ").x, 0.5f);
  EXPECT_GT(count(int(face_x), int(flag_x), true), 200);   // the yellow face
  EXPECT_EQ(count(0, int(face_x), true), 0);               // the name's letters are not yellow
  EXPECT_GT(count(int(flag_x), int(end_x) + 1, false), 40);  // the flag's red disc
}

}  // namespace
