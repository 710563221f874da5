// Small drawing functions shared by the launcher's screens.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"

namespace {

// Draws the pieces the launcher's screens share, from backgrounds, glowing buttons and outlines to
// rows, shortened texts and modal helpers, and opens web links. The drawing functions work in
// ImGui's immediate mode: they measure with the current font and style and draw at once, so they
// must run inside a frame and, but for the background, in the window meant to hold the result.
// Colours come from the global g_th or from a theme argument, and many functions have a fallback
// for a null theme. Between frames only the row tooltip's timer and a busy mark in each modal's
// window storage are kept.
ImU32 u32(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

ImVec4 with_alpha(ImVec4 c, float factor) {
  c.w *= factor;
  return c;
}

// ImGui's normal hover delay before a tooltip shows.
constexpr double kTooltipDelay = 0.4;
// The label whose tooltip is pending and since when it is hovered.
const char* s_tip_label = nullptr;
double s_tip_since = 0.0;

struct RowTooltip {
  const char* label;
  const char* tooltip;
};

constexpr RowTooltip kRowTooltips[] = {
    {"Volume", "Adjust output volume without changing game speed."},
    {"Sample rate", "Choose the host audio output sample rate; game speed is unchanged."},
    {"High-quality SPU", "Enhanced audio processing where supported; audible differences can be subtle."},
    {"VSync",
     "Synchronize presentation with the display to reduce tearing. This does not increase game simulation speed."},
    {"Renderer", "Choose the graphics backend. OpenGL is needed for external texture replacements."},
    {"Internal resolution", "Choose the resolution used to draw the game; higher settings require more GPU work."},
    {"Dynamic resolution", "Allow internal resolution to decrease when the GPU cannot keep up."},
    {"Lowest resolution", "Lowest resolution permitted by dynamic resolution."},
    {"Antialiasing", "Smooth polygon edges; higher quality can require more GPU work."},
    {"FMV filtering", "Choose how original video frames are scaled. This does not add video detail."},
    {"Language", "Select the launcher interface language. The game's own language may be selected separately."},
};

// Width a control gets beside label when it would like w.
float fit_room(const char* label, const LauncherTheme* theme, float w) {
  const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(launcher_i18n_text(label)).x -
                     (theme ? theme->space_md : 0.0f);
  if (w <= room) return w;
  return room > 150.0f ? room : 150.0f;
}

// Length of the UTF-8 character that starts with lead (1 for a stray byte).
size_t utf8_length(unsigned char lead) {
  // Bytes of 0xF8 and above fail this test and reach the next line, where they count as 1. The
  // lead 0xE2 of "…" gives 3.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Start of the next character at or after i: continuation bytes are skipped.
size_t next_char(const char* text, size_t i, size_t n) {
  while (i < n && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Copies n bytes and a terminator, or as much as fits. The capacity must be at least 1, or
// capacity - 1 would wrap around, and the two buffers must not overlap.
void copy_cut(const char* text, size_t n, char* out, size_t capacity) {
  if (n >= capacity) {
    n = capacity - 1;
    // Never leave half a character at the cut.
    size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // Cutting "a…" (4 bytes) for a capacity of 4 gives n = 3 and start = 1, the lead byte of "…".
    // As 1 + 3 exceeds 3, n drops to 1 and only "a" is copied.
    if (start < n && start + utf8_length(static_cast<unsigned char>(text[start])) > n) n = start;
  }
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

void draw_crt_background(ImVec2 pos, ImVec2 size) {
  if (!g_th) return;
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  const ImVec2 end(pos.x + size.x, pos.y + size.y);
  const ImU32 top = u32(fui_col(g_th->bg));
  if (g_th->flat) {
    bg->AddRectFilled(pos, end, top);
    return;
  }
  const ImU32 mid = u32(fui_col(g_th->bg_mid));
  // Two gradients meet at 42% of the height. Both have the middle colour there, so no seam shows.
  const float split = pos.y + 0.42f * size.y;
  bg->AddRectFilledMultiColor(pos, ImVec2(end.x, split), top, top, mid, mid);
  bg->AddRectFilledMultiColor(ImVec2(pos.x, split), end, mid, mid, top, top);
  const ImVec4 glow = fui_col(g_th->accent);
  const ImU32 glow_top = u32(with_alpha(glow, 0.1f));
  const ImU32 glow_bottom = u32(with_alpha(glow, 0.0f));
  // A band of the accent colour 90 pixels high, fading from a tenth of its opacity to nothing.
  bg->AddRectFilledMultiColor(pos, ImVec2(end.x, pos.y + 90.0f), glow_top, glow_top, glow_bottom, glow_bottom);
  if (g_th->scanlines) {
    // The foreground list lies above all windows, so the scanlines cover the controls as well as
    // the background.
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    const ImU32 line = u32(fui_col(g_th->scanline));
    for (float y = pos.y; y < end.y; y += 3.0f) fg->AddLine(ImVec2(pos.x, y), ImVec2(end.x, y), line, 1.0f);
  }
}

void glow_rect(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding, ImVec4 colour, float intensity, int layers) {
  if (!list || layers <= 0 || (g_th && g_th->flat)) return;
  // The layers overlap, so their alpha adds up towards the rectangle. With 6 layers at intensity 1
  // the outermost reaches 12 pixels out at alpha 0.017 and the innermost 2 pixels at 0.1.
  for (int i = layers; i >= 1; --i) {
    const float d = 2.0f * float(i);
    const float alpha = 0.1f * intensity * float(layers - i + 1) / float(layers);
    list->AddRectFilled(ImVec2(min.x - d, min.y - d), ImVec2(max.x + d, max.y + d), u32(with_alpha(colour, alpha)),
                        rounding + d);
  }
}

bool neon_cta(const char* id, const char* label, ImVec2 size, bool enabled, bool play_icon) {
  // Stands in when no theme is set. It is static so that the reference below stays valid and it is
  // built only once.
  static const LauncherTheme kNone{};
  const LauncherTheme& th = g_th ? *g_th : kNone;
  // Drawn whole inside the disabled block: the block's alpha dims every colour below.
  if (!enabled) ImGui::BeginDisabled();
  // The invisible button handles mouse, keyboard and pad and reserves the space; everything drawn
  // below only follows its rectangle and state.
  const bool pressed = ImGui::InvisibleButton(id, size);
  const bool hovered = enabled && ImGui::IsItemHovered();
  // The ring marks keyboard and pad focus only, not an item the mouse used last.
  const bool focused = enabled && ImGui::IsItemFocused() && fui_imgui_nav_cursor_shown();
  // Colours given straight to a draw list skip the style's alpha, so it is multiplied in by hand.
  // It must be read after BeginDisabled, which lowers it.
  const float alpha = ImGui::GetStyle().Alpha;
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float r = th.frame_rounding;
  const ImVec4 fill = with_alpha(fui_col(th.accent), alpha);
  glow_rect(dl, a, b, r, fill, hovered ? 1.3f : 1.0f, 6);
  if (th.flat) {
    dl->AddRectFilled(a, b, u32(fill), r);
  } else {
    const ImU32 lower = u32(with_alpha(fui_col(th.accent_deep), alpha));
    // The gradient call cannot round its corners, so a rounded fill in the lower colour goes
    // beneath it.
    dl->AddRectFilled(a, b, lower, r);
    dl->PushClipRect(a, b, true);
    dl->AddRectFilledMultiColor(a, b, u32(fill), u32(fill), lower, lower);
    dl->PopClipRect();
  }
  dl->AddRect(a, b, u32(with_alpha(fill, hovered ? 0.9f : 0.5f)), r, 0, 1.0f);
  const ImU32 ink = u32(with_alpha(fui_col(th.on_accent), alpha));
  if (focused) {
    dl->AddRect(ImVec2(a.x - 2.0f, a.y - 2.0f), ImVec2(b.x + 2.0f, b.y + 2.0f), u32(fui_col(th.focus)), r + 2.0f, 0,
                th.focus_width);
    // The focus colour may be the fill's own: a second ring inside, in the
    // label's ink, keeps the focus visible on the fill.
    const float in = 3.0f + th.focus_width * 0.5f;
    dl->AddRect(ImVec2(a.x + in, a.y + in), ImVec2(b.x - in, b.y - in), ink, std::max(0.0f, r - in), 0,
                th.focus_width);
  }
  const char* text = launcher_i18n_text(label);
  // The flag leaves out whatever follows "##" in the label, and the AddText call below stops at
  // the same place, so the centring matches what is drawn.
  const ImVec2 ts = ImGui::CalcTextSize(text, nullptr, true);
  // The 21 pixels are the 11 of the triangle and a gap of 10. In a button 200 wide, a text of 79
  // makes 100 in all and starts 50 from the left edge.
  const float content = ts.x + (play_icon ? 21.0f : 0.0f);
  float x = a.x + (size.x - content) * 0.5f;
  const float cy = a.y + size.y * 0.5f;
  if (play_icon) {
    dl->AddTriangleFilled(ImVec2(x, cy - 6.05f), ImVec2(x + 11.0f, cy), ImVec2(x, cy + 6.05f), ink);
    x += 21.0f;
  }
  dl->AddText(ImVec2(x, cy - ImGui::GetTextLineHeight() * 0.5f), ink, text, ImGui::FindRenderedTextEnd(text));
  if (!enabled) ImGui::EndDisabled();
  return pressed && enabled;
}

// Only draws: the cursor does not move, so the caller reserves the space itself. Positions are
// fractions of the box; in one of 200 by 100 the body runs from (16, 20) to (184, 84).
void draw_pad_outline(ImVec2 min, ImVec2 size) {
  if (!g_th || size.x <= 0.0f || size.y <= 0.0f) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 ink = u32(with_alpha(fui_col(g_th->text_muted), ImGui::GetStyle().Alpha));
  const float w = size.x, h = size.y;
  auto at = [&](float fx, float fy) { return ImVec2(min.x + fx * w, min.y + fy * h); };
  // The body, a d-pad on the left, three face buttons on the right and Start between.
  dl->AddRect(at(0.08f, 0.2f), at(0.92f, 0.84f), ink, 0.3f * h, 0, 2.0f);
  // Both bars take their lengths from the width, so the cross keeps equal arms in a box that is
  // not square.
  const float arm = 0.1f * w, half = 0.035f * w;
  const ImVec2 d = at(0.27f, 0.52f);
  dl->AddRectFilled(ImVec2(d.x - arm, d.y - half), ImVec2(d.x + arm, d.y + half), ink, 1.0f);
  dl->AddRectFilled(ImVec2(d.x - half, d.y - arm), ImVec2(d.x + half, d.y + arm), ink, 1.0f);
  const float r = 0.045f * w;
  dl->AddCircleFilled(at(0.64f, 0.62f), r, ink);
  dl->AddCircleFilled(at(0.74f, 0.52f), r, ink);
  dl->AddCircleFilled(at(0.84f, 0.42f), r, ink);
  dl->AddRectFilled(at(0.45f, 0.36f), at(0.55f, 0.42f), ink, 0.03f * h);
}

// Works like draw_pad_outline: places are fractions of the box, nothing is drawn for an empty one
// and the cursor stays put.
void draw_card_outline(ImVec2 min, ImVec2 size) {
  if (!g_th || size.x <= 0.0f || size.y <= 0.0f) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 ink = u32(with_alpha(fui_col(g_th->text_muted), ImGui::GetStyle().Alpha));
  const float w = size.x, h = size.y;
  auto at = [&](float fx, float fy) { return ImVec2(min.x + fx * w, min.y + fy * h); };
  // The card, its label and its row of contacts.
  dl->AddRect(at(0.06f, 0.04f), at(0.94f, 0.96f), ink, 0.06f * w, 0, 2.0f);
  dl->AddRect(at(0.18f, 0.14f), at(0.82f, 0.5f), ink, 0.03f * w, 0, 1.5f);
  // The contacts start at 0.2, 0.33, 0.46, 0.59 and 0.72 of the width. The last ends at 0.79,
  // which keeps the row within the label's 0.18 to 0.82.
  for (int i = 0; i < 5; ++i) {
    const float x = 0.2f + 0.13f * float(i);
    dl->AddRectFilled(at(x, 0.78f), at(x + 0.07f, 0.9f), ink);
  }
}

float modal_text_width(float width) {
  // The room is the viewport less the window's padding on both sides and 32 pixels of margin: 800
  // wide with a padding of 8 leaves 752. The minimum of 120 wins over the room in a very narrow
  // viewport.
  const float room = ImGui::GetMainViewport()->Size.x - 2.0f * ImGui::GetStyle().WindowPadding.x - 32.0f;
  return std::max(120.0f, std::min(width, room));
}

void modal_centre_next(ImGuiCond cond) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The pivot of 0.5 puts the window's own middle on this point, so its size need not be known.
  // The viewport's position is added because it need not start at zero.
  ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f),
                          cond, ImVec2(0.5f, 0.5f));
}

bool modal_may_open(const char* title) {
  // The second test covers any popup at the current level of the popup stack, not at all levels. A
  // modal can therefore still open another from inside itself, but two cannot compete for one
  // level.
  return !ImGui::IsPopupOpen(title) && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId);
}

bool modal_cancel_pressed(bool over_text) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiWindow* root = ImGui::GetCurrentWindow()->RootWindow;
  // Busy: a popup above this one (a combo's list, a menu), an item held or
  // a text being edited; and the frame the modal appears in (the press that
  // opened it, such as Escape on a window that asks first, is not its own).
  const bool typing = ImGui::GetIO().WantTextInput;
  const bool busy = root->Appearing || g.OpenPopupStack.Size == 0 || g.OpenPopupStack.back().Window != root ||
                    (ImGui::IsAnyItemActive() && !typing) || (typing && !over_text);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  // The mark lives in the current window's storage, so each modal has its own. The call has to
  // come from the same window every frame to find it again.
  const ImGuiID key = ImGui::GetID("##modal_busy_frame");
  const int frame = ImGui::GetFrameCount();
  const int busy_frame = storage->GetInt(key, -1);
  if (busy) storage->SetInt(key, frame);
  // One quiet frame must lie between a busy one and a cancel. In frame 100 a mark of 99 still
  // blocks and one of 98 does not, so the key press that closes a combo's list does not close the
  // modal too. Without a mark the default of -1 blocks nothing.
  const bool cancel = !busy && busy_frame < frame - 1 && fui_imgui_cancel_pressed();
  // Also after a click opened the modal, Escape or B leave the ring on its opener.
  if (cancel) fui_imgui_show_nav_cursor();
  return cancel;
}

bool button_fit(const char* label, ImVec2 size) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // Zero or negative heights have their own meaning in ImGui and pass through unchanged, as do
  // heights the normal padding already fits. For a height of 20 and a font size of 14 the padding
  // below becomes 3.
  if (size.y <= 0.0f || size.y >= ImGui::GetFrameHeight()) return ImGui::Button(label, size);
  // Lower than a frame: the padding shrinks so that the label sits in the middle.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(style.FramePadding.x, std::max(0.0f, (size.y - ImGui::GetFontSize()) * 0.5f)));
  const bool pressed = ImGui::Button(label, size);
  ImGui::PopStyleVar();
  return pressed;
}

