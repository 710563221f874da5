// The memory-card manager's window: the modal over the launcher, its two
// card panes, the backup folders, the notice and the four modals. It reads
// the state of card_manager_ui.h and changes it only through its operations.
//
// Sections: helpers; icon frames; the pane; the modals; the window.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/screens/card_manager_ui.h"
#include "launcher/screens/cardpicker.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_pickers.h"

namespace card_manager_ui {

namespace {

// The same string is the title and the popup's ID, so OpenPopup and both BeginPopupModal calls in
// draw() must use it unchanged.
constexpr const char* kWindowId = "Memory Card Manager";
// The tag that pairs the drag source in draw_saves() with the drop target in pane(); a payload
// with another tag is not accepted there.
constexpr const char* kPayload = "PS1_CARD_SAVE";
constexpr const char* kBrowserId = "##card_file_browser";

// Set by draw() on every frame with the window open, before the folder chooser and the built-in
// browser use it.
LauncherModel* s_model = nullptr;
// True while the last draw() got the popup open. It lets draw() end a popup left over when `open`
// was cleared between two frames.
bool s_window_shown = false;
bool s_details_shown = false;
bool s_folder_browser = false;  // the built-in browser was opened for a backup folder

// A path for display; one that is not valid UTF-8 is shown as it is.
std::string shown(const std::filesystem::path& path) {
  // Callers are in the middle of drawing, so an exception passing through here would skip their
  // ImGui End and Pop calls.
  try {
    return cardview::utf8_bytes(path);
  } catch (const std::exception&) {
    return path.string();
  }
}

// Checks both ends of the range, so a caller may index card.saves with `selected` after a true
// result.
bool has_selection(const cardview::View& v) {
  return v.selected >= 0 && v.selected < static_cast<int32_t>(v.card.saves.size());
}

// Says nothing about the disk file: a read-only card with an intact structure is still editable as
// a draft, and saving over the file tests `writable` separately.
bool editable(const cardview::View& v) { return v.loaded && v.card.structure_ok; }

const char* copy_label(int32_t slot) { return slot == 0 ? "Copy to Card 2" : "Copy to Card 1"; }

// The text plus the frame padding on both sides. Flow and action_rows() share it, so the rows
// counted match the rows drawn.
float label_width(const char* label) {
  return ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// Buttons laid out left to right, each on the line of the one before while
// it still fits in the region's width.
class Flow {
 public:
  // The left edge and width are taken once, so construct a Flow in the window that holds its
  // buttons, with the cursor at the start of the first row.
  Flow() : left_(ImGui::GetCursorScreenPos().x), width_(ImGui::GetContentRegionAvail().x) {}

  bool button(const char* label, bool enabled) {
    // A label wider than the region is cut to the region's width. The lower bound of 1 matters
    // because ImGui gives zero and negative button widths a special meaning.
    const float w = std::min(label_width(label), std::max(width_, 1.0f));
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Measures from the last submitted item, so no other item may come between two buttons of a
    // Flow. With left 100, width 300, spacing 8 and the last button ending at 310, a button 80
    // wide ends at 398 and stays; one 90 wide would end at 408 and starts a new row.
    if (!first_ && ImGui::GetItemRectMax().x + spacing + w <= left_ + width_) ImGui::SameLine();
    first_ = false;
    if (!enabled) ImGui::BeginDisabled();
    const bool pressed = ImGui::Button(label, ImVec2(w, 0.0f));
    if (!enabled) ImGui::EndDisabled();
    return pressed && enabled;
  }

 private:
  float left_;
  float width_;
  bool first_ = true;
};

// The rows the action labels need in the width, by the Flow rule.
int action_rows(int32_t slot, float width) {
  // Keep these labels and their order the same as the action buttons in pane(), which reserves its
  // height from this count. For widths 60, 60, 120, 60, 70 with spacing 8 in 300, the first three
  // fill 256, the fourth would reach 324 and wraps, and the result is 2.
  const char* labels[] = {"Export", "Import", copy_label(slot), "Delete", "Details"};
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  int rows = 1;
  float row = 0.0f;
  bool empty = true;
  for (const char* label : labels) {
    const float w = label_width(label);
    // The first label of a row is never wrapped, so one that is too wide takes a single row, as it
    // does in Flow.
    if (!empty && spacing + row + w > width) {
      ++rows;
      row = 0.0f;
      empty = true;
    }
    row += empty ? w : spacing + w;
    empty = false;
  }
  return rows;
}

// Runs a request that may throw; its failure becomes the notice.
template <class F>
void attempt(F f) {
  // Catching here keeps the exception from unwinding through open ImGui windows, tables and ID
  // scopes, whose closing calls would be skipped.
  try {
    f();
  } catch (const std::exception& e) {
    notice = e.what();
  }
}

void pick_or_notice(cardpicker::Kind kind, const std::filesystem::path& start, PathCallback callback) {
  attempt([&] { pick(kind, start, std::move(callback)); });
}

void choose_backup_folder(int32_t index) {
  // The index is captured by value because the callback can run after this function has returned.
  // A null or empty folder leaves the configured one as it is.
  ui_pick_folder(s_model, "Memory card backup folder", [index](const char* folder) {
    s_folder_browser = false;
    if (folder && *folder) set_backup_folder(index, folder);
  });
  // Without a desktop dialog the browser draws inside this window.
  if (g_picker.open) {
    // browser_modal() draws the browser only with in_setup set and either this flag or a running
    // card dialog.
    g_picker.in_setup = true;
    s_folder_browser = true;
  }
}

// The refresh glyph: an open circle with an arrowhead at its end.
void draw_refresh_glyph() {
  const ImGuiStyle& st = ImGui::GetStyle();
  // Takes the rectangle of the last item, so this must directly follow the Refresh button. Only
  // draw-list calls are made, which leaves the button as the last item for the hover test and the
  // next Flow step. The leading spaces in the label make room for the glyph.
  const ImVec2 min = ImGui::GetItemRectMin();
  const float r = 0.27f * ImGui::GetFontSize();
  const ImVec2 c(min.x + st.FramePadding.x + r, min.y + ImGui::GetFrameHeight() * 0.5f);
  const ImU32 col = ImGui::GetColorU32(ImGuiCol_Text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Radians with y pointing down: the arc runs clockwise from the upper left, over the right side,
  // to the lower left. That covers 4.6 of about 6.28 and leaves the gap on the left.
  constexpr float kFrom = -2.1f, kTo = 2.5f;
  dl->PathArcTo(c, r, kFrom, kTo, 16);
  dl->PathStroke(col, 0, 1.5f);
  const ImVec2 end(c.x + r * std::cos(kTo), c.y + r * std::sin(kTo));
  const ImVec2 along(-std::sin(kTo), std::cos(kTo));  // the arc's direction at its end
  const ImVec2 out(std::cos(kTo), std::sin(kTo));
  const float a = r * 0.5f;
  // The tip lies half a radius ahead along the tangent, and the base crosses the line by 0.4 of
  // the radius to each side.
  dl->AddTriangleFilled(ImVec2(end.x + along.x * a, end.y + along.y * a),
                        ImVec2(end.x + out.x * a * 0.8f, end.y + out.y * a * 0.8f),
                        ImVec2(end.x - out.x * a * 0.8f, end.y - out.y * a * 0.8f), col);
}

void draw_block_map(const cardview::Card& card) {
  constexpr float kGap = 3.0f;
  // 42 is the sum of the 14 gaps of 3 pixels between 15 squares. A width of 192 gives squares of
  // 10; a width of 402 would give 24 and is held at 22.
  const float side = std::clamp((ImGui::GetContentRegionAvail().x - 42.0f) / 15.0f, 2.0f, 22.0f);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 used = IM_COL32(60, 160, 130, 255);
  const ImU32 free = ImGui::GetColorU32(ImGuiCol_FrameBg);
  for (int n = 0; n < 15; ++n) {
    const ImVec2 a(origin.x + n * (side + kGap), origin.y);
    const ImVec2 b(a.x + side, a.y + side);
    dl->AddRectFilled(a, b, card.used[size_t(n)] ? used : free, 3.0f);
    // The rectangle test is purely geometric, so the window test is needed to suppress the tooltip
    // while another window or a modal covers the map.
    if (ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(a, b))
      ImGui::SetTooltip("Block %d: %s", n + 1, card.used[size_t(n)] ? "Used" : "Free / deleted");
  }
  // Draw-list shapes do not move the layout cursor; this reserves their area so that the table
  // starts below the map.
  ImGui::Dummy(ImVec2(15.0f * side + 14.0f * kGap, side));
}

void draw_icon(const cardview::Save& save) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, ImVec2(p.x + 32.0f, p.y + 32.0f), ImGui::GetColorU32(ImGuiCol_FrameBg), 4.0f);
  // icon_frame() returns 0 for no frames, which would still be out of range here, so an empty icon
  // shows just the background square.
  if (!save.icon.empty()) {
    const auto& frame = save.icon[icon_frame(save.icon.size(), ImGui::GetTime())];
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t px = frame[size_t(y * 16 + x)];
        // Pixels with zero alpha are left out and the background shows through. The others become
        // 2 x 2 squares, filling the 32 x 32 area.
        if ((px >> 24) == 0) continue;
        const ImVec2 a(p.x + 2.0f * x, p.y + 2.0f * y);
        dl->AddRectFilled(a, ImVec2(a.x + 2.0f, a.y + 2.0f), px);  // red in the low byte, as ImU32
      }
  }
  ImGui::Dummy(ImVec2(32.0f, 32.0f));
}

// Stores the slot but no save index: the modal shows whatever save is selected in that slot when
// it is drawn.
void select_details(int32_t slot) {
  details = true;
  details_slot = slot;
}

void draw_saves(int32_t slot, const cardview::View& v) {
  // Takes the height left in the pane body less one text line, which is kept for the hint about an
  // empty card. The table scrolls by itself and does not shrink below 90 pixels.
  const float h = std::max(90.0f, ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing());
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY;
  if (!ImGui::BeginTable("saves", 3, flags, ImVec2(0.0f, h))) return;
  ImGui::TableSetupScrollFreeze(0, 1);
  ImGui::TableSetupColumn("Icon", ImGuiTableColumnFlags_WidthFixed, 38.0f);
  ImGui::TableSetupColumn("Save / PS1 file", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("Blocks", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("Blocks").x);
  ImGui::TableHeadersRow();
  const bool can_edit = editable(v);
  for (size_t i = 0; i < v.card.saves.size(); ++i) {
    const cardview::Save& save = v.card.saves[i];
    const int32_t index = static_cast<int32_t>(i);
    // Every row uses the same "##save" and "save_actions" names; the row's index keeps their IDs
    // apart.
    ImGui::PushID(index);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    draw_icon(save);
    ImGui::TableSetColumnIndex(1);
    const float width = ImGui::GetContentRegionAvail().x;
    // Remembered before the Selectable moves the cursor, because the title and file name are
    // painted over it from this position afterwards.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    // The height leaves room for the 32-pixel icon and for two text lines. The click is written to
    // the shared state, not to `v`, which is the pane's copy, so the highlight follows on the next
    // frame.
    if (ImGui::Selectable("##save", v.selected == index, ImGuiSelectableFlags_SpanAllColumns,
                          ImVec2(0.0f, std::max(36.0f, 2.0f * line))))
      cards[size_t(slot)].selected = index;
    // The drag source, the right-click test and the context menu all refer to the last item, so
    // they must stay directly behind the Selectable.
    if (can_edit && ImGui::BeginDragDropSource()) {
      const cardview::Drag drag{slot, static_cast<uint64_t>(i), v.revision};
      // ImGui copies the bytes, so the local may go out of scope. This requires Drag to remain a
      // plain struct without strings or other owning members.
      ImGui::SetDragDropPayload(kPayload, &drag, sizeof drag);
      ImGui::TextWrapped("%s", save.title.c_str());
      ImGui::Text("Copy %zu block(s)", static_cast<size_t>(save.blocks));
      ImGui::EndDragDropSource();
    }
    // The menu's actions work on the slot's selected save, not on the row. Selecting on the press,
    // before the menu opens on release, makes them apply to the row under the mouse.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) cards[size_t(slot)].selected = index;
    if (ImGui::BeginPopupContextItem("save_actions")) {
      if (ImGui::MenuItem(copy_label(slot), nullptr, false, can_edit)) attempt([slot] { copy_selected(slot); });
      if (ImGui::MenuItem("Export", nullptr, false, can_edit)) request_export(slot);
      if (ImGui::MenuItem("Delete from draft", nullptr, false, can_edit)) raise_delete_prompt(slot);
      if (ImGui::MenuItem("Details")) select_details(slot);
      ImGui::EndPopup();
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::string title = elide_end(save.title.c_str(), width);
    const std::string file = elide_end(save.file.c_str(), width);
    // Painted through the draw list instead of as text items, so the Selectable's row layout stays
    // undisturbed.
    dl->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), title.c_str());
    dl->AddText(ImVec2(at.x, at.y + line), ImGui::GetColorU32(ImGuiCol_TextDisabled), file.c_str());
    ImGui::TableSetColumnIndex(2);
    ImGui::Text("%d", static_cast<int>(save.blocks));
    ImGui::PopID();
  }
  ImGui::EndTable();
}

void draw_body(int32_t slot, const cardview::View& v) {
  ImGui::Text("Memory Card %d%s", slot + 1, v.dirty ? "  * Unsaved changes" : "");
  const std::string name = v.path.empty() ? std::string("No card selected") : shown(v.path.filename());
  ImGui::TextUnformatted(elide_end(name.c_str(), ImGui::GetContentRegionAvail().x).c_str());
  if (!v.path.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", shown(v.path).c_str());

  Flow buttons;
  if (buttons.button("Open Card", true)) pick_or_notice(cardpicker::kOpenCard, v.path, request_open(slot, {}));
  if (buttons.button("   Refresh", true)) refresh(slot);
  draw_refresh_glyph();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Read the card again. No backup is created.");
  // Needs unsaved changes and a writable file. Save Card As asks only for an intact structure, so
  // it also serves clean drafts and read-only cards.
  if (buttons.button("Save Card", v.dirty && editable(v) && v.writable)) raise_save_prompt(slot);
  // The proposal is computed inside the lambda so that its exceptions reach the notice too; as an
  // argument of pick_or_notice() it would be evaluated outside the try block.
  if (buttons.button("Save Card As", editable(v)))
    attempt([&] { pick(cardpicker::kSaveCardAs, save_as_proposal(v.path), request_save(slot)); });

  // The file buttons are already drawn at this point, so a slot that cannot be shown still offers
  // Open Card and Refresh.
  if (!v.unavailable.empty()) {
    ImGui::TextWrapped("Unavailable: %s", v.unavailable.c_str());
    return;
  }
  if (!v.loaded) return;
  const ImVec4 good(0.35f, 0.85f, 0.55f, 1.0f), bad(1.0f, 0.4f, 0.35f, 1.0f);
  ImGui::TextColored(v.card.valid ? good : bad, "%s", v.card.valid ? "Valid card" : "Damaged card");
  ImGui::SameLine(0.0f, 0.0f);
  ImGui::Text(" | %d / 15 blocks free", static_cast<int>(v.card.free_blocks));
  if (v.read_only) ImGui::TextDisabled("Disk file is read-only: use Save Card As.");
  for (const std::string& m : v.card.messages) ImGui::TextWrapped("%s", m.c_str());
  draw_block_map(v.card);
  draw_saves(slot, v);
  // Shown only for a valid card, since an empty list on a damaged one does not prove that it holds
  // no saves.
  if (v.card.saves.empty() && v.card.valid) ImGui::TextDisabled("No saves. Drop a save from the other card here.");
}

}  // namespace

// ---- Icon frames

size_t icon_frame(size_t frames, double time) {
  // Without this test fmod would divide by zero and the NaN would be converted to an integer.
  if (frames == 0) return 0;
  const double period = frames == 2 ? 0.32 : 0.22;
  // Negative times count as 0. Three frames at 1.0 s: 1.0 / 0.22 is 4.54, so step 4 and frame 1.
  // Two frames at 1.0 s: 1.0 / 0.32 is 3.125, so step 3 and frame 1.
  const double step = std::floor(std::max(time, 0.0) / period);
  return static_cast<size_t>(std::fmod(step, static_cast<double>(frames)));
}

// ---- The pane

void pane(int32_t slot, float width, float height) {
  if (slot != 0 && slot != 1) return;
  // A copy: the operations started below re-read the slot.
  const cardview::View v = cards[size_t(slot)];
  const ImGuiStyle& st = ImGui::GetStyle();
  ImGui::PushID(slot);
  fui_imgui_begin_child("card_pane", ImVec2(width, height), true, ImGuiWindowFlags_NoScrollbar);
  const int rows = action_rows(slot, ImGui::GetContentRegionAvail().x);
  // Reserves the action rows and some padding below the body, so the buttons stay at the bottom
  // while the body scrolls. The minimum of 1 keeps ImGui from reading zero or less as "use the
  // remaining height".
  const float body = std::max(1.0f, ImGui::GetContentRegionAvail().y -
                                        (rows * ImGui::GetFrameHeightWithSpacing() + 2.0f * st.WindowPadding.y));
  fui_imgui_begin_child("card_body", ImVec2(0.0f, body), false);
  draw_body(slot, v);
  ImGui::EndChild();
  // After EndChild the whole body child is the last item, so a save can be dropped anywhere on it.
  // A card that is not editable offers no target.
  if (editable(v) && ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kPayload)) {
      if (p->Data && p->DataSize == static_cast<int>(sizeof(cardview::Drag))) {
        cardview::Drag drag;
        // Copied out of the payload's raw byte buffer after the size check, so the code does not
        // depend on that buffer's alignment.
        std::memcpy(&drag, p->Data, sizeof drag);
        copy_entry(drag, slot);
      }
    }
    ImGui::EndDragDropTarget();
  }
  const bool chosen = has_selection(v) && editable(v);
  Flow actions;
  if (actions.button("Export", chosen)) request_export(slot);
  if (actions.button("Import", editable(v)))
    pick_or_notice(cardpicker::kImportSave, v.path.parent_path(), request_import(slot));
  if (actions.button(copy_label(slot), chosen)) attempt([slot] { copy_selected(slot); });
  if (actions.button("Delete", chosen)) raise_delete_prompt(slot);
  if (actions.button("Details", has_selection(v))) select_details(slot);
  ImGui::EndChild();
  ImGui::PopID();
}

