// The launcher's look: the theme turned into Dear ImGui's style and font
// atlas at the window's scale, the launcher's asset paths, the colour-emoji
// sprite cache the atlas carries, and the small widgets every screen draws
// with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// One code point of UTF-8 at text (length bytes available, at least 1):
// *size gets its byte count. A malformed or cut sequence, an overlong form,
// a surrogate or a value above U+10FFFF is U+FFFD of size 1.
uint32_t utf8_decode(const char* text, size_t length, size_t* size);

// The first emoji sequence at or after start: keycaps, regional indicators
// (a pair or one alone), emoji by themselves, emoji needing U+FE0F, each
// element with its modifiers, joined by U+200D into one sequence (a joiner
// not followed by an element is left out). False when there is none or an
// argument is missing.
bool ferrox_emoji_scan(const char* text, size_t length, size_t start, size_t* out_offset, size_t* out_length);

// Renders sequence at px pixels high into *out (cleared first): a flag the
// sheet has from the sheet, anything else with the FreeType renderer when
// its probe succeeded. False for a missing or empty sequence, px not above
// 0, a missing bitmap or nothing that can draw it.
bool ferrox_emoji_render(const char* sequence, size_t length, int px, EmojiBitmap* out);
void ferrox_emoji_free(EmojiBitmap* bitmap);
// "freetype" when the FreeType renderer's probe (U+1F600 at 16 pixels) succeeded, else "none".
const char* ferrox_emoji_backend_name();
bool ferrox_emoji_backend_available();

// The colour-emoji font the FreeType renderer opens, relative to the program's folder.
constexpr const char* kEmojiFontAsset = "assets/fonts/NotoColorEmoji.ttf";
// The sequence shaped by HarfBuzz over the colour font's bitmap strike, the
// glyphs laid out in a row, scaled to px high by area averaging (each side
// 1..1,024) and turned into straight RGBA. False when the font is missing,
// a glyph is not in it or the size is out of range.
bool ferrox_emoji_render_freetype(const char* sequence, size_t length, int px, EmojiBitmap* out);
// "freetype" when the FreeType renderer's probe succeeded, else "none".
const char* ferrox_emoji_freetype_name();
// Premultiplied BGRA to straight RGBA in place, count pixels: alpha 0 and
// 255 only swap red and blue; otherwise each colour × 255 / alpha, at most 255.
void ferrox_emoji_unpremultiply(uint8_t* pixels, size_t count);

// The flag sheet: a picture of 26 × 26 cells, row = first letter, column =
// second letter. Both sides at least 26 and multiples of 26; a cell is
// present when any of its pixels has alpha. False for an empty path, an
// unreadable file or a refused size (a sheet loaded before then stays).
bool ferrox_emoji_flags_load(const char* path);
bool ferrox_emoji_flags_available();
// Letters A-Z in either case; anything else false.
bool ferrox_emoji_flags_has(char first, char second);
// Exactly two regional indicators (eight bytes): their letters in upper case.
bool ferrox_emoji_flags_code(const char* sequence, size_t length, char* first, char* second);
// The cell at px high, round(cell width × px / cell height) wide, each pixel
// the alpha-weighted average of its box in the cell.
bool ferrox_emoji_flags_render(char first, char second, int px, EmojiBitmap* out);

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
// At most this many sprites (U+E000-U+E3FF).
constexpr size_t kEmojiSpriteLimit = 1024;
// Sprites are rendered only while the pixel bytes of the valid ones stay at or below this.
constexpr uint64_t kEmojiSpriteByteBudget = 8u * 1024u * 1024u - 1u;

extern std::vector<EmojiSprite> g_emoji_sprites;
// Sequence bytes to sprite index; a failed rendering keeps its entry (plain
// text until the sprites are rendered again at another size).
struct EmojiSequenceHash {
  using is_transparent = void;
  size_t operator()(std::string_view sequence) const { return std::hash<std::string_view>{}(sequence); }
};
extern std::unordered_map<std::string, size_t, EmojiSequenceHash, std::equal_to<>> g_emoji_lookup;
extern int g_emoji_px;                  // pixel size the sprites are rendered at; 0 before the first build
extern uint64_t g_emoji_sprite_bytes;   // pixel bytes of the valid sprites
extern bool g_emoji_atlas_dirty;        // a sprite waits for the atlas

