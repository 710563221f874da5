// The file and folder pickers. Sections: shared state, the desktop dialog
// (started by ui_pick, polled once a frame by the run loop), the built-in
// browser (opening, matching, listing, contents, finishing).
#include "launcher/screens/fui_pickers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_pickers.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_pickers_internal.h"
#include "platform/dialog.h"
#include "platform/files.h"

// ---- Shared state ---------------------------------------------------------------------

char g_pick_buf[512];
// Set when a desktop dialog was expected but the request's mode was out of range, the dialog could
// not start, or it failed while running. In each case the built-in browser takes over the request.
bool g_native_picker_failed = false;
// The single built-in browser. Its open flag decides whether anything is drawn, and its patterns
// also drive builtin_picker_matches.
BuiltinPicker g_picker;

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Only A to Z change, so the bytes of multi-byte UTF-8 characters pass through untouched and
// letters such as accented capitals still compare by case.
std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// The part after the last "/".
std::string file_name_of(const std::string& path) {
  // A path ending in a slash gives an empty name, which press_action relies on to refuse "/saves/"
  // as a save target.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string current_folder() {
  char cwd[1024];
  return platform_path_absolute(".", cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

// Text longer than the buffer is cut to cap - 1 bytes and still terminated.
void copy_text(char* out, size_t cap, const std::string& text) { snprintf(out, cap, "%s", text.c_str()); }

// Replacing the whole state also discards a stored completion without calling it, so
// builtin_picker_finish takes the completion out first.
void reset_picker() { g_picker = BuiltinPicker{}; }

// ---- The run's frames --------------------------------------------------------------------
// The pickers ride on the Dear ImGui context of the run that asked: each of
// its frames polls the desktop dialog, and its destruction (the run's end)
// ends the dialog and closes the browser.

void on_new_frame(ImGuiContext*, ImGuiContextHook*) { ui_pick_poll(); }
void on_shutdown(ImGuiContext*, ImGuiContextHook*) { ui_pick_shutdown(); }

// Adds the two hooks at most once per context. They are added together, so finding on_new_frame
// means the shutdown hook is there too. Without a current context nothing is added, and the call
// is repeated on the next request.
void hook_current_context() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx) return;
  for (const ImGuiContextHook& h : ctx->Hooks)
    if (h.Callback == on_new_frame) return;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_NewFramePost;
  hook.Callback = on_new_frame;
  ImGui::AddContextHook(ctx, &hook);
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.Callback = on_shutdown;
  ImGui::AddContextHook(ctx, &hook);
}

// ---- The desktop dialog ----------------------------------------------------------------

// The request whose desktop dialog is open.
struct PendingDialog {
  bool running = false;
  PlatformDialog dialog;
  // Kept only to be handed to the built-in browser if the dialog fails.
  LauncherModel* model = nullptr;
  PickRequest request;
  std::string title;  // the title the dialog was given
};
PendingDialog s_dialog;

const char* default_title(int32_t mode) {
  return mode == 2 ? "Select folder" : mode == 1 ? "Save file" : "Select file";
}

// Ends a running dialog; its completion is dropped.
void drop_dialog() {
  // The cancel must come before the reset, which overwrites the handle needed to reach the dialog.
  if (s_dialog.running) platform_dialog_cancel(&s_dialog.dialog);
  s_dialog = PendingDialog{};
}

// Starts the desktop dialog for the request; false when none could start.
bool start_dialog(LauncherModel* model, PickRequest& request) {
  std::string joined;
  // Joins the patterns with semicolons and skips empty ones: "*.gba", "", "*.zip" becomes
  // "*.gba;*.zip".
  for (const std::string& p : request.patterns) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += ';';
    joined += p;
  }
  const std::string title = request.title.empty() ? default_title(request.mode) : request.title;
  // The filter holds bare pointers into joined and request.description, so both must stay alive
  // and unchanged until platform_dialog_start has returned.
  const PlatformFileFilter filter = {request.description.empty() ? "Files" : request.description.c_str(),
                                     joined.c_str()};
  PlatformDialogRequest dialog;
  dialog.kind = request.mode == 2 ? PLATFORM_DIALOG_FOLDER : request.mode == 1 ? PLATFORM_DIALOG_SAVE
                                                                               : PLATFORM_DIALOG_OPEN;
  dialog.title = title.c_str();
  // A start path is passed on only for folder requests; open and save dialogs begin wherever the
  // platform puts them.
  if (request.mode == 2 && !request.start_path.empty()) dialog.start_folder = request.start_path.c_str();
  if (request.mode != 2 && !joined.empty()) {
    dialog.filters = &filter;
    dialog.filter_count = 1;
  }
  PlatformDialog started;
  if (!platform_dialog_start(&started, dialog)) return false;
  s_dialog.running = true;
  s_dialog.dialog = started;
  s_dialog.model = model;
  // The request is moved only after the dialog has started. On the false return above it is still
  // whole, and ui_pick can give it to the built-in browser.
  s_dialog.request = std::move(request);
  s_dialog.title = title;
  return true;
}

