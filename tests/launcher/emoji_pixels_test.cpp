// Colour emoji on screen: a name with emoji turned into its display form,
// the sprites rendered by FreeType over the colour font beside this
// program, added to the atlas and drawn through SDL's software renderer;
// the picture is written as PNG beside the test and probed by pixel.
#include <SDL.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <string>

#include "launcher/core/fui_imgui_compat.h"
#include "tests/launcher/screens_test_support.h"

namespace {

class EmojiPixels : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    ASSERT_TRUE(fui_imgui_sdlrenderer_init(renderer_));
    s_renderer_surface = true;
    ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
  }
  void TearDown() override {
    fui_imgui_sdlrenderer_shutdown();
    s_renderer_surface = false;
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    ImguiContext::TearDown();
  }
  const uint8_t* at(int x, int y) const {
    return static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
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
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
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
  fui_imgui_sdlrenderer_new_frame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(float(kW), float(kH)));
  ImGui::Begin("emoji", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::TextUnformatted(shown);
  face_x = origin.x + ImGui::CalcTextSize("Ada ").x;
  flag_x = origin.x + ImGui::CalcTextSize("Ada \xEE\x80\x80 ").x;
  end_x = origin.x + ImGui::CalcTextSize(shown).x;
  ImGui::End();
  ImGui::Render();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  fui_imgui_sdlrenderer_draw(ImGui::GetDrawData(), renderer_);
  SDL_RenderPresent(renderer_);
  mkdir(VASK_SCREENS_SHOT_DIR, 0755);
  stbi_write_png((std::string(VASK_SCREENS_SHOT_DIR) + "/emoji_name.png").c_str(), kW, kH, 4, surface_->pixels,
                 surface_->pitch);

  // The glyphs are as wide as their sprites (plus one), side by side after the text.
  EXPECT_NEAR(flag_x - face_x, float(g_emoji_sprites[0].width + 1) + ImGui::CalcTextSize(" ").x, 0.5f);
  EXPECT_GT(count(int(face_x), int(flag_x), true), 200);   // the yellow face
  EXPECT_EQ(count(0, int(face_x), true), 0);               // the name's letters are not yellow
  EXPECT_GT(count(int(flag_x), int(end_x) + 1, false), 40);  // the flag's red disc
}

}  // namespace
