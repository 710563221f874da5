// The lobby's mods and mod files: the files the lobby's mods still need on
// this machine, "Mod files needed" and "Lobby Mods" (the host's switches and
// options, the guest's view of the host's plan with its downloads).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imgui.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_mod_options.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/fui_mod_resources.h"
#include "launcher/screens/fui_netplay.h"
#include "launcher/screens/fui_netplay_ui.h"
#include "launcher/screens/fui_pickers.h"

// Finds which required files the lobby's mods still lack on this machine and draws the two popups
// about them. Plan entries from the netplay client name packages and features, and the mod
// provider's resource records for those features say what is verified; the records are read again
// on each frame rather than cached. A signature of the missing list, kept between frames, decides
// when "Mod files needed" comes up by itself. "Lobby Mods" follows np_lobby_mods_open on the model
// instead, and branches into the host's switches or the guest's plan. Failed switches and
// downloads are reported through mod_status, shown at the foot of that popup.
std::string s_lobby_files_seen;
// ImGui also writes this flag: BeginPopupModal gets its address, so the title bar's close button
// clears it just as "Later" does.
bool s_lobby_files_open = false;

using namespace npui;

namespace {

// A fixed text field as text, even without its terminator.
template <size_t N>
std::string field(const char (&f)[N]) {
  // strnlen stops at N, so a field filled to its last byte gives N characters and nothing past the
  // array is read.
  return std::string(f, strnlen(f, N));
}

// for_resources calls both callbacks without testing them, so this check has to pass before it is
// used.
bool reads_resources(const FerroxLauncherCModProvider* p) { return p && p->resource_count && p->resource_get; }

// Both popups hold back OpenPopup while this is true, so neither is put over a file picker that
// was started from them.
bool picker_open() { return g_picker.open || ui_pick_dialog_running(); }

// The pieces of text between sep, empty ones left out.
std::vector<std::string> pieces(const std::string& text, char sep) {
  // Traced for "a,,b" with ',': from 0 to 1 gives "a", the empty stretch at 2 is dropped, from 3
  // to 4 gives "b", and from becomes 5, which ends the loop.
  std::vector<std::string> out;
  size_t from = 0;
  // from may equal the size, as after a trailing separator or for empty text. That last pass finds
  // an empty stretch and pushes nothing.
  while (from <= text.size()) {
    size_t to = text.find(sep, from);
    if (to == std::string::npos) to = text.size();
    if (to > from) out.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return out;
}

// The resources of one feature, each record read into a cleared one.
template <class Each>
void for_resources(const FerroxLauncherCModProvider* p, const std::string& package, const std::string& feature,
                   Each each) {
  // A count of zero or below skips the loop, so a provider can answer an unknown package or
  // feature that way.
  const int32_t count = p->resource_count(p->user, package.c_str(), feature.c_str());
  for (int32_t i = 0; i < count; ++i) {
    FerroxLauncherCModResource r;
    // Clearing first means a field the provider leaves unwritten reads as zero or empty, not as
    // the previous record's value.
    std::memset(&r, 0, sizeof r);
    if (!p->resource_get(p->user, package.c_str(), feature.c_str(), i, &r)) continue;
    // The callers use these arrays as C strings, so the last byte is forced to zero before the
    // record is handed on.
    r.id[sizeof r.id - 1] = r.label[sizeof r.label - 1] = r.path[sizeof r.path - 1] = 0;
    r.description[sizeof r.description - 1] = r.status[sizeof r.status - 1] = 0;
    each(r);
  }
}

// Reads one entry into a cleared record and terminates its text fields. The caller must have
// checked t and get_plan_entry; on false the record holds nothing to rely on.
bool read_plan_entry(const FerroxLauncherCNetplayCallbacks* t, int32_t index, FerroxLauncherCNetplayModPlanEntry* e) {
  std::memset(e, 0, sizeof *e);
  if (!t->get_plan_entry(t->user_data, index, e)) return false;
  e->package_id[sizeof e->package_id - 1] = e->version[sizeof e->version - 1] = e->name[sizeof e->name - 1] = 0;
  e->status[sizeof e->status - 1] = e->host_runs[sizeof e->host_runs - 1] = 0;
  e->feature_ids[sizeof e->feature_ids - 1] = 0;
  return true;
}

// format must contain exactly one %s, in its translations too, because name is the sole argument.
// Longer text is cut to fit mod_status.
void set_status(LauncherModel* model, const char* format, const char* name) {
  std::snprintf(model->mod_status, sizeof model->mod_status, format, name);
}

}  // namespace

// Walks plan entry, then enabled feature, then resource, and keeps the required ones that are not
// verified. Without a provider or the plan callbacks the list is empty, which callers cannot tell
// from "nothing is missing".
std::vector<LobbyMissingFile> lobby_local_missing_files(const LauncherModel* model,
                                                        const FerroxLauncherCNetplayCallbacks* t) {
  std::vector<LobbyMissingFile> out;
  const FerroxLauncherCModProvider* p = model ? model->mods : nullptr;
  if (!reads_resources(p) || !t || !t->plan_count || !t->get_plan_entry) return out;
  const int32_t count = t->plan_count(t->user_data);
  for (int32_t i = 0; i < count; ++i) {
    FerroxLauncherCNetplayModPlanEntry e;
    // A package that is not installed here is passed over; its files can join the list once it has
    // been installed.
    if (!read_plan_entry(t, i, &e) || !e.installed) continue;
    const std::string package = e.package_id;
    for (const std::string& feature : pieces(e.feature_ids, ','))
      for_resources(p, package, feature, [&](const FerroxLauncherCModResource& r) {
        if (!r.required || r.verified) return;
        // The same label counts as the same file across packages. If mods A and B both ask for
        // "Disc 1", the row belongs to A; once A's is verified, B's appears if it is still
        // unverified.
        for (const LobbyMissingFile& f : out)
          if (std::strcmp(f.resource.label, r.label) == 0) return;
        out.push_back(LobbyMissingFile{package, feature, e.name, r});
      });
  }
  return out;
}

// Turns a member's ";"-separated "package/feature" ids into a readable list. The labels come from
// this machine's provider, so the text depends on which mods are installed here and not on the
// member's own copy.
std::string lobby_files_labels(const LauncherModel* model, const char* ids) {
  const FerroxLauncherCModProvider* p = model ? model->mods : nullptr;
  std::vector<std::string> labels;
  auto add = [&](const std::string& label) {
    if (label.empty()) return;
    // Several features may need one file, so a label already collected is dropped while the order
    // of first appearance is kept.
    for (const std::string& l : labels)
      if (l == label) return;
    labels.push_back(label);
  };
  for (const std::string& piece : pieces(ids ? ids : "", ';')) {
    const size_t slash = piece.find('/');
    // A piece without a slash is taken as a bare feature id with an empty package: "pack/maps"
    // splits into "pack" and "maps", while "maps" gives "" and "maps".
    const std::string package = slash == std::string::npos ? std::string() : piece.substr(0, slash);
    const std::string feature = slash == std::string::npos ? piece : piece.substr(slash + 1);
    std::vector<std::string> own;
    if (reads_resources(p))
      for_resources(p, package, feature, [&](const FerroxLauncherCModResource& r) {
        if (r.required) own.push_back(r.label);
      });
    // With no provider, or no required resource known for the feature, its id stands in for the
    // label. "pack/a;pack/b" can thus become "Disc 1, b" when only a is known here.
    if (own.empty()) own.push_back(feature);
    for (const std::string& l : own) add(l);
  }
  std::string joined;
  for (const std::string& l : labels) joined += (joined.empty() ? "" : ", ") + l;
  return joined;
}

// Joins the ids in list order, each closed by ";". An empty list gives an empty string, which
// lobby_files_note takes as "nothing missing".
std::string lobby_files_signature(const std::vector<LobbyMissingFile>& files) {
  std::string sig;
  for (const LobbyMissingFile& f : files) sig += f.package_id + "/" + f.feature_id + "/" + f.resource.id + ";";
  return sig;
}

// Decides whether the popup should be up, from this frame's signature and the last one. It opens
// when the list goes from empty to something or its signature gets longer. After "Later" on
// "m/f/a;" it stays closed while that is unchanged, and "m/f/a;m/f/b;" opens it again; a shorter
// signature leaves the flag alone.
bool lobby_files_note(const std::string& signature) {
  if (signature.empty()) {
    s_lobby_files_open = false;
  } else if (signature != s_lobby_files_seen &&
             (signature.size() > s_lobby_files_seen.size() || s_lobby_files_seen.empty())) {
    s_lobby_files_open = true;
  }
  // Stored even when the popup stays closed, and also when empty. After everything was found once,
  // the next missing file therefore counts as new.
  s_lobby_files_seen = signature;
  return s_lobby_files_open;
}

void draw_lobby_mod_files_popup(LauncherModel* model, const LauncherTheme* theme,
                                const FerroxLauncherCNetplayCallbacks* t, bool local_is_host) {
  if (!model || !theme) return;
  // Built afresh on each frame, so a row goes away as soon as the provider reports its resource
  // verified.
  const std::vector<LobbyMissingFile> files = lobby_local_missing_files(model, t);
  // Has to come before the popup calls. With no files left it clears the flag, and BeginPopupModal
  // closes an open popup when its flag is false.
  lobby_files_note(lobby_files_signature(files));
  const char* kTitle = "Mod files needed";
  if (s_lobby_files_open && !picker_open() && modal_may_open(kTitle)) ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(kTitle, &s_lobby_files_open, ImGuiWindowFlags_AlwaysAutoResize)) return;
  wrapped(theme->text,
          local_is_host ? T("Mods enabled for this lobby use files from your own copy of other games. Select them "
                            "before you start the match.")
                        : T("The host enabled mods that use files from your own copy of other games. Select them so "
                            "the match can start."),
          520.0f);
  for (const LobbyMissingFile& f : files) {
    const FerroxLauncherCModResource& r = f.resource;
    // Rows repeat the same button text, so the package, feature and resource ids together keep
    // their ImGui ids apart. The three pushes need the three pops at the end of the row.
    ImGui::PushID(f.package_id.c_str());
    ImGui::PushID(f.feature_id.c_str());
    ImGui::PushID(r.id);
    ImGui::Separator();
    ImGui::TextUnformatted(r.label);
    ImGui::SameLine();
    char mod[96];
    std::snprintf(mod, sizeof mod, "(%s)", f.mod_name.c_str());
    muted(theme, mod);
    if (r.description[0]) wrapped(theme->text_muted, r.description, 520.0f);
    wrapped(theme->warn, r.status[0] ? r.status : T("Not selected"), 520.0f);
    // A path can be set while the resource is still unverified, for instance after a wrong file
    // was chosen; the row then offers to change it.
    if (ImGui::Button(r.path[0] ? T("Change file") : T("Select file")))
      pick_mod_feature_resource(model, f.package_id.c_str(), f.feature_id.c_str(), &r, nullptr);
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopID();
  }
  ImGui::Separator();
  if (ImGui::Button(T("Later"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed()) {
    // Only the flag is cleared. The remembered signature stays, which keeps the popup away until
    // the list grows.
    s_lobby_files_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Runs in a fixed order: the provider switches the feature, the netplay client is told, then files
// needed by a newly enabled feature are asked for. False means that nothing was switched.
bool lobby_switch_feature(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t,
                          const FerroxLauncherCModFeature& f, bool enable) {
  const FerroxLauncherCModProvider* p = model ? model->mods : nullptr;
  if (!p) return false;
  // A missing feature_enable counts as a refusal, so the user gets an error note instead of a
  // switch that silently does nothing.
  if (!p->feature_enable || !p->feature_enable(p->user, f.package_id, f.id, enable ? 1 : 0)) {
    mod_note_error(model);
    return false;
  }
  // Sent only after the provider accepted, so the client is not told about a change that did not
  // happen.
  if (t && t->mods_changed) t->mods_changed(t->user_data);
  if (enable) prompt_missing_mod_resources(model, f.package_id, f.id, 0);
  return true;
}

// Builds the muted text after a mod's name. Version "1.2" with an empty status, not installed and
// download_state -1 gives "1.2  — not installed"; a built-in mod gets its tag at the end.
std::string lobby_plan_row_text(const FerroxLauncherCNetplayModPlanEntry& e, int32_t download_state) {
  const std::string status = field(e.status);
  std::string state;
  // The first match wins: a failed download hides the client's status, and that status in turn
  // hides "not installed".
  if (download_state == -2)
    state = T("download failed");
  else if (!status.empty())
    state = status;
  else if (!e.installed)
    state = T("not installed");
  char text[512];
  std::snprintf(text, sizeof text, "%s%s%s%s", field(e.version).c_str(), state.empty() ? "" : "  — ", state.c_str(),
                e.built_in ? T("  [built-in]") : "");
  return text;
}

// index is the position in the plan, not the row on screen, because guest_view leaves some entries
// out. Result 0 clears the old message, -2 means another download is running, and anything else, a
// missing callback included, is a failed start.
void lobby_download_mod(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t, int32_t index,
                        const FerroxLauncherCNetplayModPlanEntry& e) {
  const std::string name = field(e.name);
  const int32_t r = t && t->download_mod ? t->download_mod(t->user_data, index) : -1;
  if (r == -2)
    set_status(model, T("Already downloading — let it finish, then get %s."), name.c_str());
  else if (r != 0)
    set_status(model, T("Could not start the download for %s."), name.c_str());
  else
    model->mod_status[0] = 0;
}

void lobby_download_all(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* t) {
  const int32_t r = t && t->download_all_mods ? t->download_all_mods(t->user_data) : -1;
  if (r != 0)
    set_status(model, "%s",
               T("The download did not start. Leave and re-join to be offered these mods, or install them yourself."));
  else
    model->mod_status[0] = 0;
}

namespace {

// Tells two empty lists apart: features exist but none is enabled, or there is no listed feature
// at all.
void no_features_line(const LauncherTheme* theme, const FerroxLauncherCModProvider* p) {
  muted(theme, launcher_mod_listed_feature_count(p) > 0 ? T("No mods enabled — vanilla match.")
                                                        : T("No mod features installed."));
}

// Reads model->mods without a null check. draw_lobby_mods_popup returns before it gets here when
// the popup is open and there is no provider.
void host_view(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t) {
  const FerroxLauncherCModProvider* p = model->mods;
  wrapped(theme->text_muted, T("Everyone in this lobby runs the mods you pick here."), 520.0f);
  if (fui_imgui_begin_child("##lobby_mod_list", ImVec2(520.0f, 300.0f), true)) {
    const int32_t count = p->feature_count && p->feature_get ? p->feature_count(p->user) : 0;
    // Counts the rows really shown. Features can exist and all be unlisted, and then the line
    // after the loop explains the empty box.
    int32_t drawn = 0;
    if (count <= 0) no_features_line(theme, p);
    for (int32_t i = 0; i < count; ++i) {
      FerroxLauncherCModFeature f;
      std::memset(&f, 0, sizeof f);
      if (!p->feature_get(p->user, i, &f) || !launcher_mod_feature_listed(p, &f)) continue;
      f.id[sizeof f.id - 1] = f.package_id[sizeof f.package_id - 1] = f.label[sizeof f.label - 1] = 0;
      f.package_name[sizeof f.package_name - 1] = f.version[sizeof f.version - 1] = 0;
      f.status[sizeof f.status - 1] = 0;
      ++drawn;
      // Feature ids need only differ within their package, and the checkbox label is the same on
      // each row, so both ids go on the stack.
      ImGui::PushID(f.package_id);
      ImGui::PushID(f.id);
      // The checkbox changes this copy alone. The provider is read again on the next frame, so a
      // refused switch falls back to its true state by itself.
      bool enabled = f.enabled != 0;
      if (ImGui::Checkbox("##en", &enabled)) lobby_switch_feature(model, t, f, enabled);
      if (f.page_flag_1) {  // the status is a warning
        ImGui::SameLine();
        coloured(theme->warn, "!");
        if (f.status[0]) tip(f.status);
      }
      ImGui::SameLine();
      ImGui::TextUnformatted(f.label[0] ? f.label : f.id);
      if (f.package_name[0] || f.version[0]) {
        char from[192];
        std::snprintf(from, sizeof from, "(%s %s)", f.package_name[0] ? f.package_name : f.package_id, f.version);
        ImGui::SameLine();
        muted(theme, from);
      }
      // Tests the value read before the click, so the options of a feature ticked just now appear
      // on the next frame.
      if (f.enabled && f.option_count > 0 && p->option_get) {
        ImGui::Indent(24.0f);
        for (int32_t k = 0; k < f.option_count; ++k) {
          FerroxLauncherCModOption o;
          std::memset(&o, 0, sizeof o);
          if (!p->option_get(p->user, f.package_id, f.id, k, &o)) continue;
          draw_mod_feature_option(model, &f, &o);
        }
        ImGui::Unindent(24.0f);
      }
      ImGui::Separator();
      ImGui::PopID();
      ImGui::PopID();
    }
    if (count > 0 && drawn == 0) no_features_line(theme, p);
  }
  // ImGui wants EndChild even when the child reported itself as not visible, so it stands outside
  // the if.
  ImGui::EndChild();
}

// The square download arrow: a shaft, a head and a base line.
bool download_arrow(const LauncherTheme* theme, bool supported) {
  const float side = ImGui::GetFrameHeight();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // The invisible button takes the press and the arrow is painted over its place. The click is
  // returned even when downloads are not supported; the caller has to test that itself.
  const bool clicked = ImGui::InvisibleButton("##get", ImVec2(side, side));
  fui_imgui_focus_ring_last_item();
  const LauncherThemeColor& c =
      !supported ? theme->text_muted : ImGui::IsItemHovered() ? theme->accent : theme->text;
  const ImU32 col = ImGui::ColorConvertFloat4ToU32(fui_col(c));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cx = p.x + side * 0.5f;
  // All strokes scale with the frame height. For side 20 the shaft runs from 3.6 to 12.4 down, the
  // head from 10 to 14.8, so they overlap without a gap, and the base line lies at 16.8.
  dl->AddLine(ImVec2(cx, p.y + side * 0.18f), ImVec2(cx, p.y + side * 0.62f), col, 2.0f);
  dl->AddTriangleFilled(ImVec2(cx - side * 0.24f, p.y + side * 0.50f), ImVec2(cx + side * 0.24f, p.y + side * 0.50f),
                        ImVec2(cx, p.y + side * 0.74f), col);
  dl->AddLine(ImVec2(p.x + side * 0.2f, p.y + side * 0.84f), ImVec2(p.x + side * 0.8f, p.y + side * 0.84f), col, 2.0f);
  return clicked;
}

// t may be null or lack callbacks. Each value read below then falls back to an empty plan, nothing
// unavailable, no progress and no download support.
void guest_view(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t) {
  void* user = t ? t->user_data : nullptr;
  wrapped(theme->text_muted, T("The host picks this lobby's mods. You will run this set when the match starts."),
          520.0f);
  const int32_t plan = t && t->plan_count && t->get_plan_entry ? t->plan_count(user) : 0;
  const int32_t unavailable = t && t->unavailable_mod_count ? t->unavailable_mod_count(user, 1) : 0;
  const int32_t progress = t && t->mod_download_progress ? t->mod_download_progress(user) : -1;
  const bool supported = t && t->mod_download_supported && t->mod_download_supported(user) != 0;
  bool other_image = false;
  if (fui_imgui_begin_child("##lobby_plan_list", ImVec2(520.0f, 260.0f), true)) {
    for (int32_t i = 0; i < plan; ++i) {
      FerroxLauncherCNetplayModPlanEntry e;
      if (!read_plan_entry(t, i, &e)) continue;
      // Looks for the literal word "image" in the client's status text. If the client words that
      // status differently, the disc image hint below the list is lost.
      if (!e.installed && std::strstr(e.status, "image")) other_image = true;
      // An installed package that is not listed here is left out, but one that is missing is shown
      // regardless, since the guest has to get it before the match.
      if (e.installed && !launcher_mod_package_listed(model->mods, e.package_id)) continue;
      const int32_t state = t->mod_download_state ? t->mod_download_state(user, i) : -1;
      ImGui::PushID(int(i));
      if (e.installed)
        coloured(theme->good, "OK");
      else
        coloured(theme->warn, "--");
      ImGui::SameLine();
      ImGui::TextUnformatted(e.name);
      ImGui::SameLine();
      muted(theme, lobby_plan_row_text(e, state).c_str());
      const float side = ImGui::GetFrameHeight();
      ImGui::SameLine();
      const float right = ImGui::GetWindowContentRegionMax().x - side;
      // Puts the arrow at the right edge only if the text has not already passed it; moving the
      // cursor back would draw over the text.
      if (ImGui::GetCursorPosX() < right) ImGui::SetCursorPosX(right);
      char text[320];
      // 0 to 99 is a running download and shows as a bar. Other values, such as -1 for none and -2
      // for a failed one, show the arrow so that it can be tried again.
      if (state >= 0 && state <= 99) {
        ImGui::ProgressBar(float(state) / 100.0f, ImVec2(side, side), "");
        std::snprintf(text, sizeof text, T("Downloading… %d%%"), int(state));
        tip(text);
      } else {
        const bool clicked = download_arrow(theme, supported);
        if (!supported)
          std::snprintf(text, sizeof text, T("%s %s cannot be downloaded from the host in this build"), e.name,
                        e.version);
        else if (e.installed)
          std::snprintf(text, sizeof text,
                        T("Get %s %s from the host again (replaces your copy — use this if the mod is not working)"),
                        e.name, e.version);
        else
          std::snprintf(text, sizeof text, T("Download %s %s from the host"), e.name, e.version);
        tip(text);
        if (clicked && supported) lobby_download_mod(model, t, i, e);
      }
      for (const std::string& line : pieces(e.host_runs, '\n')) {
        char runs[256];
        std::snprintf(runs, sizeof runs, T("host runs: %.*s"), int(line.size()), line.c_str());
        ImGui::Indent(24.0f);
        wrapped(theme->text_muted, runs, 460.0f);
        ImGui::Unindent(24.0f);
      }
      ImGui::Separator();
      ImGui::PopID();
    }
    if (plan <= 0) muted(theme, T("The host has not enabled any mods — vanilla match."));
  }
  ImGui::EndChild();
  char text[512];
  // unavailable can be above zero only when t exists, which is why t is used without a null check
  // in this branch.
  if (unavailable > 0) {
    std::snprintf(text, sizeof text, T("%d mod(s) unavailable. The match cannot start until they are."),
                  int(unavailable));
    wrapped(theme->warn, text, 520.0f);
    if (plan > 0 && other_image)
      wrapped(theme->warn,
              T("One or more mods target a different dump of this game than yours. Downloading will not help — the "
                "host and you need the same disc image."),
              520.0f);
    if (supported) {
      std::snprintf(text, sizeof text,
                    T("Download All fetches the %d missing mod(s) one after another; the arrow beside a row fetches "
                      "just that one. Downloading runs the host's code on your machine — only accept mods from a host "
                      "you trust."),
                    int(unavailable));
      wrapped(theme->text_muted, text, 520.0f);
      // While a download runs, the bar and Cancel take the place of the download button, so a
      // second one cannot be started from here.
      if (progress >= 0 && progress <= 99) {
        ImGui::ProgressBar(float(progress) / 100.0f, ImVec2(320.0f, 0.0f));
        ImGui::SameLine();
        if (ImGui::Button(T("Cancel"), ImVec2(100.0f, 0.0f)) && t->cancel_mod_download) t->cancel_mod_download(user);
      } else if (ImGui::Button(unavailable == 1 ? T("Download") : T("Download All"), ImVec2(200.0f, 0.0f))) {
        lobby_download_all(model, t);
      }
    } else {
      wrapped(theme->text_muted,
              T("This build cannot download mods from the host yet. Install them yourself to play. You can stay in "
                "the lobby — the match simply will not start until every player has them."),
              520.0f);
    }
    if (t->mod_transfer_error) {
      // Cleared before the call and terminated after it, so a client that writes nothing leaves no
      // message and one that fills the buffer still gives a proper string.
      char error[256] = {};
      t->mod_transfer_error(user, error, sizeof error);
      error[sizeof error - 1] = 0;
      if (error[0]) {
        std::snprintf(text, sizeof text, T("Transfer failed: %s"), error);
        wrapped(theme->warn, text, 520.0f);
      }
    }
  } else if (plan > 0) {
    wrapped(theme->good, T("You have every mod this lobby needs."), 520.0f);
  }
}

}  // namespace

// Returns false in one case: the popup is wanted but there is no mod provider. draw_lobby then
// ends its frame; a closed popup or one held back by a picker returns true.
bool draw_lobby_mods_popup(LauncherModel* model, const LauncherTheme* theme, const FerroxLauncherCNetplayCallbacks* t,
                           bool local_is_host) {
  if (!model || !theme) return true;
  if (model->np_lobby_mods_open && !model->mods) return false;
  const char* kTitle = "Lobby Mods";
  bool open = model->np_lobby_mods_open != 0;
  if (open && !picker_open() && modal_may_open(kTitle)) ImGui::OpenPopup(kTitle);
  modal_centre_next(ImGuiCond_Always);
  const bool shown = ImGui::BeginPopupModal(kTitle, &open, ImGuiWindowFlags_AlwaysAutoResize);
  // Copied back before the early return. When the close button clears open, BeginPopupModal
  // returns false in that same frame, and without this line the model would open the popup again.
  model->np_lobby_mods_open = open ? 1 : 0;
  if (!shown) return true;
  if (local_is_host)
    host_view(model, theme, t);
  else
    guest_view(model, theme, t);
  if (model->mod_status[0]) wrapped(theme->warn, model->mod_status, 520.0f);
  if (ImGui::Button(T("Close"), ImVec2(120.0f, 0.0f)) || modal_cancel_pressed()) {
    model->np_lobby_mods_open = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
  return true;
}