// The display form of text into out (at most capacity - 1 bytes, always
// terminated when capacity > 0): each emoji sequence with a sprite becomes
// its private code point, a new sequence gets a sprite (rendered at
// g_emoji_px, the atlas marked dirty) while g_emoji_px > 0 and the cache and
// byte budget allow; others stay as they are. Only whole characters are copied.
void emoji_display(const char* text, char* out, size_t capacity);
// The stored form of display text into out (1,024 bytes): each sprite's
// code point becomes its sequence again; everything else is copied.
void emoji_restore(const char* display, char* out);
// ImGui's edit callback for text fields: the buffer is rewritten into its
// display form, the cursor and selection placed after the same text. Other
// events change nothing. Returns 0.
int emoji_input_callback(ImGuiInputTextCallbackData* data);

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
// Stand-ins drawn by code where the launcher's pictures are missing: a
// game pad and a memory card, in the muted text colour, in a box at min of
// size (screen coordinates; nothing is reserved).
void draw_pad_outline(ImVec2 min, ImVec2 size);
void draw_card_outline(ImVec2 min, ImVec2 size);

// A modal's text width: width, or less when the viewport is narrower than
// the modal it would make (its texts wrap at this width).
float modal_text_width(float width);
// Centres the next window, a modal, on the main viewport: each time it
// opens (ImGuiCond_Appearing), or every frame (ImGuiCond_Always). Left to
// Dear ImGui, a modal reopens where it last stood, a pixel further right
// each time.
void modal_centre_next(ImGuiCond cond = ImGuiCond_Appearing);
// Whether the modal title may be opened now: it is not open and no other
// popup is open at this level. Two modals opened at one level close each
// other every frame (neither is drawn), so a second question waits.
bool modal_may_open(const char* title);
// Called inside a modal after its contents: true when Escape or the pad's B
// was pressed for the modal itself, so that the caller does what its cancel
// does. A press that closed a list of the modal's own, or left a text being
// edited, is not the modal's: the state the last frame ended with decides.
// With over_text a text being edited does not hold the press back (a file
// dialog cancels at once, as the desktop's do). A press found shows the
// focus ring, which the closing modal hands back to the control below it
// that had the focus (the one that opened it).
bool modal_cancel_pressed(bool over_text = false);

// ImGui::Button whose label stays centred vertically also in a button lower
// than a frame.
bool button_fit(const char* label, ImVec2 size);
// button_fit whose label, when wider than the button's inside, is cut with
// "..." and shown whole in a tooltip while the button is hovered (a tooltip
// the caller sets afterwards replaces it).
bool button_elided(const char* label, ImVec2 size);
// The height of a small button: the font's line (ascent to descent) and one
// pixel above and below it, never less than the font size.
float small_button_height();
// A button as small as its label allows (no vertical frame padding) that
// still holds its label's caps and descenders inside its border.
bool small_button(const char* label);
void eyebrow_tracked(const char* text);
// A muted label, the control following after the column gap.
void row_label(const char* label, const LauncherTheme* theme);
// A muted label with its tooltip; the next control, control_w wide, ends at the right edge.
void row_label_right(const char* label, const LauncherTheme* theme, float control_w);
// The tooltip text of a row label (untranslated key), null when it has none.
const char* row_label_tooltip(const char* label);
// A check (ok) or cross one line high.
void state_mark(bool ok, const LauncherTheme* theme);
// One row of a key, value (and mark) table: key, value and, when show_mark and
// the table has a third column, a state mark.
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
// The text, or its longest start of whole UTF-8 characters followed by "…"
// that fits width in the current font ("…" alone when none does).
std::string elide_end(const char* text, float width);
// The rest of the line: folder (or "(not set)") in the muted colour, elided
// from the left, and "Browse##<browse_id>" of browse_size at the right end;
// true when Browse is pressed.
bool folder_browse_row(const char* folder, const char* browse_id, ImVec2 browse_size, const LauncherTheme* theme);

// Links that come from outside input (mod packages, authors, the setup
// wizard): true when url begins with "http:" or "https:" (case ignored).
bool fui_web_link_allowed(const char* url);
// The system's opener of web links; SDL_OpenURL unless replaced (tests).
// Returns 0 on success.
extern int (*g_web_link_opener)(const char* url);
// Hands an allowed url to g_web_link_opener; any other is only shown, never
// opened, and told on the error stream. True when it was handed over.
bool fui_open_web_link(const char* url);
