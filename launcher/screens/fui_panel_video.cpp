// The video panel: its box and the display rows in the compact or full order.
#include "launcher/screens/fui_panel_video.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_pickers.h"
#include "launcher/screens/fui_settings.h"
#include "launcher/screens/fui_shaders.h"

// Draws the video settings, reading the model afresh each frame and passing changes back through
// its operations. panel_video_draw chooses the box, and draw_display_controls fills it in one of
// two row orders, depending on which options the host offers. The rows are built from a few shared
// forms: a button that cycles, a checkbox and a combo over a choice table. A row measures its
// control first, then places the label, then draws the control and lastly its tooltip, which
// belongs to the item drawn just before it. The hover timer is the one state kept here between
// frames.
const SettingsChoice kScaleChoices[6] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
const SettingsChoice kFullscreenChoices[3] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
// Entry n must hold value n, because row_run_ahead indexes the table with the depth to get its
// preview.
const SettingsChoice kRunAheadChoices[5] = {
    {0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};
// The values are the stored setting, not positions, so they are matched by value. VRR has to stay
// last: vsync_choice_count drops it by passing 3 instead of 4.
const SettingsChoice kVsyncChoices[4] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}, {4, "VRR"}};

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

constexpr double kTipDelay = 0.4;  // ImGui's normal hover delay
constexpr float kButtonH = 30.0f;
constexpr float kBrowseW = 78.0f;

const char* const kVsyncTip =
    "On: the swap waits for the panel — no tearing.\nOff: swap immediately — lowest display latency, may tear.\n\n"
    "The runtime still paces frames to the console's own rate either way, so Off does not run the game fast.";
const char* const kVsyncFullTip =
    "On: the swap waits for the panel — no tearing.\nOff: swap immediately — lowest display latency, may tear.\n\n"
    "The runtime still paces frames to the console's own rate either way, so Off does not run the game fast.\n\n"
    "VRR: software-paced presentation for variable-refresh displays.\n"
    "Adaptive: vsync while the game keeps up, immediate when it drops below the refresh rate.";

// The hovered item and since when, for the delayed tooltips.
ImVec2 s_tip_at(-1.0f, -1.0f);
// ImGui time in seconds at which the present hover began.
double s_tip_since = 0.0;
// The last frame in which an item with a tip was hovered; a skipped frame ends the hover.
int s_tip_frame = -1;