bool button_elided(const char* label, ImVec2 size) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // What follows "##" belongs to the id only, so it is neither measured nor drawn nor put in the
  // tooltip.
  const char* end = ImGui::FindRenderedTextEnd(label);
  const float text_w = ImGui::CalcTextSize(label, end).x;
  const ImVec2 box = ImGui::CalcItemSize(size, text_w + 2.0f * style.FramePadding.x, ImGui::GetFrameHeight());
  // A label that fits takes the plain path and gets no tooltip.
  if (text_w + 2.0f * style.FramePadding.x <= box.x) return button_fit(label, size);
  // The button keeps its label (and so its id); only the drawn text changes.
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  const bool pressed = button_fit(label, size);
  ImGui::PopStyleColor();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const float font = ImGui::GetFontSize();
  const float y = min.y + std::max(0.0f, (max.y - min.y - font) * 0.5f);
  // The box reaches the frame's bottom: the font's line may be taller than
  // its size, and the box also clips the descenders.
  fui_imgui_text_ellipsis(ImGui::GetWindowDrawList(), ImVec2(min.x + style.FramePadding.x, y),
                          ImVec2(max.x - style.FramePadding.x, max.y), label, end);
  // The length limit is needed because end may point at "##" rather than at the terminator.
  // Passing the label as an argument also keeps a "%" in it from being read as a format.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", int(end - label), label);
  return pressed;
}