// ---- The built-in browser ---------------------------------------------------------------

bool exists(const std::string& path) {
  return platform_file_exists(path.c_str()) || platform_folder_exists(path.c_str());
}

std::string absolute_of(const std::string& path) {
  char out[1024];
  // Falls back to the path as given when it cannot be made absolute.
  return platform_path_absolute(path.c_str(), out, sizeof out) ? std::string(out) : path;
}

struct ListState {
  std::string folder;
  int32_t mode;
  std::vector<PickerEntry>* out;
};

// Collects one folder entry into the list. It returns 1 for skipped and listed entries alike.
int visit_entry(void* user, const char* name, PlatformEntryKind kind) {
  ListState* list = static_cast<ListState*>(user);
  if (!strcmp(name, ".") || !strcmp(name, "..")) return 1;
  const std::string path = join(list->folder, name);
  bool folder = kind == PLATFORM_ENTRY_FOLDER;
  if (kind == PLATFORM_ENTRY_LINK || kind == PLATFORM_ENTRY_OTHER) {
    // The kind of what a link names; a dangling one is left out.
    folder = platform_folder_exists(path.c_str());
    if (!folder && platform_path_missing(path.c_str())) return 1;
  }
  // Folders are listed in every mode so the user can navigate; files are left out when choosing a
  // folder. The pattern test reads g_picker, not the ListState, so a listing depends on the
  // browser's current filter.
  if (folder || (list->mode != 2 && builtin_picker_matches(path.c_str()))) list->out->push_back({path, folder});
  return 1;
}

// Folders come before files, then names compare without regard to ASCII case. Names differing only
// in case count as equal, and std::sort promises no order between them.
bool entry_before(const PickerEntry& a, const PickerEntry& b) {
  if (a.folder != b.folder) return a.folder;
  return lower_ascii(file_name_of(a.path)) < lower_ascii(file_name_of(b.path));
}

// The index counts colours from bg, which is 0, so the numbers 7, 12 and 14 used below depend on
// the order in which the theme declares its colour fields.
ImVec4 colour(const LauncherTheme* theme, int index) {
  const LauncherThemeColor* colours = &theme->bg;
  return fui_col(colours[index]);
}

// "Label (*.a;*.b)": a filter as the browser shows it.
std::string filter_text(const std::string& description, const std::vector<std::string>& patterns) {
  std::string joined;
  for (const std::string& p : patterns) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += ';';
    joined += p;
  }
  if (joined.empty()) return description;
  return description.empty() ? joined : description + " (" + joined + ")";
}

