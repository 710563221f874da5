// The in-game menu as Dear ImGui windows, for hosts that already run a Dear
// ImGui frame: the backdrop, the menu window with its section list and page
// (one or two columns by window width), the footer with the message and the
// Resume button, and the toast. Driven by mouse and touch as well as by the
// model's actions: rows are selectable, ranges get "-" and "+" buttons, text
// rows an inline editor. A desktop and a touch layout scale the theme by a
// factor k. Every version-sensitive call goes through fui_imgui_compat.h.
//
// Sections: layout, value texts, sections, page rows, toast, the menu.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/ferrox_runtime_ui_internal.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_theme.h"

namespace {

// Text after "##" is not displayed but still forms the window's ID. The two names must differ
// because menu and toast can be drawn in the same frame.
constexpr const char* kWindowName = "##ferrox-runtime-ui";
constexpr const char* kToastName = "##ferrox-runtime-ui-toast";
// These two counts must equal the number of style and colour pushes in the render function, which
// pops by them; add a push there and the count here has to follow.
constexpr int kStyleVars = 8;
constexpr int kColours = 11;
constexpr size_t kValueSize = 128;  // value texts: at most 127 characters

float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
float maxf(float a, float b) { return a > b ? a : b; }
float minf(float a, float b) { return a < b ? a : b; }

// The factor multiplies the theme's own alpha, so a colour that is already translucent gets
// fainter still.
ImVec4 colour(const LauncherThemeColor& c, float alpha = 1.0f) { return ImVec4(c.r, c.g, c.b, c.a * alpha); }

// ---- Layout ---------------------------------------------------------------------------

struct Layout {
  bool touch;
  float k;  // the factor the theme's menu sizes are scaled by
  ImVec2 window;
  bool two_columns;
  float section_width;
  ImVec2 frame_padding;
  float scrollbar, grab;
  float font_scale;
};

// Works out sizes from the display's shorter side. It reads the current ImGui style, so it has to
// run before the render function pushes its scaled values, or they would be scaled twice.
Layout menu_layout(const FerroxRuntimeUi* ui, const LauncherTheme& theme, const ImVec2& display) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiIO& io = ImGui::GetIO();
  const float w = display.x, h = display.y, s = minf(w, h);
  const float global_scale = io.FontGlobalScale > 0.0f ? io.FontGlobalScale : 1.0f;
  Layout l{};
  l.touch = (ui->desc.layout & FERROX_UI_LAYOUT_TOUCH) != 0;
  if (!l.touch) {
    // On a 1920 by 1080 display k is 1.5, and the window is 1170 wide (780 * 1.5) and 1008 high,
    // because the 72 pixel margin is tighter than 680 * 1.5.
    const float k = clampf(s / 720.0f, 1.0f, 3.0f);
    l.k = k;
    l.window = ImVec2(minf(780.0f * k, w - 48.0f * k), minf(680.0f * k, h - 48.0f * k));
    // The threshold scales with k: at k = 1 a 780 pixel window has two columns, while a display
    // 680 wide leaves 632 and gets one.
    l.two_columns = l.window.x >= 640.0f * k;
    l.section_width = 190.0f * k;
    l.frame_padding = ImVec2(style.FramePadding.x * k, style.FramePadding.y * k);
    l.scrollbar = style.ScrollbarSize * k;
    l.grab = style.GrabMinSize * k;
    // ImGui multiplies the global font scale in as well, so it is divided out here. With k = 1.5
    // and a global scale of 2 the text is already large enough and the factor stays 1.
    l.font_scale = maxf(1.0f, k / global_scale);
  } else {
    // A row of 92 to 124 pixels whatever the theme's row height.
    const float row = clampf(s * 0.085f, 92.0f, 124.0f);
    // Chosen so that scaling the theme's row height gives exactly row. A theme without a row
    // height is left unscaled.
    const float k = theme.row_height > 0.0f ? row / theme.row_height : 1.0f;
    const float m = maxf(20.0f, 0.025f * s);
    l.k = k;
    // On a 2400 by 1080 display the margin is 27, which gives a window of 2346 by 1026.
    l.window = ImVec2(w - 2.0f * m, h - 2.0f * m);
    l.two_columns = l.window.x >= 900.0f;
    l.section_width = clampf(0.2f * l.window.x, 280.0f, 520.0f);
    l.frame_padding = style.FramePadding;
    l.scrollbar = l.grab = maxf(30.0f, 1.5f * theme.space_lg * k);
    const ImFont* font = ImGui::GetFont();
    // The font's height in pixels before the window's own factor; 13 stands in when there is no
    // font.
    const float font_px = font ? font->FontSize * font->Scale * global_scale : 13.0f;
    // Aims for text of 34 to 48 pixels. With a shorter side of 1080 the target is 38.88, so a 13
    // pixel font is enlarged about 2.99 times; the factor stays within 1 to 4.
    l.font_scale = font_px > 0.0f ? clampf(clampf(0.036f * s, 34.0f, 48.0f) / font_px, 1.0f, 4.0f) : 1.0f;
  }
  // A display smaller than the margins still gets a window of some size.
  l.window.x = maxf(l.window.x, 1.0f);
  l.window.y = maxf(l.window.y, 1.0f);
  return l;
}

