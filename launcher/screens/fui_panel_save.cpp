// The save panel: the battery save and password row, the memory-card cells
// and the button that opens the memory-card manager.
#include "launcher/screens/fui_panel_save.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/card_manager_ui.h"
#include "launcher/screens/fui_dashboard.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_features.h"
#include "launcher/screens/fui_pickers.h"
#include "launcher/screens/launcher_backend_state.h"

// Draws the save panel from the launcher model and hands presses back to it, so a later frame
// shows the result. panel_save_draw is the entry: a profile that saves to memory cards gets a grid
// of cells, other models get one box with the password and battery-save rows. Between frames the
// code keeps the password edit and the last import refusal, while the request to fill the column
// is used up by one draw. Sizes and shown names come from small helpers apart from the drawing.
char s_pw_buf[128] = {};
// Set by Edit, cleared by Save and Cancel. While it is set the row shows s_pw_buf in place of the
// model's password.
bool s_pw_editing = false;

namespace {

constexpr float kButtonW = 84.0f;
constexpr float kButtonH = 30.0f;
constexpr float kRowButtons = 2.0f * kButtonW;  // "Import" and "Clear", or "Save" and "Cancel"
constexpr float kValueX = 76.0f;
// Full cell width. save_cell_layout goes below it just when one column is left and the panel is
// narrower than this.
constexpr float kCellW = 300.0f;
constexpr float kQuickCellH = 250.0f;
constexpr float kFillMinH = 180.0f;
constexpr float kPictureH = 108.0f;
constexpr float kPictureAspect = 37.0f / 41.0f;  // width : height
constexpr float kPictureFillMin = 92.0f;
constexpr float kPictureFillMax = 200.0f;
constexpr float kPictureRoom = 110.0f;  // below the picture in the fill layout
constexpr float kBesidePicture = 14.0f;
// Must agree with the 0x7FFF mask in memcard_used_count and the "/ 15" text in draw_memcard_slot,
// which spell the same number out.
constexpr int32_t kBlocks = 15;
constexpr float kBlockGap = 4.0f;
constexpr float kBlockMax = 18.0f;
constexpr float kSlotButtonH = 32.0f;

// The card cells being drawn fill the column's height.
bool s_cell_fill = false;
char s_import_refusal[700] = {};  // why the last save import was refused; empty for none

const char* tr(const char* text) { return launcher_i18n_text(text); }

bool has_text(const char* s) { return s && *s; }

// Unformatted output matters here: file names and passwords labels may hold a percent sign, which
// a format call would interpret.
void text_coloured(const LauncherThemeColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// The length of text's first size bytes or fewer that ends on a whole UTF-8 character.
size_t whole_prefix(const char* text, size_t size) {
  // text[size] is inside the string because n > size. If it is a continuation byte the cut would
  // split a character, so size steps back to the lead byte: with size 39 and a two-byte character
  // at 38 and 39, the result is 38.
  const size_t n = std::strlen(text);
  if (n <= size) return n;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return size;
}

// Where the last path component starts.
const char* last_component(const char* path) {
  // Starting at path itself covers a name without separators. A path ending in a separator yields
  // an empty string; the result points into path and lives no longer than it.
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') name = c + 1;
  return name;
}

// Guards the indexing of the per-slot settings, so it has to come before memcard_path or
// memcard_inserted is read.
bool card_slot(int32_t slot) { return slot == 0 || slot == 1; }

// The manager's button: opens it over a new service and both card paths.
void draw_manager_button(LauncherModel* m) {
  const CardServiceApi* api = m->card_service;
  // A service with another interface version is treated like none: no button is drawn and the
  // table is not used.
  if (!api || api->version != 1) return;
  // Read once, so that BeginDisabled and EndDisabled stay paired within the frame.
  const bool in_game = m->in_game != 0;
  if (in_game) ImGui::BeginDisabled();
  const bool pressed = ImGui::Button(tr("Open Memory Card Manager"));
  if (in_game) ImGui::EndDisabled();
  // A disabled item does not count as hovered without this flag.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", tr("Close the game before editing memory cards."));
  if (pressed && !in_game && !card_manager_ui::open) card_manager_ui::open_manager(m);
  ImGui::Spacing();
}

// Needs a profile; panel_save_draw has checked it. Card cells come first and the quick-mods cell,
// when offered, is the last one.
void draw_cards(LauncherModel* m, const LauncherTheme* th) {
  // A slot count other than 1 or 2 in the profile falls back to 2 before the model has its say.
  const int32_t wanted = m->profile->memcard_slots == 1 || m->profile->memcard_slots == 2 ? m->profile->memcard_slots : 2;
  const int32_t slots = std::clamp(launcher_model_memcard_slot_count(m, wanted), 0, 2);
  const int32_t cells = slots + (m->quick_mods_offered ? 1 : 0);
  const float gap = th->space_sm;
  const SaveCellLayout layout = save_cell_layout(cells, ImGui::GetContentRegionAvail().x, gap);
  // Filling needs both the caller's request and more than 180 px of height; in a shorter column
  // the cells size themselves to their content.
  const bool fill = g_save_fill_h && ImGui::GetContentRegionAvail().y > kFillMinH;
  const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  for (int32_t i = 0; i < cells; ++i) {
    // With two columns and three cells, cell 1 joins cell 0's row and cell 2 starts a new row
    // below a gap.
    if (i % layout.columns != 0)
      ImGui::SameLine(0.0f, gap);
    else if (i > 0)
      ImGui::Dummy(ImVec2(0.0f, gap));
    char outer[16], inner[16];
    std::snprintf(outer, sizeof outer, "mcc%d", int(i));
    std::snprintf(inner, sizeof inner, "mcp%d", int(i));
    const bool quick = i >= slots;
    // The clear background is for the outer child, which just fixes the size. It is popped before
    // the inner child begins, so the inner one gets the theme's normal background.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    if (quick) {
      fui_imgui_begin_child(outer, ImVec2(layout.cell_width, kQuickCellH), false, fixed);
      ImGui::PopStyleColor();
      // EndChild is due for both children even when a begin call returns false; only the content
      // is skipped.
      if (fui_imgui_begin_child(inner, ImVec2(0.0f, 0.0f), true, fixed)) draw_quick_mods(m, th);
      ImGui::EndChild();
      ImGui::EndChild();
    } else if (fill) {
      // Height 0 takes the rest of the column.
      fui_imgui_begin_child(outer, ImVec2(layout.cell_width, 0.0f), false, fixed);
      ImGui::PopStyleColor();
      // Tells draw_memcard_slot to stretch. It is cleared right after, so a slot drawn outside
      // this branch gets the fixed picture height.
      s_cell_fill = true;
      if (fui_imgui_begin_child(inner, ImVec2(0.0f, 0.0f), true, fixed)) draw_memcard_slot(m, th, i);
      s_cell_fill = false;
      ImGui::EndChild();
      ImGui::EndChild();
    } else {
      fui_imgui_begin_child_auto(outer, false, fixed, layout.cell_width);
      ImGui::PopStyleColor();
      if (fui_imgui_begin_child_auto(inner, true, fixed)) draw_memcard_slot(m, th, i);
      fui_imgui_end_child_auto();
      fui_imgui_end_child_auto();
    }
  }
}

// One square per block from left to right, filled with the accent colour where the bit is set.
void draw_block_map(const LauncherModel* m, const LauncherTheme* th, int32_t slot) {
  const uint16_t used = launcher_model_memcard_blocks_used(m, slot);
  // The 56 is the 14 gaps of 4 px between 15 squares. 280 px of width gives (280 - 56) / 15, about
  // 14.9 px a square; from 326 px on, the 18 px limit holds.
  const float side = std::max(1.0f, std::min(kBlockMax, (ImGui::GetContentRegionAvail().x - 56.0f) / float(kBlocks)));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 full = ImGui::GetColorU32(fui_col(th->accent));
  const ImU32 empty = ImGui::GetColorU32(fui_col(th->control));
  const ImU32 outline = ImGui::GetColorU32(fui_col(th->border));
  for (int32_t b = 0; b < kBlocks; ++b) {
    const ImVec2 lo(at.x + float(b) * (side + kBlockGap), at.y);
    const ImVec2 hi(lo.x + side, lo.y + side);
    dl->AddRectFilled(lo, hi, (used >> b) & 1u ? full : empty, 3.0f);
    dl->AddRect(lo, hi, outline, 3.0f, 0, 1.0f);
  }
  // Draw-list shapes take no layout space, so the map's area is reserved here for what follows.
  ImGui::Dummy(ImVec2(float(kBlocks) * side + float(kBlocks - 1) * kBlockGap, side));
}

}  // namespace

