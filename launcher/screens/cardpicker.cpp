// The card file dialogs: records by kind, the waiting and the polled forms.
#include "launcher/screens/cardpicker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "launcher/core/launcher_pickers.h"
#include "launcher/screens/fui_pickers.h"

namespace cardpicker {

// A request's kind and start path become one Dialog record in dialog_for, and that record feeds a
// caller's own dialog function, the desktop dialog program or the built-in browser. choose blocks
// until there is an answer. start returns at once; poll then collects the desktop answer, while
// the browser reports through its completion. The polled routes share s_running and s_browser,
// which track one dialog at a time, so start begins with cancel. A chosen path passes through
// with_default_extension before it is handed on.
const PlatformFileFilter card_filter[2] = {{"PS1 memory cards", "*.mcd;*.mcr;*.mc;*.srm"}, {"All files", "*.*"}};
const PlatformFileFilter save_filter[2] = {{"PS1 single saves", "*.mcs"}, {"All files", "*.*"}};

namespace {

// u8string() yields char8_t text, which does not convert to std::string, so the bytes are copied
// one by one.
std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string bytes = path.u8string();
  return std::string(bytes.begin(), bytes.end());
}

// Going through u8string makes the path constructor read the bytes as UTF-8 instead of the
// platform's narrow encoding.
std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::vector<std::string> split_patterns(const std::string& patterns) {
  std::vector<std::string> out;
  // A missing ';' is clamped to the end of the text. "*.mcd;*.mcr" is cut at 5 and at 11, then at
  // becomes 12 and the loop ends. Empty pieces, as from ";;", are dropped.
  for (size_t at = 0; at <= patterns.size();) {
    const size_t end = std::min(patterns.find(';', at), patterns.size());
    if (end > at) out.push_back(patterns.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The result indexes the title table in dialog_for, so a value outside the enumeration falls back
// to kOpenCard.
Kind kind_of(Kind kind) { return kind >= kOpenCard && kind <= kImportSave ? kind : kOpenCard; }

// start_file is left to the caller, which has to keep the string behind that pointer alive until
// the dialog has started.
PlatformDialogRequest platform_request(const Dialog& d) {
  PlatformDialogRequest r;
  r.kind = d.save ? PLATFORM_DIALOG_SAVE : PLATFORM_DIALOG_OPEN;
  r.title = d.title;
  r.filters = d.filters;
  r.filter_count = d.filter_count;
  r.keep_existing = d.keep_existing;
  return r;
}

// The proposed file, or the initial folder with a closing "/" (the
// dialog programs' form for a folder with no name).
std::string start_file_of(const Dialog& d) {
  if (!d.file.empty()) return d.file;
  if (!d.folder.empty()) return d.folder.back() == '/' ? d.folder : d.folder + "/";
  return {};
}

// The dialog that runs between frames.
struct Running {
  // poll ignores the other fields unless this is set; start sets it only after the dialog program
  // was launched.
  bool active = false;
  PlatformDialog dialog;
  Kind kind = kOpenCard;
  Callback callback;
};
Running s_running;
bool s_browser = false;  // the built-in browser was opened for a card request

// An exception from the callback becomes the manager's notice instead of unwinding through the
// frame loop or the browser's completion.
void deliver(const Callback& callback, const std::filesystem::path& path) {
  if (!callback) return;
  try {
    callback(path);
  } catch (const std::exception& e) {
    card_manager_ui::notice = e.what();
  }
}

}  // namespace

Dialog dialog_for(const Request& request) {
  const Kind kind = kind_of(request.kind);
  // Indexed by the kind's value, so the order has to follow the Kind enumerators.
  static const char* const kTitles[] = {"Open Card", "Save Card As", "Export PS1 save", "Import PS1 save"};
  Dialog d;
  d.save = kind == kSaveCardAs || kind == kExportSave;
  d.keep_existing = kind == kSaveCardAs;  // the service never replaces a file
  d.title = kTitles[kind];
  const bool card = kind == kOpenCard || kind == kSaveCardAs;
  d.filters = card ? card_filter : save_filter;
  d.filter_count = 2;
  d.default_extension = card ? "mcd" : "mcs";
  const std::string start = utf8_of(request.path);
  // A path too long to propose still supplies its parent as the initial folder.
  if (start.size() < kNameUnits) d.file = start;
  d.folder = utf8_of(request.path.parent_path());
  // The error_code form keeps a missing or unreadable path from throwing. For a start path
  // "/home/cards" that is a folder, the lines above gave folder "/home" and file "/home/cards";
  // here the folder becomes "/home/cards" and no file is proposed.
  std::error_code ec;
  if (!start.empty() && std::filesystem::is_directory(request.path, ec) && !ec) {
    d.folder = start;
    d.file.clear();
  }
  return d;
}

// For kSaveCardAs "card1" becomes "card1.mcd", while "card.v2" already counts as having an
// extension and stays. The two opening kinds return the answer untouched.
std::filesystem::path with_default_extension(const std::filesystem::path& chosen, Kind kind) {
  kind = kind_of(kind);
  if (chosen.empty() || chosen.has_extension()) return chosen;
  if (kind != kSaveCardAs && kind != kExportSave) return chosen;
  std::filesystem::path out = chosen;
  out += kind == kSaveCardAs ? ".mcd" : ".mcs";
  return out;
}

std::string failure_text(int32_t code) {
  char text[96];
  std::snprintf(text, sizeof text, "The file dialog failed (code %d). No card was changed.", int(code));
  return text;
}

// A choice returns a path, a cancel returns an empty path and empty text, and a failure returns
// only text. With a caller's dialog function, a zero answer counts as a cancel unless error
// reports a nonzero code.
Result choose(const Request& request, DialogFunction dialog, ErrorFunction error) {
  Dialog d = dialog_for(request);
  int32_t chosen = 0;
  int32_t code = 0;
  if (dialog) {
    chosen = dialog(&d);
    if (!chosen) code = error ? int32_t(error()) : 0;
  } else {
    // Waits for the desktop dialog: the launcher uses the polled start().
    PlatformDialogRequest r = platform_request(d);
    // r.start_file points into this string, so it needs a name that outlives the start call.
    const std::string start = start_file_of(d);
    r.start_file = start.empty() ? nullptr : start.c_str();
    PlatformDialog running;
    if (!platform_dialog_start(&running, r)) return {{}, failure_text(-1)};
    PlatformDialogStatus status;
    while ((status = platform_dialog_poll(&running)) == PLATFORM_DIALOG_RUNNING) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A chosen status with an empty answer is treated like a cancel.
    chosen = status == PLATFORM_DIALOG_CHOSEN && running.answer[0];
    if (chosen) d.file = running.answer;
    if (status == PLATFORM_DIALOG_FAILED) code = error ? int32_t(error()) : running.exit_status;
  }
  if (chosen) return {with_default_extension(path_of(d.file), request.kind), {}};
  if (code == 0) return {};
  return {{}, failure_text(code)};
}

void start(LauncherModel* model, const Request& request, Callback callback) {
  // Comes before either route writes its state, since a dialog still open would otherwise lose its
  // record without being ended.
  cancel();
  const Dialog d = dialog_for(request);
  if (!launcher_native_file_picker_available()) {
    PickRequest pick;
    pick.mode = d.save ? 1 : 0;
    pick.title = d.title;
    // Every filter of the dialog, the first in use.
    for (int i = 0; i < d.filter_count; ++i) {
      PickFilter filter{d.filters[i].name, split_patterns(d.filters[i].patterns)};
      // The browser keeps the active filter in its own fields and the rest in a list. For a card
      // that is four patterns first, then "*.*" as the alternative.
      if (i == 0) {
        pick.description = std::move(filter.description);
        pick.patterns = std::move(filter.patterns);
      } else {
        pick.other_filters.push_back(std::move(filter));
      }
    }
    pick.start_path = d.file.empty() ? d.folder : d.file;
    pick.in_setup = true;  // drawn inside the manager's window
    pick.keep_existing = d.keep_existing;
    const Kind kind = request.kind;
    // kind is copied because request is a reference that may be gone when the browser completes.
    pick.completion = [kind, callback = std::move(callback)](const char* path) {
      // Lowered before the delivery, so a callback that starts another browser keeps the flag that
      // start raises.
      s_browser = false;
      if (path && *path) deliver(callback, with_default_extension(path_of(path), kind));
    };
    s_browser = true;
    open_builtin_picker(model, std::move(pick));
    return;
  }
  PlatformDialogRequest r = platform_request(d);
  const std::string start_file = start_file_of(d);
  r.start_file = start_file.empty() ? nullptr : start_file.c_str();
  // On failure active stays false, so poll has nothing to collect and the callback is never
  // called.
  if (!platform_dialog_start(&s_running.dialog, r)) {
    card_manager_ui::notice = failure_text(-1);
    return;
  }
  s_running.active = true;
  s_running.kind = request.kind;
  s_running.callback = std::move(callback);
}

void poll() {
  // A browser closed without a completion leaves the flag up. Dropping it here keeps a browser
  // opened later for something else from being taken for a card request and closed by cancel.
  if (s_browser && !g_picker.open) s_browser = false;
  if (!s_running.active) return;
  const PlatformDialogStatus status = platform_dialog_poll(&s_running.dialog);
  if (status == PLATFORM_DIALOG_RUNNING) return;
  // The record is moved out and reset before the callback runs, so a callback may start a new
  // dialog without having it overwritten here.
  Running ended = std::move(s_running);
  s_running = Running{};
  if (status == PLATFORM_DIALOG_FAILED) {
    card_manager_ui::notice = failure_text(ended.dialog.exit_status);
    return;
  }
  if (status == PLATFORM_DIALOG_CHOSEN && ended.dialog.answer[0])
    deliver(ended.callback, with_default_extension(path_of(ended.dialog.answer), ended.kind));
}

bool running() { return s_running.active || (s_browser && g_picker.open); }

void cancel() {
  if (s_running.active) platform_dialog_cancel(&s_running.dialog);
  s_running = Running{};
  // g_picker is replaced only when a card request opened it; the fresh value discards the old
  // completion uncalled.
  if (s_browser && g_picker.open) g_picker = BuiltinPicker{};
  s_browser = false;
}

}  // namespace cardpicker
