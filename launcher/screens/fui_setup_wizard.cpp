// The first-run setup wizard (toolchain page, media page) and the setup
// progress modal.
#include "launcher/screens/fui_setup_wizard.h"

#include <SDL.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <utility>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_pickers.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_panel_game.h"
#include "launcher/screens/fui_panel_hardware.h"
#include "launcher/screens/fui_pickers.h"

namespace {

// The toolchain pack's release collection; its releases page lies below it.
constexpr const char* kToolchainCollectionUrl = "https://github.com/brasswick/brasswick-toolchains";
constexpr const char* kToolchainCollectionLabel = "brasswick-toolchains on GitHub";
constexpr const char* kRedumperUrl = "https://github.com/superg/redumper";

// Serves as both window title and popup id: IsPopupOpen, OpenPopup and BeginPopupModal must get
// the same string, or the modal never shows.
constexpr const char* kWizardId = "First-run setup";
constexpr const char* kProgressId = "Setup progress";
constexpr const char* kEllipsis = "\xE2\x80\xA6";
constexpr const char* kDash = "\xE2\x80\x94";

bool has_text(const char* s) { return s && *s; }

const char* noun_of(const LauncherModel* m) { return has_text(m->media_label) ? m->media_label : "ROM"; }
const char* title_of(const LauncherModel* m) { return has_text(m->title) ? m->title : "this game"; }

bool disc_profile(const LauncherModel* m) { return m->profile && m->profile->media_kind == LAUNCHER_MEDIA_DISC; }
// Decides whether the page has a BIOS step, which also moves the numbers of the steps after it up
// by one.
bool uses_bios(const LauncherModel* m) { return m->media_setup != 0; }
bool has_prepare(const LauncherModel* m) { return m->disc_prepare || m->setup_prepare; }
// The size text doubles as a state here: exactly "--" counts as a file that could not be read.
bool rom_unreadable(const LauncherModel* m) { return std::strcmp(m->rom_size_text, "--") == 0; }
// Gate for preparing straight from the selected path: a selection flag alone is not enough, the
// path must be non-empty and its size text must not be "--".
bool media_ready(const LauncherModel* m) { return m->rom_selected && m->rom_path[0] && !rom_unreadable(m); }

ImVec4 col(const LauncherThemeColor& c) { return fui_col(c); }

// ImGui adds its item spacing after the dummy, so the visible distance is larger than h.
void gap(float h) { ImGui::Dummy(ImVec2(0.0f, h)); }

// TextUnformatted takes the string as it is, so a percent sign in a path or message is not read as
// a format.
void text_in(const LauncherThemeColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// Wrapped at the content region's right edge.
void wrapped_in(const LauncherThemeColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(c));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// The tooltip of the last item, also while it is disabled.
void tip(const char* text) {
  // Must directly follow the item it explains, since the hover test looks at the last item. Null
  // or empty text shows nothing, so callers can pass an optional reason without a check.
  if (has_text(text) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

void link(const LauncherTheme* th, const char* label, const char* url) {
  if (fui_imgui_text_link(label, col(th->highlight))) fui_open_web_link(url);
  tip(url);
}

// A button that is pressed only while enabled.
bool button(const char* label, ImVec2 size, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  const bool pressed = button_fit(label, size);
  ImGui::EndDisabled();
  return pressed && enabled;
}

// The browse buttons' frame padding.
bool browse_button(const char* label, ImVec2 size, bool enabled = true) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12.0f, 6.0f));
  const bool pressed = button(label, size, enabled);
  ImGui::PopStyleVar();
  return pressed;
}

// "OK" or "Needed", then the path shortened from the left to width (or the
// empty text); the row's buttons follow on the same line.
void path_row(const LauncherTheme* th, bool ok, const char* path, const char* empty_text, float width) {
  // Moves the text down by the frame padding, so that it lines up with the taller buttons that
  // follow on this line.
  ImGui::AlignTextToFramePadding();
  text_in(ok ? th->good : th->warn, ok ? "OK" : "Needed");
  ImGui::SameLine();
  char shown[512];
  if (has_text(path)) {
    // Shortening from the left keeps the file name readable; the tooltip still gives the full
    // path.
    elide_left(path, width, shown, sizeof shown);
    text_in(th->text, shown);
    tip(path);
  } else {
    text_in(th->text_muted, empty_text);
  }
  ImGui::SameLine();
}

// Running a job after a press: the wizard gives way to the progress modal.
bool yield_to_job(LauncherModel* m, const LauncherTheme* th) {
  // The order matters: the popup can be closed only from inside it, and it has to be ended before
  // the progress modal opens, or that one would be nested in the wizard. After true the caller
  // must draw nothing more and must not call EndPopup again.
  if (!m->job_running) return false;
  ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  draw_setup_progress_modal(m, th);
  return true;
}

void quit_button(LauncherModel* m) {
  // The press only leaves the value 2 in result_request; the popup itself stays open here.
  if (ImGui::Button("Quit", ImVec2(100.0f, 34.0f))) m->result_request = 2;
}

// ---- Media page -----------------------------------------------------------------------

void media_header(LauncherModel* m, const LauncherTheme* th, SetupPlatform plat, bool confirm, bool regen) {
  const bool bios = uses_bios(m);
  const char* noun = noun_of(m);
  const char* title = title_of(m);
  char heading[256];
  char body[768];
  // Needing a BIOS rebuild outranks the confirm case: with both set, the texts in the last two
  // branches are used. Confirming comes next, and the plain first-run texts, chosen by platform,
  // apply when neither is set.
  if (confirm && !regen) {
    // Both formats take exactly one string, so the same argument fits whichever is chosen.
    std::snprintf(heading, sizeof heading, bios ? "Confirm BIOS and %s" : "Confirm %s", noun);
    if (plat == SETUP_PLAT_PSX && bios)
      std::snprintf(body, sizeof body,
                    "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a "
                    "Redump-style .cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks were "
                    "cleared from settings.",
                    title);
    else if (bios)
      std::snprintf(body, sizeof body,
                    "This build is already ready. Confirm a BIOS image and a playable %s below \xE2\x80\x94 previous "
                    "picks were cleared from settings.",
                    noun);
    else
      std::snprintf(body, sizeof body,
                    "This build is already ready. Confirm a playable %s below \xE2\x80\x94 the previous pick was "
                    "cleared from settings.",
                    noun);
  } else if (!regen) {
    std::snprintf(heading, sizeof heading, "Setup required");
    if (plat == SETUP_PLAT_SNES)
      std::snprintf(body, sizeof body,
                    "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must "
                    "legally own this dump).",
                    title, noun);
    else if (!bios)
      std::snprintf(body, sizeof body,
                    "%s needs a playable %s before you can launch. Pick your file below (you must legally own this "
                    "dump).",
                    title, noun);
    else if (plat == SETUP_PLAT_PSX)
      std::snprintf(body, sizeof body, "%s needs a %s to launch. You must legally own the dumps.", title, noun);
    else if (plat == SETUP_PLAT_GBA)
      std::snprintf(body, sizeof body,
                    "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below "
                    "(you must legally own these dumps).",
                    title, noun);
    else
      std::snprintf(body, sizeof body,
                    "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must "
                    "legally own these dumps).",
                    title, noun);
  } else if (launcher_model_bios_prepare_available(m)) {
    // The model's texts go through "%s", so a percent sign in them stays plain text.
    std::snprintf(heading, sizeof heading, "%s", launcher_model_bios_prepare_title(m));
    std::snprintf(body, sizeof body, "%s", launcher_model_bios_prepare_note(m));
  } else {
    std::snprintf(heading, sizeof heading, "Rebuild required for this BIOS");
    std::snprintf(body, sizeof body,
                  "%s was built against a different BIOS. Keep your selection below and choose Generate & rebuild "
                  "to compile this one in (you need a disc image for that), or switch back to OpenBIOS to play now.",
                  title);
  }
  wrapped_in(th->accent, heading);
  wrapped_in(th->text_muted, body);
}

void bios_step(LauncherModel* m, const LauncherTheme* th, SetupPlatform plat) {
  const char* caption;
  const char* empty_text;
  const char* hint;
  const char* picker;
  // Picks the caption, hint, picker title and empty-path text together. A new platform branch must
  // set all four, because they have no initial values.
  if (plat == SETUP_PLAT_GBA) {
    caption = "1. GBA BIOS (required)";
    empty_text = "(none selected)";
    hint =
        "Select your own dump, gba_bios.bin (16,384 bytes, SHA-1 300c20df\xE2\x80\xA6). Setup packages do not ship a "
        "redistributable GBA BIOS.";
    picker = "Select GBA BIOS (gba_bios.bin)";
  } else if (plat == SETUP_PLAT_PSX) {
    caption = "1. PlayStation BIOS (optional)";
    // On this platform an empty path is a valid choice, so the row names OpenBIOS instead of
    // reporting a missing file.
    empty_text = "OpenBIOS";
    hint =
        "OpenBIOS is used unless you browse for a retail dump (SCPH1001.BIN, exactly 524,288 bytes) of your own "
        "console.";
    picker = "Select PlayStation BIOS (SCPH1001.BIN)";
  } else {
    caption = "1. BIOS";
    empty_text = "(none selected)";
    hint = "Browse for a BIOS image required by this console.";
    picker = "Select BIOS file";
  }
  text_in(th->text, caption);
  wrapped_in(th->text_muted, hint);
  // The mark follows bios_ok and not the path: with an empty path and bios_ok set, the row reads
  // "OK" followed by the empty text.
  path_row(th, m->bios_ok != 0, m->settings.bios_path, empty_text, 300.0f);
  if (browse_button("Browse BIOS##setup", ImVec2(120.0f, 32.0f))) request_bios_picker(m, picker, true);
  if (plat == SETUP_PLAT_PSX) {
    ImGui::SameLine();
    // Choosing OpenBIOS means requesting an empty path, so the button is disabled once the path is
    // empty, and the tooltip says why.
    const bool openbios = m->settings.bios_path[0] == 0;
    if (browse_button("Use OpenBIOS##setup", ImVec2(128.0f, 32.0f), !openbios))
      launcher_model_request_bios_path(m, "");
    tip(openbios ? "OpenBIOS is already selected." : "Switch to bundled OpenBIOS (no rebuild).");
  }
  if (m->bios_status[0]) {
    // The status line turns to the warning colour for a set auxiliary flag, a rejected file or a
    // BIOS that needs a rebuild; otherwise it stays muted.
    const bool warn = m->bios_aux_flag != 0 || m->bios_rejected || launcher_model_setup_needs_bios_regen(m);
    wrapped_in(warn ? th->warn : th->text_muted, m->bios_status);
  }
  gap(12.0f);
}

void discs_step(LauncherModel* m, const LauncherTheme* th, int number) {
  const int32_t discs = launcher_model_disc_count(m);
  const int32_t located = launcher_model_discs_ready_count(m);
  char line[256];
  std::snprintf(line, sizeof line, "%d. Disc images (%d)", number, int(discs));
  text_in(th->text, line);
  std::snprintf(line, sizeof line, "%d of %d located", int(located), int(discs));
  // Stays in the warning colour until the last disc is found: 2 of 3 warns, 3 of 3 is good.
  text_in(located < discs ? th->warn : th->good, line);
  ImGui::SameLine();
  text_in(th->text_muted, "- all discs are required.");
  ImGui::SameLine();
  text_in(th->text_muted, "(?)");
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(32.0f * ImGui::GetFontSize());
    ImGui::TextUnformatted(
        "Every disc must be a full dump: a .cue with its .bin tracks, a .chd, or an official re-release image. A "
        "single-track .bin or .iso cannot be turned into a multitrack disc. Redump-style dumps come from your own "
        "discs, read with a dumping tool such as redumper. Point Generate at the .cue.");
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  // Tall enough for one framed row per disc, as the child has no scrollbar. With a padding of 8
  // and rows of 27, three discs need 16 + 81 = 97 px.
  const float height = 2.0f * style.WindowPadding.y + float(discs) * ImGui::GetFrameHeightWithSpacing();
  if (fui_imgui_begin_child("##setup_discs", ImVec2(0.0f, height), true, ImGuiWindowFlags_NoScrollbar)) {
    const float row_w = ImGui::GetContentRegionAvail().x;
    for (int32_t i = 0; i < discs; ++i) {
      // The rows share the button label "Browse"; the pushed index keeps their ImGui ids apart, so
      // a press reaches the right disc.
      ImGui::PushID(int(i));
      const float x0 = ImGui::GetCursorPosX();
      ImGui::AlignTextToFramePadding();
      text_in(th->text, launcher_model_disc_label(m, i));
      ImGui::SameLine(x0 + 72.0f);
      char shown[512];
      const float width = row_w - 100.0f;
      // Shows the located file, else the file name to look for, else a plain "(not selected)". The
      // suggested name is muted so that it does not pass for a chosen file.
      if (launcher_model_disc_ready(m, i)) {
        const char* path = launcher_model_disc_path(m, i);
        elide_left(path, width, shown, sizeof shown);
        text_in(th->text, shown);
        tip(path);
      } else if (has_text(launcher_model_disc_suggested_name(m, i))) {
        const char* name = launcher_model_disc_suggested_name(m, i);
        elide_left(name, width, shown, sizeof shown);
        text_in(th->text_muted, shown);
        char look[600];
        std::snprintf(look, sizeof look, "Look for a file named:\n%s", name);
        tip(look);
      } else {
        elide_left("(not selected)", width, shown, sizeof shown);
        text_in(th->text_muted, shown);
      }
      ImGui::SameLine(x0 + row_w - 88.0f);
      if (ImGui::Button("Browse", ImVec2(88.0f, 0.0f))) {
        PickRequest r;
        char title[160];
        std::snprintf(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", launcher_model_disc_label(m, i));
        r.title = title;
        r.patterns = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};
        r.description = "Disc image (.cue .bin .img .iso .car .chd)";
        r.in_setup = true;
        // The completion runs in a later frame, when the loop variable is gone, so the index is
        // captured by value. The model is captured as a pointer and must still be alive then; a
        // cancelled pick arrives as null and changes nothing.
        const int32_t slot = i;
        r.completion = [m, slot](const char* path) {
          if (path) launcher_model_set_disc_path(m, slot, path);
        };
        ui_pick(m, std::move(r));
      }
      ImGui::PopID();
    }
  }
  // ImGui requires this call even if the child was not visible and its begin returned false.
  ImGui::EndChild();
  if (button("Find other discs", ImVec2(150.0f, 28.0f), setup_find_discs_enabled(m))) {
    // The result goes to status_text, which media_page draws in its footer further down in the
    // same frame.
    const int32_t found = launcher_model_autofill_sibling_discs(m);
    if (found > 0)
      std::snprintf(m->status_text, sizeof m->status_text, "Located %d more disc image(s).", int(found));
    else
      std::snprintf(m->status_text, sizeof m->status_text, "%s",
                    "No sibling disc images found next to the one you picked -- browse for them.");
  }
  // Explains just one of the two disabled cases: with no disc located there is nothing to search
  // from. When the set is complete the button is disabled without a tooltip.
  if (located == 0) tip("Pick one disc first, then this looks for the rest.");
}

void image_step(LauncherModel* m, const LauncherTheme* th, SetupPlatform plat, int number) {
  const char* noun = noun_of(m);
  char line[256];
  std::snprintf(line, sizeof line, "%d. %s image", number, noun);
  text_in(th->text, line);
  switch (plat) {
    case SETUP_PLAT_PSX:
      wrapped_in(th->text_muted,
                 "PlayStation games need a .cue with its .bin tracks, a .chd, or an official re-release image. "
                 "Multitrack discs are usually Redump-formatted dumps made with the redumper tool; a single-track "
                 ".bin or .iso cannot be converted.");
      link(th, "Open redumper", kRedumperUrl);
      break;
    case SETUP_PLAT_GBA: wrapped_in(th->text_muted, "Select your verified Game Boy Advance ROM (.gba)."); break;
    case SETUP_PLAT_SNES: wrapped_in(th->text_muted, "Select your Super Nintendo ROM (.sfc / .smc)."); break;
    default: wrapped_in(th->text_muted, "Select your game ROM file."); break;
  }
  // "Needed" stays for a missing or unreadable file. For a disc profile the file must also have a
  // verdict other than 0 or 3; other profiles ignore the verdict.
  const bool needed = !m->rom_selected || !m->rom_path[0] || rom_unreadable(m) ||
                      (disc_profile(m) && (m->disc_verdict == 0 || m->disc_verdict == 3));
  // Without a selection an empty string is passed, so text still in rom_path is not shown as if it
  // were chosen.
  path_row(th, !needed, m->rom_selected ? m->rom_path : "", "(none selected)", 360.0f);
  char label[160];
  std::snprintf(label, sizeof label, "Browse %s##setup", noun);
  if (browse_button(label, ImVec2(128.0f, 32.0f))) {
    char title[160];
    std::snprintf(title, sizeof title, plat == SETUP_PLAT_PSX ? "Select %s (.cue/.bin/.car/.chd)" : "Select %s", noun);
    const char* const* patterns = nullptr;
    int32_t count = 0;
    const char* description = nullptr;
    // The model's own patterns win over the profile's, and pointer, count and description are
    // taken from the same source, so the label fits the filter. With neither, the picker gets null
    // and a count of zero.
    if (m->rom_patterns && m->rom_pattern_count > 0) {
      patterns = m->rom_patterns;
      count = m->rom_pattern_count;
      description = m->rom_filter_text;
    } else if (m->profile && m->profile->patterns && m->profile->pattern_count > 0) {
      patterns = m->profile->patterns;
      count = m->profile->pattern_count;
      description = m->profile->pattern_text;
    }
    request_rom_picker(m, title, patterns, count, description, true);
  }
  if (disc_profile(m)) draw_verdict_block(m, th, ImGui::GetContentRegionAvail().x);
  if (plat == SETUP_PLAT_PSX) {
    // A non-empty result means a .bin or .img was picked. The pick is kept; the text just points
    // to the .cue.
    const std::string ext = setup_track_image_extension(m);
    if (!ext.empty()) {
      char warning[320];
      std::snprintf(warning, sizeof warning,
                    "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs "
                    "are handled correctly.",
                    ext.c_str());
      wrapped_in(th->warn, warning);
    }
  }
}

// The prepare step; true when it started a job (the popup has been ended).
bool prepare_step(LauncherModel* m, const LauncherTheme* th, SetupPlatform plat, int number) {
  gap(12.0f);
  const bool psx = plat == SETUP_PLAT_PSX;
  char line[256];
  std::snprintf(line, sizeof line, psx ? "%d. Generate from disc" : "%d. Convert raw dump (optional)", number);
  text_in(th->text, line);
  wrapped_in(th->text_muted,
             psx ? "Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with the local "
                   "SDK, then verifies digests against the game identity. Always point Generate at the .cue when one "
                   "exists."
                 : "If your disc image is a raw dump that this game cannot boot directly, convert it here. Output is "
                   "written next to the game.");
  // An explicit label from the model comes first, then the rebuild wording, then the platform's. A
  // PlayStation title with no label and no rebuild gets "Prepare disc".
  const char* label = has_text(m->setup_action_label) ? m->setup_action_label
                      : m->rebuild                    ? "Generate & rebuild\xE2\x80\xA6"
                      : psx                           ? "Prepare disc\xE2\x80\xA6"
                                                      : "Convert raw dump\xE2\x80\xA6";
  char id[192];
  // ImGui hides what follows "##" but uses it for the id, so the visible text can be shared with
  // another button.
  std::snprintf(id, sizeof id, "%s##setup_prepare", label);
  // With media setup the image chosen in the step above is converted, so the button waits for it.
  // Otherwise no selection is needed and the press asks for a file first.
  if (m->media_setup) {
    const bool ready = media_ready(m);
    if (button(id, ImVec2(240.0f, 32.0f), ready)) launcher_model_start_prepare_disc(m, m->rom_path);
    if (!ready) {
      char reason[160];
      std::snprintf(reason, sizeof reason, "Select a verified %s first", noun_of(m));
      tip(reason);
    }
  } else if (ImGui::Button(id, ImVec2(240.0f, 32.0f))) {
    PickRequest r;
    r.title = psx ? "Select disc (.cue/.bin/.car)" : "Select raw disc dump to convert";
    if (psx)
      r.patterns = {"*.cue", "*.bin", "*.car"};
    else
      r.patterns = {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};
    r.description = psx ? "PlayStation disc (.cue/.bin/.car)" : "Disc dump";
    r.in_setup = true;
    // The job starts when the pick is answered, not at the press. From then on
    // draw_setup_wizard_modal sees job_running and shows the progress modal in place of the
    // wizard.
    r.completion = [m](const char* path) {
      if (path) launcher_model_start_prepare_disc(m, path);
    };
    ui_pick(m, std::move(r));
  }
  // Catches a job started by the press above within this same frame; the true result tells
  // media_page that the popup is already ended.
  return yield_to_job(m, th);
}

// The media page; false when it ended the popup itself.
bool media_page(LauncherModel* m, const LauncherTheme* th, SetupPlatform plat) {
  const bool bios = uses_bios(m);
  const bool confirm = launcher_model_setup_media_confirm_only(m);
  const bool regen = launcher_model_setup_needs_bios_regen(m);
  media_header(m, th, plat, confirm, regen);
  gap(10.0f);
  if (bios) bios_step(m, th, plat);
  // The steps are numbered as shown: with a BIOS step the image is 2 and preparing is 3, without
  // it they are 1 and 2.
  const int media_number = bios ? 2 : 1;
  if (launcher_model_disc_count(m) > 1)
    discs_step(m, th, media_number);
  else
    image_step(m, th, plat, media_number);
  // Confirming an already built game skips the prepare step. A true result means the popup has
  // been ended, so the footer must not be drawn and false is passed on to wizard_window.
  if (!confirm && has_prepare(m) && prepare_step(m, th, plat, media_number + 1)) return false;

  // Footer.
  if (m->status_text[0]) wrapped_in(th->good, m->status_text);
  if (m->error_text[0]) wrapped_in(th->warn, m->error_text);
  gap(14.0f);
  if (m->toolchain_offered) {
    if (ImGui::Button("Back", ImVec2(100.0f, 34.0f))) {
      // Step 0 makes wizard_window choose the toolchain page in the next frame. Clearing the skip
      // lets a pending update be offered again, and the messages are emptied because both pages
      // show the same two buffers.
      m->setup_step = 0;
      m->toolchain_update_skipped = 0;
      m->status_text[0] = 0;
      m->error_text[0] = 0;
    }
    ImGui::SameLine();
  }
  // Offers the rebuild in the footer when no prepare step was drawn above, either because the page
  // only confirms or because the model has nothing to prepare with.
  if (regen && (confirm || !has_prepare(m))) {
    const char* blocker = launcher_model_setup_bios_regen_blocker(m);
    char id[192];
    std::snprintf(id, sizeof id, "%s##setup_regen",
                  launcher_model_bios_prepare_available(m) ? launcher_model_bios_prepare_button(m)
                                                           : "Generate & rebuild");
    // A null blocker enables the button; otherwise the same string becomes the tooltip that
    // explains why it is disabled.
    if (button(id, ImVec2(220.0f, 34.0f), blocker == nullptr)) launcher_model_setup_start_bios_regen(m);
    tip(blocker);
    ImGui::SameLine();
    if (ImGui::Button("Use OpenBIOS", ImVec2(130.0f, 34.0f))) launcher_model_request_bios_path(m, "");
    tip("Play now with the bundled OpenBIOS (no rebuild).");
    ImGui::SameLine();
    // Has to come before the quit button: once a job has started, the popup is ended and nothing
    // more may be drawn into it.
    if (yield_to_job(m, th)) return false;
  } else if (m->bios_regen) {
    // This branch has no finish button: setup ends by itself in the first frame in which the model
    // allows it, unless result_request is 3.
    if (launcher_model_can_finish_setup(m) && m->result_request != 3) {
      launcher_model_finish_setup(m);
      ImGui::CloseCurrentPopup();
    }
  } else {
    char label[192];
    if (confirm)
      std::snprintf(label, sizeof label, bios ? "Confirm BIOS and %s" : "Confirm %s", noun_of(m));
    else
      std::snprintf(label, sizeof label, "Continue to launcher");
    // Asked once, so the enabled state and the tooltip cannot disagree within the frame.
    const bool can = launcher_model_can_finish_setup(m);
    if (button(label, ImVec2(220.0f, 34.0f), can)) {
      launcher_model_finish_setup(m);
      // Closing only marks the popup; the quit button below is still drawn, and wizard_window
      // still has to end the popup.
      ImGui::CloseCurrentPopup();
    }
    if (!can) tip(setup_finish_reason(m).c_str());
    ImGui::SameLine();
  }
  quit_button(m);
  return true;
}

// ---- Toolchain page -------------------------------------------------------------------

// False when it ended the popup itself.
bool toolchain_page(LauncherModel* m, const LauncherTheme* th) {
  // The update wording needs an installed toolchain that is ready, a newer one, and no skip so
  // far. After "Skip for now" the page would fall back to the install wording.
  const bool update = m->toolchain_ready && m->toolchain_update_available && !m->toolchain_update_skipped;
  char body[512];
  if (update) {
    wrapped_in(th->accent, "Toolchain update");
    std::snprintf(body, sizeof body,
                  "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current install "
                  "for this session, or install from an offline zip.",
                  title_of(m));
  } else {
    wrapped_in(th->accent, "Build tools");
    std::snprintf(body, sizeof body,
                  "%s builds game sources on your machine. Install the portable cmake/clang pack (cmake-clang-v1), "
                  "or provide a matching zip for offline setup.",
                  title_of(m));
  }
  wrapped_in(th->text_muted, body);
  gap(12.0f);
  text_in(th->text, "1. Portable toolchain");
  wrapped_in(th->text_muted,
             "Automatic download pulls the latest cmake-clang-v1 release and caches it for reuse across titles (no "
             "per-game version pin). Uncheck to browse a local zip instead (for offline machines, grab a release "
             "asset from the repo below).");
  // Left out when neither version is known and no update is pending; a single unknown version is
  // shown as a dash.
  if (update || m->toolchain_installed[0] || m->toolchain_latest[0]) {
    char versions[192];
    std::snprintf(versions, sizeof versions, "Installed: %s   Latest: %s",
                  m->toolchain_installed[0] ? m->toolchain_installed : kDash,
                  m->toolchain_latest[0] ? m->toolchain_latest : kDash);
    text_in(update ? th->warn : th->good, versions);
  }
  text_in(th->text_muted, "Source / manual download:");
  ImGui::SameLine();
  link(th, kToolchainCollectionLabel, kToolchainCollectionUrl);
  // Checkbox works on a bool while the model keeps a number, so the value is copied out and
  // written back only on a change.
  bool automatic = m->toolchain_auto_download != 0;
  if (ImGui::Checkbox(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc",
                      &automatic)) {
    m->toolchain_auto_download = automatic ? 1 : 0;
    // Switching to the automatic download drops the old error, so it does not linger beside the
    // new choice.
    if (automatic) m->error_text[0] = 0;
  }
  if (!m->toolchain_auto_download) {
    text_in(th->text, "Toolchain zip");
    wrapped_in(th->text_muted,
               "Select a cmake-clang-v1-*.zip downloaded from the toolchain collection's releases page.");
    // Built from the collection's address, so both links change together.
    const std::string releases = std::string(kToolchainCollectionUrl) + "/releases";
    link(th, "Open brasswick-toolchains releases", releases.c_str());
    // "OK" here means that a path is set; the archive itself is not examined by this row.
    path_row(th, m->toolchain_archive[0] != 0, m->toolchain_archive, "(none selected)", 320.0f);
    if (browse_button("Browse zip\xE2\x80\xA6##tc", ImVec2(128.0f, 32.0f))) {
      PickRequest r;
      r.title = "Select cmake-clang-v1 toolchain zip";
      r.patterns = {"*.zip"};
      r.description = "Toolchain zip archives";
      r.start_path = m->toolchain_archive;
      r.in_setup = true;
      r.completion = [m](const char* path) {
        // A cancelled pick keeps the earlier zip and its error text.
        if (!path) return;
        // Two limits apply, the buffer size and 511 bytes: a path of 600 bytes is cut to 511 at
        // most and still ends with a terminator.
        std::snprintf(m->toolchain_archive, sizeof m->toolchain_archive, "%.511s", path);
        m->error_text[0] = 0;
      };
      ui_pick(m, std::move(r));
    }
  }
  if (m->status_text[0]) wrapped_in(th->good, m->status_text);
  if (m->error_text[0]) wrapped_in(th->warn, m->error_text);
  gap(14.0f);
  // While this is false the button is disabled, and the tooltip names the two ways to go on.
  const bool can = launcher_model_can_advance_toolchain(m);
  if (button(update ? "Update##tc_next" : "Next##tc_next", ImVec2(140.0f, 34.0f), can))
    launcher_model_start_ensure_toolchain(m);
  if (!can) tip("Enable automatic download or select a toolchain zip");
  if (yield_to_job(m, th)) return false;
  ImGui::SameLine();
  if (update) {
    if (ImGui::Button("Skip for now##tc_skip", ImVec2(140.0f, 34.0f))) launcher_model_skip_toolchain_update(m);
    tip("Keep the installed toolchain for this session.");
    ImGui::SameLine();
  }
  quit_button(m);
  return true;
}

void wizard_window(LauncherModel* m, const LauncherTheme* th) {
  // A picker opened from a wizard page takes over this modal's content instead of opening a second
  // window. A picker opened elsewhere does not count.
  const bool browsing = g_picker.open && g_picker.in_setup;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Runs when the wizard first appears and again when the progress modal had taken its place, so
  // the wizard returns after a job that leaves setup active.
  if (!ImGui::IsPopupOpen(kWizardId)) ImGui::OpenPopup(kWizardId);
  modal_centre_next(ImGuiCond_Always);
  // Height 0 lets the window fit its content, up to the limit set on the next line: a work area
  // 1000 px high allows 920. The browser gets 80 px more width than the pages.
  ImGui::SetNextWindowSize(ImVec2(browsing ? 720.0f : 640.0f, 0.0f), ImGuiCond_Always);
  ImGui::SetNextWindowSizeConstraints(ImVec2(520.0f, 0.0f), ImVec2(FLT_MAX, 0.92f * viewport->WorkSize.y));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::BeginPopupModal(kWizardId, nullptr, flags)) {
    // Pages return false after ending the popup themselves. A second EndPopup would unbalance
    // ImGui's window stack, so the flag must be checked below.
    bool open = true;
    // The browser is told that it is not in a popup of its own, so finishing a pick returns to the
    // page instead of closing the wizard.
    if (browsing)
      draw_builtin_rom_picker_contents(m, th, false);
    else if (m->toolchain_offered && m->setup_step == 0)
      open = toolchain_page(m, th);
    else
      open = media_page(m, th, setup_platform_class(m->system_name));
    if (open) ImGui::EndPopup();
  }
}