// ---- The modals

namespace {

// Opens the popup once when its request is raised and closes it when the
// request was cleared; true while its contents are to be drawn (then end
// it with EndPopup).
bool begin_modal(const char* id, bool wanted, bool* shown, bool* p_open, ImGuiWindowFlags flags) {
  // `wanted` is the request and `*shown` records that the popup was opened for it; without the
  // second flag OpenPopup would run again on every frame.
  if (wanted && !*shown) {
    ImGui::OpenPopup(id);
    *shown = true;
  }
  if (!*shown) return false;
  modal_centre_next();
  // False when ImGui has closed the popup, for instance through its close button. Clearing the
  // flag lets a request that is still wanted open it again on the next frame.
  if (!ImGui::BeginPopupModal(id, p_open, flags)) {
    *shown = false;
    return false;
  }
  // The request was withdrawn elsewhere. CloseCurrentPopup acts on the popup being drawn, so it
  // has to come between the begin and the end call.
  if (!wanted) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    *shown = false;
    return false;
  }
  return true;
}

float prompt_width(float most) { return std::min(most, ImGui::GetIO().DisplaySize.x - 32.0f); }

void details_modal() {
  const ImVec2 d = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowSize(ImVec2(std::min(700.0f, d.x - 40.0f), std::min(570.0f, d.y - 40.0f)),
                           ImGuiCond_Appearing);
  // `details` is both the request and the close-button flag, so the title bar's button withdraws
  // the request directly.
  if (!begin_modal("Save details", details, &s_details_shown, &details, 0)) return;
  const int32_t slot = details_slot;
  // Tested on every frame because the selection can change while the modal is open; without a
  // selection just the Close button remains.
  if ((slot == 0 || slot == 1) && has_selection(cards[size_t(slot)])) {
    const cardview::View& v = cards[size_t(slot)];
    const cardview::Save& s = v.card.saves[size_t(v.selected)];
    ImGui::TextWrapped("%s", s.title.c_str());
    ImGui::Separator();
    ImGui::Text("Memory Card: %d", slot + 1);
    ImGui::TextWrapped("Path: %s", shown(v.path).c_str());
    ImGui::Text("PS1 file: %s", s.file.c_str());
    ImGui::Text("Game ID: %s", s.game_id.c_str());
    ImGui::Text("Region: %s", s.region.c_str());
    ImGui::Text("Size: %zu bytes | %zu blocks | %zu icon frames", static_cast<size_t>(s.size),
                static_cast<size_t>(s.blocks), s.icon.size());
    ImGui::Text("Structure: %s",
                v.card.structure_ok ? "Valid chain and directory" : "Card has errors / unsupported features");
    ImGui::TextDisabled("PS1 cards do not store per-save modification dates.");
    if (ImGui::CollapsingHeader("Raw Shift-JIS title (unchanged)")) ImGui::TextWrapped("%s", s.raw_title.c_str());
  }
  if (ImGui::Button("Close") || modal_cancel_pressed()) details = false;
  if (!details) {
    ImGui::CloseCurrentPopup();
    s_details_shown = false;
  }
  ImGui::EndPopup();
}