// "Showing:" with the filter in use, a choice among them when several are offered.
void draw_filter_line(const LauncherTheme* theme) {
  if (g_picker.filters.size() < 2) {
    if (!g_picker.description.empty())
      ImGui::TextColored(colour(theme, 12), "Showing: %s",
                         filter_text(g_picker.description, g_picker.patterns).c_str());
    return;
  }
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(colour(theme, 12), "Showing:");
  ImGui::SameLine();
  const int32_t count = static_cast<int32_t>(g_picker.filters.size());
  // The clamp keeps the index inside the list, which holds at least two filters at this point.
  const int32_t now = std::clamp(g_picker.filter, 0, count - 1);
  const PickFilter& shown = g_picker.filters[size_t(now)];
  ImGui::SetNextItemWidth(std::min(500.0f, ImGui::GetContentRegionAvail().x));
  // A closed combo returns here because EndCombo may be called only after BeginCombo returned
  // true.
  if (!ImGui::BeginCombo("##builtin_picker_filter", filter_text(shown.description, shown.patterns).c_str())) return;
  for (int32_t i = 0; i < count; ++i) {
    const PickFilter& f = g_picker.filters[size_t(i)];
    // The index keeps the ids apart when two filters produce the same text.
    ImGui::PushID(i);
    if (ImGui::Selectable(filter_text(f.description, f.patterns).c_str(), i == now)) {
      g_picker.filter = i;
      // Copying the chosen filter into patterns and description is what puts it to use: the
      // listing drawn later in this frame, the check in press_action and its error text read those
      // two. The selection is left as it is.
      g_picker.patterns = f.patterns;
      g_picker.description = f.description;
      g_picker.error[0] = 0;
    }
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

// The action button's press: a refusal goes into the error line.
void press_action(bool in_popup) {
  // Collects the accepted path. Every refusal returns with the browser still open and an error to
  // show; only a path that passed its mode's checks reaches the finish at the end.
  std::string done;
  if (g_picker.mode == 2) {
    if (!platform_folder_exists(g_picker.folder)) {
      copy_text(g_picker.error, sizeof g_picker.error, tr("Open an existing folder first."));
      return;
    }
    done = g_picker.folder;
  } else if (g_picker.mode == 1) {
    std::string target = g_picker.selection;
    if (target.empty() || file_name_of(target).empty()) {
      copy_text(g_picker.error, sizeof g_picker.error, tr("Type a file name to save as."));
      return;
    }
    // A name without a leading slash is taken relative to the shown folder: "new.sav" in "/saves"
    // becomes "/saves/new.sav".
    if (target[0] != '/') target = join(g_picker.folder, target);
    std::string parent = builtin_picker_parent(target);
    if (parent.empty()) parent = g_picker.folder;
    if (!platform_folder_exists(parent.c_str())) {
      copy_text(g_picker.error, sizeof g_picker.error, tr("That folder does not exist."));
      return;
    }
    // Tested before the overwrite step, so a request that keeps existing files is refused at each
    // press and is not offered Overwrite.
    if (exists(target) && g_picker.keep_existing) {
      copy_text(g_picker.error, sizeof g_picker.error, tr("That file already exists. Choose a new name."));
      return;
    }
    // Overwriting takes two presses. The first sets the flag and reports, which also turns the
    // button's label to Overwrite; the next finds the flag set and goes on. Typing in the name
    // field clears it.
    if (exists(target) && !g_picker.overwrite_confirmed) {
      g_picker.overwrite_confirmed = true;
      copy_text(g_picker.error, sizeof g_picker.error,
                tr("That file already exists. Press Overwrite to replace it."));
      return;
    }
    done = target;
  } else {
    // The pattern is tested again because the selection may have been typed by hand, or the filter
    // changed after the file was clicked.
    if (!platform_file_exists(g_picker.selection) || !builtin_picker_matches(g_picker.selection)) {
      if (!g_picker.description.empty())
        snprintf(g_picker.error, sizeof g_picker.error, "Select an existing file matching: %s",
                 g_picker.description.c_str());
      else
        copy_text(g_picker.error, sizeof g_picker.error, tr("Select an existing file of the right type."));
      return;
    }
    done = g_picker.selection;
  }
  // The popup is closed first, while it is still the current one, since the completion run by the
  // finish may itself open another picker. The path is passed from the local string because the
  // finish clears g_picker before using it.
  if (in_popup) ImGui::CloseCurrentPopup();
  builtin_picker_finish(done.c_str());
}

}  // namespace

// ---- Requests ---------------------------------------------------------------------------

void ui_pick(LauncherModel* model, PickRequest request) {
  // A new request cancels a dialog still running, and that dialog's completion is not called.
  drop_dialog();
  // Without the hooks no frame would poll the dialog, and its answer would not be delivered.
  hook_current_context();
  if (launcher_native_file_picker_available()) {
    if (request.mode >= 0 && request.mode <= 2) {
      // One request at a time: an open browser gives way to the dialog.
      if (g_picker.open) reset_picker();
      // On success the answer arrives in a later frame through ui_pick_poll. On failure the
      // request is untouched and falls through to the browser.
      if (start_dialog(model, request)) return;
    }
    g_native_picker_failed = true;
  }
  open_builtin_picker(model, std::move(request));
}

void ui_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                  const char* description, PickCompletion completion) {
  PickRequest request;
  request.mode = 0;
  // A null title becomes empty, which later selects the default title for the mode.
  request.title = title ? title : "";
  request.patterns = std::move(patterns);
  request.description = description ? description : "";
  request.completion = std::move(completion);
  ui_pick(model, std::move(request));
}