// Recognises the second and later bytes of a UTF-8 character, whose top two bits are 10: 0xA6
// masked gives 0x80 and matches, while the lead byte 0xE2 gives 0xC0 and does not.
bool byte_continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// ---- Shared ---------------------------------------------------------------------------

bool setup_plat_contains_ci(const char* text, const char* needle) {
  // Null or empty text contains nothing, and a null needle is never found. An empty needle does
  // match non-empty text, at its first position.
  if (!has_text(text) || !needle) return false;
  const size_t n = std::strlen(text), k = std::strlen(needle);
  // Folds the letters A to Z alone, independent of the locale; bytes of other characters must
  // match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  // Written as a sum because the sizes are unsigned: n - k would wrap to a huge number for a
  // needle longer than the text, whereas this loop simply does not run.
  for (size_t i = 0; i + k <= n; ++i) {
    size_t j = 0;
    while (j < k && lower(text[i + j]) == lower(needle[j])) ++j;
    if (j == k) return true;
  }
  return false;
}

SetupPlatform setup_platform_class(const char* name) {
  // The first match wins, so a name with words of two platforms gets the earlier class. "Sony
  // PlayStation" matches here despite its case; null, empty or unknown names end as generic.
  for (const char* word : {"PLAYSTATION", "PSX", "PS1"})
    if (setup_plat_contains_ci(name, word)) return SETUP_PLAT_PSX;
  for (const char* word : {"GAME BOY ADVANCE", "GBA"})
    if (setup_plat_contains_ci(name, word)) return SETUP_PLAT_GBA;
  for (const char* word : {"SUPER NINTENDO", "SNES"})
    if (setup_plat_contains_ci(name, word)) return SETUP_PLAT_SNES;
  return SETUP_PLAT_GENERIC;
}

