// Theme to style, the font atlas at the window's scale, and asset paths.
#include "launcher/screens/fui_look.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "launcher/core/fui_imgui_compat.h"

// Turns a theme and a window scale into Dear ImGui's font atlas and style, and resolves asset
// paths against the program's folder. apply_scale drives the work: it adds the fonts, renders the
// emoji sprites again if their pixel size changed, reserves a rectangle for each valid sprite,
// builds the atlas, copies the sprite pixels in and hands the texture to the back end. That order
// is needed because rectangles are reserved before the build and have a position only after it.
// The sprite list, its pixel size and its byte total are globals shared through the header.
const LauncherTheme* g_th = nullptr;
bool s_renderer_surface = false;

std::vector<EmojiSprite> g_emoji_sprites;
int g_emoji_px = 0;
uint64_t g_emoji_sprite_bytes = 0;
bool g_emoji_atlas_dirty = false;

// The atlas keeps the pointer to these pairs, so they need static storage. The second pair
// includes U+2026, the "…" that the eliding helpers append.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0, 0x25FF,
                                 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};

namespace {

bool s_logged = false;

// Tried before a path goes to Dear ImGui, whose loader raises an assertion on a file it cannot
// open. A null or empty path counts as unreadable.
bool readable(const char* path) {
  if (!path || !*path) return false;
  FILE* f = platform_file_read_stream(path, 1);
  if (!f) return false;
  std::fclose(f);
  return true;
}

// With merge set, the glyphs go into the font added just before, so the base font has to be added
// first.
ImFontConfig font_config(float baked_size, bool merge, bool snap) {
  ImFontConfig cfg;
  cfg.SizePixels = baked_size;
  cfg.OversampleH = 2;
  cfg.OversampleV = 2;
  cfg.MergeMode = merge;
  cfg.PixelSnapH = snap;
  return cfg;
}

// Renders every sprite again at px, within the byte budget.
void render_sprites(int px) {
  g_emoji_px = px;
  g_emoji_sprite_bytes = 0;
  for (EmojiSprite& sprite : g_emoji_sprites) {
    sprite.pixels.clear();
    sprite.pixels.shrink_to_fit();
    sprite.valid = false;
    sprite.width = sprite.height = 0;
    // Tested before rendering, so the sprite that crosses the budget is kept and later ones stay
    // invalid. At 48 × 48 a sprite takes 9,216 bytes: 910 make 8,386,560, the 911th is still
    // rendered, the 912th is not.
    if (g_emoji_sprite_bytes > kEmojiSpriteByteBudget) continue;
    EmojiBitmap bitmap{};
    if (!ferrox_emoji_render(sprite.sequence.data(), sprite.sequence.size(), px, &bitmap)) continue;
    if (bitmap.pixels && bitmap.width > 0 && bitmap.height > 0) {
      const size_t bytes = size_t(bitmap.width) * size_t(bitmap.height) * 4u;
      sprite.pixels.assign(bitmap.pixels, bitmap.pixels + bytes);
      sprite.width = bitmap.width;
      sprite.height = bitmap.height;
      sprite.valid = true;
      g_emoji_sprite_bytes += bytes;
    }
    ferrox_emoji_free(&bitmap);
  }
}

// Copies the valid sprites into the built atlas at their rectangles.
void blit_sprites(ImFontAtlas* atlas) {
  unsigned char* pixels = nullptr;
  int tex_w = 0, tex_h = 0;
  // The pointer is to the atlas's own RGBA copy, so what is written here is what the back end
  // uploads afterwards.
  atlas->GetTexDataAsRGBA32(&pixels, &tex_w, &tex_h);
  if (!pixels) return;
  for (const EmojiSprite& sprite : g_emoji_sprites) {
    if (!sprite.valid || sprite.glyph_id < 0) continue;
    const ImFontAtlasCustomRect* rect = atlas->GetCustomRectByIndex(sprite.glyph_id);
    const int cols = sprite.width < int(rect->Width) ? sprite.width : int(rect->Width);
    const int rows = sprite.height < int(rect->Height) ? sprite.height : int(rect->Height);
    for (int y = 0; y < rows; ++y) {
      if (int(rect->Y) + y >= tex_h || int(rect->X) + cols > tex_w) break;
      std::memcpy(pixels + (size_t(rect->Y + y) * size_t(tex_w) + rect->X) * 4u,
                  sprite.pixels.data() + size_t(y) * size_t(sprite.width) * 4u, size_t(cols) * 4u);
    }
  }
}

// Hands the rebuilt font texture to the draw back end in use, if any.
void reload_font_texture() {
  if (!ImGui::GetIO().BackendRendererName) return;
  if (s_renderer_surface)
    fui_imgui_sdlrenderer_reload_fonts();
  else
    fui_imgui_opengl3_reload_fonts();
}

// Starts from a fresh style, so nothing of an earlier theme remains. Sizes stay logical, without
// the scale.
ImGuiStyle themed_style(const LauncherTheme* th) {
  ImGuiStyle st;
  ImGui::StyleColorsDark(&st);
  st.WindowPadding = ImVec2(th->space_lg, th->space_lg);
  st.FramePadding = ImVec2(th->space_md, th->space_sm);
  st.ItemSpacing = ImVec2(th->space_md, th->space_sm);
  st.WindowRounding = th->panel_rounding;
  st.ChildRounding = th->panel_rounding;
  st.FrameRounding = th->frame_rounding;
  st.GrabRounding = th->frame_rounding;
  st.ChildBorderSize = 1.0f;
  st.FrameBorderSize = 1.0f;
  ImVec4* c = st.Colors;
  c[ImGuiCol_Text] = fui_col(th->text);
  c[ImGuiCol_TextDisabled] = fui_col(th->text_muted);
  c[ImGuiCol_WindowBg] = fui_col(th->bg);
  c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = fui_col(th->panel);
  c[ImGuiCol_Border] = fui_col(th->border);
  c[ImGuiCol_FrameBg] = fui_col(th->control);
  c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = fui_col(th->control_hover);
  c[ImGuiCol_ScrollbarGrab] = fui_col(th->border);
  c[ImGuiCol_ScrollbarGrabHovered] = fui_col(th->control_hover);
  c[ImGuiCol_CheckMark] = fui_col(th->accent);
  c[ImGuiCol_Button] = fui_col(th->control);
  c[ImGuiCol_ButtonHovered] = fui_col(th->control_hover);
  c[ImGuiCol_ButtonActive] = fui_col(th->accent);
  c[ImGuiCol_Header] = c[ImGuiCol_HeaderHovered] = fui_col(th->control_hover);
  c[ImGuiCol_HeaderActive] = fui_col(th->accent);
  c[ImGuiCol_Separator] = fui_col(th->border);
  c[fui_imgui_nav_cursor_colour()] = fui_col(th->focus);
  fui_imgui_set_link_colour(st, fui_col(th->accent));
  return st;
}

}  // namespace

