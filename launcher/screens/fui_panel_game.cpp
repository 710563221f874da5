// The game panel, its pick requests and the cover scanner.
#include "launcher/screens/fui_panel_game.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_pickers.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_panel_save.h"
#include "launcher/screens/launcher_backend_state.h"
#include "platform/files.h"

namespace {

// Draws the settings page's game panel, makes the requests for picking a ROM and finds cover
// images on disk. On each draw the panel adds up the height its text and buttons need, gives the
// rest to a picture, then shows either the covers and verdict of a disc or the box art and facts
// of a cartridge, and ends with the rows for choosing a file. Covers are cached in g_artwork under
// the disc's serial, and the folder is read again only when that serial changes. A pick ends in a
// completion that hands the path to launcher_model_set_rom, so the panel shows the result on a
// later draw.
constexpr float kPictureMax = 368.0f;
constexpr float kPictureMin = 96.0f;
const ImVec4 kFailedColour(0.945f, 0.322f, 0.322f, 1.0f);
constexpr const char* kDash = "\xE2\x80\x94";

bool has_text(const char* s) { return s && *s; }

// GetColorU32 also multiplies in the style's current alpha, so shapes painted straight into the
// draw list fade together with the ordinary widgets.
ImU32 u32(const LauncherThemeColor& c) { return ImGui::GetColorU32(fui_col(c)); }

// A model without a profile counts as a cartridge, which decides the layout and the base height
// alike.
bool disc_profile(const LauncherModel* m) { return m->profile && m->profile->media_kind == LAUNCHER_MEDIA_DISC; }

// Returns untranslated text; draw_choosing_rows passes it through launcher_i18n_text before use.
const char* media_noun(const LauncherModel* m) { return has_text(m->media_label) ? m->media_label : "ROM"; }

// Both the height estimate and draw_choosing_rows ask this, so room is reserved exactly when the
// notice can appear.
bool bios_notice(const LauncherModel* m) { return has_text(m->bios_label) && launcher_model_bios_missing(m); }

bool picker_note(const LauncherModel*) { return g_native_picker_failed || !launcher_native_file_picker_available(); }

void text_coloured(const LauncherThemeColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, fui_col(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// PushTextWrapPos takes a position in the window and not a width, so the current cursor X is added
// first.
void wrapped_coloured(const ImVec4& c, const char* text, float width) {
  ImGui::PushStyleColor(ImGuiCol_Text, c);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// ImGui adds the style's vertical item spacing around the dummy, so the visible distance is larger
// than h.
void gap(float h) { ImGui::Dummy(ImVec2(0.0f, h)); }

// The choice of patterns: the host's, else the profile's, else none.
void media_patterns(const LauncherModel* m, const char* const** patterns, int32_t* count, const char** text) {
  *patterns = nullptr;
  *count = 0;
  *text = nullptr;
  // Patterns, count and filter text come from the same source, so a host's patterns are never
  // paired with the profile's description. The text may still be null.
  if (m->rom_patterns && m->rom_pattern_count > 0) {
    *patterns = m->rom_patterns;
    *count = m->rom_pattern_count;
    *text = m->rom_filter_text;
  } else if (m->profile && m->profile->patterns && m->profile->pattern_count > 0) {
    *patterns = m->profile->patterns;
    *count = m->profile->pattern_count;
    *text = m->profile->pattern_text;
  }
}

// Accepts null, which lets rom_pick_request pass the result of getenv unchecked.
bool regular_file(const char* path) { return has_text(path) && platform_file_exists(path); }

// The picture fitted into max_w x max_h keeping its aspect; zero without a size.
ImVec2 fitted(const LauncherTexture& t, float max_w, float max_h) {
  // The smaller of the two scales wins: 600x800 into 300x368 gives min(0.5, 0.46) and so 276x368.
  // Small pictures are scaled up as well: 100x100 becomes 300x300 in the same box.
  if (t.width <= 0 || t.height <= 0) return ImVec2(0.0f, 0.0f);
  const float s = std::min(max_w / float(t.width), max_h / float(t.height));
  return ImVec2(float(t.width) * s, float(t.height) * s);
}

// The cast through uintptr_t works whether ImTextureID is a pointer or an integer in the ImGui
// used.
ImTextureID tex_id(const LauncherTexture& t) { return (ImTextureID)(uintptr_t)t.handle; }

std::string artwork_root(const LauncherModel* m) {
  if (has_text(m->artwork_dir)) return m->artwork_dir;
  std::filesystem::path p = std::filesystem::path(asset("")).lexically_normal();
  // A path ending in a slash has an empty filename, and parent_path then drops just the slash:
  // "/a/b/" becomes "/a/b".
  if (p.filename().empty()) p = p.parent_path();
  return (p / "artwork").string();
}

// The cover the gallery shows, or null: the current one, else the box art.
const LauncherTexture* gallery_picture() {
  // Loaded covers win over the box art. The pointer returned leads into the texture list, so it
  // must not be kept across game_panel_refresh_artwork, which may empty that list.
  if (!g_artwork.textures.empty()) {
    if (g_artwork.index >= g_artwork.textures.size()) g_artwork.index = 0;
    return &g_artwork.textures[g_artwork.index];
  }
  if (g_boxart.handle) return &g_boxart;
  return nullptr;
}

void draw_gallery_modal() {
  const ImGuiIO& io = ImGui::GetIO();
  // The flag is the lasting state and the popup follows it: while gallery_open is set, a popup
  // that is not open gets opened again here.
  if (g_artwork.gallery_open && !ImGui::IsPopupOpen("Cover gallery")) ImGui::OpenPopup("Cover gallery");
  ImGui::SetNextWindowSize(ImVec2(0.8f * io.DisplaySize.x, 0.85f * io.DisplaySize.y), ImGuiCond_Appearing);
  modal_centre_next();
  // EndPopup may be called only after a true result, hence the early return. The title bar's close
  // button clears gallery_open through the pointer.
  if (!ImGui::BeginPopupModal("Cover gallery", &g_artwork.gallery_open, ImGuiWindowFlags_NoSavedSettings)) return;
  const LauncherTexture* pic = gallery_picture();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // Two rows are kept free below the picture for the Close button. The floor of 1 keeps the scale
  // positive in a very small window.
  const float max_h = std::max(1.0f, avail.y - 2.0f * ImGui::GetFrameHeightWithSpacing());
  if (pic) {
    const ImVec2 size = fitted(*pic, avail.x, max_h);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 0.5f * (avail.x - size.x));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // AddImage only paints and takes no room in the layout, so an item of the same size holds the
    // place. Its position is read beforehand because the item moves the cursor, and its sides are
    // at least 1 because ImGui buttons do not accept a zero size.
    fui_imgui_mouse_only_button("##large_cover", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    ImGui::GetWindowDrawList()->AddImage(tex_id(*pic), at, ImVec2(at.x + size.x, at.y + size.y));
  }
  if (ImGui::Button(launcher_i18n_text("Close")) || modal_cancel_pressed()) {
    // Closing the popup alone would not last: with the flag still set, the next draw would open it
    // again.
    g_artwork.gallery_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_gallery(const LauncherModel* model, float g, float h) {
  // Must come before gallery_picture, since a new serial frees the old textures and resets the
  // index.
  game_panel_refresh_artwork(model);
  const LauncherTexture* pic = gallery_picture();
  if (!pic) {
    hero_boxart_centered(LauncherTexture{}, h, g);
    ImGui::TextDisabled("%s", launcher_i18n_text("No readable cover images in this folder."));
    return;
  }
  // Counts only covers from the artwork folder. When the box art stands in for them this is 0, so
  // neither arrows nor a counter appear.
  const uint32_t n = uint32_t(g_artwork.textures.size());
  const float fh = ImGui::GetFrameHeight();
  // Room for one arrow and a 4 pixel gap on each side. With g = 300 and a frame height of 24, side
  // is 28 and the picture may be 244 wide.
  const float side = n >= 2 ? 4.0f + fh : 0.0f;
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const ImVec2 size = fitted(*pic, std::max(g - 2.0f * side, 1.0f), h);
  ImGui::SetCursorScreenPos(ImVec2(top.x + 0.5f * (g - size.x), top.y));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // InvisibleButton does not accept a zero size, so a picture without dimensions gets a plain
  // spacer of the full height instead.
  if (size.x > 0.0f && size.y > 0.0f) {
    ImGui::GetWindowDrawList()->AddImage(tex_id(*pic), at, ImVec2(at.x + size.x, at.y + size.y));
    const bool enlarge = ImGui::InvisibleButton("##enlarge_cover", size);
    fui_imgui_focus_ring_last_item();
    if (enlarge) {
      g_artwork.gallery_open = true;
      ImGui::OpenPopup("Cover gallery");
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_i18n_text("Click to enlarge"));
  } else {
    ImGui::Dummy(ImVec2(0.0f, h));
  }
  // The arrows are placed at absolute positions halfway down the picture, so the cursor below it
  // is saved here and restored before the counter is drawn.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  if (n >= 2) {
    const float y = top.y + 0.5f * h;
    ImGui::SetCursorScreenPos(ImVec2(top.x, y));
    // Adding n before taking 1 away keeps the sum from dropping below zero: with three covers,
    // index 0 goes to (0 + 3 - 1) % 3 = 2.
    if (ImGui::ArrowButton("##cover_previous", ImGuiDir_Left)) g_artwork.index = (g_artwork.index + n - 1) % n;
    ImGui::SetCursorScreenPos(ImVec2(top.x + g - fh, y));
    if (ImGui::ArrowButton("##cover_next", ImGuiDir_Right)) g_artwork.index = (g_artwork.index + 1) % n;
    ImGui::SetCursorScreenPos(after);
    char counter[32];
    std::snprintf(counter, sizeof counter, "%u / %u", g_artwork.index + 1, n);
    const float w = ImGui::CalcTextSize(counter).x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, 0.5f * (g - w)));
    ImGui::TextDisabled("%s", counter);
  }
  draw_gallery_modal();
}

void draw_cartridge_facts(LauncherModel* model, const LauncherTheme* theme, float g) {
  const bool verified = launcher_model_rom_verified(model) != 0;
  char headline[64];
  launcher_model_rom_headline(model, headline, sizeof headline);
  const float lh = ImGui::GetTextLineHeight();
  const float tw = ImGui::CalcTextSize(headline).x;
  // Centres mark, 6 pixel gap and headline as one group, counting the mark as one line height
  // wide: with g = 300, a line height of 16 and a text width of 100 the indent is (300 - 122) / 2
  // = 89. A headline that is too wide starts at the left edge.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (g - (6.0f + lh + tw)) * 0.5f));
  state_mark(verified, theme);
  ImGui::SameLine(0.0f, 6.0f);
  text_coloured(verified ? theme->good : theme->warn, headline);
  // The button for copying the report comes with the note, so a ROM without a note offers neither.
  if (has_text(model->rom_note)) {
    gap(4.0f);
    wrapped_coloured(fui_col(theme->text_muted), model->rom_note, g);
    if (small_button(launcher_i18n_text("Copy details"))) {
      char report[2048];
      launcher_model_rom_report(model, report, sizeof report);
      SDL_SetClipboardText(report);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_i18n_text("Copy this file's checksums and the required ROM"));
  }
  gap(10.0f);
  if (ImGui::BeginTable("meta", 2, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76.0f);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    if (has_text(model->region)) kv_row("Region", model->region, theme, false, false);
    kv_row("File", model->rom_name, theme, false, false);
    ImGui::EndTable();
  }
}

void draw_choosing_rows(LauncherModel* model, const LauncherTheme* theme, float g) {
  gap(12.0f);
  if (model->media_locked) {
    ImGui::TextDisabled("%s", launcher_i18n_text(
                                  "This disc was chosen before the game started. To change it, quit and start again."));
  } else {
    const char* noun = launcher_i18n_text(media_noun(model));
    const bool sbi = model->sbi_merge != nullptr;
    // Zero stands for a single disc and keeps the number out of the label and the title.
    const int32_t number = launcher_model_disc_count(model) > 1
                               ? launcher_model_disc_number(model, launcher_model_disc_selected(model))
                               : 0;
    char label[48];
    // snprintf returns the length the full text would have had, so n is both the place to append
    // at and the test for truncation. "Browse For Disc" gives 15 and " 2" is written from there;
    // once n reaches 48 the later parts are left out, because writing at label + n would pass the
    // end of the buffer.
    int n = std::snprintf(label, sizeof label, "%s %s", launcher_i18n_text("Browse For"), noun);
    if (number > 0 && n >= 0 && size_t(n) < sizeof label)
      n += std::snprintf(label + n, sizeof label - size_t(n), " %d", number);
    if (sbi && n >= 0 && size_t(n) < sizeof label) std::snprintf(label + n, sizeof label - size_t(n), " / SBI");
    const char* const* patterns;
    int32_t count;
    const char* text;
    media_patterns(model, &patterns, &count, &text);
    if (ImGui::Button(label, ImVec2(g, 34.0f))) {
      char title[128];
      if (number > 0)
        std::snprintf(title, sizeof title, "Select %s %d", noun, number);
      else
        std::snprintf(title, sizeof title, "Select %s%s", noun, sbi ? " / SBI" : "");
      request_rom_picker(model, title, patterns, count, text, false);
    }
    if (picker_note(model)) {
      text_coloured(theme->text_muted, g_native_picker_failed ? "The desktop file picker could not run."
                                                              : "No desktop file picker (zenity/kdialog) found.");
      char builtin[64];
      std::snprintf(builtin, sizeof builtin, "%s %s (built-in)", launcher_i18n_text("Browse For"), noun);
      if (button_fit(builtin, ImVec2(g, 28.0f))) {
        char title[128];
        std::snprintf(title, sizeof title, "Select %s", noun);
        // Builds the same request as the main button but hands it to open_builtin_picker directly,
        // where request_rom_picker goes through ui_pick.
        PickRequest request = rom_pick_request(model, title, patterns, count, text, false);
        // A null path leaves the current choice alone. The lambda holds the bare model pointer, so
        // the model must live until the pick has ended.
        request.completion = [model](const char* path) {
          if (path) launcher_model_set_rom(model, path);
        };
        open_builtin_picker(model, std::move(request));
      }
    }
  }
  if (bios_notice(model)) {
    gap(10.0f);
    char line[320];
    std::snprintf(line, sizeof line, "%s %s", model->bios_label, launcher_i18n_text("required"));
    wrapped_coloured(fui_col(theme->warn), line, g);
    if (model->bios_status[0]) wrapped_coloured(fui_col(theme->text_muted), model->bios_status, g);
    wrapped_coloured(fui_col(theme->text_muted), launcher_i18n_text("Select it in Settings > System."), g);
  }
  if (model->error_text[0]) wrapped_coloured(fui_col(theme->warn), model->error_text, g);
  if (model->msu1_prompt_pending) {
    gap(10.0f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, fui_col(theme->panel_raised));
    ImGui::PushStyleColor(ImGuiCol_Border, fui_col(theme->warn));
    if (fui_imgui_begin_child_auto("msu1_patch_block", true,
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
      const float w = ImGui::GetContentRegionAvail().x;
      text_coloured(theme->warn, "MSU-1 patch available");
      wrapped_coloured(fui_col(theme->text_muted),
                       has_text(model->msu1_note) ? model->msu1_note
                                                  : "An MSU-1 patch exists for this game. Patch a copy beside your "
                                                    "ROM (the original is never modified)?",
                       w);
      gap(8.0f);
      if (ImGui::Button(launcher_i18n_text("Patch ROM"), ImVec2(w, 32.0f))) launcher_model_apply_msu1_patch(model);
      gap(theme->space_xs);
      if (ImGui::Button(launcher_i18n_text("Skip (Play Unpatched)"), ImVec2(w, 32.0f)))
        launcher_model_skip_msu1_patch(model);
    }
    // The end call and the two colour pops stand outside the condition because ImGui wants a child
    // ended and its style stack balanced even when the child's contents are skipped.
    fui_imgui_end_child_auto();
    ImGui::PopStyleColor(2);
  }
  if (model->has_save || has_text(model->password_file)) {
    gap(8.0f);
    ImGui::PushStyleColor(ImGuiCol_Separator, fui_col(theme->border));
    ImGui::Separator();
    ImGui::PopStyleColor();
    gap(6.0f);
    draw_save_row(model, theme);
  }
}

}  // namespace

namespace launcher_artwork {

// Sorts covers by words in the file name alone, without regard to ASCII case; folder names do not
// count. The first match decides, so "Back-Disc.PNG" gets 1 and not 2, and names with none of the
// words come last.
int rank(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (name.find("front") != std::string::npos) return 0;
  if (name.find("back") != std::string::npos) return 1;
  if (name.find("disc") != std::string::npos) return 2;
  return 3;
}

namespace {

// The key becomes a folder name under the artwork root. Refusing slashes and a leading dot, and
// with it "..", keeps the joined path one level below that root. "ABCD-123.45" passes, while an
// empty key, as before a disc is known, does not.
bool valid_key(const std::string& key) {
  if (key.empty() || key.size() > 64 || key[0] == '.') return false;
  for (char c : key) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Only the last dot counts: "front.JPG" is accepted and "front.jpg.bak" is not.
bool cover_extension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot) return false;
  std::string ext(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga";
}

struct Listing {
  std::string folder;
  std::vector<std::string> files;
};

// Collects one folder entry into the Listing passed as user. It returns 1 for entries it skips as
// well as for those it keeps, so an unfit file is not reported differently from a good one.
int visit(void* user, const char* name, PlatformEntryKind kind) {
  Listing* l = static_cast<Listing*>(user);
  if (kind != PLATFORM_ENTRY_FILE || !cover_extension(name)) return 1;
  const std::string path = l->folder + "/" + name;
  if (platform_path_is_link(path.c_str())) return 1;
  uint64_t size = 0;
  // The file is opened only to learn that it is a regular file and how large it is. The descriptor
  // is closed at once, and the loader later opens the path by itself.
  const int fd = platform_file_open_regular(path.c_str(), &size);
  if (fd < 0) return 1;
  platform_file_close(fd);
  if (size <= kArtworkFileLimit) l->files.push_back(path);
  return 1;
}

}  // namespace

// Returns the cover paths in display order. A refused key, a path that cannot be made absolute and
// a folder that cannot be listed all give an empty list, which the caller cannot tell from a
// folder without covers.
std::vector<std::string> scan(const std::string& root, const std::string& key) {
  if (!valid_key(key)) return {};
  const std::string joined = root.empty() ? key : root + "/" + key;
  char folder[4096];
  if (!platform_path_absolute(joined.c_str(), folder, sizeof folder)) return {};
  Listing listing;
  listing.folder = folder;
  // visit puts its own slash before each name, so a trailing one is removed to avoid a double
  // slash in the paths.
  if (!listing.folder.empty() && listing.folder.back() == '/') listing.folder.pop_back();
  if (!platform_folder_each(folder, visit, &listing)) return {};
  // Folder listings come in no fixed order, so ties in rank are settled by path. "b_front.png",
  // "a_back.png" and "a_front.jpg" become a_front, b_front, a_back.
  std::sort(listing.files.begin(), listing.files.end(), [](const std::string& a, const std::string& b) {
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a < b;
  });
  return listing.files;
}

}  // namespace launcher_artwork

// Estimates the height of all that is drawn besides the picture, from fixed amounts per block. A
// block added to or resized in the drawing functions needs the same change here, or the picture
// gets too much or too little room. A cartridge with a save needs 198 + 96 = 294, and a game of
// two discs without one 372 + 62 = 434.
float game_panel_reserved_height(const LauncherModel* m) {
  const bool disc = disc_profile(m);
  const float g = ImGui::GetContentRegionAvail().x;
  float r = disc ? 372.0f : 198.0f;
  if (launcher_model_disc_count(m) > 1) r += 62.0f;
  if (m->has_save) r += 96.0f;
  if (has_text(m->password_file)) r += 96.0f;
  if (bios_notice(m)) r += 110.0f;
  if (m->msu1_prompt_pending) r += 198.0f;
  if (picker_note(m)) r += 84.0f;
  // The text is measured with the panel's width as its wrap width, so a long message reserves as
  // many lines as it will take.
  if (m->error_text[0]) r += ImGui::CalcTextSize(m->error_text, nullptr, false, g).y + ImGui::GetStyle().ItemSpacing.y;
  if (!disc && m->rom_note[0]) r += ImGui::CalcTextSize(m->rom_note, nullptr, false, g).y + 40.0f;
  return r;
}

// Zero tells the caller to leave the picture out. With a padding of 8 and 294 reserved, a visible
// height of 700 leaves 390 and is cut to 368, 500 leaves 190, and 400 leaves 90, which is under
// the minimum and becomes 0.
float game_panel_picture_height(float visible_h, float pad_y, float reserved) {
  float h = visible_h - 2.0f * pad_y - reserved;
  if (h > kPictureMax) h = kPictureMax;
  return h < kPictureMin ? 0.0f : h;
}

void game_panel_refresh_artwork(const LauncherModel* model) {
  const std::string key = model->disc_serial;
  // The panel calls this on every draw with a picture, so an unchanged serial must cost nothing.
  // Files added to the folder later are therefore not seen until the serial changes.
  if (key == g_artwork.key) return;
  // The list owns the texture handles, so they are released before the entries that hold them are
  // cleared.
  for (LauncherTexture& t : g_artwork.textures) launcher_texture_free(&t);
  g_artwork.textures.clear();
  g_artwork.files.clear();
  g_artwork.index = 0;
  g_artwork.gallery_open = false;
  // Stored before the scan and whatever its result, so a serial without covers is looked up once
  // and not on each draw.
  g_artwork.key = key;
  g_artwork.files = launcher_artwork::scan(artwork_root(model), key);
  uint64_t pixels = 0;
  for (const std::string& file : g_artwork.files) {
    LauncherTexture t{};
    launcher_texture_load(&t, file.c_str());
    // Files that do not load are passed over but stay in g_artwork.files, so an index into the
    // textures does not fit the file list.
    if (!t.handle) continue;
    // A negative side would turn into a huge unsigned number, so it is counted as zero.
    const uint64_t area = uint64_t(std::max(t.width, 0)) * uint64_t(std::max(t.height, 0));
    // A picture over the budget is freed but the loop goes on, so a smaller one after it may still
    // fit: with a budget of 10, areas of 6, 5 and 4 keep the first and the third. Since the files
    // are sorted by rank, front covers get the budget first.
    if (pixels + area <= kArtworkPixelBudget) {
      pixels += area;
      g_artwork.textures.push_back(t);
    } else {
      launcher_texture_free(&t);
    }
  }
}

void hero_boxart_centered(const LauncherTexture& tex, float height, float width) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 cur = ImGui::GetCursorScreenPos();
  const LauncherTheme& th = *g_th;
  if (tex.handle && tex.width > 0 && tex.height > 0) {
    float h = height;
    float w = height / float(tex.height) * float(tex.width);
    const float avail = ImGui::GetContentRegionAvail().x;
    // The height decides first and the width corrects it: 800x600 at a height of 368 would be
    // about 491 wide, so with 300 available it becomes 300x225.
    if (w > avail) {
      w = avail;
      h = w / float(tex.width) * float(tex.height);
    }
    const ImVec2 a(cur.x + std::max(0.0f, 0.5f * (width - w)), cur.y);
    const ImVec2 b(a.x + w, a.y + h);
    dl->AddImageRounded(tex_id(tex), a, b, ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), IM_COL32_WHITE, 4.0f);
    dl->AddRect(a, b, u32(th.border), 4.0f, 0, 1.0f);
    ImGui::SetCursorScreenPos(a);
    ImGui::Dummy(ImVec2(w, h));
    return;
  }
  const float l = std::min(width, 0.72f * height);
  const ImVec2 a(cur.x + std::max(0.0f, 0.5f * (width - l)), cur.y);
  const ImVec2 b(a.x + l, a.y + height);
  dl->AddRectFilled(a, b, u32(th.panel_raised), 6.0f);
  dl->AddRect(a, b, u32(th.border), 6.0f, 0, 1.0f);
  const float r = 0.52f * l;
  const ImVec2 t(0.52f * l, 1.04f * r);
  const ImVec2 c(0.5f * (a.x + b.x), 0.5f * (a.y + b.y));
  const ImVec2 bmin(c.x - 0.5f * t.x, c.y - 0.5f * t.y);
  const ImVec2 bmax(c.x + 0.5f * t.x, c.y + 0.5f * t.y);
  dl->AddRectFilled(bmin, bmax, u32(th.accent_deep), 0.1f * r);
  // The body is r wide, so the three bars cover 0.20 to 0.32, 0.44 to 0.56 and 0.68 to 0.80 of it,
  // evenly about the centre. Each starts a little above the body's top edge.
  for (int i = 0; i < 3; ++i) {
    const float x = bmin.x + (0.2f + 0.24f * float(i)) * r;
    dl->AddRectFilled(ImVec2(x, bmin.y - 0.05f * 1.04f * r), ImVec2(x + 0.12f * t.x, bmin.y + 0.1f * t.y),
                      u32(th.accent), 0.03f * r);
  }
  dl->AddRectFilled(ImVec2(bmin.x + t.x * 0.16f, bmin.y + t.y * 0.3f), ImVec2(bmax.x - t.x * 0.16f, bmax.y - t.y * 0.16f),
                    u32(th.panel), 0.04f * r);
  // Draw list calls do not move the layout cursor, so the card's area is claimed by an item
  // afterwards; otherwise the next widget would be drawn over it.
  ImGui::SetCursorScreenPos(a);
  ImGui::Dummy(ImVec2(l, height));
}

void draw_verdict_block(LauncherModel* model, const LauncherTheme* theme, float width) {
  const bool media = model->rom_selected != 0;
  const char* text;
  const LauncherTexture* icon;
  ImVec4 colour;
  // Having no disc is tested before the verdict, so a value left in disc_verdict cannot show
  // without a selection. Verdicts outside 1 to 3 end up as not recognized.
  if (!media) {
    text = "No disc selected";
    icon = &g_verdict_none;
    colour = fui_col(theme->text_muted);
  } else if (model->disc_verdict == 1) {
    text = "Disc verified";
    icon = &g_verdict_ok;
    colour = fui_col(theme->good);
  } else if (model->disc_verdict == 2) {
    text = "Disc verified (warnings)";
    icon = &g_verdict_warn;
    colour = fui_col(theme->warn);
  } else if (model->disc_verdict == 3) {
    text = "Disc verification failed";
    icon = &g_verdict_bad;
    colour = kFailedColour;
  } else {
    text = "Disc not recognized";
    icon = &g_verdict_none;
    colour = fui_col(theme->warn);
  }
  // The literals above are the lookup keys, so translation happens once, after the choice.
  text = launcher_i18n_text(text);
  const float ih = ImGui::GetTextLineHeight() * 1.35f;
  const bool has_icon = icon->handle && icon->width > 0 && icon->height > 0;
  // The icon's height follows the font and its width keeps the aspect. Without a texture a square
  // of that height is assumed, so the line stays roughly centred.
  const float iw = has_icon ? ih * float(icon->width) / float(icon->height) : ih;
  const float tw = ImGui::CalcTextSize(text).x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, 0.5f * (width - (iw + 6.0f + tw))));
  if (has_icon) {
    ImGui::Image(tex_id(*icon), ImVec2(iw, ih));
  } else if (media) {
    state_mark(model->disc_verdict == 1, theme);
  } else {
    ImGui::Dummy(ImVec2(iw, ih));
  }
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
  gap(8.0f);

  const int32_t discs = launcher_model_disc_count(model);
  if (!model->media_locked && discs > 1) {
    text_coloured(theme->text_muted, launcher_i18n_text("Disc Selection"));
    gap(4.0f);
    const int32_t selected = launcher_model_disc_selected(model);
    ImGui::SetNextItemWidth(width);
    const char* shown = selected >= 0 ? launcher_model_disc_label(model, selected) : "";
    if (ImGui::BeginCombo("##disc_selection", shown ? shown : "")) {
      for (int32_t i = 0; i < discs; ++i) {
        const bool is = i == selected;
        // Labels may be equal, and the index keeps the entries' ImGui IDs apart.
        ImGui::PushID(i);
        if (ImGui::Selectable(launcher_model_disc_label(model, i), is)) launcher_model_select_disc(model, i);
        if (is) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    gap(10.0f);
  }

  const bool region_style = model->profile && model->profile->checklist_style;
  // Wide enough for the translated "ISO header" plus 18 pixels, and at least 96, so a longer
  // translation widens the column.
  const float kw = std::max(96.0f, ImGui::CalcTextSize(launcher_i18n_text("ISO header")).x + 18.0f);
  if (ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp)) {
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, kw);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28.0f);
    const bool region_known = model->disc_region[0] != 0;
    const char* region = region_known ? model->disc_region : kDash;
    const bool image_ok = model->disc_region_matches != 0;
    if (region_style) {
      if (!media) {
        kv_row("Region", kDash, theme, false, false);
        kv_row("Disc image", kDash, theme, false, false);
      } else {
        kv_row("Region", region, theme, true, region_known);
        kv_row("Disc image", image_ok ? "Matches" : "Mismatch", theme, true, image_ok);
      }
    } else if (!media) {
      kv_row("Serial", kDash, theme, false, false);
      kv_row("Region", kDash, theme, false, false);
      kv_row("ISO header", kDash, theme, false, false);
      kv_row("SBI File", kDash, theme, false, false);
    } else {
      const bool serial = model->disc_serial[0] != 0;
      kv_row("Serial", serial ? model->disc_serial : kDash, theme, true, serial);
      kv_row("Region", region, theme, true, region_known);
      kv_row("ISO header", image_ok ? "OK" : "Mismatch", theme, true, image_ok);
      if (model->disc_sbi_state == 2)
        kv_row("SBI File", "OK", theme, true, true);
      else if (model->disc_sbi_state == 1)
        kv_row("SBI File", "Missing", theme, true, false);
      else
        kv_row("SBI File", "N/A", theme, false, false);
    }
    if (model->netplay_available && media) {
      // Declared outside the branches because value may point into it until the row is drawn.
      char count[16];
      const char* value = "";
      if (model->disc_tracks > 0) {
        std::snprintf(count, sizeof count, "%d", model->disc_tracks);
        value = count;
      } else if (has_text(model->disc_note)) {
        value = kDash;
      }
      kv_row("Tracks", value, theme, model->disc_tracks_ok != 0, true);
    }
    ImGui::EndTable();
  }
  if (model->netplay_available && media && has_text(model->disc_note) && !model->disc_tracks_ok) {
    gap(4.0f);
    wrapped_coloured(fui_col(theme->warn), model->disc_note, width);
  }
}