// The theme with its six menu sizes multiplied by k.
void scale_theme(LauncherTheme* t, float k) {
  t->space_sm *= k;
  t->space_md *= k;
  t->space_lg *= k;
  t->frame_rounding *= k;
  t->panel_rounding *= k;
  t->row_height *= k;
}

// ---- Value texts ----------------------------------------------------------------------

void value_text(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, char* out, size_t size) {
  // Actions and text rows are settled first because the numeric lookup further down is not meant
  // for them.
  if (item->kind == FERROX_RUNTIME_UI_ACTION) {
    ferrox_runtime_ui_copy_text(out, size, "OPEN");
    return;
  }
  if (item->kind == FERROX_RUNTIME_UI_TEXT) {
    ferrox_runtime_ui_current_text(ui, item, out, size);
    if (!out[0]) ferrox_runtime_ui_copy_text(out, size, "(not set)");
    return;
  }
  int32_t v = 0;
  if (!ferrox_runtime_ui_current_value(ui, item, &v)) {
    ferrox_runtime_ui_copy_text(out, size, "Unavailable");
    return;
  }
  if (item->kind == FERROX_RUNTIME_UI_TOGGLE) {
    ferrox_runtime_ui_copy_text(out, size, v ? "On" : "Off");
    return;
  }
  // A choice row without a list falls through and is shown as a plain number.
  if (item->kind == FERROX_RUNTIME_UI_CHOICE && item->choices) {
    ferrox_runtime_ui_copy_text(out, size, ferrox_runtime_ui_choice_caption(item, v, "Unavailable"));
    return;
  }
  if (item->key && strcmp(item->key, "input.gyro_sensitivity") == 0) {
    // The value is kept in hundredths: 150 is shown as "1.50x".
    snprintf(out, size, "%.2fx", double(v) / 100.0);
    return;
  }
  snprintf(out, size, "%d", int(v));
}

// ---- Sections ---------------------------------------------------------------------------

// Makes section i current, keeping whether a page or the list has the selection.
void make_current(FerroxRuntimeUi* ui, size_t i) {
  // Saved and restored around the call because the one-column menu uses this field to decide
  // between list and page; if it came back set, merely hovering a section would open it.
  const uint32_t in_section = ui->in_section;
  ferrox_runtime_ui_enter_section(ui, i);
  ui->in_section = in_section;
}

