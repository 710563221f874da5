// A headless Dear ImGui context with the launcher's fonts for the screens' tests.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>
#include <vector>
#include <string>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/fui_look.h"

inline std::string screens_font(const char* name) { return asset((std::string("assets/fonts/") + name).c_str()); }
inline std::string screens_base_font() { return screens_font("LatoLatin-Regular.ttf"); }
inline std::string screens_japanese_font() { return screens_font("NotoSansJP-Subset.ttf"); }
inline std::string screens_symbol_font() { return screens_font("NotoSansSymbols2-Regular.ttf"); }

inline void screens_apply(const LauncherTheme* theme, float scale) {
  apply_scale(theme, scale, screens_base_font().c_str(), screens_japanese_font().c_str(),
              screens_symbol_font().c_str(), "");
}

// The glyphs of the last rendered frame that a label's box cut (Dear ImGui
// clips a label wider than its box glyph by glyph and cuts the glyph on the
// edge): the textured quads whose atlas rectangle is no whole glyph's and
// whose cut edge is not the edge of their window's clip rectangle (a control
// scrolled half out of its region is cut there, frame and all). Call after
// screens_apply with the style's textured lines switched off, so that only
// glyphs sample the atlas. The cut glyphs' top left corners go to cut_at.
inline int cut_glyphs(std::vector<ImVec2>* cut_at = nullptr) {
  const ImGuiIO& io = ImGui::GetIO();
  std::set<std::tuple<float, float, float, float>> whole;
  for (const ImFont* font : io.Fonts->Fonts)
    for (const ImFontGlyph& g : font->Glyphs) whole.insert({g.U0, g.V0, g.U1, g.V1});
  const ImVec2 white = io.Fonts->TexUvWhitePixel;
  const ImDrawData* data = ImGui::GetDrawData();
  int cut = 0;
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    const ImVector<ImDrawVert>& v = list->VtxBuffer;
    std::vector<ImVec4> clip(size_t(v.Size), ImVec4(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX));
    for (const ImDrawCmd& cmd : list->CmdBuffer)
      for (unsigned e = 0; e < cmd.ElemCount; ++e) {
        const unsigned at = list->IdxBuffer[int(cmd.IdxOffset + e)] + cmd.VtxOffset;
        if (at < clip.size()) clip[at] = cmd.ClipRect;
      }
    // A glyph is four corners in a row: top left, top right, bottom right, bottom left.
    for (int i = 0; i + 3 < v.Size;) {
      if (v[i].uv.x == white.x && v[i].uv.y == white.y) {
        ++i;
        continue;
      }
      const ImVec2 a = v[i].pos, c = v[i + 2].pos;
      const ImVec4& r = clip[size_t(i)];
      const bool at_region = a.x <= r.x + 0.5f || a.y <= r.y + 0.5f || c.x >= r.z - 0.5f || c.y >= r.w - 0.5f;
      if (!at_region && !whole.count({v[i].uv.x, v[i].uv.y, v[i + 2].uv.x, v[i + 2].uv.y})) {
        ++cut;
        if (cut_at) cut_at->push_back(a);
      }
      i += 4;
    }
  }
  return cut;
}

// A folder under /tmp removed with everything in it at the end (without a
// program: some tests run with a PATH that holds none).
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/vask-screens-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string at(const std::string& name) const { return path_ + "/" + name; }
  std::string file(const std::string& name, const std::string& text = "x") const {
    std::ofstream(at(name)) << text;
    return at(name);
  }
  std::string folder(const std::string& name) const {
    mkdir(at(name).c_str(), 0755);
    return at(name);
  }

 private:
  std::string path_;
};

class ImguiContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800.0f, 600.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    launcher_theme_vask(&theme_);
    g_th = &theme_;
  }
  void TearDown() override {
    g_th = nullptr;
    ImGui::DestroyContext(ctx_);
  }
  // One frame with a borderless full-display window; body draws inside it.
  template <class Body>
  void frame(Body body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
    ImGui::Render();
  }
  ImGuiContext* ctx_ = nullptr;
  LauncherTheme theme_{};
};

// ImGui drawn through SDL's software renderer into a w x h RGBA surface, so a
// test reads its pictures back by pixel (and writes them as PNG to look at).
class RendererContext : public ImguiContext {
 protected:
  // Call from SetUp after ImguiContext::SetUp.
  void open_renderer(int w, int h) {
    w_ = w;
    h_ = h;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    ASSERT_TRUE(fui_imgui_sdlrenderer_init(renderer_));
    s_renderer_surface = true;
    ImGui::GetIO().DisplaySize = ImVec2(float(w), float(h));
  }
  void TearDown() override {
    if (renderer_) fui_imgui_sdlrenderer_shutdown();
    s_renderer_surface = false;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
    ImguiContext::TearDown();
  }
  // One frame of body (no window of its own), rendered over a clear of
  // (r, g, b); written as <shot_dir>/<name>.png when both are given.
  void render(const std::function<void()>& body, uint8_t r, uint8_t g, uint8_t b, const char* shot_dir = nullptr,
              const char* name = nullptr) {
    fui_imgui_sdlrenderer_new_frame();
    ImGui::NewFrame();
    body();
    ImGui::Render();
    SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
    SDL_RenderClear(renderer_);
    fui_imgui_sdlrenderer_draw(ImGui::GetDrawData(), renderer_);
    SDL_RenderPresent(renderer_);
    if (shot_dir && name) {
      mkdir(shot_dir, 0755);
      const std::string path = std::string(shot_dir) + "/" + name + ".png";
      stbi_write_png(path.c_str(), w_, h_, 4, surface_->pixels, surface_->pitch);
    }
  }
  // RGBA bytes of one pixel.
  const uint8_t* at(int x, int y) const {
    return static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
  }
  int w_ = 0, h_ = 0;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