bool setup_find_discs_enabled(const LauncherModel* m) {
  if (!m) return false;
  const int32_t located = launcher_model_discs_ready_count(m);
  // The search starts from a located disc and is pointless once the set is complete: with three
  // discs, 1 or 2 located enable it, 0 or 3 do not.
  return located >= 1 && located < launcher_model_disc_count(m);
}

std::string setup_track_image_extension(const LauncherModel* m) {
  if (!m || !m->rom_selected) return "";
  const char* path = m->rom_path;
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  // A dot before the last separator belongs to a folder: "/games.v1/disc" has no extension. Both
  // kinds of slash are checked, so Windows paths work too.
  if (!dot || (slash && dot < slash) || (back && dot < back)) return "";
  // The extension is returned as spelled in the path, so "Track.BIN" gives ".BIN"; other
  // extensions give an empty string, which means no warning.
  return lps_streq_ci(dot, ".bin") || lps_streq_ci(dot, ".img") ? std::string(dot) : std::string();
}

std::string setup_finish_reason(const LauncherModel* m) {
  if (!m) return "";
  char text[192];
  // Reasons are tested from the basic to the special and the first one found is returned, so the
  // player sees one thing to do at a time.
  if (!m->rom_selected || !m->rom_path[0]) {
    std::snprintf(text, sizeof text, "Select a %s first", noun_of(m));
    return text;
  }
  if (m->job_running) return "Wait for the current job to finish";
  // Tested before bios_ok, so that a BIOS which needs a rebuild gets advice on how to go on
  // instead of the general message.
  if (uses_bios(m) && launcher_model_setup_needs_bios_regen(m))
    return launcher_model_bios_prepare_available(m) ? "Prepare this BIOS first, or switch to OpenBIOS"
                                                    : "Generate & rebuild with this BIOS first, or switch to OpenBIOS";
  if (uses_bios(m) && !m->bios_ok) return "BIOS check required";
  if (m->netplay_available && disc_profile(m) && !m->disc_tracks_ok) return "Disc mount / track layout not accepted";
  // Empty means none of these reasons applies; tip then shows nothing.
  return "";
}