// In two columns the pointer chooses the page beside the list; in one column
// clicking enters a section and hovering only chooses it.
void draw_sections(FerroxRuntimeUi* ui, const LauncherTheme& theme, bool single_column) {
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.5f));
  for (size_t i = 0; i < ui->section_count; ++i) {
    // The ID comes from the index, so two sections with the same caption stay separate widgets.
    ImGui::PushID(int(i));
    const bool current = i == ui->current_section;
    if (ImGui::Selectable(ui->sections[i], current, 0, ImVec2(0.0f, theme.row_height))) {
      if (single_column)
        ferrox_runtime_ui_enter_section(ui, i);
      else if (!current)
        make_current(ui, i);
    } else if (!current && !ui->text_entry && ImGui::IsItemHovered()) {
      // Hovering is ignored during text entry, since a change of section would take the edited row
      // away.
      make_current(ui, i);
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

// ---- Page rows ----------------------------------------------------------------------------

void select_row(FerroxRuntimeUi* ui, size_t r) {
  // Both fields are set together because a row counts as selected only while in_section is set.
  ui->row = r;
  ui->in_section = 1;
}

// The inline editor over a text row; Enter commits, Escape or another item
// taking the input ends the entry without saving.
void draw_editor(FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, const LauncherTheme& t, bool touch, float k,
                 const ImVec2& lo, const ImVec2& hi, float h) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float frame = ImGui::GetFrameHeight();
  // On touch the editor takes 42% of the row's width within 240 to 520 pixels: a 1000 pixel row
  // gives 420.
  const float width = touch ? clampf(0.42f * (hi.x - lo.x), 240.0f, 520.0f) : 200.0f * k;
  const float height = touch ? maxf(0.72f * h, frame) : frame;
  ImGui::SetCursorScreenPos(ImVec2(hi.x - t.space_md - width, lo.y + (h - height) * 0.5f));
  ImGui::SetNextItemWidth(width);
  // An input field is as tall as its font plus twice the vertical padding, so the padding is what
  // gives it the wanted height: 60 pixels with a 20 pixel font needs 20.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(style.FramePadding.x, maxf(style.FramePadding.y, (height - ImGui::GetFontSize()) * 0.5f)));
  // Focus is requested only while no widget is active. Asking on every frame would pull the input
  // back from whatever the user clicked next.
  if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
  const bool enter = ImGui::InputText("##edit", ui->edit_text, sizeof ui->edit_text,
                                      ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::PopStyleVar();
  // The text reaches the setting only here. Entry ends after the commit whatever its outcome.
  if (enter) {
    ferrox_runtime_ui_commit_text(ui, item, ui->edit_text);
    ui->text_entry = 0;
  } else if (fui_imgui_key_pressed(FUI_IMGUI_KEY_ESCAPE) || (!ImGui::IsItemActive() && ImGui::IsAnyItemActive())) {
    // Losing focus counts only when some other widget is active; if nothing is active, as before
    // the requested focus has arrived, the editor stays open.
    ui->text_entry = 0;
  }
}

// "-" and "+" right-aligned in the row, centred vertically.
void draw_range_buttons(FerroxRuntimeUi* ui, size_t r, const LauncherTheme& t, bool touch, float k, const ImVec2& lo,
                        const ImVec2& hi, float h) {
  // The button width and gap repeat the formulas in draw_item_row, which keeps the value text
  // clear of the buttons. Change them in both places.
  const float b = touch ? maxf(76.0f, 0.9f * t.row_height) : 38.0f * k;
  const float g = touch ? 12.0f : 6.0f * k;
  const float frame = ImGui::GetFrameHeight();
  const float height = touch ? maxf(0.72f * h, frame) : frame;
  ImGui::SetCursorScreenPos(ImVec2(hi.x - t.space_sm - (2.0f * b + g), lo.y + (h - height) * 0.5f));
  if (ImGui::Button("-", ImVec2(b, height))) {
    // The row is selected first because the adjustment works on the current row, not on the one
    // passed here.
    select_row(ui, r);
    // Not as accept: an accept counts as a step up.
    ferrox_runtime_ui_adjust_current(ui, -1, 0, 0);
  }
  ImGui::SameLine(0.0f, g);
  if (ImGui::Button("+", ImVec2(b, height))) {
    select_row(ui, r);
    ferrox_runtime_ui_adjust_current(ui, 1, 1, 0);
  }
}

// One item row: the selectable, its texts, and the editor or the buttons over it.
void draw_item_row(FerroxRuntimeUi* ui, size_t r, const FerroxRuntimeUiItem* item, const LauncherTheme& t, bool touch,
                   float k) {
  // Draws one full-row selectable for input, then lays the texts and controls over it by absolute
  // position and finally puts the cursor back, so that the next row follows the selectable and not
  // the overlay.
  const bool enabled = ferrox_runtime_ui_item_enabled(ui, item) != 0;
  // Read before the click and hover handling below, so a selection changed in this frame is
  // highlighted, and gets its editor, from the next one.
  const bool selected = ui->in_section && ui->row == r;
  const bool has_description = item->description && item->description[0];
  const bool editing = item->kind == FERROX_RUNTIME_UI_TEXT && ui->text_entry && selected;
  const float h = t.row_height + (has_description ? t.space_sm : 0.0f);
  const float b = touch ? maxf(76.0f, 0.9f * t.row_height) : 38.0f * k;
  const float g = touch ? 12.0f : 6.0f * k;
  char value[kValueSize];
  value_text(ui, item, value, sizeof value);

  // A disabled item reports neither clicks nor hovering, so the mouse cannot select such a row.
  if (!enabled) ImGui::BeginDisabled();
  const bool clicked = fui_imgui_selectable_under("##setting", selected, ImVec2(0.0f, h));
  const bool hovered = ImGui::IsItemHovered();
  // The rectangle and the next cursor position must be taken now, while the selectable is still
  // the last item.
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  const ImVec2 next = ImGui::GetCursorScreenPos();
  if (clicked) {
    select_row(ui, r);
    // Clicking a range row only selects it, because an accept would raise the value; its buttons
    // do the stepping. Other kinds treat the click as an accept.
    if (item->kind != FERROX_RUNTIME_UI_RANGE) ferrox_runtime_ui_adjust_current(ui, 1, 1, 0);
  } else if (hovered && !ui->text_entry) {
    // While a text is edited the editor keeps its row.
    select_row(ui, r);
  }

  // The selectable has an invisible label, so the texts are painted through the draw list, which
  // does not move the layout cursor.
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float line = ImGui::GetTextLineHeight();
  const ImVec4 label_colour = enabled ? colour(t.text) : colour(t.text_muted, 0.65f);
  draw->AddText(ImVec2(lo.x + t.space_md, lo.y + t.space_sm), ImGui::GetColorU32(label_colour),
                item->label ? item->label : "");
  if (has_description)
    draw->AddText(ImVec2(lo.x + t.space_md, lo.y + t.space_sm + line + 2.0f * k),
                  ImGui::GetColorU32(colour(t.text_muted)), item->description);
  if (!editing) {
    // The value ends left of the buttons on a range row. On desktop at k = 1 they take 2 * 38 + 6
    // = 82 pixels, plus one small space. The room is kept even when a disabled row shows no
    // buttons.
    const float right =
        hi.x - t.space_md - (item->kind == FERROX_RUNTIME_UI_RANGE ? 2.0f * b + g + t.space_sm : 0.0f);
    const ImVec4 value_colour = selected && enabled ? colour(t.highlight) : colour(t.text_muted);
    draw->AddText(ImVec2(right - ImGui::CalcTextSize(value).x, lo.y + t.space_sm), ImGui::GetColorU32(value_colour),
                  value);
  }

  bool moved = false;
  if (editing) {
    draw_editor(ui, item, t, touch, k, lo, hi, h);
    moved = true;
  }
  if (item->kind == FERROX_RUNTIME_UI_RANGE && enabled) {
    draw_range_buttons(ui, r, t, touch, k, lo, hi, h);
    moved = true;
  }
  if (!enabled) ImGui::EndDisabled();
  if (moved) {
    // Back under the row; a zero-size item keeps the window's extent honest.
    ImGui::SetCursorScreenPos(next);
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
    // Set a second time because the dummy item itself moved the cursor down by the item spacing.
    ImGui::SetCursorScreenPos(next);
  }
}

// The current page's rows: folder rows and item rows.
void draw_items(FerroxRuntimeUi* ui, const LauncherTheme& theme, bool touch, float k) {
  const size_t n = ferrox_runtime_ui_page_entry_count(ui);
  for (size_t r = 0; r < n; ++r) {
    char name[FERROX_UI_FOLDER_SIZE];
    // A null item marks a folder row, and name then holds the folder's caption.
    const FerroxRuntimeUiItem* item = ferrox_runtime_ui_page_entry(ui, r, name, sizeof name);
    ImGui::PushID(int(r));
    if (item) {
      draw_item_row(ui, r, item, theme, touch, k);
      ImGui::PopID();
      continue;
    }
    char label[FERROX_UI_FOLDER_SIZE + 16];
    // ImGui builds the ID only from "###" onwards, so the caption does not affect it, and the
    // pushed row number keeps folders apart. The suffix is 12 characters, which the 16 extra bytes
    // cover.
    snprintf(label, sizeof label, "%s  >###folder", name);
    const bool selected = ui->in_section && ui->row == r;
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.5f));
    const bool clicked = ImGui::Selectable(label, selected, 0, ImVec2(0.0f, theme.row_height));
    ImGui::PopStyleVar();
    const bool hovered = ImGui::IsItemHovered();
    // Popped before the click is handled, so the early return below leaves the ID stack balanced.
    ImGui::PopID();
    if (clicked) {
      select_row(ui, r);
      if (ferrox_runtime_ui_enter_folder(ui, r)) return;  // the rest belongs to the old page
    } else if (hovered && !ui->text_entry) {
      select_row(ui, r);
    }
  }
}