namespace {

// The current font's line, ascent to descent, at the current size.
float font_line_height() {
  const ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  // The ascent and descent belong to the size the font was loaded at, and the descent is negative.
  // A font loaded at 20 with 19 and -5, drawn at 15, has a line of 24 * 15 / 20 = 18.
  if (!font || font->FontSize <= 0.0f) return size;
  return (font->Ascent - font->Descent) * size / font->FontSize;
}

}  // namespace

// Rounded up to whole pixels, with one spare pixel above and one below: a line of 18 gives a
// button of 20.
float small_button_height() { return std::ceil(std::max(ImGui::GetFontSize(), font_line_height())) + 2.0f; }

bool small_button(const char* label) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float h = small_button_height();
  const float font = ImGui::GetFontSize();
  // Dear ImGui places the font-size box by the vertical alignment; this one
  // puts the whole line (ascent to descent) in the middle of the button.
  const float align = h > font ? std::clamp((h - font_line_height()) / (2.0f * (h - font)), 0.0f, 1.0f) : 0.5f;
  // Without vertical padding the alignment has the full height to share out. With a height of 20,
  // a font size of 15 and a line of 18, align is 2 / 10 = 0.2, which puts 1 pixel above the line
  // and 1 below it.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(style.ButtonTextAlign.x, align));
  const bool pressed = ImGui::Button(label, ImVec2(0.0f, h));
  ImGui::PopStyleVar(2);
  return pressed;
}

