// The features page of the mods view and the Quick Mods block.
#include "launcher/screens/fui_mod_features.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_options.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/fui_mod_resources.h"
#include "launcher/screens/fui_mods.h"
#include "launcher/screens/fui_pickers.h"

namespace {

// Lists a mod provider's features, switches them on and off, and draws the features page and the
// Quick Mods block. The drawing functions read the features from the provider again on each call,
// then filter and sort copies of them, while the selection, search text and status line live in
// LauncherModel. mod_feature_rows also corrects the selected index, so it has to run before the
// detail pane reads that index. Switching a single feature goes through change_mod_feature from
// both places. Provider entries may be null and are tested before they are called.
const char* tr(const char* text) { return launcher_i18n_text(text); }

const char kExperimentalNote[] =
    "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks wrong.";
const char kDeveloperNote[] =
    "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you are "
    "seeing it because this is a local build.";

// A record's text field, which a provider may fill to its last byte.
template <size_t N>
std::string field(const char (&text)[N]) {
  // strnlen stops at N, so a field without a terminator gives N characters instead of reading past
  // the array.
  return std::string(text, strnlen(text, N));
}

void text_in(const ImVec4& colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void wrapped_in(const ImVec4& colour, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  // The text goes in as an argument, since a percent sign in a mod's own text would otherwise be
  // read as a format.
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// The last item's tooltip; with above, above the item for the mouse too.
void tooltip(const char* text, bool above = false) {
  // Hover refers to the item submitted last, so this has to be called directly after the item it
  // explains.
  if (!ImGui::IsItemHovered()) return;
  fui_imgui_place_item_tip(above);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void set_status(LauncherModel* m, const char* text) {
  // Null clears the status, and a text longer than the field is cut.
  std::snprintf(m->mod_status, sizeof m->mod_status, "%s", text ? text : "");
}

// Fills *out from the provider and ends its text fields with a terminator, so that the other
// functions can treat them as C strings. On failure the record is zeroed a second time, because
// the provider may have written part of it before giving up.
bool read_feature(const FerroxLauncherCModProvider* p, int32_t index, FerroxLauncherCModFeature* out) {
  std::memset(out, 0, sizeof *out);
  if (!p->feature_get(p->user, index, out)) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  out->id[sizeof out->id - 1] = 0;
  out->package_id[sizeof out->package_id - 1] = 0;
  out->version[sizeof out->version - 1] = 0;
  out->package_name[sizeof out->package_name - 1] = 0;
  out->label[sizeof out->label - 1] = 0;
  out->authors[sizeof out->authors - 1] = 0;
  // The text read from the start of the field ends after 511 bytes at most. The next two
  // terminators do the same for text starting at byte 512 and at byte 640.
  out->description[511] = 0;
  out->description[640 - 1] = 0;
  out->description[sizeof out->description - 1] = 0;
  out->category[sizeof out->category - 1] = 0;
  out->status[sizeof out->status - 1] = 0;
  return true;
}

void refresh_bios(LauncherModel* m) {
  if (m->profile && m->profile->disc_bios && m->bios_check) launcher_model_refresh_bios_status(m);
}

const char* package_title(const FerroxLauncherCModFeature& f) {
  return f.package_name[0] ? f.package_name : f.package_id;
}

// 1 and 2 are the values with a word and a note; any other gives an empty string, which callers
// take as nothing to show.
const char* maturity_word(int32_t maturity) {
  return maturity == 1 ? tr("EXPERIMENTAL") : maturity == 2 ? tr("DEVELOPER") : "";
}

const char* maturity_note(int32_t maturity) {
  return maturity == 1 ? tr(kExperimentalNote) : maturity == 2 ? tr(kDeveloperNote) : "";
}

// Changes A to Z only. The bytes of multi-byte UTF-8 characters are left alone, so accented
// letters still match by exact case.
void lower_ascii(std::string* s) {
  for (char& c : *s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

// The needle must already be in lower case, because only the joined text is lowered here. The
// maturity word is added in its translated form, so in English "exper" finds the features of
// maturity 1. The spaces between the parts keep the end of one field and the start of the next
// from forming a word.
bool search_keeps(const FerroxLauncherCModFeature& f, const std::string& needle) {
  std::string hay = f.label;
  for (const char* part : {f.id, f.category, f.authors, f.description, f.package_name, f.package_id, f.status}) {
    hay += ' ';
    hay += part;
  }
  const int32_t maturity = mod_feature_maturity(f);
  if (maturity == 1 || maturity == 2) {
    hay += ' ';
    hay += maturity_word(maturity);
  }
  lower_ascii(&hay);
  return hay.find(needle) != std::string::npos;
}

// The entries the page cannot do without. Those for resources, diagnostics and the quick flag are
// optional and are tested where they are used.
bool has_page_entries(const FerroxLauncherCModProvider* p) {
  return p && p->feature_count && p->feature_get && p->option_get && p->feature_enable && p->option_set;
}

}  // namespace

// ---- Order and list -------------------------------------------------------------------

bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b) {
  // Category comes first because draw_list forms its groups from neighbouring rows. strcmp orders
  // by bytes, so an empty category leads and capitals come before small letters.
  int c = std::strcmp(a.feature.category, b.feature.category);
  if (c == 0) c = std::strcmp(a.feature.label, b.feature.label);
  if (c == 0) c = std::strcmp(a.feature.package_id, b.feature.package_id);
  if (c == 0) c = std::strcmp(a.feature.id, b.feature.id);
  return c < 0;
}

// Returns the rows that pass the search, and in *listed_out the number of listed features before
// the search. The difference lets the list pane tell a search without matches from having no
// features at all.
std::vector<ModFeatureListItem> mod_feature_rows(LauncherModel* m, int32_t* listed_out) {
  std::vector<ModFeatureListItem> rows;
  if (listed_out) *listed_out = 0;
  const FerroxLauncherCModProvider* p = m ? m->mods : nullptr;
  if (!p || !p->feature_count || !p->feature_get) return rows;
  const int32_t n = p->feature_count(p->user);
  if (n < 1) {
    m->mod_selected_feature = 0;
    return rows;
  }
  // The provider may have fewer features than when the selection was made: index 5 with four
  // features becomes 3.
  if (m->mod_selected_feature >= n) m->mod_selected_feature = n - 1;
  std::string needle = field(m->mod_search);
  lower_ascii(&needle);
  int32_t listed = 0;
  int32_t first_listed = -1;
  bool selection_listed = false;
  for (int32_t i = 0; i < n; ++i) {
    ModFeatureListItem item;
    // The provider's index, not the row's position: it stays valid as the selection after sorting
    // and filtering.
    item.index = i;
    if (!read_feature(p, i, &item.feature) || !launcher_mod_feature_listed(p, &item.feature)) continue;
    ++listed;
    if (first_listed < 0) first_listed = i;
    // Noted before the search test, so a selected feature that the search merely hides still
    // counts as listed and stays in the detail pane.
    if (i == m->mod_selected_feature) selection_listed = true;
    if (!needle.empty() && !search_keeps(item.feature, needle)) continue;
    rows.push_back(item);
  }
  std::stable_sort(rows.begin(), rows.end(), mod_feature_less);
  // Moves the selection only when its own feature is not listed. It goes to the first row as
  // sorted, or to the first listed feature when the search leaves no row.
  if (listed > 0 && !selection_listed) m->mod_selected_feature = rows.empty() ? first_listed : rows.front().index;
  if (listed_out) *listed_out = listed;
  return rows;
}

// Null means that the section goes on and needs no heading. Null and "" are the same section, so
// leading options without one get no heading, while going from "Video" back to "" gives
// "Configuration".
const char* mod_option_heading(const char* previous, const char* current) {
  if (std::strcmp(previous ? previous : "", current ? current : "") == 0) return nullptr;
  return current && current[0] ? current : tr("Configuration");
}

// ---- Switching ------------------------------------------------------------------------

bool change_mod_feature(LauncherModel* m, const FerroxLauncherCModFeature* f, bool enable) {
  if (!m || !f) return false;
  const FerroxLauncherCModProvider* p = m->mods;
  bool ok = false;
  // The tests run from left to right, so the provider is asked to switch only when the mods may be
  // opened and the feature is listed. A failed test is reported in the same way as a refusal by
  // the provider.
  if (!p || !p->feature_enable || !launcher_model_can_open_mods(m) || !launcher_mod_feature_listed(p, f) ||
      !p->feature_enable(p->user, f->package_id, f->id, enable ? 1 : 0)) {
    mod_note_error(m);
  } else {
    ok = true;
    // Asked only after the provider has accepted the switch, and only when enabling.
    if (enable) prompt_missing_mod_resources(m, f->package_id, f->id, 0);
  }
  refresh_bios(m);
  return ok;
}

// Switches off every enabled feature that is not concealed, or tries to put back those already
// switched when one is refused. All records are read before the first switch, so a failed read
// changes nothing. With no features it still succeeds and sets the status.
bool mod_disable_all(LauncherModel* m) {
  const FerroxLauncherCModProvider* p = m ? m->mods : nullptr;
  if (!p || !p->feature_count || !p->feature_get || !p->feature_enable) return false;
  const int32_t n = p->feature_count(p->user);
  // A negative count is taken as 0, since converting it to size_t would ask for a huge vector.
  std::vector<FerroxLauncherCModFeature> all(size_t(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) {
    if (!read_feature(p, i, &all[size_t(i)])) {
      mod_note_error(m);
      return false;
    }
  }
  // These point into all, which must not grow or shrink from here on.
  std::vector<const FerroxLauncherCModFeature*> switched;
  for (const FerroxLauncherCModFeature& f : all) {
    if (launcher_mod_feature_concealed(p, &f) || !f.enabled) continue;
    if (p->feature_enable(p->user, f.package_id, f.id, 0)) {
      switched.push_back(&f);
      continue;
    }
    const char* error = p->last_error ? p->last_error(p->user) : nullptr;
    // Copied before the features are switched back on, because those calls may replace the
    // provider's last error or the buffer that holds it.
    const std::string remembered = error ? error : "";
    // Goes back in reverse order: if A and B were switched off and C is refused, B is enabled
    // first and then A.
    for (auto it = switched.rbegin(); it != switched.rend(); ++it)
      p->feature_enable(p->user, (*it)->package_id, (*it)->id, 1);
    if (remembered.empty())
      mod_note_error(m);
    else
      set_status(m, remembered.c_str());
    return false;
  }
  refresh_bios(m);
  set_status(m, tr("All mod features disabled. Changes apply on PLAY."));
  return true;
}

void mod_install_package(LauncherModel* m, const char* path) {
  // A null path leaves even the status text as it was.
  if (!m || !path) return;
  const FerroxLauncherCModProvider* p = m->mods;
  if (p && p->package_install && p->package_install(p->user, path))
    set_status(m, tr("Package installed. Changes apply when you press PLAY."));
  else
    mod_note_error(m);
}

// ---- The page -------------------------------------------------------------------------

namespace {

// A feature row of the list pane: its label over its package.
constexpr float kFeatureRowH = 44.0f;
// The panes' padding above and below their content beside the controls.
constexpr float kBesidePadY = 4.0f;
// The list pane's width.
constexpr float kListW = 330.0f;

// The search field's width.
constexpr float kSearchW = 300.0f;

std::string install_label(const FerroxLauncherCModProvider* p) {
  // A missing or empty extension falls back to ".psxmod", which gives "Install .psxmod".
  const std::string extension = p->package_extension && p->package_extension[0] ? p->package_extension : ".psxmod";
  return "Install " + extension;
}

// The width of a button labelled text.
float button_w(const char* text) {
  // The true argument leaves out anything after "##", as the button does when it draws its label.
  return ImGui::CalcTextSize(text, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// The height of a list pane that shows its first group's header and three
// feature rows whole, with padding above and below its rows.
float three_rows_h(float padding) {
  // With padding 8, a header line of 28 and a vertical spacing of 6 this is 16 + 28 + 3 × 50 =
  // 194.
  const ImGuiStyle& st = ImGui::GetStyle();
  return 2.0f * padding + ImGui::GetFrameHeightWithSpacing() + 3.0f * (kFeatureRowH + st.ItemSpacing.y);
}

// A bordered pane with pad_y above and below its content.
void begin_pane(const char* id, ImVec2 size, float pad_y) {
  // The child takes its padding when it begins, so the change can be undone at once and does not
  // reach windows opened inside it. The caller ends the child.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ImGui::GetStyle().WindowPadding.x, pad_y));
  fui_imgui_begin_child(id, size, true);
  ImGui::PopStyleVar();
}

// Controls of the header: the install button, "Disable all" and the search
// field; each on the line of the one before, or below it when the line has
// no room (beside the list pane).
void draw_header(LauncherModel* m, const LauncherTheme* th, bool wrap) {
  const FerroxLauncherCModProvider* p = m->mods;
  const std::string extension = p->package_extension && p->package_extension[0] ? p->package_extension : ".psxmod";
  const char* filter = p->package_filter_text && p->package_filter_text[0] ? p->package_filter_text
                                                                            : "PSXFerrox mod package (.psxmod)";
  // Decides from the right edge of the last item whether a control w wide still fits. With the
  // content ending at 600, an item ending at 380, a spacing of 8 and w = 300, it would reach 688
  // and so starts a new line. Without wrap it stays on the line regardless.
  const auto next = [wrap](float w) {
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (!wrap || ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + w <= right) ImGui::SameLine();
  };
  const std::string label = install_label(p);
  if (ImGui::Button(label.c_str())) {
    // The callback captures only the model pointer, nothing local to this frame. The pattern is
    // the extension after a star, such as "*.psxmod".
    ui_pick_file(m, tr("Install Mod Package"), {"*" + extension}, filter,
                 [m](const char* path) { mod_install_package(m, path); });
  }
  next(button_w(tr("Disable all")));
  if (ImGui::Button(tr("Disable all"))) mod_disable_all(m);
  // Above the button: the status its press writes comes under the row.
  tooltip(tr("Disable every installed mod feature"), true);
  next(kSearchW);
  ImGui::SetNextItemWidth(kSearchW);
  ImGui::InputTextWithHint("##mod_search", tr("Search features, groups, packages..."), m->mod_search,
                           sizeof m->mod_search);
  if (m->mod_status[0]) {
    // 0 wraps at the right edge of the content; text_in does not wrap by itself.
    ImGui::PushTextWrapPos(0.0f);
    text_in(fui_col(th->warn), m->mod_status);
    ImGui::PopTextWrapPos();
  }
  ImGui::Spacing();
}

void draw_badge(int32_t maturity, const LauncherTheme* th) {
  if (maturity != 1 && maturity != 2) return;
  ImGui::SameLine();
  // draw_row reserves room for these same two strings, so a change here has to be made there as
  // well.
  text_in(fui_col(maturity == 1 ? th->warn : th->highlight), tr(maturity == 1 ? "EXP" : "DEV"));
  if (ImGui::IsItemHovered()) {
    char tip[512];
    std::snprintf(tip, sizeof tip, "%s\n%s", maturity_word(maturity), maturity_note(maturity));
    tooltip(tip);
  }
}

void draw_row(LauncherModel* m, const ModFeatureListItem& row, const LauncherTheme* th) {
  const FerroxLauncherCModFeature& f = row.feature;
  // Both ids are pushed because the checkbox has the same label in each row and two packages may
  // use the same feature id.
  ImGui::PushID(f.package_id);
  ImGui::PushID(f.id);
  // The selectable from the row's top, the checkbox and its marks centred
  // on its height before it.
  const ImGuiStyle& st = ImGui::GetStyle();
  const ImVec2 at = ImGui::GetCursorPos();
  const int32_t maturity = mod_feature_maturity(f);
  // The selectable is submitted first but stands to the right of the marks, so their width is
  // added up beforehand. With a frame height of 24, a spacing of 8, "!" 6 wide and "EXP" 28 wide,
  // the marks take 24 + 14 + 36 = 74 and the label starts at 82.
  float marks = ImGui::GetFrameHeight();
  if (mod_feature_attention(f)) marks += st.ItemSpacing.x + ImGui::CalcTextSize("!").x;
  if (maturity == 1 || maturity == 2)
    marks += st.ItemSpacing.x + ImGui::CalcTextSize(tr(maturity == 1 ? "EXP" : "DEV")).x;
  char label[320];
  std::snprintf(label, sizeof label, "%s\n%s%s%s", f.label, package_title(f), f.version[0] ? "  " : "", f.version);
  ImGui::SetCursorPos(ImVec2(at.x + marks + st.ItemSpacing.x, at.y));
  if (ImGui::Selectable(label, row.index == m->mod_selected_feature, 0, ImVec2(0.0f, kFeatureRowH)))
    m->mod_selected_feature = row.index;
  // Kept because the checkbox is placed back at the top of the row. Restoring it at the end starts
  // the next row below the selectable, whatever the height of the marks.
  const float next_y = ImGui::GetCursorPosY();
  ImGui::SetCursorPos(ImVec2(at.x, at.y + std::max(0.0f, (kFeatureRowH - ImGui::GetFrameHeight()) * 0.5f)));
  bool enabled = f.enabled != 0;
  // Passes on the state wanted by the user. The row is a copy and keeps the old state until the
  // features are read again.
  if (ImGui::Checkbox("##enabled", &enabled)) change_mod_feature(m, &f, enabled);
  if (ImGui::IsItemHovered()) {
    std::string tip = std::string(tr(f.enabled ? "Disable" : "Enable")) + " " + f.label + "\n" + f.description +
                      (f.status[0] ? "\n" : "") + f.status;
    tooltip(tip.c_str());
  }
  if (mod_feature_attention(f)) {
    ImGui::SameLine();
    text_in(fui_col(th->warn), "!");
    if (f.status[0]) tooltip(f.status);
  }
  draw_badge(maturity, th);
  ImGui::SetCursorPos(ImVec2(at.x, next_y));
  ImGui::PopID();
  ImGui::PopID();
}

void draw_list(LauncherModel* m, const std::vector<ModFeatureListItem>& rows, int32_t listed,
               const LauncherTheme* th, float height, float pad_y) {
  begin_pane("##mod_feature_list", ImVec2(kListW, height), pad_y);
  const bool searching = m->mod_search[0] != 0;
  size_t i = 0;
  while (i < rows.size()) {
    const char* group = rows[i].feature.category;
    // Finds the end of the run of rows with the same category, which relies on the rows being
    // sorted by category.
    size_t end = i + 1;
    while (end < rows.size() && std::strcmp(rows[end].feature.category, group) == 0) ++end;
    // The part after "##" is not displayed but counts for the id. In English it keeps a category
    // named "General" apart from the rows without one, "General##General" against
    // "General##general".
    std::string header = group[0] ? std::string(group) + "##" + group : std::string(tr("General")) + "##general";
    // Set on each draw during a search, so a group the user has closed cannot hide its matches.
    if (searching) ImGui::SetNextItemOpen(true);
    if (ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
      for (size_t r = i; r < end; ++r) draw_row(m, rows[r], th);
    i = end;
  }
  if (rows.empty())
    text_in(fui_col(th->text_muted), tr(listed > 0 ? "No matching features." : "No mod features installed."));
  ImGui::EndChild();
}

void draw_options(LauncherModel* m, const FerroxLauncherCModFeature& f, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m->mods;
  ImGui::Spacing();
  ImGui::Separator();
  std::string section;
  for (int32_t i = 0; i < f.option_count; ++i) {
    FerroxLauncherCModOption option{};
    // An option that cannot be read is left out, and the ones after it are still drawn.
    if (!p->option_get(p->user, f.package_id, f.id, i, &option)) continue;
    option.key[sizeof option.key - 1] = 0;
    option.label[sizeof option.label - 1] = 0;
    option.value[sizeof option.value - 1] = 0;
    option.description[sizeof option.description - 1] = 0;
    // At most 96 bytes are read for the section, whether or not it has a terminator.
    const std::string current(mod_option_section(option), strnlen(mod_option_section(option), 96));
    // Options keep the provider's order, so sections "", "Video", "Video", "" give no heading,
    // "Video", no heading and "Configuration". A section that comes back later gets its heading
    // again.
    if (const char* heading = mod_option_heading(section.c_str(), current.c_str())) {
      ImGui::Spacing();
      text_in(fui_col(th->accent), heading);
      ImGui::Separator();
      section = current;
    }
    draw_mod_feature_option(m, &f, &option);
  }
}

void draw_diagnostics(LauncherModel* m, const FerroxLauncherCModFeature& f, const LauncherTheme* th) {
  const FerroxLauncherCModProvider* p = m->mods;
  if (!p->diagnostic_count || !p->diagnostic_get) return;
  const int32_t n = p->diagnostic_count(p->user, f.package_id, f.id);
  if (n <= 0) return;
  ImGui::Spacing();
  text_in(fui_col(th->accent), "Validation");
  ImGui::Separator();
  for (int32_t i = 0; i < n; ++i) {
    FerroxLauncherCModDiagnostic d{};
    if (!p->diagnostic_get(p->user, f.package_id, f.id, i, &d)) continue;
    // The detail field holds the two related names, 96 bytes each.
    const std::string resource = field(d.id);
    const std::string message = field(d.message);
    const std::string first(d.detail, strnlen(d.detail, 96));
    const std::string second(d.detail + 96, strnlen(d.detail + 96, 96));
    ImGui::PushID(i);
    wrapped_in(fui_col(d.severity == 2 ? th->warn : th->text_muted), message.c_str());
    if (!resource.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
      ImGui::TextWrapped("Resource: %s", resource.c_str());
      ImGui::PopStyleColor();
    }
    // The first name appears only together with a second: "a" and "b" give "a / b", and an empty
    // first name gives just "b".
    if (!second.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
      ImGui::TextWrapped("Also involved: %s%s%s", first.c_str(), first.empty() ? "" : " / ", second.c_str());
      ImGui::PopStyleColor();
    }
    ImGui::PopID();
  }
}

void draw_detail(LauncherModel* m, int32_t listed, const LauncherTheme* th, float height, float pad_y) {
  const FerroxLauncherCModProvider* p = m->mods;
  begin_pane("##mod_feature_detail", ImVec2(0.0f, height), pad_y);
  FerroxLauncherCModFeature f;
  // The order matters: with nothing listed the provider is not asked, and f has no contents until
  // read_feature fills it. The early return still has to end the child.
  if (listed == 0 || !read_feature(p, m->mod_selected_feature, &f) || !launcher_mod_feature_listed(p, &f)) {
    text_in(fui_col(th->text_muted), tr("Install or select a feature to configure it."));
    ImGui::EndChild();
    return;
  }
  wrapped_in(fui_col(th->highlight), f.label);
  if (m->quick_mods_offered && p->feature_quick_set) {
    bool quick = mod_feature_quick(f) != 0;
    // An error is noted only when the box was pressed and the provider refused. quick is read
    // again from the provider's record at the next draw.
    if (ImGui::Checkbox(tr("Show in Quick Mods"), &quick) &&
        !p->feature_quick_set(p->user, f.package_id, f.id, quick ? 1 : 0))
      mod_note_error(m);
  }
  const int32_t maturity = mod_feature_maturity(f);
  const ImVec4 badge = fui_col(maturity == 1 ? th->warn : th->highlight);
  // The marks beside the title while they fit in the pane, else below it.
  const auto beside_if_room = [](const char* text) {
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(text).x <= right)
      ImGui::SameLine();
  };
  if (maturity == 1 || maturity == 2) {
    beside_if_room(maturity_word(maturity));
    text_in(badge, maturity_word(maturity));
  }
  if (f.category[0]) {
    beside_if_room(f.category);
    text_in(fui_col(th->text_muted), f.category);
  }
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(th->text_muted));
  ImGui::TextWrapped("%s %s%s%s", tr("From"), package_title(f), f.version[0] ? " " : "", f.version);
  ImGui::PopStyleColor();
  if (f.authors[0]) draw_linkified_mod_author(f.authors, f.author_links, f.author_link_count, th);
  const char* source_url = mod_feature_source_url(f);
  const char* source_label = mod_feature_source_label(f);
  if (source_url[0]) {
    text_in(fui_col(th->text_muted), tr("Source: "));
    // No gap is added, because the label before it already ends in a space.
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::PushID("##source");
    // The address comes from the mod's own record, so it goes through fui_open_web_link, which
    // opens http and https only.
    if (fui_imgui_text_link(source_label[0] ? source_label : tr("Project page"), fui_col(th->highlight)))
      fui_open_web_link(source_url);
    ImGui::PopID();
  }
  if (maturity == 1 || maturity == 2) {
    wrapped_in(badge, maturity_note(maturity));
    ImGui::Spacing();
  }
  if (f.description[0]) {
    ImGui::TextWrapped("%s", f.description);
    ImGui::Spacing();
  }
  if (mod_feature_camera(f)) {
    ImGui::Separator();
    text_in(fui_col(th->accent), tr("3D camera controls"));
    ImGui::TextWrapped("%s", tr("This mod adds live camera input. Review the current right-stick and keyboard "
                                "bindings before playing."));
    if (f.enabled) {
      if (ImGui::Button(tr("Review Camera Bindings"))) launcher_model_open_config(m, 0);
    } else {
      wrapped_in(fui_col(th->text_muted), tr("Enable this feature to expose its camera bindings on the Controller page."));
    }
    ImGui::Spacing();
  }
  if (f.option_count > 0) draw_options(m, f, th);
  // All three entries are needed before the file rows are drawn, and the count is asked for last.
  if (p->resource_count && p->resource_get && p->resource_set && p->resource_count(p->user, f.package_id, f.id) > 0)
    draw_mod_feature_files(m, &f, th);
  if (f.status[0]) {
    ImGui::Spacing();
    wrapped_in(fui_col(mod_feature_attention(f) ? th->warn : th->text_muted), f.status);
  }
  draw_diagnostics(m, f, th);
  ImGui::EndChild();
}

}  // namespace

void draw_mod_features(LauncherModel* m, const LauncherTheme* th) {
  // Nothing is drawn while a job runs or when the provider lacks an entry the page needs.
  if (!m || !th || m->job_running || !has_page_entries(m->mods)) return;
  draw_header(m, th, false);
  int32_t listed = 0;
  const std::vector<ModFeatureListItem> rows = mod_feature_rows(m, &listed);
  // The panes fill the rest of the view, but never so short that fewer than
  // three feature rows show: a short window scrolls the view's body instead.
  const float pad = ImGui::GetStyle().WindowPadding.y;
  const float height = std::max(ImGui::GetContentRegionAvail().y, three_rows_h(pad));
  // Drawn before the detail pane, so a click on a row shows that feature in the same frame.
  draw_list(m, rows, listed, th, height, pad);
  ImGui::SameLine();
  draw_detail(m, listed, th, height, pad);
}

// Returns how far to indent the controls so that they stand beside the list pane, or 0 when the
// panes belong below them. Beside is chosen only when the height left is too small for three rows
// and the width left holds the controls.
float mod_features_beside_indent(const LauncherModel* m, float choice_w, float avail_w, float avail_h) {
  if (!m || m->job_running || !has_page_entries(m->mods)) return 0.0f;
  const ImGuiStyle& st = ImGui::GetStyle();
  // Below the choice and the header row (each followed by a spacing) and the status text.
  float below = avail_h - 2.0f * (ImGui::GetFrameHeightWithSpacing() + st.ItemSpacing.y);
  if (m->mod_status[0]) below -= ImGui::GetTextLineHeightWithSpacing();
  if (below >= three_rows_h(st.WindowPadding.y)) return 0.0f;
  const float indent = kListW + st.ItemSpacing.x;
  const std::string install = install_label(m->mods);
  const float controls = std::max({choice_w, kSearchW, button_w(install.c_str()) + st.ItemSpacing.x +
                                                          button_w(tr("Disable all"))});
  // With a horizontal spacing of 8 the indent is 338. If the widest control is the 300 of the
  // search field, a width of 700 leaves 362 and fits, while 600 leaves 262 and gives 0.
  return avail_w - indent >= controls ? indent : 0.0f;
}

void draw_mod_features_beside(LauncherModel* m, const LauncherTheme* th, float list_x, float list_y) {
  if (!m || !th || m->job_running || !has_page_entries(m->mods)) return;
  draw_header(m, th, true);
  int32_t listed = 0;
  const std::vector<ModFeatureListItem> rows = mod_feature_rows(m, &listed);
  // The place below the header, kept while the list is drawn at its own position and restored for
  // the detail pane.
  const ImVec2 detail_at = ImGui::GetCursorPos();
  const float detail_h = std::max(ImGui::GetContentRegionAvail().y, ImGui::GetTextLineHeight() + 2.0f * kBesidePadY);
  // Worked out before the cursor moves, because the room available is measured from the cursor.
  const float bottom = detail_at.y + ImGui::GetContentRegionAvail().y;
  ImGui::SetCursorPos(ImVec2(list_x, list_y));
  // Three rows whole: the pane clips its content half its padding inside its edge.
  const ImGuiStyle& st = ImGui::GetStyle();
  // With a header line of 28 and a vertical spacing of 6 this is 6 + 28 + 100 + 44 = 178; no
  // spacing is needed after the last row.
  const float three_rows = 1.5f * kBesidePadY + ImGui::GetFrameHeightWithSpacing() +
                           2.0f * (kFeatureRowH + st.ItemSpacing.y) + kFeatureRowH;
  // Runs from list_y to the bottom of the view, so the list also uses the height beside the
  // header.
  draw_list(m, rows, listed, th, std::max(bottom - list_y, three_rows), kBesidePadY);
  ImGui::SetCursorPos(detail_at);
  draw_detail(m, listed, th, detail_h, kBesidePadY);
}

// ---- Quick Mods -----------------------------------------------------------------------

void draw_quick_mods(LauncherModel* m, const LauncherTheme* th) {
  // The caption is drawn before the checks, so it appears even without a provider.
  eyebrow_tracked(tr("Quick Mods"));
  const FerroxLauncherCModProvider* p = m ? m->mods : nullptr;
  if (!th || !p || !p->feature_count || !p->feature_get || !p->feature_enable) return;
  std::vector<ModFeatureListItem> rows;
  const int32_t n = p->feature_count(p->user);
  for (int32_t i = 0; i < n; ++i) {
    ModFeatureListItem item;
    item.index = i;
    if (read_feature(p, i, &item.feature) && launcher_mod_feature_listed(p, &item.feature) &&
        mod_feature_quick(item.feature))
      rows.push_back(item);
  }
  std::stable_sort(rows.begin(), rows.end(), mod_feature_less);
  // The block stays visible but greyed out while the mods may not be opened.
  const bool disabled = !launcher_model_can_open_mods(m);
  if (disabled) ImGui::BeginDisabled();
  fui_imgui_begin_child("##quick_mod_list", ImVec2(0.0f, 0.0f), false);
  for (const ModFeatureListItem& row : rows) {
    const FerroxLauncherCModFeature& f = row.feature;
    ImGui::PushID(f.package_id);
    ImGui::PushID(f.id);
    bool enabled = f.enabled != 0;
    bool change = ImGui::Checkbox("##enabled", &enabled);
    // Kept now, because the label drawn next becomes the last item; the tooltip answers to either
    // of them.
    bool hovered = ImGui::IsItemHovered();
    ImGui::SameLine();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(f.label);
    ImGui::PopTextWrapPos();
    hovered = hovered || ImGui::IsItemHovered();
    if (!disabled && ImGui::IsItemClicked()) {
      // The label is plain text and switches nothing by itself, so a click on it is turned into
      // the opposite of the stored state, as the checkbox would do.
      enabled = !(f.enabled != 0);
      change = true;
    }
    if (change) change_mod_feature(m, &f, enabled);
    // A feature that needs attention shows its own status, any other the general mod status. An
    // empty text gives no tooltip.
    const char* tip = mod_feature_attention(f) ? f.status : m->mod_status;
    if (hovered && tip[0]) {
      ImGui::BeginTooltip();
      ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
      ImGui::TextUnformatted(tip);
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
    ImGui::PopID();
    ImGui::PopID();
  }
  // The child is ended before the disabled block that was opened around it, in reverse order of
  // their beginning.
  ImGui::EndChild();
  if (disabled) ImGui::EndDisabled();
}