void save_modal() {
  ImGui::SetNextWindowSize(ImVec2(prompt_width(600.0f), 0.0f), ImGuiCond_Appearing);
  if (!begin_modal("Save Card confirmation", save_prompt.open, &save_prompt.shown, nullptr, 0)) return;
  const int32_t slot = save_prompt.slot;
  ImGui::Text("Save Memory Card %d?", slot + 1);
  // An empty target means the slot's own file. With a slot outside 0 and 1 the reference stays on
  // the prompt's target, so `cards` is not indexed out of range.
  const std::filesystem::path& target =
      !save_prompt.target.empty() || (slot != 0 && slot != 1) ? save_prompt.target : cards[size_t(slot)].path;
  ImGui::TextWrapped("%s", shown(target).c_str());
  ImGui::TextWrapped(
      "Write this complete card draft after validation and verified backups? Existing Save As targets are never "
      "overwritten.");
  if (ImGui::Button("Cancel") || modal_cancel_pressed()) save_prompt.open = false;
  ImGui::SameLine();
  if (ImGui::Button("Save")) confirm_save();
  // Reached by Cancel and by confirm_save() alike: whichever clears `open` has the popup closed in
  // this same frame, and while it stays set the prompt remains.
  if (!save_prompt.open) {
    ImGui::CloseCurrentPopup();
    save_prompt.shown = false;
  }
  ImGui::EndPopup();
}