// ---- Progress modal -------------------------------------------------------------------

bool setup_status_is_warning(const char* text) {
  if (!text) return false;
  // The test is case-sensitive, and "WARNING" counts only at the start, while the other two
  // phrases count anywhere: "WARNING: low space" matches, "Last WARNING" does not.
  return std::strncmp(text, "WARNING", 7) == 0 || std::strstr(text, "Do not close") || std::strstr(text, "DO NOT");
}

std::string setup_status_fit(const char* text, float width, float height) {
  if (!text) text = "";
  const size_t n = std::strlen(text);
  // Text that fits comes back unchanged, without an ellipsis.
  if (ImGui::CalcTextSize(text, text + n, false, width).y <= height) return text;
  // Moves a cut position back to the start of its character, so that a character of several bytes
  // is not split. The two ends, 0 and n, stay as they are.
  auto start_of = [&](size_t at) {
    while (at > 0 && at < n && byte_continues(text[at])) --at;
    return at;
  };
  // Measures the prefix together with the ellipsis, as it will be shown; without it the result
  // could wrap onto one line too many.
  auto fits = [&](size_t length) {
    std::string probe(text, length);
    probe += kEllipsis;
    return ImGui::CalcTextSize(probe.c_str(), probe.c_str() + probe.size(), false, width).y <= height;
  };
  // lo: a length whose prefix fits; hi: one whose prefix does not.
  size_t lo = 0, hi = n;
  // Halves the range until the two lengths are neighbours. With 10 bytes of which 6 fit, it tries
  // 5, 7 and 6 and stops at lo 6, hi 7. If not even one byte fits, lo stays 0 and the bare
  // ellipsis is returned, whatever its height.
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (fits(start_of(mid)))
      lo = mid;
    else
      hi = mid;
  }
  // The search may stop inside a character, so the final cut is moved back in the same way as the
  // measured ones.
  return std::string(text, start_of(lo)) + kEllipsis;
}