void draw_page(FerroxRuntimeUi* ui, const LauncherTheme& t, const Layout& l) {
  char title[256];
  ferrox_runtime_ui_page_title(ui, title, sizeof title);
  ImGui::PushStyleColor(ImGuiCol_Text, colour(t.highlight));
  ImGui::TextUnformatted(title);
  ImGui::PopStyleColor();
  ImGui::Separator();
  draw_items(ui, t, l.touch, l.k);
}

// ---- Toast ---------------------------------------------------------------------------------

void draw_toast(FerroxRuntimeUi* ui, const LauncherTheme& t) {
  const ImGuiIO& io = ImGui::GetIO();
  // The pivot centres the window on the middle of the display whatever width its text gives it,
  // with its top edge one large space down.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, t.space_lg), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
  // Replaces the background colour's alpha: a panel opacity of 0.5 gives 0.46. The border and the
  // text keep their strength.
  ImGui::SetNextWindowBgAlpha(0.92f * ui->panel_opacity);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t.panel_rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t.space_lg, t.space_md));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, colour(t.panel));
  ImGui::PushStyleColor(ImGuiCol_Border, colour(t.highlight, 0.85f));
  ImGui::PushStyleColor(ImGuiCol_Text, colour(t.text));
  // The toast takes no input or focus, so clicks go through to what lies beneath, and it resizes
  // itself to its text.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin(kToastName, nullptr, flags)) {
    if (ui->toast_title[0]) {
      ImGui::PushStyleColor(ImGuiCol_Text, colour(t.highlight));
      ImGui::TextUnformatted(ui->toast_title);
      ImGui::PopStyleColor();
    }
    if (ui->toast_title[0] && ui->toast_body[0]) ImGui::Separator();
    if (ui->toast_body[0]) ImGui::TextUnformatted(ui->toast_body);
  }
  ImGui::End();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(3);
}