namespace {

// The ROM the run began with, kept per run (context), for the in-game note.
char s_run_rom[sizeof(LauncherModel::rom_path)];
// Only compared and never followed. It starts as null, so the first draw under a real context
// always records the path.
const ImGuiContext* s_run_rom_context = nullptr;

// Over a running game a new choice changes nothing until the next start.
void draw_next_start_note(const LauncherModel* model, const LauncherTheme* theme, float g) {
  // The path is recorded before the in_game test, on the first draw in a context. Recording it
  // only once the note is needed would store the new choice, and the comparison would never find a
  // difference.
  if (ImGui::GetCurrentContext() != s_run_rom_context) {
    s_run_rom_context = ImGui::GetCurrentContext();
    std::snprintf(s_run_rom, sizeof s_run_rom, "%s", model->rom_path);
  }
  if (!model->in_game || std::strcmp(s_run_rom, model->rom_path) == 0) return;
  wrapped_coloured(fui_col(theme->text_muted),
                   launcher_i18n_text("The running game is unchanged: this choice applies at the next start."), g);
}

}  // namespace

void draw_game_panel(LauncherModel* model, const LauncherTheme* theme, bool fill) {
  if (!model || !theme) return;
  const bool visible = fill ? fui_imgui_begin_child("game", ImVec2(0.0f, 0.0f), true)
                            : fui_imgui_begin_child_auto("game", true);
  if (visible) {
    const float g = ImGui::GetContentRegionAvail().x;
    // Computed inside the child because game_panel_reserved_height reads the available width,
    // which must be the panel's own for wrapped text to be measured correctly.
    const float h = game_panel_picture_height(g_game_visible_h, ImGui::GetStyle().WindowPadding.y,
                                              game_panel_reserved_height(model));
    if (disc_profile(model)) {
      if (h > 0.0f) {
        draw_gallery(model, g, h);
        gap(10.0f);
      }
      draw_verdict_block(model, theme, g);
      gap(10.0f);
      if (ImGui::BeginTable("meta", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76.0f);
        ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
        kv_row("File", model->rom_name, theme, false, false);
        ImGui::EndTable();
      }
    } else {
      if (h > 0.0f) {
        hero_boxart_centered(g_boxart, h, g);
        gap(10.0f);
      }
      draw_cartridge_facts(model, theme, g);
    }
    draw_choosing_rows(model, theme, g);
    draw_next_start_note(model, theme, g);
  }
  // Runs even when the child is not visible, and must match the begin call chosen by fill above.
  if (fill)
    ImGui::EndChild();
  else
    fui_imgui_end_child_auto();
}