void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  // Opens the modal on first use and leaves an open one alone, so it can be called in each frame
  // of a job.
  if (!ImGui::IsPopupOpen(kProgressId)) ImGui::OpenPopup(kProgressId);
  modal_centre_next(ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(480.0f, 0.0f), ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::BeginPopupModal(kProgressId, nullptr, flags)) {
    // The job's own title comes first, then the setup action's label, then a fixed word.
    const char* heading = m->job_title[0]                  ? m->job_title
                          : has_text(m->setup_action_label) ? m->setup_action_label
                                                            : "Setup";
    text_in(th->accent, heading);
    char line[320];
    std::snprintf(line, sizeof line, "Please wait \xE2\x80\x94 %s is working. Do not close this window.", title_of(m));
    wrapped_in(th->text_muted, line);
    gap(14.0f);

    const char* status = m->status_text[0] ? m->status_text : "Working\xE2\x80\xA6";
    const float width = ImGui::GetContentRegionAvail().x;
    // Room for two lines plus one pixel of slack for the comparison: at a line height of 16 the
    // area is 33, so two lines (32) pass and three (48) are shortened.
    const float area = 2.0f * ImGui::GetTextLineHeight() + 1.0f;
    const std::string shown = setup_status_fit(status, width, area);
    const float top = ImGui::GetCursorPosY();
    wrapped_in(setup_status_is_warning(status) ? th->warn : th->accent, shown.c_str());
    // Returns to the top of the status and reserves the full area, so the bar below does not jump
    // when the text changes between one line and two.
    ImGui::SetCursorPosY(top);
    ImGui::Dummy(ImVec2(0.0f, area));

    gap(8.0f);
    // Negative progress means that the amount is unknown, and the spinner value moves the bar
    // instead; 0.4 fills it to 40 percent.
    const float fraction = m->job_progress >= 0.0f ? m->job_progress : m->job_spinner;
    // The tiny negative width makes ImGui stretch the bar to the right edge, and the empty overlay
    // suppresses its percentage text.
    ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, 14.0f), "");
    if (m->error_text[0]) {
      gap(8.0f);
      wrapped_in(th->warn, m->error_text);
    }
    ImGui::EndPopup();
  }
}

// ---- Entry ----------------------------------------------------------------------------

void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  const bool offered = m->setup_wizard && m->setup_active;
  // A running job is shown even when the wizard is not offered, so jobs started elsewhere get the
  // progress modal too.
  if (!offered && !m->job_running) return;
  // Polled before job_running is read, so a job that ends in this poll no longer draws its modal
  // in this frame.
  launcher_model_poll_prepare_disc(m);
  if (m->job_running) {
    draw_setup_progress_modal(m, th);
    return;
  }
  // The flags are read afresh because the poll may have changed them since offered was computed;
  // if setup has ended, the wizard is not opened again.
  if (m->setup_wizard && m->setup_active) wizard_window(m, th);
}