// ---- The menu ----------------------------------------------------------------------------------

// 60 frames per second of frame time off the message, the part of a frame
// carried over; a small tolerance keeps frame times such as 1/144 s, which
// floats cannot hold exactly, from adding a frame at the end.
void run_down_message(FerroxRuntimeUi* ui, float frame_time) {
  // At 144 frames per second each frame is worth about 0.417: the first two only add to the
  // fraction, and the third reaches 1.25, which takes one off and carries 0.25. A negative frame
  // time counts as zero.
  const double take = 60.0 * (frame_time > 0.0f ? double(frame_time) : 0.0) + double(ui->message_fraction);
  // Leaving here also guarantees that the whole part below is smaller than the remaining count, so
  // the unsigned subtraction cannot wrap.
  if (take + 1e-3 >= double(ui->message_frames)) {
    ui->message_frames = 0;
    ui->message_fraction = 0.0f;
    return;
  }
  const double whole = std::floor(take);
  ui->message_frames -= uint32_t(whole);
  ui->message_fraction = float(take - whole);
}

void draw_window_body(FerroxRuntimeUi* ui, const LauncherTheme& t, const Layout& l) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // Must come first, since the text and frame sizes measured below depend on the font scale.
  ImGui::SetWindowFontScale(l.font_scale);

  // Title and the right-aligned subtitle.
  const float left = ImGui::GetCursorPosX();
  const float inner = ImGui::GetContentRegionAvail().x;
  ImGui::PushStyleColor(ImGuiCol_Text, colour(t.highlight));
  ImGui::TextUnformatted(ui->desc.title ? ui->desc.title : "Settings");
  ImGui::PopStyleColor();
  if (ui->desc.subtitle && ui->desc.subtitle[0]) {
    ImGui::SameLine(left + inner - ImGui::CalcTextSize(ui->desc.subtitle).x);
    ImGui::TextDisabled("%s", ui->desc.subtitle);
  }
  ImGui::Separator();

  // Footer sizes first: the body takes what they leave.
  char footer[224];
  ferrox_runtime_ui_footer_text(ui, l.touch, footer, sizeof footer);
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float frame = ImGui::GetFrameHeight();
  const float resume_text = 2.0f * t.space_lg + ImGui::CalcTextSize("Resume").x;
  // Resume never takes more than 40% of the width, so the hint beside it keeps most of the line on
  // a narrow display.
  const float resume_w = minf(0.4f * avail.x, l.touch ? maxf(320.0f, resume_text) : resume_text);
  const float resume_h = l.touch ? maxf(frame, 0.82f * t.row_height) : frame;
  const float footer_w = maxf(1.0f, avail.x - resume_w - style.ItemSpacing.x);
  // Measured with the wrap width the footer is later drawn at; a different width would reserve the
  // wrong number of lines.
  float footer_h = ImGui::CalcTextSize(footer, nullptr, false, footer_w).y;
  if (ui->message_frames > 0)
    footer_h += ImGui::CalcTextSize(ui->message, nullptr, false, footer_w).y + style.ItemSpacing.y;
  footer_h = maxf(footer_h, l.touch ? resume_h : frame);
  // At least one pixel, because ImGui reads a child height of zero or less as relative to the
  // remaining space, which would swallow the footer.
  const float body_h = maxf(1.0f, avail.y - (t.space_lg + footer_h + 2.0f));

  if (l.two_columns) {
    fui_imgui_begin_child("##sections", ImVec2(l.section_width, body_h), true);
    draw_sections(ui, t, false);
    ImGui::EndChild();
    ImGui::SameLine();
    fui_imgui_begin_child("##items", ImVec2(0.0f, body_h), true);
    // Handled before the page is drawn, so the parent page already appears in this frame.
    if (ui->folder[0] && ImGui::SmallButton("< Back")) ferrox_runtime_ui_leave_folder(ui);
    draw_page(ui, t, l);
    ImGui::EndChild();
  } else {
    fui_imgui_begin_child("##content", ImVec2(0.0f, body_h), true);
    if (ui->in_section) {
      // Goes up one level at a time: the section is left only when there was no folder to leave.
      if (ImGui::SmallButton("< Back") && !ferrox_runtime_ui_leave_folder(ui)) ferrox_runtime_ui_leave_section(ui);
      // Tested again because the button above may just have cleared it, in which case the list is
      // drawn at once.
      if (ui->in_section)
        draw_page(ui, t, l);
      else
        draw_sections(ui, t, true);
    } else {
      draw_sections(ui, t, true);
    }
    ImGui::EndChild();
  }

  ImGui::Separator();
  fui_imgui_begin_child("##footer", ImVec2(footer_w, footer_h), false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // Zero wraps at the child's right edge, which is the width used for measuring.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, style.Colors[ImGuiCol_TextDisabled]);
  ImGui::TextUnformatted(footer);
  ImGui::PopStyleColor();
  if (ui->message_frames > 0) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour(t.highlight));
    ImGui::TextUnformatted(ui->message);
    ImGui::PopStyleColor();
    // Counted down after measuring and drawing, so the frame that uses up the message still shows
    // it in the space reserved for it.
    run_down_message(ui, ImGui::GetIO().DeltaTime);
  }
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
  ImGui::SameLine();
  // Closing comes after the rows and footer are drawn; the rest of this frame completes normally
  // and the next one takes the closed path.
  if (ImGui::Button("Resume", ImVec2(resume_w, resume_h))) ferrox_runtime_ui_close(ui);
}

}  // namespace