void apply_scale(const LauncherTheme* theme, float scale, const char* base_font, const char* japanese_font,
                 const char* symbol_font, const char* emoji_font) {
  (void)emoji_font;
  if (!theme) return;
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas* atlas = io.Fonts;
  // Drops the fonts and custom rectangles, so older ImFont pointers and glyph ids become invalid.
  // It must not run between NewFrame and Render.
  atlas->Clear();
  // Written as a negation so that NaN also becomes 1.
  if (!(scale > 0.0f)) scale = 1.0f;
  const float size = theme->font_size;
  const float baked = size * scale;

  ImFont* base = nullptr;
  if (base_font && *base_font && readable(base_font)) {
    ImFontConfig cfg = font_config(baked, false, false);
    base = atlas->AddFontFromFileTTF(base_font, baked, &cfg, kRanges);
  }
  if (!base) {
    // Said once: the texts then lack the theme's face and every non-ASCII letter.
    static bool told = false;
    if (!told)
      std::fprintf(stderr, "[fui] %s not found; using Dear ImGui's built-in font\n",
                   base_font && *base_font ? base_font : "(no font named)");
    told = true;
    ImFontConfig cfg = font_config(baked, false, false);
    base = atlas->AddFontDefault(&cfg);
  }
  if (readable(japanese_font)) {
    ImFontConfig cfg = font_config(baked, true, false);
    atlas->AddFontFromFileTTF(japanese_font, baked, &cfg, atlas->GetGlyphRangesJapanese());
  }
  if (readable(symbol_font)) {
    ImFontConfig cfg = font_config(baked, true, true);
    atlas->AddFontFromFileTTF(symbol_font, baked, &cfg, kSymbolRanges);
  }
  // A 16-unit font at scale 1.5 is baked at 24 pixels and shown at 24 / 1.5 = 16 units.
  io.FontGlobalScale = 1.0f / scale;

  const int px = int(std::lround(baked));
  // Sprites are kept while the rounded size is the same: 24.0 and 24.4 both give 24.
  if (px != g_emoji_px) render_sprites(px);
  for (EmojiSprite& sprite : g_emoji_sprites) {
    sprite.glyph_id = -1;
    if (!sprite.valid || !base || sprite.code_point > 0xFFFF) continue;
    // The advance leaves one pixel after the sprite, and the offset centres it: 24 pixels high in
    // a baked size of 24.4 moves down by 0.2.
    sprite.glyph_id = atlas->AddCustomRectFontGlyph(base, ImWchar(sprite.code_point), sprite.width, sprite.height,
                                                    float(sprite.width + 1),
                                                    ImVec2(0.0f, (baked - float(sprite.height)) * 0.5f));
  }
  atlas->Build();
  blit_sprites(atlas);

  g_emoji_atlas_dirty = false;
  if (!s_logged) {
    s_logged = true;
    std::fprintf(stderr, "[fui] color emoji backend: %s; flags: %s\n", ferrox_emoji_backend_name(),
                 ferrox_emoji_flags_available() ? "bundled sheet" : "provider");
  }
  reload_font_texture();
  ImGui::GetStyle() = themed_style(theme);
}

std::string asset_in(const char* base, const char* path) {
  std::string p = path ? path : "";
  for (char& ch : p)
    if (ch == '\\') ch = '/';
  // "C:\art\a.png" is absolute by now as "C:/art/a.png", while "C:a.png" is not and gets joined to
  // base.
  const bool drive = p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
                     p[1] == ':' && p[2] == '/';
  if ((!p.empty() && p[0] == '/') || drive) return p;
  std::string out = base ? base : "";
  for (char& ch : out)
    if (ch == '\\') ch = '/';
  if (!out.empty() && !p.empty() && out.back() != '/') out += '/';
  return out + p;
}

std::string asset(const char* path) {
  char* base = SDL_GetBasePath();
  std::string out = asset_in(base, path);
  // SDL allocated the string for the caller. asset_in has already copied it, and null is accepted
  // by both calls.
  SDL_free(base);
  return out;
}