void delete_modal() {
  if (!begin_modal("Delete save from draft", delete_prompt.open, &delete_prompt.shown, nullptr,
                   ImGuiWindowFlags_AlwaysAutoResize))
    return;
  ImGui::Text("Delete from Memory Card %d draft?", delete_prompt.slot + 1);
  // Title and file name come from the prompt, as recorded when it was raised, and are not looked
  // up again by index.
  ImGui::TextUnformatted(delete_prompt.title.c_str());
  ImGui::TextUnformatted(delete_prompt.file.c_str());
  ImGui::TextUnformatted("The disk file stays unchanged until Save Card.");
  if (ImGui::Button("Cancel") || modal_cancel_pressed()) delete_prompt.open = false;
  ImGui::SameLine();
  if (ImGui::Button("Delete")) confirm_delete();
  if (!delete_prompt.open) {
    ImGui::CloseCurrentPopup();
    delete_prompt.shown = false;
  }
  ImGui::EndPopup();
}

void unsaved_modal() {
  ImGui::SetNextWindowSize(ImVec2(prompt_width(650.0f), 0.0f), ImGuiCond_Appearing);
  // Never over a card file choice: two modals of one level close each other.
  const bool wanted = guard.kind >= kGuardOpen && guard.kind <= kGuardCloseLauncher && !picker.pending &&
                      !cardpicker::running();
  // While a file choice is pending or running, `wanted` is false and the popup closes, but the
  // guard keeps its kind, so the question returns afterwards if it is still unanswered.
  if (!begin_modal("Unsaved card changes", wanted, &guard.shown, nullptr, 0)) return;
  const int32_t slot = guard.slot == 1 ? 1 : 0;
  const cardview::View& v = cards[size_t(slot)];
  ImGui::Text("Memory Card %d has unsaved changes.", slot + 1);
  ImGui::TextWrapped("%s", shown(v.path).c_str());
  ImGui::TextWrapped("Save the draft before closing or opening another card?");
  if (!guard.failure.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.4f, 0.35f, 1.0f));
    ImGui::TextWrapped("Not saved: %s", guard.failure.c_str());
    ImGui::PopStyleColor();
  }
  // Fixed before the buttons run: an answer can change the card, and BeginDisabled and EndDisabled
  // must see the same value to stay paired.
  const bool can_save = editable(v) && v.writable;
  if (ImGui::Button("Keep Editing")) keep_editing();
  ImGui::SameLine();
  if (ImGui::Button("Discard Changes")) discard_changes();
  ImGui::SameLine();
  if (!can_save) ImGui::BeginDisabled();
  if (ImGui::Button("Save and Continue") && can_save) save_and_continue();
  if (!can_save) ImGui::EndDisabled();
  if (ImGui::Button("Save As and Continue")) save_as_and_continue();
  if (modal_cancel_pressed()) keep_editing();
  // An answer can re-arm the guard instead of clearing it, as when both drafts are dirty on
  // closing. The popup then stays open and asks about the other slot on the next frame.
  if (guard.kind == kGuardNone) {
    ImGui::CloseCurrentPopup();
    guard.shown = false;
  }
  ImGui::EndPopup();
}

