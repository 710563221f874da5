// The installed packages page of the mods view, the author line with its
// links, and the ROM patch panel.
#include "launcher/screens/fui_mods.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_features.h"
#include "launcher/screens/fui_mod_options.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/fui_pickers.h"

namespace {

// Draws the page of installed mod packages, with a searchable list on the left and the selected
// package on the right, and separately the author line and the ROM patch panel. Package data is
// read anew from the provider's callbacks on each frame, and changes go straight back through
// them, so the widgets keep no state of their own. The list and the detail share the selected
// index in the model; the list is drawn first because it repairs a selection that is no longer
// listed. When the provider supports features, the enable box and the package options are left out
// here.
const char* tr(const char* text) { return launcher_i18n_text(text); }

// Serves as both title and popup id, so OpenPopup and BeginPopupModal must use this same text at
// the same ID level.
const char kRemovePopup[] = "Remove mod package?";

// A record's text field, which a provider may fill to its last byte.
template <size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

// With a null end the text runs to its closing zero; an explicit end lets the author line draw a
// slice of its string without copying it.
void text_in(const ImVec4& colour, const char* begin, const char* end = nullptr) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(begin, end);
  ImGui::PopStyleColor();
}

// TextUnformatted wraps only while a wrap position is set, and that position belongs to the
// current window, so it is pushed and popped inside the tooltip.
void tooltip_wrapped(const char* text, float width) {
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(width);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Bytes outside A to Z stay as they are, so UTF-8 sequences remain intact, but an accented capital
// does not match its small letter.
void lower_ascii(std::string* s) {
  for (char& c : *s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

// Called after a package is switched or an option is set, also when the provider refused the
// change. Does nothing unless the profile has disc_bios set and the model has a bios_check.
void refresh_bios(LauncherModel* m) {
  if (m->profile && m->profile->disc_bios && m->bios_check) launcher_model_refresh_bios_status(m);
}

// All five callbacks are needed; with one missing, the page falls back to enabling and configuring
// whole packages.
bool feature_mode(const FerroxLauncherCModProvider* p) {
  return p->feature_count && p->feature_get && p->option_get && p->feature_enable && p->option_set;
}

// The caller must have checked package_get. The upper bound of index is left to the provider; on
// failure the record is cleared again, so no half-filled package gets out.
bool read_package(const FerroxLauncherCModProvider* p, int32_t index, FerroxLauncherCModPackage* out) {
  std::memset(out, 0, sizeof *out);
  if (index < 0 || !p->package_get(p->user, index, out)) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  // From here on the fields are printed as plain C strings, so each one gets a closing zero in its
  // last byte. A name that fills its field loses its last character.
  out->id[sizeof out->id - 1] = 0;
  out->version[sizeof out->version - 1] = 0;
  out->name[sizeof out->name - 1] = 0;
  out->authors[sizeof out->authors - 1] = 0;
  out->description[sizeof out->description - 1] = 0;
  out->license[sizeof out->license - 1] = 0;
  out->source_label[sizeof out->source_label - 1] = 0;
  out->source_url[sizeof out->source_url - 1] = 0;
  out->notice[sizeof out->notice - 1] = 0;
  for (FerroxLauncherCModAuthorLink& link : out->author_links) {
    link.name[sizeof link.name - 1] = 0;
    link.url[sizeof link.url - 1] = 0;
  }
  return true;
}

// A package the list may show: readable and listed.
bool listed_package(const FerroxLauncherCModProvider* p, int32_t index, FerroxLauncherCModPackage* out) {
  // The read comes first because the second test needs the id it fills in.
  return read_package(p, index, out) && launcher_mod_package_listed(p, out->id);
}

void draw_header(LauncherModel* m, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m->mods;
  // The extension carries its own dot: \".psxmod\" gives the button \"Install .psxmod\" and the
  // pattern \"*.psxmod\".
  const std::string extension = p->package_extension && p->package_extension[0] ? p->package_extension : ".psxmod";
  const char* filter = p->package_filter_text && p->package_filter_text[0] ? p->package_filter_text
                                                                            : "PSXFerrox mod package (.psxmod)";
  char label[128];
  std::snprintf(label, sizeof label, "%s %s", tr("Install"), extension.c_str());
  if (ImGui::Button(label)) {
    PickRequest request;
    request.title = tr("Install Mod Package");
    request.patterns = {"*" + extension};
    request.description = filter;
    // Captures the bare model pointer, so the model must still exist when the picker calls back.
    request.completion = [m](const char* path) { mod_install_package(m, path); };
    ui_pick(m, std::move(request));
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300.0f);
  ImGui::InputTextWithHint("##mod_search", tr("Search mods and options..."), m->mod_search, sizeof m->mod_search);
  if (m->mod_status[0]) {
    ImGui::SameLine();
    text_in(fui_col(th->warn), m->mod_status);
  }
  ImGui::Spacing();
}

// Lists by provider index, which is also what the selection stores. Rows that are unreadable or
// not listed leave gaps in the numbering, so a row's position on screen is not its index.
void draw_list(LauncherModel* m, bool features, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m->mods;
  fui_imgui_begin_child("##mod_list", ImVec2(300.0f, 0.0f), true);
  const int32_t n = p->package_count(p->user);
  if (n < 1) {
    text_in(fui_col(th->text_muted), tr("No matching packages."));
    ImGui::EndChild();
    return;
  }
  int32_t first_listed = -1;
  bool selection_listed = false;
  bool shown = false;
  for (int32_t i = 0; i < n; ++i) {
    FerroxLauncherCModPackage pkg;
    if (!listed_package(p, i, &pkg)) continue;
    // Both marks are set before the search filter, so a search that hides the selected package
    // does not move the selection. With index 0 unlisted, 1 and 2 listed and 2 selected, hiding 2
    // by a search keeps 2; a selection of 0 would move to 1.
    if (first_listed < 0) first_listed = i;
    if (i == m->mod_selected_package) selection_listed = true;
    if (!mod_text_matches(m->mod_search, &pkg)) continue;
    shown = true;
    // Packages may share a name and version, so the index keeps their rows apart.
    ImGui::PushID(i);
    char label[256];
    if (features)
      std::snprintf(label, sizeof label, "%s\n%s", pkg.name, pkg.version);
    else
      std::snprintf(label, sizeof label, "%s\n%s  %s", pkg.name, pkg.version,
                    pkg.enabled ? "[enabled]" : "[disabled]");
    if (ImGui::Selectable(label, i == m->mod_selected_package, 0, ImVec2(0.0f, 52.0f))) m->mod_selected_package = i;
    if (pkg.has_notice) {
      ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->warn));
      ImGui::TextWrapped("%s", pkg.notice);
      ImGui::PopStyleColor();
    }
    ImGui::PopID();
  }
  // Tells an unsuccessful search from a list with nothing to show; in the latter case the detail
  // side asks for a package.
  if (first_listed >= 0 && !shown) text_in(fui_col(th->text_muted), tr("No matching packages."));
  if (first_listed >= 0 && !selection_listed) m->mod_selected_package = first_listed;
  ImGui::EndChild();
}

// The choice combo of a package option.
bool draw_package_choice(const FerroxLauncherCModProvider* p, const FerroxLauncherCModPackage& pkg,
                         const FerroxLauncherCModOption& o, char* value) {
  mod_option_control(o.label);
  // Stays in place when no choice has the stored value, so an unknown value is shown as it is.
  std::string preview = value;
  std::vector<FerroxLauncherCModChoice> choices;
  if (p->package_choice_get) {
    // The choices are read even while the combo is closed, because the preview needs the label of
    // the current one. One that cannot be read is skipped.
    for (int32_t i = 0; i < o.choice_count; ++i) {
      FerroxLauncherCModChoice c{};
      if (!p->package_choice_get(p->user, pkg.id, o.key, i, &c)) continue;
      c.value[sizeof c.value - 1] = 0;
      c.label[sizeof c.label - 1] = 0;
      choices.push_back(c);
    }
  }
  for (const FerroxLauncherCModChoice& c : choices)
    if (std::strcmp(c.value, value) == 0) {
      preview = c.label[0] ? c.label : c.value;
      break;
    }
  bool changed = false;
  if (ImGui::BeginCombo("##choice", preview.c_str())) {
    for (size_t i = 0; i < choices.size(); ++i) {
      const FerroxLauncherCModChoice& c = choices[i];
      const bool selected = std::strcmp(c.value, value) == 0;
      ImGui::PushID(int(i));
      if (ImGui::Selectable(c.label, selected)) {
        // 128 is the size of the buffer in draw_package_option; the pointer does not carry it, so
        // the two must change together.
        std::snprintf(value, 128, "%s", c.value);
        changed = true;
      }
      if (selected) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return changed;
}

void draw_package_option(LauncherModel* m, const FerroxLauncherCModPackage& pkg, const FerroxLauncherCModOption& o) {
  const FerroxLauncherCModProvider* p = m->mods;
  // The choice combo has the same id for every option, so the key is what separates them.
  ImGui::PushID(o.key);
  char value[128];
  // The widgets edit this copy. The provider is told only on a change, and the next frame reads
  // its value again, so a refused edit does not stay on screen by itself.
  std::snprintf(value, sizeof value, "%s", o.value);
  bool changed = false;
  switch (o.type) {
    case FERROX_MOD_OPTION_FLAG: {
      // Only the exact text \"true\" counts as on; \"1\" or \"True\" shows an empty box.
      bool on = std::strcmp(value, "true") == 0;
      if (ImGui::Checkbox(o.label, &on)) {
        std::snprintf(value, sizeof value, "%s", on ? "true" : "false");
        changed = true;
      }
      break;
    }
    case FERROX_MOD_OPTION_CHOICE:
      changed = draw_package_choice(p, pkg, o, value);
      break;
    case FERROX_MOD_OPTION_BINDING:
      changed = draw_mod_binding_option(&o, value);
      break;
    case FERROX_MOD_OPTION_TEXT:
      changed = draw_mod_text_option(m, pkg.id, "", &o, value);
      break;
    default:
      changed = draw_mod_integer_option(&o, value, false);
      break;
  }
  // Refers to the last item the control above has drawn, so nothing may be drawn in between.
  if (o.description[0] && ImGui::IsItemHovered()) tooltip_wrapped(o.description, 420.0f);
  if (changed) {
    if (!p->package_option_set || !p->package_option_set(p->user, pkg.id, o.key, value)) mod_note_error(m);
    refresh_bios(m);
  }
  ImGui::PopID();
}

void draw_package_options(LauncherModel* m, const FerroxLauncherCModPackage& pkg, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m->mods;
  if (!p->package_option_get) return;
  std::string section;
  for (int32_t i = 0; i < pkg.option_count; ++i) {
    FerroxLauncherCModOption o{};
    if (!p->package_option_get(p->user, pkg.id, i, &o)) continue;
    o.key[sizeof o.key - 1] = 0;
    o.label[sizeof o.label - 1] = 0;
    o.value[sizeof o.value - 1] = 0;
    o.default_value[sizeof o.default_value - 1] = 0;
    o.description[511] = 0;
    o.description[sizeof o.description - 1] = 0;
    // The section is read up to 96 characters at most, so it need not end in a zero within them.
    const std::string current(mod_option_section(o), strnlen(mod_option_section(o), 96));
    if (m->mod_search[0]) {
      // Borrows the package search for one option: its label takes the place of the name, its
      // description and section that of the description. The package's id and authors remain, so a
      // search that matches either keeps all its options.
      FerroxLauncherCModPackage copy = pkg;
      std::snprintf(copy.name, sizeof copy.name, "%s", o.label);
      const std::string haystack = std::string(o.description) + " " + current;
      std::snprintf(copy.description, sizeof copy.description, "%s", haystack.c_str());
      if (!mod_text_matches(m->mod_search, &copy)) continue;
    }
    // A heading appears when the section changes from the last option shown, so options of one
    // section should come in a row: sections A, A, B, A give the headings A, B, A. Options
    // filtered out above do not cause one.
    if (current != section) {
      ImGui::Spacing();
      text_in(fui_col(th->accent), current.empty() ? "General" : current.c_str());
      ImGui::Separator();
      section = current;
    }
    draw_package_option(m, pkg, o);
  }
}

// The caller has checked the three version callbacks and that there is more than one version.
void draw_versions(LauncherModel* m, const FerroxLauncherCModPackage& pkg) {
  const FerroxLauncherCModProvider* p = m->mods;
  ImGui::SetNextItemWidth(170.0f);
  const bool open = ImGui::BeginCombo("##mod_version", pkg.version);
  if (!open) {
    // While the combo is closed, the last item is the combo itself, so the tooltip belongs to it.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Select an installed version (rollback)"));
    return;
  }
  const int32_t n = p->version_count(p->user, pkg.id);
  for (int32_t i = 0; i < n; ++i) {
    FerroxLauncherCModVersion v{};
    if (!p->version_get(p->user, pkg.id, i, &v)) continue;
    v.version[sizeof v.version - 1] = 0;
    ImGui::PushID(i);
    // The provider is called only on a click, as the right side of && runs when Selectable returns
    // true. pkg keeps the old version for the rest of this frame.
    if (ImGui::Selectable(v.version, v.current != 0) && !p->version_select(p->user, pkg.id, v.version))
      mod_note_error(m);
    if (v.current) ImGui::SetItemDefaultFocus();
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

// Has to be called on each frame the popup is open, from the ID level where the Remove button
// opened it.
void draw_remove_popup(LauncherModel* m, const FerroxLauncherCModPackage& pkg) {
  const FerroxLauncherCModProvider* p = m->mods;
  modal_centre_next();
  if (!ImGui::BeginPopupModal(kRemovePopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + modal_text_width(420.0f));
  ImGui::TextWrapped("Remove %s %s from this installation?", pkg.name, pkg.version);
  ImGui::PopTextWrapPos();
  if (ImGui::Button(tr("Cancel"), ImVec2(110.0f, 0.0f)) || modal_cancel_pressed()) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  if (ImGui::Button(tr("Remove"), ImVec2(110.0f, 0.0f))) {
    if (p->package_remove && p->package_remove(p->user, pkg.id, pkg.version)) {
      // Steps back so that the index does not point past the end: after removing 3 the selection
      // is 2, and 0 stays 0. If that package is not listed, draw_list picks the first listed one
      // on the next frame.
      if (m->mod_selected_package > 0) --m->mod_selected_package;
    } else {
      mod_note_error(m);
    }
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_detail(LauncherModel* m, bool features, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m->mods;
  fui_imgui_begin_child("##mod_detail", ImVec2(0.0f, 0.0f), true);
  FerroxLauncherCModPackage pkg;
  // Covers an empty list, an index past the end and a package that may not be shown. The child
  // window still has to be ended before leaving.
  if (!listed_package(p, m->mod_selected_package, &pkg)) {
    text_in(fui_col(th->text_muted), tr("Install or select a package to configure it."));
    ImGui::EndChild();
    return;
  }
  text_in(fui_col(th->highlight), pkg.name);
  ImGui::SameLine();
  text_in(fui_col(th->text_muted), pkg.version);
  if (pkg.authors[0]) draw_linkified_mod_author(pkg.authors, pkg.author_links, pkg.author_link_count, th);
  if (pkg.description[0]) ImGui::TextWrapped("%s", pkg.description);
  if (pkg.source_url[0]) {
    text_in(fui_col(th->text_muted), tr("Source: "));
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::PushID("##source");
    if (fui_imgui_text_link(pkg.source_label[0] ? pkg.source_label : tr("Project page"), fui_col(th->highlight)))
      fui_open_web_link(pkg.source_url);
    ImGui::PopID();
  }
  if (pkg.license[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
    ImGui::Text("License: %s", pkg.license);
    ImGui::PopStyleColor();
  }
  ImGui::Spacing();
  // Tells whether this line already holds a control. SameLine without one would pull the next
  // control up beside the text above; in feature mode with a single version, for example, Remove
  // starts the line.
  bool row = false;
  if (!features) {
    bool enabled = pkg.enabled != 0;
    if (ImGui::Checkbox(tr("Enabled"), &enabled)) {
      // A missing callback is treated like a refusal.
      if (!p->package_enable || !p->package_enable(p->user, pkg.id, enabled ? 1 : 0)) mod_note_error(m);
      refresh_bios(m);
    }
    row = true;
  }
  if (p->version_count && p->version_get && p->version_select && p->version_count(p->user, pkg.id) > 1) {
    if (row) ImGui::SameLine();
    draw_versions(m, pkg);
    row = true;
  }
  if (pkg.removable) {
    if (row) ImGui::SameLine();
    if (ImGui::Button(tr("Remove"))) ImGui::OpenPopup(kRemovePopup);
    draw_remove_popup(m, pkg);
  }
  ImGui::Separator();
  if (!features) draw_package_options(m, pkg, th);
  ImGui::EndChild();
}

}  // namespace

// An empty search matches even without a package. Otherwise the whole search text must occur as
// one piece in the joined fields, so \"foo bar\" does not find \"bar foo\", though it may run from
// the end of one field into the next.
bool mod_text_matches(const char* search, const FerroxLauncherCModPackage* pkg) {
  if (!search || !search[0]) return true;
  if (!pkg) return false;
  std::string hay = field(pkg->name) + " " + field(pkg->id) + " " + field(pkg->authors) + " " + field(pkg->description);
  std::string needle = search;
  lower_ascii(&hay);
  lower_ascii(&needle);
  return hay.find(needle) != std::string::npos;
}

void draw_mod_packages(LauncherModel* m, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m ? m->mods : nullptr;
  // Without these two callbacks nothing can be listed, and the helpers below call them unchecked.
  // The page also stays empty while a job runs.
  if (!p || !th || m->job_running || !p->package_count || !p->package_get) return;
  const bool features = feature_mode(p);
  draw_header(m, th);
  draw_list(m, features, th);
  ImGui::SameLine();
  draw_detail(m, features, th);
}

void draw_linkified_mod_author(const char* authors, const FerroxLauncherCModAuthorLink* links, int32_t link_count,
                               const LauncherTheme* th) {
  if (!th) return;
  const std::string text = authors ? authors : "";
  const ImVec4 muted = fui_col(th->text_muted);
  text_in(muted, "by: ");
  ImGui::SameLine(0.0f, 0.0f);
  if (!links || link_count < 1 || text.empty()) {
    text_in(muted, text.c_str());
    return;
  }
  // At most 8 links are used, whatever the count says; the array must hold the smaller of the two
  // numbers.
  const int32_t count = std::min<int32_t>(link_count, 8);
  size_t pos = 0;
  int part = 0;
  // Each round finds the link name that comes first from pos on, draws the plain text before it,
  // then the link. With \"Ann, Bob\" and links for Bob and Ann, Ann is found at 0, then \", \" is
  // drawn plain and Bob found at 5, which ends at 8. When two names start at the same place, the
  // earlier link wins.
  while (pos < text.size()) {
    size_t best = std::string::npos;
    int32_t which = -1;
    std::string name;
    for (int32_t i = 0; i < count; ++i) {
      const std::string n = field(links[i].name);
      // An empty name would be found at pos itself and never move it on, so the loop would not
      // end.
      if (n.empty() || !links[i].url[0]) continue;
      const size_t at = text.find(n, pos);
      if (at != std::string::npos && (best == std::string::npos || at < best)) {
        best = at;
        which = i;
        name = n;
      }
    }
    if (which < 0) {
      text_in(muted, text.c_str() + pos);
      return;
    }
    if (best > pos) {
      text_in(muted, text.c_str() + pos, text.c_str() + best);
      ImGui::SameLine(0.0f, 0.0f);
    }
    // Numbered by occurrence, so a name that appears twice gives two separate links.
    ImGui::PushID(part++);
    if (fui_imgui_text_link(name.c_str(), fui_col(th->highlight))) fui_open_web_link(field(links[which].url).c_str());
    ImGui::PopID();
    pos = best + name.size();
    // Skipped after the last piece, so that what the caller draws next starts on its own line.
    if (pos < text.size()) ImGui::SameLine(0.0f, 0.0f);
  }
}

void draw_rom_patch(LauncherModel* m, const LauncherTheme* th) {
  if (!m || !th || !m->rom_patch_offered) return;
  const FerroxLauncherCSettings& s = m->settings;
  fui_imgui_begin_child("##rom_patch", ImVec2(0.0f, 170.0f), true);
  eyebrow_tracked(tr("ROM PATCH"));
  const float width = ImGui::GetContentRegionAvail().x;
  bool enabled = s.rom_patch_enabled != 0;
  if (ImGui::Checkbox(tr("Enable ROM patch"), &enabled)) launcher_model_toggle_rom_patch(m);
  // Puts the two buttons at the right edge: 95 + 70 + a gap of 8 is 173, so a width of 500 starts
  // them at 327. In a panel narrower than that the offset is 0, which places them right after the
  // checkbox.
  ImGui::SameLine(std::max(0.0f, width - 95.0f - 70.0f - 8.0f));
  if (button_fit(tr("Browse..."), ImVec2(95.0f, 28.0f))) {
    PickRequest request;
    request.title = tr("Select ROM patch");
    request.patterns = {"*.ips", "*.ips32", "*.bps"};
    request.description = tr("ROM patches");
    request.completion = [m](const char* path) {
      // A null path leaves the current patch alone.
      if (path) launcher_model_set_rom_patch(m, path);
    };
    ui_pick(m, std::move(request));
  }
  ImGui::SameLine(0.0f, 8.0f);
  // Kept in a variable because Clear may empty the path between BeginDisabled and EndDisabled;
  // testing the path again there could leave the pair unbalanced.
  const bool has_path = s.rom_patch_path[0] != 0;
  if (!has_path) ImGui::BeginDisabled();
  if (button_fit(tr("Clear"), ImVec2(70.0f, 28.0f))) launcher_model_clear_rom_patch(m);
  if (!has_path) ImGui::EndDisabled();
  char shown[384];
  // The path is shortened to the width of the line, and the tooltip below gives it in full.
  elide_left(has_path ? s.rom_patch_path : tr("No patch selected"), ImGui::GetContentRegionAvail().x, shown,
             sizeof shown);
  text_in(fui_col(th->text_muted), shown);
  if (has_path && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", s.rom_patch_path);
  if (m->rom_patch_label && m->rom_patch_label[0]) ImGui::TextWrapped("%s", m->rom_patch_label);
  if (m->rom_patch_status[0]) {
    ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->accent));
    ImGui::TextWrapped("%s", m->rom_patch_status);
    ImGui::PopStyleColor();
  }
  ImGui::EndChild();
}
