// The window frame's global modals, drawn after the footer while no launch
// preparation job runs, in a fixed order: the setup wizard, the BIOS and
// build prompts, the built-in picker, the skip-launcher confirmation, the
// netplay dialogs and the restore-defaults confirmation. Each opens while
// its model flag is set, is centred when it appears and sizes itself to
// its content.
#include <algorithm>
#include <cstdio>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_frame_internal.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay.h"
#include "launcher/screens/fui_pickers.h"
#include "launcher/screens/fui_setup_wizard.h"

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

// A null pointer and an empty string both count as no text, so callers need no separate null
// check.
bool has_text(const char* text) { return text && text[0]; }

// Opens the modal while flag is set; true while it is shown (end it with
// ImGui::EndPopup). A prompt that closes with its flag closes itself here.
bool begin_flag_modal(const char* title, bool flag, bool close_with_flag, ImGuiWindowFlags extra = 0) {
  // The title is also the popup's ImGui ID, so the same string has to reach IsPopupOpen, OpenPopup
  // and BeginPopupModal. The IsPopupOpen test limits OpenPopup to frames where the popup is not
  // open yet, although the flag stays set for many frames.
  if (flag && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  // Placement applies to the next window begun, so this has to come before BeginPopupModal.
  modal_centre_next();
  // A false return means no popup was begun, so callers leave at once and must not call
  // ImGui::EndPopup. The null argument leaves the title bar without a close button, so closing
  // goes through the flag.
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | extra)) return false;
  // Handles a flag that was cleared after the popup opened, for example by a button in the
  // previous frame: ImGui still holds the popup open, so it is closed here without drawing its
  // body. BeginPopupModal has already returned true at this point, so EndPopup is still owed
  // before returning false.
  if (close_with_flag && !flag) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return false;
  }
  return true;
}

// The wrap position is a window-local x, not a width, hence the cursor's x is added to it. An
// explicit limit matters because these windows resize to their content and so give the text no
// width of their own to wrap at. TextUnformatted prints percent signs literally.
void wrapped(const char* text, float width) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + modal_text_width(width));
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
}

void wrapped_in(const ImVec4& colour, const char* text, float width) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  wrapped(text, width);
  ImGui::PopStyleColor();
}

// "Generate & rebuild…" (or the host's BIOS preparation button): enabled with
// a ROM or disc and a build callback; disabled, it says why on hover.
bool bios_generate_button(const LauncherModel* m) {
  // When the host offers its own BIOS preparation, its button replaces the generic one and is
  // never disabled here: neither the ROM selection nor the build callbacks are checked.
  if (launcher_model_bios_prepare_available(m))
    return ImGui::Button(tr(launcher_model_bios_prepare_button(m)), ImVec2(200.0f, 32.0f));
  // Either callback is enough to count as able to build.
  const bool builds = m->rebuild || m->disc_prepare;
  const bool enabled = m->rom_selected && builds;
  // The state is fixed in a local before the button is drawn, so BeginDisabled and EndDisabled
  // stay paired.
  if (!enabled) ImGui::BeginDisabled();
  const bool pressed = ImGui::Button(tr("Generate & rebuild\xE2\x80\xA6"), ImVec2(200.0f, 32.0f));
  if (!enabled) ImGui::EndDisabled();
  // ImGui reports a disabled item as not hovered unless AllowWhenDisabled is passed; without it
  // the reason would never show.
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    // The missing build callback is tested first: with neither a callback nor a ROM, the tooltip
    // names the project/SDK problem, and the disc hint appears only once building is possible.
    const char* why = !builds ? "Generate is unavailable (project/SDK not found).\nLaunch from Corvane, or run the game "
                                "from its source tree (src/current)."
                      : !m->rom_selected ? "Select a disc image first"
                                         : "Generate is unavailable.";
    // The text goes through "%s" so that a percent sign in a translation is not read as a format.
    ImGui::SetTooltip("%s", tr(why));
  }
  return pressed && enabled;
}