// ---- Layout and texts ------------------------------------------------------------------

SaveCellLayout save_cell_layout(int32_t cells, float avail, float gap) {
  // n cells need n - 1 gaps, hence the extra gap on top of the division. 620 px with a gap of 8
  // gives 628 / 308, so 2 columns.
  const int32_t fitting = std::max(1, int32_t((avail + gap) / (gap + kCellW)));
  // A single column may shrink to the panel: 250 px gives a 250 px cell. Several columns keep the
  // full width.
  const float width = std::min(cells, fitting) == 1 ? std::min(avail, kCellW) : kCellW;
  // At least 1 even for zero cells, since draw_cards divides by it.
  const int32_t columns =
      std::max(1, std::min(cells, std::max(1, width > 0.0f ? int32_t((avail + gap) / (gap + width)) : 1)));
  return {width, columns};
}

float memcard_picture_height(bool fill, float avail_width, float avail_height) {
  if (!fill) return kPictureH;
  // 280 px of width and 400 px of height give min(140 x 41 / 37, 290), about 155 px: the picture
  // takes half the width unless the height runs out first.
  const float h = std::min(avail_width * 0.5f / kPictureAspect, avail_height - kPictureRoom);
  return std::clamp(h, kPictureFillMin, kPictureFillMax);
}