void ui_pick_folder(LauncherModel* model, const char* title, PickCompletion completion) {
  PickRequest request;
  request.mode = 2;
  request.title = title ? title : "";
  request.completion = std::move(completion);
  ui_pick(model, std::move(request));
}

// Runs after each new frame and does nothing until the dialog has ended; then the completion is
// called once or the request moves to the built-in browser.
void ui_pick_poll() {
  if (!s_dialog.running) return;
  const PlatformDialogStatus status = platform_dialog_poll(&s_dialog.dialog);
  if (status == PLATFORM_DIALOG_RUNNING) return;
  // The ended dialog is moved to a local and the shared state cleared before any completion runs.
  // A completion may call ui_pick, which would otherwise cancel this finished dialog, and whose
  // new dialog would be wiped by a later reset. The explicit reset is needed because moving leaves
  // the running flag set.
  PendingDialog ended = std::move(s_dialog);
  s_dialog = PendingDialog{};
  // Emptied first so that a dialog closed without a choice reports null, not an earlier answer.
  g_pick_buf[0] = 0;
  if (status == PLATFORM_DIALOG_FAILED) {
    g_native_picker_failed = true;
    open_builtin_picker(ended.model, std::move(ended.request));
    return;
  }
  if (status == PLATFORM_DIALOG_CHOSEN) copy_text(g_pick_buf, sizeof g_pick_buf, ended.dialog.answer);
  // Only opened files are checked against the patterns; a save target or a folder passes as
  // answered. A mismatch warns the user and then counts as no choice.
  if (g_pick_buf[0] && ended.request.mode == 0) {
    std::vector<const char*> patterns;
    // These pointers refer to strings owned by ended.request, which outlives the check.
    for (const std::string& p : ended.request.patterns) patterns.push_back(p.c_str());
    if (!launcher_picker_pattern_ok(g_pick_buf, patterns.data(), int(patterns.size()))) {
      launcher_picker_warn_file_type(ended.title.c_str());
      g_pick_buf[0] = 0;
    }
  }
  // The path points into g_pick_buf, which the end of a later dialog overwrites, so a completion
  // that needs it longer has to copy it.
  if (ended.request.completion) ended.request.completion(g_pick_buf[0] ? g_pick_buf : nullptr);
}

bool ui_pick_dialog_running() { return s_dialog.running; }

// Neither the dialog's nor the browser's completion is called here.
void ui_pick_shutdown() {
  drop_dialog();
  reset_picker();
}

// ---- The built-in browser ---------------------------------------------------------------

std::string builtin_picker_parent(const std::string& path) {
  // Trailing slashes go first, then the last part and the slashes before it: "/a/b//" gives "/a",
  // "/a//b" gives "/a", "/a" and "/" both give "/", and a bare "a" gives an empty string.
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return "";
  size_t end = slash;
  while (end > 0 && p[end - 1] == '/') --end;
  return end == 0 ? "/" : p.substr(0, end);
}