// The BIOS path line: "<label> <path>", or "<label> OpenBIOS" without one.
void bios_line(const LauncherTheme* th, const char* label, const char* path) {
  if (has_text(path)) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
    ImGui::TextUnformatted(tr(label));
    ImGui::PopStyleColor();
    ImGui::SameLine();
    ImGui::TextUnformatted(path);
  } else {
    // snprintf cuts a long translated label to fit, leaving at most 95 characters and the
    // terminator.
    char line[96];
    std::snprintf(line, sizeof line, "%s OpenBIOS", tr(label));
    ImGui::TextUnformatted(line);
  }
}

void bios_status(const LauncherModel* m, const LauncherTheme* th) {
  // An empty status draws nothing, so the buttons move up instead of leaving a blank line.
  if (m->bios_status[0]) wrapped_in(fui_col(th->warn), m->bios_status, 440.0f);
}

// Works on the path still waiting for confirmation, bios_pending_path, whereas
// bios_not_ready_modal shows the one already in the settings. The buttons only call the model; the
// popup itself closes through begin_flag_modal once bios_confirm_pending is clear.
void switch_bios_modal(LauncherModel* m, const LauncherTheme* th) {
  if (!begin_flag_modal("Switch BIOS?", m->bios_confirm_pending, true)) return;
  wrapped(launcher_model_bios_prepare_available(m)
              ? launcher_model_bios_prepare_note(m)
              : tr("This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its "
                   "BIOS C and rebuild the game binary with your current disc and toolchain. OpenBIOS switches "
                   "never need this \xE2\x80\x94 use Use OpenBIOS instead."),
          420.0f);
  bios_line(th, "Selected:", m->bios_pending_path);
  bios_status(m, th);
  if (bios_generate_button(m)) launcher_model_bios_confirm_accept(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(130.0f, 32.0f))) {
    // The pending switch is cancelled before the new path is requested, so the cancel cannot act
    // on the new request.
    launcher_model_bios_confirm_cancel(m);
    launcher_model_request_bios_path(m, "");
  }
  ImGui::SameLine();
  // modal_cancel_pressed is a second route to the same cancel. It is evaluated only when the
  // button was not clicked, so the model's cancel runs at most once from this line.
  if (ImGui::Button(tr("Cancel"), ImVec2(100.0f, 32.0f)) || modal_cancel_pressed())
    launcher_model_bios_confirm_cancel(m);
  ImGui::EndPopup();
}

// Shares its note, status line and generate button with switch_bios_modal, but reports each choice
// through the bios_play calls, which belong to the bios_play_prompt flag. Here the change to
// OpenBIOS is a single model call.
void bios_not_ready_modal(LauncherModel* m, const LauncherTheme* th) {
  if (!begin_flag_modal("BIOS not ready to Play", m->bios_play_prompt, true)) return;
  wrapped(launcher_model_bios_prepare_available(m)
              ? launcher_model_bios_prepare_note(m)
              : tr("The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc "
                   "and toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and keep the current "
                   "selection."),
          440.0f);
  bios_line(th, "Current selection:", m->settings.bios_path);
  bios_status(m, th);
  if (bios_generate_button(m)) launcher_model_bios_play_generate(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(130.0f, 32.0f))) launcher_model_bios_play_use_openbios(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(100.0f, 32.0f)) || modal_cancel_pressed()) launcher_model_bios_play_cancel(m);
  ImGui::EndPopup();
}

// Nothing is built or trained here: the accept call hands the decision to the model, and the rest
// of the frame goes on drawing.
void pgo_modal(LauncherModel* m, const LauncherTheme* th) {
  if (!begin_flag_modal("Optimize FMV Playback?", m->pgo_confirm, true)) return;
  wrapped(tr("This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window open "
             "\xE2\x80\x94 do not close or interact with it), then rebuild the game with those profiles. Existing "
             "generated C is reused; the setup wizard is not run."),
          460.0f);
  wrapped_in(fui_col(th->warn),
             tr("Expect several minutes. Keep this launcher open until training finishes, then the optimized binary "
                "relaunches."),
             460.0f);
  wrapped_in(fui_col(th->text_muted),
             tr("Each peer may run this independently for rollback netplay. Digests must still match."), 460.0f);
  if (ImGui::Button(tr("Start training"), ImVec2(160.0f, 32.0f))) launcher_model_pgo_confirm_accept(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(100.0f, 32.0f)) || modal_cancel_pressed())
    launcher_model_pgo_confirm_cancel(m);
  ImGui::EndPopup();
}