std::string save_file_label(const char* path, float width) {
  const char* name = last_component(path ? path : "");
  return elide_end(std::string(name, whole_prefix(name, 127)).c_str(), width);
}

std::string memcard_name(const LauncherModel* m, int32_t slot) {
  // A null model or a slot outside 0 and 1 reads as an empty path and gets the numbered name.
  const char* path = m && card_slot(slot) ? m->settings.memcard_path[slot] : "";
  const char* name = last_component(path);
  if (*name) return std::string(name, whole_prefix(name, 39));
  char text[64];
  std::snprintf(text, sizeof text, "%s %d", tr("Memory Card"), int(slot + 1));
  return text;
}

int32_t memcard_used_count(const LauncherModel* m, int32_t slot) {
  // Bits above the 15 blocks are dropped, so 0x8007 counts as 3.
  return std::popcount(unsigned(launcher_model_memcard_blocks_used(m, slot) & 0x7FFFu));
}

// ---- The panel -------------------------------------------------------------------------

void panel_save_draw(LauncherModel* m, const LauncherTheme* th) {
  if (m && th) {
    draw_manager_button(m);
    // Without a profile there is no slot count to draw from, so the save row is used.
    if (!m->profile || m->profile->save_kind != LAUNCHER_SAVE_MEMCARD) {
      if (fui_imgui_begin_child_auto("save", true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        eyebrow_tracked(tr("SAVES"));
        draw_save_row(m, th);
      }
      fui_imgui_end_child_auto();
    } else {
      draw_cards(m, th);
    }
  }
  // Cleared even when nothing was drawn, so the fill request has to be set again before each draw
  // that wants it.
  g_save_fill_h = false;
}

void draw_save_row(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  const float gap = th->space_sm;
  if (has_text(m->password_file) || has_text(m->password_save_file)) {
    // The model's note wins over its label, and the translated word is the last resort.
    const char* label = has_text(m->password_note)    ? m->password_note
                        : has_text(m->password_label) ? m->password_label
                                                      : tr("Password");
    ImGui::AlignTextToFramePadding();
    text_coloured(th->text_muted, label);
    ImGui::SameLine(0.0f, th->space_lg);
    if (s_pw_editing) {
      // Leaves room for both buttons and the two gaps around them, but keeps the field at 80 px or
      // more in a narrow panel.
      ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - kRowButtons - 2.0f * gap));
      ImGui::InputText("##pwedit", s_pw_buf, sizeof s_pw_buf);
      ImGui::SameLine(0.0f, gap);
      if (ImGui::Button(tr("Save"), ImVec2(kButtonW, kButtonH))) {
        launcher_model_password_commit(m, s_pw_buf);
        s_pw_editing = false;
      }
      ImGui::SameLine(0.0f, gap);
      if (ImGui::Button(tr("Cancel"), ImVec2(kButtonW, kButtonH))) s_pw_editing = false;
    } else {
      if (m->password[0])
        ImGui::TextUnformatted(m->password);
      else
        text_coloured(th->text_muted, tr("(Not set)"));
      ImGui::SameLine();
      // Moves Edit to the right edge; a long password leaves no spare room and the button simply
      // follows it.
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - kButtonW));
      if (ImGui::Button(tr("Edit"), ImVec2(kButtonW, kButtonH))) {
        // Editing starts from the current password, cut to 127 characters if it is longer. Cancel
        // leaves the model as it was.
        std::snprintf(s_pw_buf, sizeof s_pw_buf, "%s", m->password);
        s_pw_editing = true;
      }
    }
    if (!m->has_save) return;
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
  }
  if (!m->has_save) return;

  const char* path = launcher_model_native_save_path(m);
  // A negative size means there is no save file, while an empty file still counts as one. It
  // selects the text and enables Clear.
  const long long size = launcher_native_save_size(path);
  const float row_x = ImGui::GetCursorPosX();
  const float right = row_x + ImGui::GetContentRegionAvail().x;
  ImGui::AlignTextToFramePadding();
  text_coloured(th->text_muted, tr("Save"));
  ImGui::SameLine(row_x + kValueX);
  if (size < 0) {
    text_coloured(th->text_muted, tr("no save yet"));
  } else {
    const float room = ImGui::GetContentRegionAvail().x - (gap + kRowButtons) - th->space_md;
    ImGui::TextUnformatted(save_file_label(path, room).c_str());
  }
  ImGui::SameLine();
  // With the right edge at 500 and a gap of 8 the buttons start at 324. The maximum keeps them
  // from sliding back over the text in a narrow row.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - kRowButtons - gap));
  const bool no_path = !path[0];
  if (no_path) ImGui::BeginDisabled();
  // The callback keeps the model pointer, so the model must still exist when it runs. A cancelled
  // pick passes null and leaves an earlier refusal on show; a successful import clears it.
  if (ImGui::Button(tr("Import"), ImVec2(kButtonW, kButtonH)))
    ui_pick_file(m, "Import SRAM save", {"*.srm", "*.sav"}, "Battery save (.srm .sav)", [m](const char* chosen) {
      if (!chosen) return;
      if (launcher_model_import_sram(m, chosen))
        s_import_refusal[0] = 0;
      else
        launcher_model_import_sram_refusal(m, s_import_refusal, sizeof s_import_refusal);
    });
  if (no_path) ImGui::EndDisabled();
  ImGui::SameLine(0.0f, gap);
  const bool no_save = size < 0;
  if (no_save) ImGui::BeginDisabled();
  if (ImGui::Button(tr("Clear"), ImVec2(kButtonW, kButtonH))) launcher_model_clear_sram(m);
  if (no_save) ImGui::EndDisabled();
  if (s_import_refusal[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->warn));
    ImGui::TextWrapped("%s", s_import_refusal);
    ImGui::PopStyleColor();
  }
}