void ferrox_runtime_ui_render_imgui(FerroxRuntimeUi* ui) {
  // Needs a current ImGui context and has to be called inside a running frame, since it opens
  // windows.
  if (!ui || !ImGui::GetCurrentContext()) return;
  const ImGuiIO& io = ImGui::GetIO();
  LauncherTheme t;
  launcher_theme_by_name(&t, ui->desc.theme);
  // A closed menu can still show a toast, drawn with the theme's sizes unscaled.
  if (!ui->open) {
    if (ferrox_runtime_ui_toast_visible(ui)) draw_toast(ui, t);
    return;
  }
  const ImVec2 display = io.DisplaySize;
  if (display.x <= 0.0f || display.y <= 0.0f) return;
  // The editor belongs to the selected text row: without one, entry ends.
  if (ui->text_entry) {
    char name[FERROX_UI_FOLDER_SIZE];
    const FerroxRuntimeUiItem* item =
        ui->in_section ? ferrox_runtime_ui_page_entry(ui, ui->row, name, sizeof name) : nullptr;
    if (!item || item->kind != FERROX_RUNTIME_UI_TEXT) ui->text_entry = 0;
  }
  // The layout needs the theme's original row height and spacing, so scaling has to come after it.
  // The theme is a local copy, so the factor does not build up over frames.
  const Layout l = menu_layout(ui, t, display);
  scale_theme(&t, l.k);

  // Turns 0 to 1 into an alpha byte: 0.5 becomes 128. The value must stay in that range, as
  // IM_COL32 shifts it into place without clamping.
  const int dim = int(std::lround(255.0f * ui->backdrop_dim));
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), display, IM_COL32(0, 0, 0, dim));

  // Set on each frame, so the menu stays centred when the display changes size.
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(l.window, ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t.panel_rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, t.frame_rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, t.frame_rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t.space_lg, t.space_lg));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(t.space_sm, t.space_sm));
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, l.scrollbar);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, l.grab);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, l.frame_padding);
  // Panel opacity affects only the two backgrounds, so text and controls stay readable on a
  // see-through menu.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, colour(t.bg, 0.98f * ui->panel_opacity));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, colour(t.panel, 0.96f * ui->panel_opacity));
  ImGui::PushStyleColor(ImGuiCol_Border, colour(t.border));
  ImGui::PushStyleColor(ImGuiCol_Text, colour(t.text));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, colour(t.text_muted));
  ImGui::PushStyleColor(ImGuiCol_Header, colour(t.control_hover));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, colour(t.panel_raised));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, colour(t.accent_deep));
  ImGui::PushStyleColor(ImGuiCol_Button, colour(t.control));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, colour(t.control_hover));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, colour(t.accent_deep));

  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                           ImGuiWindowFlags_NoSavedSettings;
  // Keyboard and pad reach the menu through its actions; only an open text
  // editor takes navigation input.
  if (!ui->text_entry) flags |= ImGuiWindowFlags_NoNav;
  if (ImGui::Begin(kWindowName, nullptr, flags)) draw_window_body(ui, t, l);
  // ImGui requires End even when Begin returned false, so it stays outside the condition.
  ImGui::End();
  ImGui::PopStyleColor(kColours);
  ImGui::PopStyleVar(kStyleVars);

  // Drawn after the pops, so the toast does not inherit the menu's style, though it uses the
  // scaled theme.
  if (ferrox_runtime_ui_toast_visible(ui)) draw_toast(ui, t);
}