// The built-in browser of a card dialog or a backup folder, drawn inside
// the manager (a popup of the launcher's own would close this one).
void browser_modal() {
  // Drops the flag when the browser has closed, so that it cannot claim a browser opened later for
  // something else.
  if (s_folder_browser && !g_picker.open) s_folder_browser = false;
  const bool wanted = g_picker.open && g_picker.in_setup && (s_folder_browser || cardpicker::running());
  static bool shown = false;
  ImGui::SetNextWindowSize(ImVec2(std::min(720.0f, ImGui::GetIO().DisplaySize.x - 32.0f), 0.0f));
  if (!begin_modal(kBrowserId, wanted, &shown, nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize))
    return;
  draw_builtin_rom_picker_contents(s_model, g_th, true);
  if (!g_picker.open) shown = false;
  ImGui::EndPopup();
}

}  // namespace

// Call this inside the manager's popup: ImGui nests popups by the one being drawn, and a modal
// opened outside would take the manager's place.
void dialogs() {
  details_modal();
  save_modal();
  delete_modal();
  unsaved_modal();
  browser_modal();
}

// ---- The window

void draw(LauncherModel* model) {
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings;
  if (!open) {
    // Closed between frames (an answer of the run loop): end the popup.
    if (s_window_shown && ImGui::BeginPopupModal(kWindowId, nullptr, kFlags)) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    s_window_shown = false;
    return;
  }
  s_model = model;
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiStyle& st = ImGui::GetStyle();
  // Sizes below are given for a 16-pixel font and grow with it; a 24-pixel font gives 1.5.
  const float s = ImGui::GetFontSize() / 16.0f;
  const ImVec2 most(std::max(1.0f, io.DisplaySize.x - 24.0f), std::max(1.0f, io.DisplaySize.y - 24.0f));
  // Repeated on every frame; ImGui keeps a popup that was also opened on the frame before,
  // together with the modals above it.
  ImGui::OpenPopup(kWindowId);
  // The minimum is capped by `most`, so it cannot exceed the maximum. On a display 640 wide at
  // scale 1, `most` is 616 and replaces the 620.
  ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(most.x, 620.0f * s), std::min(most.y, 330.0f * s)), most);
  ImGui::SetNextWindowSize(ImVec2(std::min(most.x, 1280.0f * s), std::min(most.y, 840.0f * s)),
                           ImGuiCond_Appearing);
  bool keep = true;
  modal_centre_next();
  s_window_shown = ImGui::BeginPopupModal(kWindowId, &keep, kFlags);
  if (!s_window_shown) {
    // The close button makes BeginPopupModal return false on that frame. If close_window() asks
    // about a draft and leaves `open` set, the next frame opens the window again.
    if (!keep) close_window();
    return;
  }
  ImGui::TextWrapped("Drag or copy saves between card drafts. Disk files change only when you choose Save Card.");
  if (ImGui::CollapsingHeader("Backup locations (required before Save)")) {
    ImGui::TextWrapped(
        "Choose two folders on distinct local NTFS volumes. Opening cards creates no backups. Existing backup "
        "versions are verified and reused.");
    for (int32_t index = 0; index < 2; ++index) {
      ImGui::PushID(index);
      const char* folder = service && api && api->backup_folder ? api->backup_folder(service, index) : nullptr;
      ImGui::Text("%s: %s", index == 0 ? "Primary" : "Secondary", folder && *folder ? folder : "Not configured");
      if (ImGui::Button("Choose backup folder")) choose_backup_folder(index);
      ImGui::PopID();
    }
  }
  // Keeps one text line below the panes for the notice, so its appearing does not move them.
  const float canvas = std::max(
      70.0f, ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing() - st.ItemSpacing.y);
  fui_imgui_begin_child("cards_canvas", ImVec2(0.0f, canvas), false, ImGuiWindowFlags_HorizontalScrollbar);
  const float avail = ImGui::GetContentRegionAvail().x;
  // The two panes share at least 560 scaled pixels plus the spacing. With 500 available, scale 1
  // and spacing 8, w is 568, each pane gets 280 and the canvas scrolls sideways.
  const float w = std::max(560.0f * s + st.ItemSpacing.x, avail);
  float h = ImGui::GetContentRegionAvail().y;
  // The horizontal scrollbar takes its height from the canvas, so the panes give it up to avoid
  // being cut off at the bottom.
  if (w > avail) h -= st.ScrollbarSize;
  h = std::max(60.0f, h);
  const float each = (w - st.ItemSpacing.x) / 2.0f;
  pane(0, each, h);
  ImGui::SameLine();
  pane(1, each, h);
  ImGui::EndChild();
  if (!notice.empty()) {
    ImGui::TextUnformatted(elide_end(notice.c_str(), ImGui::GetContentRegionAvail().x).c_str());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", notice.c_str());
  }
  // Escape and B close the manager as its close button does (asking first
  // about unsaved drafts); a dialog of its own takes them while it is open.
  if (modal_cancel_pressed()) close_window();
  // Runs after the cancel test so that a question raised by close_window() opens in the same
  // frame.
  dialogs();
  // Closing from a button, a key or a modal's answer ends here, still inside the popup. Clearing
  // the flag tells the next draw() that no popup is left to end.
  if (!open) {
    ImGui::CloseCurrentPopup();
    s_window_shown = false;
  }
  ImGui::EndPopup();
}

}  // namespace card_manager_ui