void draw_memcard_slot(LauncherModel* m, const LauncherTheme* th, int32_t slot) {
  if (!m || !th || !card_slot(slot)) return;
  // Both slots use the same button labels, so the slot number keeps their ids apart.
  ImGui::PushID(int(slot));
  // Held for the whole draw: the checkbox below may change the model, and the alpha push and pop
  // must still agree.
  const bool enabled = m->settings.memcard_inserted[slot] != 0;
  const ImVec2 origin = ImGui::GetCursorPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float pic_h = memcard_picture_height(s_cell_fill, avail.x, avail.y);
  const float pic_w = kPictureAspect * pic_h;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the picture's place; the image or outline is then painted over it through the draw
  // list.
  ImGui::Dummy(ImVec2(pic_w, pic_h));
  if (g_memcard.handle && g_memcard.width > 0 && g_memcard.height > 0) {
    // The image keeps its own proportions at the chosen height, while the text beside it is placed
    // by the 37:41 width.
    const float w = pic_h * float(g_memcard.width) / float(g_memcard.height);
    ImGui::GetWindowDrawList()->AddImage((ImTextureID)(uintptr_t)g_memcard.handle, at,
                                         ImVec2(at.x + w, at.y + pic_h));
  } else {
    draw_card_outline(at, ImVec2(pic_w, pic_h));
  }

  const float x = origin.x + pic_w + kBesidePicture;
  ImGui::SetCursorPos(ImVec2(x, origin.y));
  bool on = enabled;
  if (ImGui::Checkbox(tr("Enabled"), &on)) launcher_model_toggle_memcard(m, slot);
  const float name_y = origin.y + ImGui::GetFrameHeight() + 10.0f;
  ImGui::SetCursorPos(ImVec2(x, name_y));
  text_coloured(enabled ? th->accent : th->text_muted, memcard_name(m, slot).c_str());
  ImGui::SetCursorPos(ImVec2(x, name_y + ImGui::GetTextLineHeight() + 6.0f));
  char count[24];
  std::snprintf(count, sizeof count, "%d / 15", int(memcard_used_count(m, slot)));
  text_coloured(th->text_muted, count);

  // The text column was placed by hand, so the cursor is set back to the left edge below the
  // picture.
  ImGui::SetCursorPos(ImVec2(origin.x, origin.y + pic_h + kBesidePicture));
  // Fades the map and buttons without disabling them: a card can be chosen for a slot that is
  // switched off.
  if (!enabled) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.4f);
  draw_block_map(m, th, slot);
  // In the fill layout the spare height goes above the buttons, less their 32 px: 200 px left
  // gives a 168 px space.
  const float space = s_cell_fill ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32.0f) : 16.0f;
  ImGui::Dummy(ImVec2(0.0f, space));
  // Kept positive because ImGui reads a width of 0 as automatic and a negative one as an offset
  // from the right edge.
  const float bw = std::max(1.0f, (ImGui::GetContentRegionAvail().x - th->space_sm) / 2.0f);
  if (ImGui::Button(tr("Browse"), ImVec2(bw, kSlotButtonH)))
    ui_pick_file(m, "Select memory card image", {"*.mcd", "*.mcr", "*.mc"}, "PS1 memory card (.mcd .mcr .mc)",
                 [m, slot](const char* chosen) {
                   if (chosen) launcher_model_set_memcard_path(m, slot, chosen);
                 });
  ImGui::SameLine(0.0f, th->space_sm);
  if (ImGui::Button(tr("New"), ImVec2(bw, kSlotButtonH))) {
    PickRequest request;
    request.mode = 1;
    request.title = "Create new memory card";
    request.patterns = {"*.mcd", "*.mcr", "*.mc"};
    request.description = "PS1 memory card (.mcd)";
    request.completion = [m, slot](const char* chosen) {
      if (chosen) launcher_model_new_memcard(m, slot, chosen);
    };
    ui_pick(m, std::move(request));
  }
  if (!enabled) ImGui::PopStyleVar();
  ImGui::PopID();
}