void open_builtin_picker(const LauncherModel* model, PickRequest request) {
  // A browser already open is replaced, and its completion is dropped uncalled.
  reset_picker();
  hook_current_context();
  g_picker.mode = request.mode;
  g_picker.in_setup = request.in_setup;
  g_picker.keep_existing = request.keep_existing;
  g_picker.patterns = std::move(request.patterns);
  g_picker.description = std::move(request.description);
  if (!request.other_filters.empty()) {
    // The request's own filter becomes entry 0, ahead of the others. Without other filters the
    // list stays empty and the filter line shows plain text.
    g_picker.filters.push_back({g_picker.description, g_picker.patterns});
    for (PickFilter& f : request.other_filters) g_picker.filters.push_back(std::move(f));
  }
  g_picker.completion = std::move(request.completion);
  g_picker.open = true;
  copy_text(g_picker.title, sizeof g_picker.title,
            request.title.empty() ? default_title(request.mode) : request.title);

  // The start is the first that fits: the requested path if it exists, a save's target folder, the
  // ROM, the folder of FERROX_APPIMAGE_PATH, then HOME or the working directory.
  std::string start;
  const char* rom = model ? launcher_model_rom_path(model) : "";
  const char* appimage = getenv("FERROX_APPIMAGE_PATH");
  const char* home = getenv("HOME");
  const bool save = g_picker.mode == 1;
  // A save's target need not exist yet: it is proposed by name in its folder.
  const std::string target_folder =
      save && !request.start_path.empty() ? builtin_picker_parent(request.start_path) : std::string();
  bool propose = true;  // an existing file start is put into the selection
  if (!request.start_path.empty() && exists(request.start_path)) {
    start = request.start_path;
  } else if (!target_folder.empty() && !file_name_of(request.start_path).empty() &&
             platform_folder_exists(target_folder.c_str())) {
    start = target_folder;
    // For a new "/saves/new.sav" the browser opens in "/saves" with the full path already filled
    // in.
    copy_text(g_picker.selection, sizeof g_picker.selection, absolute_of(request.start_path));
  } else if (rom && rom[0] && platform_file_exists(rom)) {
    // The ROM's folder; a save never proposes the ROM itself as its target.
    start = rom;
    propose = !save;
  } else if (appimage && platform_folder_exists(builtin_picker_parent(appimage).c_str())) {
    start = builtin_picker_parent(appimage);
  } else {
    start = home ? home : current_folder();
  }

  // A start that is a file is split: "/roms/a.gba" puts the file into the selection and opens
  // "/roms". It is made absolute first so that a bare file name still has a parent folder.
  if (!start.empty() && platform_file_exists(start.c_str())) {
    start = absolute_of(start);
    if (g_picker.mode != 2 && propose) copy_text(g_picker.selection, sizeof g_picker.selection, start);
    start = builtin_picker_parent(start);
  }
  // Last resort when the chosen start has no usable folder, for example a HOME that does not
  // exist.
  if (start.empty() || !platform_folder_exists(start.c_str())) start = current_folder();
  copy_text(g_picker.folder, sizeof g_picker.folder, start);
  g_picker.focus_request = true;
}