// Draws one byte at a time to spread the letters by 2.2 pixels, so the text has to be ASCII. It is
// drawn as given, without translation.
void eyebrow_tracked(const char* text) {
  if (!text) text = "";
  const float h = ImGui::GetTextLineHeight();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 accent = g_th ? u32(fui_col(g_th->highlight)) : ImGui::GetColorU32(ImGuiCol_Text);
  dl->AddRectFilled(ImVec2(p.x, p.y + 0.12f * h), ImVec2(p.x + 3.0f, p.y + 0.9f * h), accent, 1.5f);
  float x = p.x + 10.0f;
  for (const char* c = text; *c; ++c) {
    dl->AddText(ImVec2(x, p.y), accent, c, c + 1);
    x += ImGui::CalcTextSize(c, c + 1).x + 2.2f;
  }
  // Draw list calls take no room in the layout; the dummy item reserves it so that the next item
  // starts below.
  ImGui::Dummy(ImVec2(x - p.x, h));
  ImGui::Spacing();
}

void row_label(const char* label, const LauncherTheme* theme) {
  ImGui::AlignTextToFramePadding();
  if (theme) ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
  ImGui::TextUnformatted(launcher_i18n_text(label));
  if (theme) ImGui::PopStyleColor();
  // Leaves the cursor on the label's line for the control that follows. A spacing of -1 means the
  // style's own.
  ImGui::SameLine(0.0f, theme ? theme->space_md : -1.0f);
}