void ferrox_runtime_ui_footer_text(const FerroxRuntimeUi* ui, int touch, char* out, size_t size) {
  if (!out || size == 0) return;
  // Touch is checked first and needs no UI object; without either, the result is an empty string.
  if (touch || !ui) {
    ferrox_runtime_ui_copy_text(out, size, touch ? "Tap a section or setting" : "");
    return;
  }
  // A button's label followed by what it does; a label that already says
  // what it does (the default "Select" and "Back") is shown once.
  char part[2][96];
  const char* const actions[2] = {"Select", "Back"};
  const char* const labels[2] = {ui->desc.select_label, ui->desc.back_label};
  for (int i = 0; i < 2; ++i) {
    // An empty label counts as missing and gives way to the action's name.
    const char* label = labels[i] && labels[i][0] ? labels[i] : actions[i];
    // The comparison ignores case: "SELECT" is shown once as it stands, while "A" becomes "A
    // Select". Each part is cut at 95 characters.
    if (strcasecmp(label, actions[i]) == 0)
      snprintf(part[i], sizeof part[i], "%s", label);
    else
      snprintf(part[i], sizeof part[i], "%s  %s", label, actions[i]);
  }
  snprintf(out, size, "%s    %s    D-pad / Arrows  Navigate", part[0], part[1]);
}
