// The hardware panels of the consoles that need them: the system panel with
// its BIOS choice and the optimisation build, the transfer-pak cards with
// their cartridges and battery saves, the solar sensor and the online
// identity.
#include "launcher/screens/fui_panel_hardware.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_pickers.h"
#include "launcher/screens/launcher_backend_state.h"

// Draws the system, transfer-pak, solar-sensor and identity panels straight from the model each
// frame and sends clicks back through launcher_model calls. Panel functions open an auto-sized
// child and fill it with a body function that can also be called alone. A pak card looks its
// port's kind up in the table below and calls the body found there, so a kind with a null body
// gets no card from panel_tpak_draw. File choices are asynchronous: a request goes to the picker,
// and its completion stores the path later. The state kept here between frames is the pair of
// location editors, while the player name is edited directly in the settings.
const LauncherPakKind kPakKinds[2] = {{0, "None", nullptr}, {1, "Transfer Pak", pak_body_transfer}};

// Room for 15 characters and the terminator; location_row cuts a longer stored value to fit when
// editing starts.
char s_zip_buf[16] = {};
bool s_zip_editing = false;
char s_cc_buf[8] = {};
bool s_cc_editing = false;

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

bool has_text(const char* s) { return s && s[0]; }

// False when the profile or its platform name is null, so callers need no check of their own.
bool platform_is(const LauncherModel* m, const char* name) {
  return m->profile && m->profile->platform && std::strcmp(m->profile->platform, name) == 0;
}