// Matches the untranslated label, so callers pass the key and translate the returned tip
// themselves. The result points to a string constant, which is why row_label_right can tell tips
// apart by their address.
const char* row_label_tooltip(const char* label) {
  if (!label) return nullptr;
  for (const RowTooltip& row : kRowTooltips)
    if (std::strcmp(row.label, label) == 0) return row.tooltip;
  return nullptr;
}

void row_label_right(const char* label, const LauncherTheme* theme, float control_w) {
  ImGui::AlignTextToFramePadding();
  if (theme) ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
  ImGui::TextUnformatted(launcher_i18n_text(label));
  if (theme) ImGui::PopStyleColor();
  const char* tip = row_label_tooltip(label);
  // Tests the label just drawn, so no other item may come between the two.
  if (tip && ImGui::IsItemHovered()) {
    if (s_tip_label != tip) {
      s_tip_label = tip;
      s_tip_since = ImGui::GetTime();
    }
    // The delay is tested first, because a tip that was begun must also be ended.
    if (ImGui::GetTime() - s_tip_since >= kTooltipDelay && fui_imgui_begin_item_tip()) {
      ImGui::TextUnformatted(launcher_i18n_text(tip));
      ImGui::EndTooltip();
    }
  } else if (tip && s_tip_label == tip) {
    // Only the row that owns the timer clears it; the other rows, also not hovered, leave it
    // alone. Coming back to the label then waits the full delay again.
    s_tip_label = nullptr;
  }
  ImGui::SameLine(0.0f, 0.0f);
  const float gap = theme ? theme->space_md : ImGui::GetStyle().ItemSpacing.x;
  // With 500 pixels left and a control of 150 the cursor moves 350, which puts the control against
  // the right edge. If the control does not fit, the gap still separates it from the label.
  const float move = std::max(gap, ImGui::GetContentRegionAvail().x - control_w);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + move);
}

