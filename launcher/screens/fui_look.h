// The launcher's look: the theme turned into Dear ImGui's style and font
// atlas at the window's scale, the launcher's asset paths, the colour-emoji
// sprite cache the atlas carries, and the small widgets every screen draws
// with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imgui.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_theme.h"

// ---- Colour emoji -------------------------------------------------------------------

// A rendered emoji: RGBA, straight alpha, rows top to bottom; the pixels
// are released with ferrox_emoji_free.
struct EmojiBitmap {
  int32_t width;
  int32_t height;
  uint8_t* pixels;
};

// Renders sequence at px pixels into *out (cleared first). This build has no
// emoji renderer: always false.
bool ferrox_emoji_render(const char* sequence, size_t length, int px, EmojiBitmap* out);
void ferrox_emoji_free(EmojiBitmap* bitmap);
const char* ferrox_emoji_backend_name();
bool ferrox_emoji_flags_available();
// Loads the flag sheet (26 x 26 cells); false when it cannot be used.
bool ferrox_emoji_flags_load(const char* path);
bool ferrox_emoji_backend_available();
// The flag sheet has a picture for the two letters (A-Z in either case).
bool ferrox_emoji_flags_has(char first, char second);
// The display form of a UTF-8 text, at most capacity - 1 bytes, always terminated.
void emoji_display(const char* text, char* out, size_t capacity);
// The stored form of a display text (out holds 1,024 bytes).
void emoji_restore(const char* display, char* out);
// An ImGui text-input callback: on an edit, the buffer in display form.
int emoji_input_callback(ImGuiInputTextCallbackData* data);

// One cached emoji: its glyph sits in the atlas at code_point.
struct EmojiSprite {
  std::string sequence;
  uint32_t code_point;
  int32_t width;
  int32_t height;
  std::vector<uint8_t> pixels;
  bool valid;        // the pixels are current
  int32_t glyph_id;  // the atlas's custom rectangle, -1 none
};

// Private-use code point of sprite 0; a 16-bit ImWchar cannot reach higher planes.
constexpr uint32_t kEmojiCodePointBase = 0xE000;
// Sprites are rendered only while the pixel bytes of the valid ones stay at or below this.
constexpr uint64_t kEmojiSpriteByteBudget = 8u * 1024u * 1024u - 1u;

extern std::vector<EmojiSprite> g_emoji_sprites;
extern int g_emoji_px;                  // pixel size the sprites are rendered at; 0 before the first build
extern uint64_t g_emoji_sprite_bytes;   // pixel bytes of the valid sprites
extern bool g_emoji_atlas_dirty;        // a sprite waits for the atlas

// ---- Theme, style and fonts -----------------------------------------------------------

// The run's theme, for the widgets that take none.
extern const LauncherTheme* g_th;
// True when the run draws through SDL's renderer, false for OpenGL 3.
extern bool s_renderer_surface;

// Inclusive code-point pairs, zero-terminated.
extern const ImWchar kRanges[];
extern const ImWchar kSymbolRanges[];

// A theme colour as Dear ImGui takes it.
inline ImVec4 fui_col(const LauncherThemeColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Rebuilds the font atlas (baked at the theme's font size × scale, shown at
// the logical size), the emoji glyphs and the whole style from theme. A
// scale not above 0 counts as 1. Missing fonts: the built-in one stands in
// for the base font; merged fonts are skipped. The emoji font path is
// accepted and not used (its code points lie above 16 bits).
void apply_scale(const LauncherTheme* theme, float scale, const char* base_font, const char* japanese_font,
                 const char* symbol_font, const char* emoji_font);

// The file to open for an asset path: backslashes become "/", absolute
// paths stay, relative ones are joined to the program's folder.
std::string asset(const char* path);
// As asset, with the program's folder given (null or "" when unknown).
std::string asset_in(const char* base, const char* path);

// ---- Shared widgets -------------------------------------------------------------------

// The backdrop: gradient, top glow and scanlines (colours from g_th).
void draw_crt_background(ImVec2 pos, ImVec2 size);
// Soft layered glow around a rectangle; nothing on a flat g_th.
void glow_rect(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding, ImVec4 colour, float intensity, int layers);
// The call-to-action button: true when pressed while enabled.
bool neon_cta(const char* id, const char* label, ImVec2 size, bool enabled, bool play_icon);
// A letter-spaced accent caption (ASCII) with a bar before it.
void eyebrow_tracked(const char* text);
// A muted label, the control following after the column gap.
void row_label(const char* label, const LauncherTheme* theme);
// A muted label with its tooltip; the next control, control_w wide, ends at the right edge.
void row_label_right(const char* label, const LauncherTheme* theme, float control_w);
// The tooltip text of a row label (untranslated key), null when it has none.
const char* row_label_tooltip(const char* label);
// A check (ok) or cross one line high.
void state_mark(bool ok, const LauncherTheme* theme);
// One row of a three-column table: key, value and, when show_mark, a state mark.
void kv_row(const char* key, const char* value, const LauncherTheme* theme, bool show_mark, bool ok);
// Visitor for launcher_model_each_cycle_label: raises *(float*)running_max
// to the width of the translated label.
void settings_measure_label(const char* label, void* running_max);
// The width of a control beside label: its content plus padding, at least 150,
// shrunk to the room left when that is above 150.
float settings_fit_w(const char* label, const LauncherTheme* theme, float content_w, bool with_frame);
// settings_fit_w for the widest of an option's cycle labels.
float settings_cycle_w(const LauncherModel* model, const char* label, const LauncherTheme* theme,
                       LauncherModelCycleOp cycle, LauncherModelLabelOp value);
// A child region on a transparent background; the caller ends the child and
// pops one style colour.
bool begin_container(const char* id, ImVec2 size, ImGuiWindowFlags flags);
// The picture scaled to fit max_w × max_h; without one the box is reserved.
void image_fit(const LauncherTexture* texture, float max_w, float max_h);
// Text shortened from the left with "…" to fit width, whole UTF-8 characters only.
void elide_left(const char* text, float width, char* out, size_t capacity);