void fmv_timing_modal(LauncherModel* m, const LauncherTheme* th) {
  if (!begin_flag_modal("Apply FMV Timing Opt?", m->fmv_timing_confirm, true)) return;
  wrapped(tr("This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then rebuilds. It "
             "does not disable load-delay and does not run PGO training."),
          460.0f);
  wrapped_in(fui_col(th->warn),
             tr("Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when done."),
             460.0f);
  wrapped_in(fui_col(th->text_muted),
             tr("Both peers need the same load_charge_batch setting for matching rollback digests."), 460.0f);
  if (ImGui::Button(tr("Generate & rebuild"), ImVec2(180.0f, 32.0f))) launcher_model_fmv_timing_confirm_accept(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel")) || modal_cancel_pressed()) launcher_model_fmv_timing_confirm_cancel(m);
  ImGui::EndPopup();
}

// Does its own opening and closing instead of using begin_flag_modal, because it depends on two
// picker fields and sets a width. The "##" prefix makes the string an ID with no visible text.
// While in_setup is set this modal stays closed, even with the picker open.
void builtin_picker_modal(LauncherModel* m, const LauncherTheme* th) {
  const char* id = "##builtin_picker_modal";
  const bool wanted = g_picker.open && !g_picker.in_setup;
  if (wanted && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
  modal_centre_next();
  // Caps the width at 720 and keeps 16 units free on narrow displays: a 640-wide viewport gives
  // 624, a 1000-wide one 720. The zero height leaves that axis to fit the content.
  ImGui::SetNextWindowSize(ImVec2(std::min(720.0f, ImGui::GetMainViewport()->Size.x - 16.0f), 0.0f));
  if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize)) return;
  // The picker's contents are skipped on the closing frame, but EndPopup below still runs because
  // the popup was begun.
  if (!wanted)
    ImGui::CloseCurrentPopup();
  else
    draw_builtin_rom_picker_contents(m, th, true);
  ImGui::EndPopup();
}

void skip_modal(LauncherModel* m) {
  if (!begin_flag_modal("Skip the launcher on boot?", m->skip_confirm, true)) return;
  wrapped(tr("The launcher will no longer appear - the game boots straight in. Run with \"--launcher\" "
             "to bring it back."),
          460.0f);
  if (ImGui::Button(tr("Cancel"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed()) launcher_model_skip_cancel(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Skip on Boot"), ImVec2(140.0f, 0.0f))) launcher_model_skip_confirm(m);
  ImGui::EndPopup();
}

void restore_defaults_modal(LauncherModel* m) {
  if (!begin_flag_modal("Restore default settings?", m->restore_defaults_confirm, true)) return;
  wrapped(tr("This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, "
             "and save states are not changed."),
          460.0f);
  if (ImGui::Button(tr("Cancel"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed())
    launcher_model_cancel_restore_defaults(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Restore Defaults"), ImVec2(150.0f, 0.0f))) launcher_model_restore_defaults(m);
  ImGui::EndPopup();
}

}  // namespace

// A null model or theme draws no modals at all. Otherwise every function is called each frame,
// even with its flag clear, because the flag-driven prompts can close a popup left open only when
// they are called.
void frame_draw_modals(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th) return;
  draw_setup_wizard_modal(m, th);
  switch_bios_modal(m, th);
  bios_not_ready_modal(m, th);
  pgo_modal(m, th);
  fmv_timing_modal(m, th);
  builtin_picker_modal(m, th);
  skip_modal(m);
  draw_netplay_player_modal(m, th);
  draw_netplay_network_settings_modal(m, th);
  draw_netplay_host_modal(m, th);
  draw_netplay_join_lobby_modal(m, th);
  draw_netplay_join_direct_modal(m, th);
  draw_netplay_automatch_modal(m, th);
  draw_netplay_moderation_modal(m, th);
  draw_netplay_report_modal(m, th);
  restore_defaults_modal(m);
}