void state_mark(bool ok, const LauncherTheme* theme) {
  // All points are fractions of the line height, so the mark scales with the font. At a height of
  // 20 the tick goes from 3.2 across at mid-height to 8 across and 5.2 down, then to 16.8 across
  // and 5.2 up.
  const float h = ImGui::GetTextLineHeight();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float c = p.y + 0.5f * h;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  static const LauncherTheme kNone{};
  const LauncherTheme& th = theme ? *theme : kNone;
  if (ok) {
    const ImU32 col = u32(fui_col(th.good));
    dl->AddLine(ImVec2(p.x + 0.16f * h, c), ImVec2(p.x + 0.4f * h, c + 0.26f * h), col, 2.0f);
    dl->AddLine(ImVec2(p.x + 0.4f * h, c + 0.26f * h), ImVec2(p.x + 0.84f * h, c - 0.26f * h), col, 2.0f);
  } else {
    const ImU32 col = u32(fui_col(th.warn));
    dl->AddLine(ImVec2(p.x + 0.22f * h, c - 0.24f * h), ImVec2(p.x + 0.78f * h, c + 0.24f * h), col, 2.0f);
    dl->AddLine(ImVec2(p.x + 0.22f * h, c + 0.24f * h), ImVec2(p.x + 0.78f * h, c - 0.24f * h), col, 2.0f);
  }
  // Reserves a square of one line height for either mark, so the layout does not shift when the
  // state changes.
  ImGui::Dummy(ImVec2(h, h));
}

// Needs an open table with at least two columns. The key is translated, while the value is shown
// as given and a null one leaves the cell blank.
void kv_row(const char* key, const char* value, const LauncherTheme* theme, bool show_mark, bool ok) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  if (theme) ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
  ImGui::TextUnformatted(launcher_i18n_text(key));
  if (theme) ImGui::PopStyleColor();
  ImGui::TableSetColumnIndex(1);
  ImGui::TextUnformatted(value ? value : "");
  // Two-column tables have no mark column.
  if (show_mark && ImGui::TableGetColumnCount() > 2) {
    ImGui::TableSetColumnIndex(2);
    state_mark(ok, theme);
  }
}

// The callback settings_cycle_w hands to the model for each label. running_max must point to a
// float that the caller has set, as it is only ever raised.
void settings_measure_label(const char* label, void* running_max) {
  if (!running_max) return;
  float* max = static_cast<float*>(running_max);
  const float w = ImGui::CalcTextSize(launcher_i18n_text(label)).x;
  if (w > *max) *max = w;
}

float settings_fit_w(const char* label, const LauncherTheme* theme, float content_w, bool with_frame) {
  const ImGuiStyle& st = ImGui::GetStyle();
  // The optional frame height is room for a square arrow button: a content of 120 with a padding
  // of 8 and a frame of 30 needs 166.
  const float w =
      std::max(150.0f, content_w + 2.0f * st.FramePadding.x + (with_frame ? ImGui::GetFrameHeight() : 0.0f));
  return fit_room(label, theme, w);
}

float settings_cycle_w(const LauncherModel* model, const char* label, const LauncherTheme* theme,
                       LauncherModelCycleOp cycle, LauncherModelLabelOp value) {
  float widest = 0.0f;
  // Measures the labels the model reports and not just the current one, so the control keeps its
  // width while the user cycles through them.
  launcher_model_each_cycle_label(model, cycle, value, settings_measure_label, &widest);
  const float w = std::max(150.0f, widest + 2.0f * ImGui::GetStyle().FramePadding.x);
  return fit_room(label, theme, w);
}

bool begin_container(const char* id, ImVec2 size, ImGuiWindowFlags flags) {
  // This colour is still pushed when the function returns, so whoever ends the child must pop it
  // as well, whatever the result was.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  return fui_imgui_begin_child(id, size, false, flags);
}

void image_fit(const LauncherTexture* texture, float max_w, float max_h) {
  if (!texture || !texture->handle || texture->width <= 0 || texture->height <= 0) {
    // Takes the whole box when there is no usable texture, so the items around it keep their
    // places.
    ImGui::Dummy(ImVec2(max_w, max_h));
    return;
  }
  // The smaller ratio keeps the proportions: 400 by 200 in a box of 100 by 100 is scaled by 0.25
  // to 100 by 50. Small images are enlarged the same way. The item is as large as the image, not
  // the box.
  const float s = std::min(max_w / float(texture->width), max_h / float(texture->height));
  ImGui::Image((ImTextureID)(uintptr_t)texture->handle,
               ImVec2(float(texture->width) * s, float(texture->height) * s), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f));
}