// The last item's tooltip (translated) once it was hovered for the normal
// delay; also over a disabled item.
void item_tip(const char* text) {
  // An item without a tip returns before the timer is touched.
  if (!text || !text[0] || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  // Items are told apart by their top-left corner, so an item that moves, as in scrolling, starts
  // its delay again.
  const ImVec2 at = ImGui::GetItemRectMin();
  const int frame = ImGui::GetFrameCount();
  // Seen in frame 100 and again in 101, the timer runs on, since 100 is not below 100. Seen next
  // in 103 it restarts, since 101 is below 102.
  if (at.x != s_tip_at.x || at.y != s_tip_at.y || s_tip_frame < frame - 1) {
    s_tip_at = at;
    s_tip_since = ImGui::GetTime();
  }
  // Updated before the delay check, otherwise the hover would look interrupted in each frame and
  // the tip would not appear.
  s_tip_frame = frame;
  if (ImGui::GetTime() - s_tip_since < kTipDelay) return;
  ImGui::BeginTooltip();
  // Wraps at 32 times the font size, so 512 px with a 16 px font.
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
  // The translation happens here, so callers pass the source text.
  ImGui::TextUnformatted(tr(text));
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Takes text that is already translated. Wrap position 0 means the right edge of the content area.
void muted_wrapped(const LauncherTheme* th, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// A cycle button row: the label, then a button with the current value that
// cycles once per press.
void cycle_row(LauncherModel* m, const LauncherTheme* th, const char* label, const char* scope, LauncherModelCycleOp cycle,
               LauncherModelLabelOp value, bool enabled = true, const char* tip = nullptr,
               const char* shown = nullptr) {
  // The button's own id is the same in each cycle row, so this scope is what keeps the rows apart.
  ImGui::PushID(scope ? scope : label);
  const float w = settings_cycle_w(m, label, th, cycle, value);
  row_label_right(label, th, w);
  if (!enabled) ImGui::BeginDisabled();
  // A given text replaces the model's value on the button face without changing the setting.
  const char* text = shown ? shown : value(m);
  // ImGui builds the id from "###" onward, so the button keeps its identity when the value on its
  // face changes.
  std::string face = std::string(tr(text ? text : "")) + "###cycle";
  if (ImGui::Button(face.c_str(), ImVec2(w, kButtonH))) cycle(m);
  if (!enabled) ImGui::EndDisabled();
  // Works on the last item, so nothing may be drawn between the button and this call.
  item_tip(tip);
  ImGui::PopID();
}

// A checkbox row: the label, then the checkbox at the right edge.
void check_row(LauncherModel* m, const LauncherTheme* th, const char* label, const char* id, int32_t value,
               void (*toggle)(LauncherModel*), const char* tip = nullptr) {
  // A checkbox is a square of the frame height, which is the width to keep free at the right.
  row_label_right(label, th, ImGui::GetFrameHeight());
  bool on = value != 0;
  // The checkbox flips just the local copy. The model does its own toggle, and the next frame
  // reads the outcome back.
  if (ImGui::Checkbox(id, &on)) toggle(m);
  item_tip(tip);
}

// A checkbox row that writes an int switch of the model directly.
void switch_row(const LauncherTheme* th, const char* label, const char* id, int32_t* value, const char* tip) {
  row_label_right(label, th, ImGui::GetFrameHeight());
  bool on = *value != 0;
  // Written on a click alone, so a value other than 0 or 1 stays untouched until then.
  if (ImGui::Checkbox(id, &on)) *value = on ? 1 : 0;
  item_tip(tip);
}

// Measures the translated labels, as those are what the combo shows.
float widest(const SettingsChoice* choices, int n) {
  float w = 0.0f;
  for (int i = 0; i < n; ++i) w = std::max(w, ImGui::CalcTextSize(tr(choices[i].label)).x);
  return w;
}

// A combo over a choice table; the picked value, or current when nothing was
// picked.
int32_t choice_combo(const LauncherTheme* th, const char* label, const char* id, const SettingsChoice* choices, int n,
                     int32_t current, const char* preview) {
  // Sized for the widest choice, so the control keeps its width when another value is picked.
  const float w = settings_fit_w(label, th, widest(choices, n), true);
  row_label_right(label, th, w);
  ImGui::SetNextItemWidth(w);
  int32_t picked = current;
  // EndCombo belongs inside this branch: ImGui expects it just when BeginCombo returned true.
  if (ImGui::BeginCombo(id, preview)) {
    for (int i = 0; i < n; ++i) {
      // A current value missing from the table marks no entry, and it is returned unchanged unless
      // the user picks another.
      const bool selected = choices[i].value == current;
      if (ImGui::Selectable(tr(choices[i].label), selected)) picked = choices[i].value;
      if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  return picked;
}

// An aspect list with names or a nonzero mask is enough for the row.
bool aspect_shown(const LauncherModel* m) {
  return (m->aspect_names && m->aspect_count > 0) || m->aspect_mask != 0;
}

// Callback for launcher_model_each_cycle_label. running_max points to a float that the caller has
// set to 0 and that ends up as the widest label's width.
void measure_plain(const char* label, void* running_max) {
  float* w = static_cast<float*>(running_max);
  *w = std::max(*w, ImGui::CalcTextSize(label ? label : "").x);
}

void set_hdpack_from_pick(LauncherModel* m) {
  // The callback keeps the model pointer, so the model has to outlive the pick. A null path leaves
  // the folder as it is.
  ui_pick_folder(m, tr("Select HD pack folder (contains hires.txt)"), [m](const char* path) {
    if (path) launcher_model_set_hdpack_dir(m, path);
  });
}

// "HD texture pack": the switch, the folder elided from the left and Browse
// at the row's right end.
void row_hdpack_compact(LauncherModel* m, const LauncherTheme* th) {
  bool on = m->settings.hdpack_enabled != 0;
  std::string label = std::string(tr("HD texture pack")) + "##hdpack";
  if (ImGui::Checkbox(label.c_str(), &on)) launcher_model_toggle_hdpack(m);
  ImGui::SameLine(0.0f, 14.0f);
  if (folder_browse_row(m->settings.hdpack_dir, "hdpack_browse", ImVec2(kBrowseW, kButtonH), th))
    set_hdpack_from_pick(m);
}

// "HD textures": the switch and the folder's last component.
void row_hdpack_full(LauncherModel* m, const LauncherTheme* th) {
  bool on = m->settings.hdpack_enabled != 0;
  std::string label = std::string(tr("HD textures")) + "##hdpack";
  if (ImGui::Checkbox(label.c_str(), &on)) launcher_model_toggle_hdpack(m);
  ImGui::SameLine(0.0f, 14.0f);
  const char* dir = m->settings.hdpack_dir;
  const char* name = tr("(none selected)");
  // An empty setting keeps the placeholder; otherwise both kinds of slash are accepted and
  // "packs/hd" shows as "hd".
  if (dir[0]) {
    name = dir;
    for (const char* p = dir; *p; ++p)
      if (*p == '/' || *p == '\\') name = p + 1;
  }
  char shown[320];
  // Cut to the room left on the row, which may be none.
  elide_left(name, std::max(0.0f, ImGui::GetContentRegionAvail().x), shown, sizeof shown);
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
  ImGui::TextUnformatted(shown);
  ImGui::PopStyleColor();
  // The row shows just the end of the path, so the whole of it is in the tooltip.
  if (dir[0] && ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(dir);
    ImGui::EndTooltip();
  }
}

void row_renderer(LauncherModel* m, const LauncherTheme* th) {
  const int32_t n = launcher_model_renderer_count(m);
  float wide = 0.0f;
  for (int32_t i = 0; i < n; ++i) wide = std::max(wide, ImGui::CalcTextSize(launcher_model_renderer_label_at(m, i)).x);
  const float w = settings_fit_w("Renderer", th, wide, true);
  row_label_right("Renderer", th, w);
  ImGui::SetNextItemWidth(w);
  const char* current = launcher_model_renderer_label(m);
  if (ImGui::BeginCombo("##renderer", current ? current : "")) {
    for (int32_t i = 0; i < n; ++i) {
      const char* label = launcher_model_renderer_label_at(m, i);
      // An entry without a label is left out, but i keeps counting, so the index passed to
      // launcher_model_set_renderer still matches the model's list.
      if (!label || !label[0]) continue;
      const bool selected = i == m->settings.renderer_index;
      // The index as id lets two renderers with the same label coexist in the list.
      ImGui::PushID(i);
      if (ImGui::Selectable(label, selected)) launcher_model_set_renderer(m, i);
      if (selected) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  if (current && current[0] && ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(current);
    ImGui::EndTooltip();
  }
  // The note is drawn below the combo in the same frame, so it is asked for after a possible
  // change of renderer.
  const char* note = launcher_model_renderer_note(m);
  if (note && note[0]) muted_wrapped(th, tr(note));
}

void row_internal_resolution(LauncherModel* m, const LauncherTheme* th) {
  const int32_t n = launcher_model_internal_resolution_count(m);
  float wide = 0.0f;
  for (int32_t i = 0; i < n; ++i)
    wide = std::max(wide, ImGui::CalcTextSize(launcher_model_internal_resolution_label_at(m, i)).x);
  const float w = settings_fit_w("Internal resolution", th, wide, true);
  row_label_right("Internal resolution", th, w);
  ImGui::SetNextItemWidth(w);
  // Fetched before the list opens, so the marked entry stays the same through the loop even if a
  // click changes the model.
  const int32_t current = launcher_model_internal_resolution_index(m);
  if (ImGui::BeginCombo("##internal_resolution", launcher_model_internal_resolution_label(m))) {
    for (int32_t i = 0; i < n; ++i) {
      ImGui::PushID(i);
      if (ImGui::Selectable(launcher_model_internal_resolution_label_at(m, i), i == current))
        launcher_model_set_internal_resolution(m, i);
      if (i == current) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  item_tip(
      "The height the game is drawn at before it is scaled to the window. Cost grows with the square of the "
      "scale.\n\"Match display\" follows the window's height. \"Auto\" steps down while the GPU falls behind and "
      "back up once it keeps up.\nNetplay peers are not affected.");
  const char* note = launcher_model_internal_resolution_note(m);
  if (note && note[0]) muted_wrapped(th, tr(note));
}

void row_fmv_filter(LauncherModel* m, const LauncherTheme* th) {
  // Antialiasing counts as off just when the host offers it and msaa is 0. The button then reads
  // "Nearest" and is disabled, while the stored filter is kept for when antialiasing returns.
  const bool hard = m->aa_offered && m->settings.msaa == 0;
  cycle_row(m, th, "FMV filtering", "fmv_filter", launcher_model_cycle_fmv_filter, launcher_model_fmv_filter_label, !hard,
            hard ? "Antialiasing is off, so video is presented with hard pixels." : nullptr, hard ? "Nearest" : nullptr);
}

void row_scanlines(LauncherModel* m, const LauncherTheme* th) {
  row_label("Scanlines", th);
  bool on = m->settings.scanlines != 0;
  if (ImGui::Checkbox("##scanlines", &on)) launcher_model_toggle_scanlines(m);
  item_tip(
      "Darkens the gaps between display lines for a CRT look.\nThe lines follow the console's own line pitch.\n"
      "They are clearest when the window is a whole multiple of the console's height.");
  // Checked against the model after the checkbox, so the strength row follows the model's answer
  // to the toggle.
  if (!m->settings.scanlines) return;
  ImGui::PushID("scanline_strength");
  row_label_right("Scanline strength", th, 150.0f);
  ImGui::SetNextItemWidth(150.0f);
  int pct = launcher_model_scanline_strength_pct(m);
  // The slider starts at 1, as switching the lines off is the checkbox's part. The model is
  // written when the value moves.
  if (ImGui::SliderInt("##scanline_strength", &pct, 1, 100, "%d%%")) launcher_model_set_scanline_strength_pct(m, pct);
  ImGui::PopID();
}

void row_frame_interp(LauncherModel* m, const LauncherTheme* th) {
  check_row(m, th, "Frame interpolation", "##fi", m->settings.frame_interp, launcher_model_toggle_frame_interp);
  // The target has a meaning just with interpolation on, so its row is hidden otherwise.
  if (m->settings.frame_interp)
    cycle_row(m, th, "Presentation target", "interp_fps", launcher_model_cycle_interp_fps,
              launcher_model_interp_fps_label);
}

void row_vsync_check(LauncherModel* m, const LauncherTheme* th) {
  // Value 2 is Off. Adaptive (3) and VRR (4) therefore appear as a ticked box here, the same as On
  // (1).
  check_row(m, th, "VSync", "##vsync", m->settings.VSync != 2 ? 1 : 0, launcher_model_toggle_vsync, kVsyncTip);
}

// The vsync choices the host offers: VRR only with its offer.
int vsync_choice_count(const LauncherModel* m) { return m->vrr_offered ? 4 : 3; }

void row_vsync_choice(LauncherModel* m, const LauncherTheme* th) {
  const int n = vsync_choice_count(m);
  const char* preview = tr(launcher_model_vsync_label(m));
  // The preview comes from the model, so a stored VRR value still has a text when the host does
  // not offer it and the list lacks it.
  const int32_t picked = choice_combo(th, "VSync", "##vsync_mode", kVsyncChoices, n, m->settings.VSync, preview);
  item_tip(kVsyncFullTip);
  // choice_combo returns the current value when nothing is picked, so this calls the model on a
  // real change alone.
  if (picked != m->settings.VSync) launcher_model_set_vsync(m, picked);
}

void rewind_group(LauncherModel* m, const LauncherTheme* th) {
  check_row(m, th, "Rewind", "##rewind_enabled", m->settings.RewindEnabled, launcher_model_toggle_rewind_enabled,
            "Preview earlier moments and continue from one (F8, or Select+R3).\n"
            "Turning rewind off clears the stored history.");
  // Read after the Rewind checkbox. The two rows below stay visible but disabled when rewind is
  // off.
  const bool on = m->settings.RewindEnabled != 0;
  cycle_row(m, th, "Rewind buffer", "rewind_depth", launcher_model_cycle_rewind_depth, launcher_model_rewind_depth_label,
            on,
            "How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nKeeping more history uses more memory.\n"
            "Takes effect on the next launch.");
  cycle_row(m, th, "Rewind interval", "rewind_interval", launcher_model_cycle_rewind_interval,
            launcher_model_rewind_interval_label, on,
            "Frames between rewind snapshots (1 / 4 / 8 / 12 / 15 / 30).\n"
            "Smaller intervals give finer control when choosing a moment.\nTakes effect on the next launch.");
}

void row_frame_blend(LauncherModel* m, const LauncherTheme* th) {
  check_row(m, th, "Frame blending", "##frame_blend", m->settings.FrameBlend, launcher_model_toggle_frame_blend,
            "Average each frame with the previous one.\nGames that flicker sprites on alternate frames to fake "
            "transparency then look see-through, as on a CRT.\nMoving objects leave a faint ghost behind them.\n"
            "Leave it off for games that do not flicker.");
}

// At most one filter row is drawn. The scaling filter comes first, then texture filtering in the
// full order, then the plain checkbox unless the host hides it.
void row_scaling(LauncherModel* m, const LauncherTheme* th, bool full) {
  if (m->linear_filter_offered)
    cycle_row(m, th, "Scaling filter", "scaling_filter", launcher_model_cycle_scaling_filter,
              launcher_model_scaling_filter_label);
  else if (full && m->texture_filter_offered)
    cycle_row(m, th, "Texture filtering", "texture_filter", launcher_model_toggle_texture_filter,
              launcher_model_texture_filter_label);
  else if (!m->linear_filter_hidden)
    check_row(m, th, "Linear filtering", "##filter", m->settings.LinearFiltering, launcher_model_toggle_filter);
}

void row_affine(LauncherModel* m, const LauncherTheme* th) {
  if (m->affine_filter_offered)
    check_row(m, th, "Affine background smoothing", "##affine_filter", m->settings.affine_filter,
              launcher_model_toggle_affine_filter);
}

void row_layout(LauncherModel* m, const LauncherTheme* th) {
  if (m->display_layout_count > 0)
    cycle_row(m, th, "Screen layout", "screen_layout", launcher_model_cycle_display_layout,
              launcher_model_display_layout_label);
}

void row_integer(LauncherModel* m, const LauncherTheme* th) {
  if (m->integer_scale_offered)
    check_row(m, th, "Integer scaling", "##intscale", m->settings.integer_scale, launcher_model_toggle_integer_scale);
}

void row_vsync(LauncherModel* m, const LauncherTheme* th, bool full) {
  // The offer is tested first, so a host without vsync gets no overridden row either.
  // draw_vsync_overridden_row draws and returns true when a mod forces vsync off, and the live
  // control is then left out.
  if (!m->vsync_offered || draw_vsync_overridden_row(m, th)) return;
  if (full)
    row_vsync_choice(m, th);
  else
    row_vsync_check(m, th);
}

}  // namespace

// True when none of these eleven offers is set. An offer whose row exists just in the full order
// has to be listed here: with scanlines alone offered, the compact order would leave that row out.
bool settings_video_compact(const LauncherModel* m) {
  return !(m->window_size_offered || launcher_model_renderer_offered(m) || m->supersampling_offered ||
           m->aa_offered || m->texture_filter_offered || m->screen_kind_offered || m->scanlines_offered ||
           m->fmv_filter_offered || m->frame_interp_offered || m->skip_fmv_offered || m->rewind_offered);
}

// Holds the eleven offers of settings_video_compact and adds those that the compact order can show
// too. A panel in the full order is therefore rich, while a compact one may be either.
bool settings_video_rich(const LauncherModel* m) {
  return m->window_size_offered || launcher_model_renderer_offered(m) || m->supersampling_offered ||
         m->aa_offered || m->texture_filter_offered || m->screen_kind_offered || m->scanlines_offered ||
         m->fmv_filter_offered || m->frame_interp_offered || m->skip_fmv_offered || m->rewind_offered ||
         aspect_shown(m) || m->shader_offered || m->linear_filter_offered || m->affine_filter_offered ||
         m->frame_blend_offered || m->vsync_offered || m->run_ahead_offered || m->integer_scale_offered ||
         m->hdpack_offered || m->display_layout_count > 0;
}

void row_window_scale(LauncherModel* m, const LauncherTheme* th) {
  const int32_t scale = m->settings.WindowScale;
  // Scale 3 reads entry 2, "3x". Values below 2 show "1x", and those above 6 have no entry and
  // show an empty preview.
  const char* preview = scale < 2 ? tr(kScaleChoices[0].label) : scale > 6 ? "" : tr(kScaleChoices[scale - 1].label);
  const int32_t picked = choice_combo(th, "Window scale", "##window_scale", kScaleChoices, 6, scale, preview);
  // Called in each draw, not just on a pick: an untouched value is passed back as it is, and zero
  // or a negative one becomes 1.
  launcher_model_set_scale(m, picked <= 0 ? 1 : picked);
}

void row_fullscreen(LauncherModel* m, const LauncherTheme* th) {
  const int32_t picked = choice_combo(th, "Fullscreen", "##fullscreen", kFullscreenChoices, 3, m->settings.Fullscreen,
                                      tr(launcher_model_fullscreen_label(m)));
  if (picked != m->settings.Fullscreen) launcher_model_set_fullscreen(m, picked);
}

void row_run_ahead(LauncherModel* m, const LauncherTheme* th) {
  const int32_t depth = m->settings.RunAhead;
  // The range check protects the table index; a depth outside 0 to 4 shows an empty preview.
  const char* preview = depth >= 0 && depth <= 4 ? tr(kRunAheadChoices[depth].label) : "";
  const int32_t picked = choice_combo(th, "Run-ahead", "##run_ahead", kRunAheadChoices, 5, depth, preview);
  item_tip(
      "Hides input lag by running frames ahead: each frame of depth costs one extra emulated frame.\n"
      "Start at 1 and raise it while the game keeps full speed.\nLocal play only: it is off during netplay.");
  // Passes the depth back in each draw; without a pick it is the value just read.
  launcher_model_set_run_ahead(m, picked);
}

void draw_aspect_row(LauncherModel* m, const LauncherTheme* th) {
  if (!aspect_shown(m)) return;
  const char* label = m->aspect_label && m->aspect_label[0] ? m->aspect_label : "Aspect ratio";
  float wide = 0.0f;
  // Finds the widest aspect label through measure_plain, so the button does not change size while
  // cycling. The labels are measured and shown untranslated.
  launcher_model_each_cycle_label(m, launcher_model_cycle_aspect, launcher_model_aspect_label, measure_plain, &wide);
  const float w = settings_fit_w(label, th, wide, false);
  const bool experimental = m->aspect_experimental != 0;
  const char* mark = tr("EXPERIMENTAL");
  // The mark and its 8 px gap are added to the reserved width, so a 90 px mark moves the button 98
  // px to the left and stays inside the row.
  const float extra = experimental ? ImGui::CalcTextSize(mark).x + 8.0f : 0.0f;
  ImGui::PushID("aspect_ratio");
  row_label_right(label, th, w + extra);
  const char* value = launcher_model_aspect_label(m);
  std::string face = std::string(value ? value : "") + "##aspect";
  if (ImGui::Button(face.c_str(), ImVec2(w, kButtonH))) launcher_model_cycle_aspect(m);
  // Has to come before the mark is drawn, or the tip would attach to the mark instead of the
  // button.
  if (m->aspect_value_text && m->aspect_value_text[0]) item_tip(m->aspect_value_text);
  if (experimental) {
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(fui_col(th->warn), "%s", mark);
  }
  ImGui::PopID();
}

bool draw_vsync_overridden_row(LauncherModel* m, const LauncherTheme* th) {
  // Null means no mod forces vsync off: nothing is drawn and the caller goes on to the live row.
  const char* by = launcher_model_vsync_forced_off_by(m);
  if (!by) return false;
  // The same measure as the live combo, so the row keeps its width when the override comes or
  // goes.
  const float w = settings_fit_w("VSync", th, widest(kVsyncChoices, vsync_choice_count(m)), true);
  row_label_right("VSync", th, w);
  ImGui::BeginDisabled();
  ImGui::SetNextItemWidth(w);
  // A disabled combo does not open, but the begin and end calls are still paired as ImGui
  // requires.
  if (ImGui::BeginCombo("##vsync_overridden", tr("Off"))) ImGui::EndCombo();
  ImGui::EndDisabled();
  char line[256];
  // A long mod name is cut to fit the 256 bytes.
  std::snprintf(line, sizeof line, "%s %s", tr("Off while this mod is on:"), by);
  muted_wrapped(th, line);
  return true;
}

void draw_render_pipeline_controls(LauncherModel* m, const LauncherTheme* th) {
  if (!launcher_model_render_pipeline_offered(m)) return;
  // Entry 0 is the render thread, 1 the present thread and 2 smooth motion. The switches write
  // these entries directly.
  int32_t* sw = m->settings.render_pipeline;
  switch_row(th, "Render thread", "##render_thread", &sw[0],
             "Draws on a separate thread so the game keeps running while a frame renders.\n"
             "Turn off if you see stutter or glitches. Applies at next launch.");
  // Asked after the render-thread switch has written its entry, so a click there can affect the
  // two dependent switches in the same frame. The result is held in a local to keep BeginDisabled
  // and EndDisabled paired.
  const bool children = launcher_model_render_pipeline_children_enabled(m);
  if (!children) ImGui::BeginDisabled();
  switch_row(th, "Present thread", "##present_thread", &sw[1],
             "Shows finished frames from another thread so waiting for the display never stalls drawing.\n"
             "Needs Render thread. Applies at next launch.");
  // Hiding the row leaves entry 2 as it is.
  if (!m->smooth_motion_hidden)
    switch_row(th, "Smooth motion", "##frame_generation", &sw[2],
               "Adds extra in-between frames up to your display's refresh rate, made from the camera.\n"
               "Adds up to one frame of delay. Needs Render thread. Applies at next launch.");
  if (!children) ImGui::EndDisabled();
}

void draw_display_controls(LauncherModel* m, const LauncherTheme* th) {
  eyebrow_tracked("DISPLAY");
  // The compact order returns early; the rows after this block belong to the full order. A row
  // shared by both has to be placed in each.
  if (settings_video_compact(m)) {
    row_window_scale(m, th);
    draw_render_pipeline_controls(m, th);
    row_fullscreen(m, th);
    row_layout(m, th);
    draw_aspect_row(m, th);
    row_integer(m, th);
    row_scaling(m, th, false);
    row_affine(m, th);
    if (m->frame_blend_offered) row_frame_blend(m, th);
    if (m->run_ahead_offered) row_run_ahead(m, th);
    row_vsync(m, th, false);
    draw_shader_row(m, th);
    if (m->hdpack_offered) row_hdpack_compact(m, th);
    return;
  }
  // The window-size cycle takes the place of the scale combo, so the scale is not written back
  // while it is offered.
  if (m->window_size_offered)
    cycle_row(m, th, "Window size", "window_size", launcher_model_cycle_window_size, launcher_model_window_size_label);
  else
    row_window_scale(m, th);
  row_integer(m, th);
  if (launcher_model_renderer_offered(m)) row_renderer(m, th);
  draw_render_pipeline_controls(m, th);
  // Internal resolution wins over supersampling when both are offered, so the two are not shown
  // together.
  if (launcher_model_internal_resolution_offered(m))
    row_internal_resolution(m, th);
  else if (m->supersampling_offered)
    cycle_row(m, th, "Supersampling", "supersampling", launcher_model_cycle_supersampling,
              launcher_model_supersampling_label, true,
              "Internal-resolution SSAA. The game is drawn at a multiple of its size and scaled down, "
              "smoothing edges at a GPU cost that grows with the square of the factor.");
  row_fullscreen(m, th);
  row_layout(m, th);
  draw_aspect_row(m, th);
  row_scaling(m, th, true);
  if (m->frame_blend_offered) row_frame_blend(m, th);
  if (m->aa_offered)
    cycle_row(m, th, "Antialiasing", "antialiasing", launcher_model_cycle_aa, launcher_model_aa_label);
  if (m->fmv_filter_offered) row_fmv_filter(m, th);
  row_affine(m, th);
  draw_shader_row(m, th);
  if (m->screen_kind_offered)
    cycle_row(m, th, "Screen model", "screen_kind", launcher_model_cycle_screen_kind, launcher_model_screen_kind_label);
  if (m->scanlines_offered) row_scanlines(m, th);
  // The offer is not enough here: with renderer index 0 the interpolation rows are left out.
  if (m->frame_interp_offered && m->settings.renderer_index != 0) row_frame_interp(m, th);
  row_vsync(m, th, true);
  if (m->skip_fmv_offered)
    check_row(m, th, "Skip FMVs", "##skipfmv", m->settings.skip_fmv, launcher_model_toggle_skip_fmv);
  if (m->rewind_offered) rewind_group(m, th);
  if (m->run_ahead_offered) row_run_ahead(m, th);
  if (m->hdpack_offered) row_hdpack_full(m, th);
}

void panel_video_draw(LauncherModel* m, const LauncherTheme* th) {
  // A rich panel, or one in a single column, gets a box that grows with its rows. The remaining
  // case, a plain panel in two columns, fills the space it is given and does not scroll.
  if (settings_video_rich(m) || !g_settings_two_col) {
    if (fui_imgui_begin_child_auto("disp", true)) draw_display_controls(m, th);
    fui_imgui_end_child_auto();
    return;
  }
  if (fui_imgui_begin_child("disp", ImVec2(0.0f, 0.0f), true,
                            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
    draw_display_controls(m, th);
  // Needed even when fui_imgui_begin_child returned false and no rows were drawn.
  ImGui::EndChild();
}