// Only a star at the start of a pattern is a wildcard; the rest is compared literally. "*.gba"
// matches "Game.GBA" because both are lowered and the name ends in ".gba", while "a*.bin" matches
// only a file of exactly that name. No patterns at all, or an empty one in the list, accepts
// everything.
bool builtin_picker_matches(const char* path) {
  if (g_picker.patterns.empty()) return true;
  const std::string name = lower_ascii(file_name_of(path ? path : ""));
  for (const std::string& raw : g_picker.patterns) {
    const std::string p = lower_ascii(raw);
    if (p.empty() || p == "*" || p == "*.*" || p == name) return true;
    const std::string tail = p.substr(1);
    // The length test must come first, since the subtraction would wrap for a name shorter than
    // the tail.
    if (p[0] == '*' && name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
      return true;
  }
  return false;
}

bool builtin_picker_list(const char* folder, int32_t mode, std::vector<PickerEntry>* out) {
  out->clear();
  ListState list = {folder ? folder : "", mode, out};
  // A folder that cannot be walked yields an empty list and false, even if some entries had been
  // collected.
  if (list.folder.empty() || !platform_folder_each(list.folder.c_str(), visit_entry, &list)) {
    out->clear();
    return false;
  }
  std::sort(out->begin(), out->end(), entry_before);
  return true;
}

void builtin_picker_finish(const char* path) {
  // The completion is taken out and the browser reset before the call, so a completion that opens
  // another picker does not have its new state wiped. Null means cancelled. The path must not
  // point into g_picker, which is cleared by then.
  PickCompletion completion = std::move(g_picker.completion);
  reset_picker();
  if (completion) completion(path);
}

void draw_builtin_rom_picker_contents(LauncherModel* model, const LauncherTheme* theme, bool in_popup) {
  (void)model;
  if (!g_picker.open) return;
  LauncherTheme fallback;
  // The caller's theme is preferred, then the shared g_th, then a local one filled in for this
  // call.
  if (!theme) theme = g_th ? g_th : launcher_theme_vask(&fallback);

  // 1. Title and what the browser shows.
  ImGui::TextColored(colour(theme, 7), "%s", g_picker.title);
  ImGui::TextColored(colour(theme, 12), "%s", tr("Built-in browser (no desktop file-picker service required)"));
  draw_filter_line(theme);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));

  // 2. The folder, followed as typed; Enter checks it.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(tr("Folder"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(500.0f);
  if (ImGui::InputText("##builtin_picker_directory", g_picker.folder, sizeof g_picker.folder,
                       ImGuiInputTextFlags_EnterReturnsTrue)) {
    if (platform_folder_exists(g_picker.folder))
      g_picker.error[0] = 0;
    else
      copy_text(g_picker.error, sizeof g_picker.error, tr("That folder does not exist or cannot be opened."));
  }

  // 3. Up and Home.
  if (button_fit(tr("Up"), ImVec2(82.0f, 30.0f))) {
    // At the root the parent is again "/", so Up stays there. A relative single name has no parent
    // and leaves the folder alone.
    const std::string parent = builtin_picker_parent(g_picker.folder);
    if (!parent.empty()) copy_text(g_picker.folder, sizeof g_picker.folder, parent);
    // Cleared because the selected file belongs to the folder being left.
    g_picker.selection[0] = 0;
    g_picker.error[0] = 0;
  }
  ImGui::SameLine();
  if (button_fit(tr("Home"), ImVec2(82.0f, 30.0f))) {
    if (const char* home = getenv("HOME")) copy_text(g_picker.folder, sizeof g_picker.folder, home);
    g_picker.selection[0] = 0;
    g_picker.error[0] = 0;
  }

  // 4-6. The listing, read anew every frame.
  std::vector<PickerEntry> entries;
  // An error already showing is kept, so this message does not replace a more specific one.
  if (!builtin_picker_list(g_picker.folder, g_picker.mode, &entries) && !g_picker.error[0])
    copy_text(g_picker.error, sizeof g_picker.error, tr("Unable to open this folder."));
  // Clicks are acted on after the loop, so the folder and selection do not change while the rows
  // are still being drawn. The pointer stays valid because entries is not modified again.
  const PickerEntry* clicked = nullptr;
  if (fui_imgui_begin_child("##builtin_picker_entries", ImVec2(0.0f, 300.0f), true)) {
    std::string label;
    for (const PickerEntry& e : entries) {
      label = e.folder ? "[Folder] " : "";
      label += file_name_of(e.path);
      // Dear ImGui hides what follows "##" but uses it for the id, so the full path keeps rows
      // apart without being shown.
      label += "##";
      label += e.path;
      if (ImGui::Selectable(label.c_str(), !e.folder && e.path == g_picker.selection)) clicked = &e;
    }
  }
  // Called whatever the begin returned, as Dear ImGui expects for child windows.
  ImGui::EndChild();
  if (clicked) {
    if (clicked->folder) {
      copy_text(g_picker.folder, sizeof g_picker.folder, clicked->path);
      g_picker.selection[0] = 0;
    } else {
      copy_text(g_picker.selection, sizeof g_picker.selection, clicked->path);
    }
    g_picker.error[0] = 0;
  }

  // 7. The file to open or save as.
  if (g_picker.mode != 2) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr(g_picker.mode == 1 ? "Save as" : "File"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Focus is requested once after opening; asking every frame would hold the keyboard in this
    // field.
    if (g_picker.focus_request) {
      ImGui::SetKeyboardFocusHere();
      g_picker.focus_request = false;
    }
    if (ImGui::InputText("##builtin_picker_selected", g_picker.selection, sizeof g_picker.selection))
      g_picker.overwrite_confirmed = false;
  }

  // 8. The error line.
  if (g_picker.error[0]) ImGui::TextColored(colour(theme, 14), "%s", g_picker.error);
  ImGui::Dummy(ImVec2(0.0f, 6.0f));

  // 9-10. The action and Cancel.
  const char* action = g_picker.mode == 2   ? "Use this folder"
                       : g_picker.mode == 1 ? (g_picker.overwrite_confirmed ? "Overwrite" : "Save here")
                                            : "Use selected file";
  if (ImGui::Button(tr(action), ImVec2(180.0f, 34.0f))) {
    press_action(in_popup);
    // The press may have finished and reset the browser, or its completion may have opened a new
    // one, so Cancel must not be evaluated against that state in this frame.
    return;
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Cancel"), ImVec2(110.0f, 34.0f)) || modal_cancel_pressed(true)) {
    if (in_popup) ImGui::CloseCurrentPopup();
    // Cancelling still calls the completion, with null, so the requester learns that nothing was
    // chosen.
    builtin_picker_finish(nullptr);
  }
}