void elide_left(const char* text, float width, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  if (!text) text = "";
  const size_t n = std::strlen(text);
  if (ImGui::CalcTextSize(text, text + n).x <= width) {
    // A text narrow enough for the width can still be too long for the buffer; it then loses its
    // end without a mark.
    copy_cut(text, n, out, capacity);
    return;
  }
  static const char kEllipsis[] = "\xE2\x80\xA6";
  constexpr size_t kCandidate = 320;
  char candidate[kCandidate];
  std::memcpy(candidate, kEllipsis, 3);
  // Candidates keep at most the buffer's room of the text's end, starting on
  // a character boundary.
  size_t from = n > kCandidate - 4 ? next_char(text, n - (kCandidate - 4), n) : next_char(text, 1, n);
  // Drops one character from the front per step until the rest fits behind the ellipsis. A text of
  // 500 bytes starts at byte 184: 3 for the ellipsis, 316 of text and the terminator fill the 320
  // exactly.
  for (; from < n; from = next_char(text, from + 1, n)) {
    const size_t rest = n - from;
    std::memcpy(candidate + 3, text + from, rest);
    candidate[3 + rest] = '\0';
    if (ImGui::CalcTextSize(candidate, candidate + 3 + rest).x <= width) {
      // The ellipsis comes first, so a small output buffer costs the end of the text and not the
      // mark.
      copy_cut(candidate, 3 + rest, out, capacity);
      return;
    }
  }
  // Reached when not even the last character fits. The ellipsis is then used without measuring it,
  // and a capacity below 4 leaves an empty string.
  copy_cut(kEllipsis, 3, out, capacity);
}

std::string elide_end(const char* text, float width) {
  std::string shown = text ? text : "";
  if (ImGui::CalcTextSize(shown.c_str()).x <= width) return shown;
  size_t end = shown.size();
  while (end > 0) {
    // Steps back over one whole character: past its last byte, then over any continuation bytes to
    // its lead. Cutting at the lead keeps the result valid UTF-8.
    --end;
    while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) --end;
    std::string cut = shown.substr(0, end) + "\xE2\x80\xA6";
    if (ImGui::CalcTextSize(cut.c_str()).x <= width) return cut;
  }
  return "\xE2\x80\xA6";
}

// Unlike most rows here this one reads the theme without a check, so it must not be null.
bool folder_browse_row(const char* folder, const char* browse_id, ImVec2 browse_size, const LauncherTheme* theme) {
  const float gap = theme->space_sm;
  // The button's width and the gap are set aside first, so a long path is shortened at its front
  // and does not push the button out. The path keeps at least 50 pixels.
  const float room = std::max(50.0f, ImGui::GetContentRegionAvail().x - browse_size.x - gap);
  char shown[320];
  elide_left(folder && folder[0] ? folder : launcher_i18n_text("(not set)"), room, shown, sizeof shown);
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(theme->text_muted));
  ImGui::TextUnformatted(shown);
  ImGui::PopStyleColor();
  ImGui::SameLine(0.0f, gap);
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  // Moves the button to the right edge, but never back over the path when the row is too narrow.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - browse_size.x));
  // The browse_id after "##" keeps the buttons of several rows apart, as they all show the same
  // word.
  const std::string label = std::string(launcher_i18n_text("Browse")) + "##" + browse_id;
  return ImGui::Button(label.c_str(), browse_size);
}

// Can be replaced, but must never be null: fui_open_web_link calls it without a check.
int (*g_web_link_opener)(const char* url) = SDL_OpenURL;

bool fui_web_link_allowed(const char* url) {
  if (!url) return false;
  // Compares the start of the url with a lower-case word, folding only A to Z so that the locale
  // plays no part. A shorter url stops at its terminator, which matches no letter, so nothing is
  // read past the end.
  const auto scheme = [url](const char* word) {
    size_t i = 0;
    for (; word[i]; ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  return scheme("http:") || scheme("https:");
}

bool fui_open_web_link(const char* url) {
  if (!fui_web_link_allowed(url)) {
    std::fprintf(stderr, "[fui] link not opened (only http and https links open): %s\n", url ? url : "");
    return false;
  }
  // The opener's result is not used: true means that the link was allowed and handed over, not
  // that a browser showed it.
  g_web_link_opener(url);
  return true;
}