// The last path component.
const char* file_name(const char* path) {
  // Only '/' separates components: "saves/red.srm" gives "red.srm", and a path without one is
  // returned whole. The result points into path and lives no longer than it.
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Draws the text unformatted, so a '%' in a file name or title is shown as it is.
void coloured(const LauncherThemeColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void coloured_wrapped(const LauncherThemeColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(c));
  // Position 0 wraps at the right edge of the window's content region.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// text shortened from the left to width, in colour c.
void elided(const LauncherThemeColor& c, const char* text, float width) {
  char out[512];
  elide_left(text, width, out, sizeof out);
  coloured(c, out);
}

// The last item's tooltip (already translated), also over a disabled item.
void tip(const char* text) {
  // Works on the item drawn last, so it must directly follow its control. The disabled flag
  // matters because several tips explain why a button is greyed out.
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  fui_imgui_place_item_tip();
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Continues the line so that the next control, w wide, ends at the right edge.
void same_line_right(float w) { ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - w)); }

// The model stores only an on/off switch per port; the numbers 0 and 1 match the kind fields of
// kPakKinds.
int32_t pak_kind(const LauncherModel* m, int32_t port) { return launcher_model_tpak_enabled(m, port) ? 1 : 0; }

// Looks a kind up by number, not by table position; null when no row has it, which the callers
// check.
const LauncherPakKind* pak_row(int32_t kind) {
  for (const LauncherPakKind& row : kPakKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

// ---- The system panel -----------------------------------------------------------------

constexpr float kSystemButtonH = 34.0f;

// The BIOS rows for a host that supplies its own BIOS label. The value shows the chosen path, or
// whether automatic lookup succeeded, and the status line below prefers the model's text to the
// built one.
void bios_named(LauncherModel* m, const LauncherTheme* th) {
  const char* name = m->bios_label;
  const char* path = m->settings.bios_path;
  row_label("BIOS", th);
  // What is left beside the 120-pixel button, at least 50: 400 available with a gap of 8 gives
  // 272.
  const float value_w = std::max(50.0f, ImGui::GetContentRegionAvail().x - 120.0f - th->space_sm);
  if (path[0])
    elided(th->text, path, value_w);
  else
    elided(th->text_muted, tr(m->bios_ok ? "Found automatically" : "Not selected"), value_w);
  same_line_right(120.0f);
  if (ImGui::Button(tr("Select BIOS..."), ImVec2(120.0f, kSystemButtonH))) {
    char title[192];
    // The name is cut to 159 bytes so that the words around it still fit: in English 7 + 159 + the
    // terminator is 167 of the 192 bytes.
    std::snprintf(title, sizeof title, tr("Select %s"), std::string(name).substr(0, 159).c_str());
    request_bios_picker(m, title, false);
  }

  char status[320];
  if (m->bios_status[0])
    std::snprintf(status, sizeof status, "%s", m->bios_status);
  else
    std::snprintf(status, sizeof status, "%s %s", name, tr(m->bios_ok ? "OK" : "required"));
  // Green needs both a usable BIOS and no rejection, so a rejected choice warns even while bios_ok
  // is set.
  coloured_wrapped(!m->bios_ok || m->bios_rejected ? th->warn : th->good, status);

  // Clearing means requesting an empty path, so the button appears only while a path is set.
  if (path[0]) {
    if (ImGui::Button(tr("Clear"), ImVec2(0.0f, kSystemButtonH))) launcher_model_request_bios_path(m, "");
    char text[320];
    std::snprintf(text, sizeof text, tr("Forget this file and look for %s automatically (beside the game, then in bios/)."),
                  name);
    tip(text);
  }
}

// The offer to rebuild with profiling, drawn by bios_by_profile for psx when the model has pgo
// set.
void pgo_offer(LauncherModel* m, const LauncherTheme* th) {
  ImGui::Dummy(ImVec2(0.0f, 14.0f));
  coloured_wrapped(th->text_muted,
                   tr("Train this PC on the intro FMV, then rebuild with profile-guided optimization. Safe for "
                      "rollback netplay \xE2\x80\x94 each peer may optimize independently."));
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  // A size text of "--" counts as no media even when a path is selected.
  const bool no_media = !m->rom_selected || !m->rom_path[0] || std::strcmp(m->rom_size_text, "--") == 0;
  const bool off = no_media || m->job_running;
  if (off) ImGui::BeginDisabled();
  if (ImGui::Button(tr("Optimize FMV Playback"), ImVec2(0.0f, kSystemButtonH))) launcher_model_request_pgo_optimize(m);
  if (off) ImGui::EndDisabled();
  // The reasons are tested in this order, so a running job is named even when no disc is selected
  // either. The tip comes after EndDisabled but still refers to the button.
  if (m->job_running)
    tip(tr("A build job is already running."));
  else if (no_media)
    tip(tr("Select a disc image first."));
  else
    tip(tr("Instrument \xE2\x86\x92 play intro (~3 min) \xE2\x86\x92 rebuild with PGO. Uses existing generated C (no "
           "setup wizard)."));
}

// The BIOS rows when the host gives no label: texts and buttons follow the profile's platform,
// with separate cases for gba and psx and a general one for the rest.
void bios_by_profile(LauncherModel* m, const LauncherTheme* th) {
  const bool gba = platform_is(m, "gba");
  const bool psx = platform_is(m, "psx");
  const char* path = m->settings.bios_path;
  row_label("BIOS", th);
  const float value_w = std::max(50.0f, ImGui::GetContentRegionAvail().x - 96.0f - th->space_sm);
  if (path[0])
    elided(th->text, path, value_w);
  else
    elided(th->text_muted, gba ? tr("Retail GBA BIOS required") : "OpenBIOS", value_w);
  same_line_right(96.0f);
  if (ImGui::Button(tr("Browse"), ImVec2(96.0f, kSystemButtonH)))
    request_bios_picker(m, tr(gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file"), false);
  // Without a path there is nothing to clear. Only psx goes on, because its OpenBIOS button stays
  // visible, greyed out, and the optimisation offer may follow.
  if (!path[0] && !psx) return;

  // Lines the buttons up under the value by indenting past the translated label; the same amount
  // must be taken off again at the end.
  const float indent = ImGui::CalcTextSize(tr("BIOS")).x + th->space_md;
  ImGui::Indent(indent);
  if (psx) {
    // No path means OpenBIOS is in use, so the switch to it is disabled.
    const bool off = !path[0];
    if (off) ImGui::BeginDisabled();
    if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(0.0f, kSystemButtonH))) launcher_model_request_bios_path(m, "");
    if (off) ImGui::EndDisabled();
    tip(tr(off ? "OpenBIOS is already selected." : "Switch to bundled OpenBIOS (no rebuild)."));
    if (m->pgo) pgo_offer(m, th);
  } else {
    if (ImGui::Button(tr("Clear"), ImVec2(0.0f, kSystemButtonH))) launcher_model_request_bios_path(m, "");
    tip(tr(gba ? "Remove this selection. A retail GBA BIOS is required before the game can launch."
               : "Stop using this BIOS and go back to the one included with this build."));
  }
  ImGui::Unindent(indent);
}

// ---- The solar sensor -----------------------------------------------------------------

constexpr float kSolarButtonH = 28.0f;
// One width for "Edit", "Save" and "Cancel", so "Edit" and "Cancel" both end at the right edge
// while there is room.
constexpr float kSolarEditW = 78.0f;

// One location row: the stored value with "Edit", or the editor with "Save"
// and "Cancel". Enter in the editor saves as "Save" does.
void location_row(LauncherModel* m, const LauncherTheme* th, const char* label, const char* input_id, char* buf,
                  size_t buf_size, bool* editing, const char* stored, const char* empty_text, float min_w,
                  const char* save_label, const char* cancel_label, const char* edit_label,
                  void (*store)(LauncherModel*, const char*)) {
  const float m1 = th->space_sm;
  row_label(label, th);
  if (*editing) {
    // Leaves room for two buttons and two gaps: 400 available with a gap of 8 gives 400 - 156 - 16
    // = 228, and never less than min_w.
    ImGui::SetNextItemWidth(std::max(min_w, ImGui::GetContentRegionAvail().x - 2.0f * kSolarEditW - 2.0f * m1));
    // With this flag the call returns true only on Enter, not on each keystroke; the typed text
    // stays in buf until it is stored.
    const bool enter = ImGui::InputText(input_id, buf, buf_size, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine(0.0f, m1);
    const bool save = ImGui::Button(tr(save_label), ImVec2(kSolarEditW, kSolarButtonH));
    ImGui::SameLine(0.0f, m1);
    const bool cancel = ImGui::Button(tr(cancel_label), ImVec2(kSolarEditW, kSolarButtonH));
    // Saving wins over "Cancel". Cancelling only closes the editor: the stored value was never
    // touched, and buf is refilled at the next "Edit".
    if (enter || save) {
      store(m, buf);
      *editing = false;
    } else if (cancel) {
      *editing = false;
    }
  } else {
    if (stored[0])
      coloured(th->text, stored);
    else
      coloured(th->text_muted, empty_text);
    same_line_right(kSolarEditW);
    if (ImGui::Button(tr(edit_label), ImVec2(kSolarEditW, kSolarButtonH))) {
      // Editing starts from the stored value, which also overwrites whatever an earlier cancelled
      // edit left in buf.
      std::snprintf(buf, buf_size, "%s", stored);
      *editing = true;
    }
  }
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
}

}  // namespace

// ---- System and BIOS --------------------------------------------------------------------

void request_bios_picker(LauncherModel* m, const char* title, bool in_setup) {
  if (!m) return;
  PickRequest r;
  r.mode = 0;
  r.title = has_text(title) ? title : tr("Select BIOS file");
  // A null pattern array ends the loop at once, and null entries are skipped.
  for (int32_t i = 0; m->bios_patterns && i < m->bios_pattern_count; ++i)
    if (m->bios_patterns[i]) r.patterns.emplace_back(m->bios_patterns[i]);
  // The host's description is used only together with at least one of its patterns; otherwise the
  // default pair brings its own text.
  if (!r.patterns.empty()) {
    r.description = has_text(m->bios_filter_text) ? m->bios_filter_text : tr("BIOS image");
  } else {
    r.patterns = {"*.bin", "*.rom"};
    r.description = tr("BIOS image (.bin .rom)");
  }
  if (m->settings.bios_path[0]) r.start_path = m->settings.bios_path;
  r.in_setup = in_setup;
  // Runs when the picker answers, perhaps long after this call, so the model must outlive the
  // request. A null path changes nothing.
  r.completion = [m](const char* path) {
    if (path) launcher_model_request_bios_path(m, path);
  };
  ui_pick(m, std::move(r));
}

void draw_system_controls(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  eyebrow_tracked(tr("SYSTEM"));
  // Applies to the buttons of both variants, so it is popped only after either has been drawn.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14.0f, 8.0f));
  if (has_text(m->bios_label))
    bios_named(m, th);
  else
    bios_by_profile(m, th);
  ImGui::PopStyleVar();
}

void panel_system_draw(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  // The end call below runs whatever begin returned, and the same pairing holds for the other
  // panels here.
  if (fui_imgui_begin_child_auto("system", true)) draw_system_controls(m, th);
  fui_imgui_end_child_auto();
}

// ---- Transfer paks ----------------------------------------------------------------------

void panel_tpak_draw(LauncherModel* m, const LauncherTheme* th) {
  // Collects the ports that have a body first, because the column count and card width depend on
  // how many there are. With none it draws nothing at all.
  if (!m || !th) return;
  int32_t ports[LAUNCHER_MODEL_TPAK_PORTS];
  int32_t n = 0;
  const int32_t count = launcher_model_pak_ports(m);
  for (int32_t port = 0; port < count && n < LAUNCHER_MODEL_TPAK_PORTS; ++port) {
    const LauncherPakKind* row = pak_row(pak_kind(m, port));
    if (row && row->body) ports[n++] = port;
  }
  if (n == 0) return;
  const float gap = th->space_md;
  const float avail = ImGui::GetContentRegionAvail().x;
  // n cards need n * 300 + (n - 1) * gap, hence the extra gap on both sides of the division. With
  // 620 available and a gap of 12, 632 / 312 gives 2 columns of 304 each, and a third card starts
  // a new row.
  const int32_t columns = std::min(n, std::max<int32_t>(1, int32_t((gap + avail) / (300.0f + gap))));
  float w = (avail - float(columns - 1) * gap) / float(columns);
  // When the gaps use up the available width, the cards get the full width instead.
  if (w < 1.0f) w = avail;
  for (int32_t i = 0; i < n; ++i) {
    // Cards after the first in a row continue the line; each later row starts below a gap.
    if (i % columns)
      ImGui::SameLine(0.0f, gap);
    else if (i)
      ImGui::Dummy(ImVec2(0.0f, gap));
    draw_pak_card(m, th, ports[i], w);
  }
}

void draw_pak_card(LauncherModel* m, const LauncherTheme* th, int32_t port, float width) {
  if (!m || !th) return;
  const LauncherPakKind* row = pak_row(pak_kind(m, port));
  char id[16];
  std::snprintf(id, sizeof id, "pk%d", int(port));
  // A transparent background for both nested children: the outer one sets the card's width, the
  // inner one holds its content. The pop must follow both end calls.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  if (fui_imgui_begin_child_auto(id, false, 0, width)) {
    char inner[16];
    std::snprintf(inner, sizeof inner, "pak%d", int(port));
    if (fui_imgui_begin_child_auto(inner, true)) {
      // Different ports draw the same button labels, so the port number goes into their IDs.
      ImGui::PushID(int(port));
      char caption[128];
      // Ports count from 0 and players from 1: port 0 reads "PLAYER 1 - TRANSFER PAK".
      std::snprintf(caption, sizeof caption, "%s %d - %s", tr("PLAYER"), int(port + 1), tr(row ? row->label : "None"));
      // Raises ASCII letters only; the bytes of multi-byte UTF-8 characters lie outside a-z and
      // stay intact.
      for (char* c = caption; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
      eyebrow_tracked(caption);
      if (row && row->body) row->body(m, th, port);
      ImGui::PopID();
    }
    fui_imgui_end_child_auto();
  }
  fui_imgui_end_child_auto();
  ImGui::PopStyleColor();
}

void pak_kind_picker(LauncherModel* m, int32_t port, float width) {
  if (!m) return;
  const int32_t kind = pak_kind(m, port);
  ImGui::PushID("pak");
  ImGui::SetNextItemWidth(width);
  if (ImGui::BeginCombo("##pakkind", tr(kind == 1 ? "Transfer Pak" : "None"))) {
    // With just two kinds, choosing the other one is a single toggle. Choosing the current one is
    // ignored, since toggling would switch it away.
    for (const LauncherPakKind& row : kPakKinds)
      if (ImGui::Selectable(tr(row.label), row.kind == kind) && row.kind != kind) launcher_model_toggle_tpak(m, port);
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

// Lays the card out by fixed offsets from the starting cursor: the pak picture on the left,
// cartridge rows from 100 pixels in, and the battery save from 122 pixels down. Details in
// tpak_info count only while tpak_valid is set; without them it falls back to the file name and a
// generic line.
void pak_body_transfer(LauncherModel* m, const LauncherTheme* th, int32_t port) {
  if (!m || !th || port < 0 || port >= LAUNCHER_MODEL_TPAK_PORTS) return;
  const char* rom = m->settings.tpak_rom[port];
  const char* save = m->settings.tpak_save[port];
  const FerroxLauncherCTpakInfo& info = m->tpak_info[port];
  const bool inspected = m->tpak_valid[port] != 0;
  const ImVec2 start = ImGui::GetCursorPos();
  const float left = start.x, top = start.y;
  // At most 420 wide; the column right of the picture then gets 320, and at least 80 on a narrow
  // card.
  const float e = std::min(420.0f, ImGui::GetContentRegionAvail().x);

  image_fit(&g_tpak, 88.0f, 112.0f);

  const float t = left + 100.0f;
  const float u = std::max(80.0f, e - 100.0f);
  ImGui::SetCursorPos(ImVec2(t, top));
  // Kinds 1 to 4 pick their own picture. An empty slot, an uninspected cartridge or any other kind
  // uses entry 0, which also keeps the index in range.
  const int32_t icon = inspected && rom[0] && info.kind >= 1 && info.kind <= 4 ? info.kind : 0;
  const LauncherTexture& cart = g_cart[icon];
  if (cart.handle)
    ImGui::Image((ImTextureID)(uintptr_t)cart.handle, ImVec2(28.0f, 28.0f));
  else
    ImGui::Dummy(ImVec2(28.0f, 28.0f));

  ImGui::SetCursorPos(ImVec2(t + 32.0f, top + 2.0f));
  if (rom[0])
    elided(th->text, inspected && info.title[0] ? info.title : file_name(rom), u - 32.0f);
  else
    elided(th->text_muted, tr("Empty"), u - 32.0f);
  ImGui::SetCursorPos(ImVec2(t + 32.0f, top + 2.0f + ImGui::GetTextLineHeight() + 4.0f));
  // The limits on name and id keep the longest line at 63 + 9 + 19 = 91 bytes.
  char line[192];
  if (!rom[0])
    std::snprintf(line, sizeof line, "%s", tr("No cartridge"));
  else if (inspected && info.name[0] && info.id[0])
    std::snprintf(line, sizeof line, "%.63s  \xC2\xB7  ID %.19s", info.name, info.id);
  else if (inspected && info.name[0])
    std::snprintf(line, sizeof line, "%.63s", info.name);
  else
    std::snprintf(line, sizeof line, "%s", tr("No save data"));
  coloured(th->text_muted, line);

  ImGui::SetCursorPos(ImVec2(t, top + 48.0f));
  if (button_fit(tr(rom[0] ? "Change cartridge..." : "Insert cartridge..."), ImVec2(u, 28.0f)))
    ui_pick_file(m, tr("Select Game Boy cartridge"), {"*.gb", "*.gbc"}, tr("Game Boy cartridge (.gb .gbc)"),
                 [m, port](const char* path) {
                   if (path) launcher_model_set_tpak_rom(m, port, path);
                 });
  // An empty slot has nothing to remove and no save. The empty item is needed because moving the
  // cursor alone does not extend the window, and the card would not reserve its height.
  if (!rom[0]) {
    ImGui::SetCursorPos(ImVec2(left, top + 122.0f));
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
    return;
  }

  ImGui::SetCursorPos(ImVec2(t, top + 80.0f));
  if (button_fit(tr("Remove"), ImVec2(u, 26.0f))) {
    launcher_model_clear_tpak(m, port);
    // If clearing has also switched the pak off, it is switched on again, so the card stays with
    // an empty slot instead of vanishing from the panel.
    if (!launcher_model_tpak_enabled(m, port)) launcher_model_toggle_tpak(m, port);
  }

  ImGui::SetCursorPos(ImVec2(left, top + 122.0f));
  coloured(th->text_muted, tr("Battery save"));
  char shown[512];
  elide_left(save[0] ? file_name(save) : tr("Default (runtime chooses)"), e, shown, sizeof shown);
  ImGui::TextUnformatted(shown);
  // Two buttons and the gap between them fill the row: 420 with a gap of 8 gives 206 each.
  const float half = (e - th->space_sm) * 0.5f;
  if (button_fit(tr("Browse save..."), ImVec2(half, 26.0f)))
    ui_pick_file(m, tr("Select battery save"), {"*.srm"}, tr("Game Boy battery save (.srm)"),
                 [m, port](const char* path) {
                   if (path) launcher_model_set_tpak_save(m, port, path);
                 });
  ImGui::SameLine(0.0f, th->space_sm);
  // An empty save path stands for the default, as the text above shows.
  if (button_fit(tr("Use default"), ImVec2(half, 26.0f))) launcher_model_set_tpak_save(m, port, "");
}

// ---- Solar sensor -----------------------------------------------------------------------

void draw_solar_controls(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  FerroxLauncherCSettings& s = m->settings;
  const float m1 = th->space_sm;
  eyebrow_tracked(tr("SOLAR SENSOR"));

  row_label("Light source", th);
  same_line_right(192.0f + m1);
  // Any source other than 0 is shown as fixed. It is read once before the buttons, so a click
  // changes the rows on the next frame.
  const bool live = s.solar_source == 0;
  char label[64];
  // The part after ### alone forms the ID, so the button stays the same item when the check mark
  // comes or goes.
  std::snprintf(label, sizeof label, "%s###solar_live", tr(live ? "Live \xE2\x9C\x93" : "Live"));
  if (ImGui::Button(label, ImVec2(96.0f, kSolarButtonH))) launcher_model_set_solar_source(m, 0);
  tip(tr("Read the current sunlight where you are."));
  ImGui::SameLine(0.0f, m1);
  std::snprintf(label, sizeof label, "%s###solar_fixed", tr(live ? "Fixed" : "Fixed \xE2\x9C\x93"));
  if (ImGui::Button(label, ImVec2(96.0f, kSolarButtonH))) launcher_model_set_solar_source(m, 1);
  tip(tr("Hold a chosen level. Makes no network request."));
  ImGui::Dummy(ImVec2(0.0f, 4.0f));

  // A fixed level needs no location or full-sun value, so those rows are left out.
  if (!live) {
    row_label("Level", th);
    same_line_right(200.0f);
    ImGui::SetNextItemWidth(200.0f);
    int step = s.solar_manual_step;
    if (ImGui::SliderInt("##solarlevel", &step, 0, 8, "%d / 8")) launcher_model_set_solar_manual_step(m, step);
    return;
  }

  location_row(m, th, "Postal code", "##solarzip", s_zip_buf, sizeof s_zip_buf, &s_zip_editing, s.solar_zip,
               tr("(not set \xE2\x80\x94 sensor stays dark)"), 80.0f, "Save", "Cancel", "Edit",
               launcher_model_set_solar_zip);
  // "us" is only the muted text for an empty country and is not stored. The ##cc suffixes keep
  // these buttons' IDs apart from the postal row's when both editors are open.
  location_row(m, th, "Country", "##solarcc", s_cc_buf, sizeof s_cc_buf, &s_cc_editing, s.solar_country, "us", 60.0f,
               "Save##cc", "Cancel##cc", "Edit##cc", launcher_model_set_solar_country);

  row_label("Full sun", th);
  same_line_right(200.0f);
  ImGui::SetNextItemWidth(200.0f);
  // An unset value (0 or less) shows as 900, but nothing is stored until the slider moves.
  int full = s.solar_full_sun > 0 ? s.solar_full_sun : 900;
  if (ImGui::SliderInt("##solarfullsun", &full, 300, 1200, "%d W/m\xC2\xB2")) launcher_model_set_solar_full_sun(m, full);
  tip(tr("Irradiance that reads as a full gauge. Lower it in winter or at high latitude."));
}

void panel_solar_draw(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  if (fui_imgui_begin_child_auto("solar", true)) draw_solar_controls(m, th);
  fui_imgui_end_child_auto();
}

// ---- Online identity --------------------------------------------------------------------

void panel_identity_draw(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  if (fui_imgui_begin_child_auto("identity", true)) {
    eyebrow_tracked(tr("ONLINE"));
    coloured(th->text_muted, tr("Player name"));
    // A tiny negative width stretches the field to the right edge.
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Writes straight into the settings buffer as the user types, so there is no save step and the
    // buffer's size limits the name.
    ImGui::InputTextWithHint("##identity_name", tr("console default"), m->settings.identity_name,
                             sizeof m->settings.identity_name);
    tip(tr("The name other players see online (the console nickname). Leave empty for the default."));
    if (has_text(m->identity_note)) {
      ImGui::Dummy(ImVec2(0.0f, 4.0f));
      coloured_wrapped(th->text_muted, m->identity_note);
    }
  }
  fui_imgui_end_child_auto();
}