void panel_game_draw(LauncherModel* model, const LauncherTheme* theme) { draw_game_panel(model, theme, g_game_fill_h); }

// Fills in a request without a completion, which the caller must add before handing it on. Null
// patterns, and null entries among them, are left out.
PickRequest rom_pick_request(const LauncherModel* model, const char* title, const char* const* patterns,
                             int32_t count, const char* description, bool in_setup) {
  PickRequest r;
  r.mode = 0;
  r.title = has_text(title) ? title : "Select game file";
  for (int32_t i = 0; patterns && i < count; ++i)
    if (patterns[i]) r.patterns.push_back(patterns[i]);
  if (description) r.description = description;
  const char* hint = std::getenv("FERROX_DISC_HINT");
  // The picker starts at the current ROM if that file still exists, else at the file named by
  // FERROX_DISC_HINT. If neither exists, start_path keeps its default.
  if (model && regular_file(model->rom_path))
    r.start_path = model->rom_path;
  else if (regular_file(hint))
    r.start_path = hint;
  r.in_setup = in_setup;
  return r;
}

// The completion may run after this call has returned, so it captures the model by pointer and
// none of the other arguments. A null path changes nothing.
void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int32_t count,
                        const char* description, bool in_setup) {
  PickRequest r = rom_pick_request(model, title, patterns, count, description, in_setup);
  r.completion = [model](const char* path) {
    if (path) launcher_model_set_rom(model, path);
  };
  ui_pick(model, std::move(r));
}
