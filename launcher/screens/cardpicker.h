// The memory-card manager's file dialogs on this desktop: the dialog record
// of each kind, the waiting form (cardpicker::choose, card_manager_ui.h) and
// the polled form the run loop uses, so frames go on while a dialog is open.
// Launcher thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "launcher/screens/card_manager_ui.h"
#include "platform/dialog.h"

struct LauncherModel;

namespace cardpicker {

// A start path this long or longer (bytes) is not proposed as the file name.
inline constexpr size_t kNameUnits = 32768;

// Description and pattern pairs of the dialogs' filters.
extern const PlatformFileFilter card_filter[2];
extern const PlatformFileFilter save_filter[2];

// The filled dialog record: what a DialogFunction receives; it writes the
// chosen path into file and returns nonzero, or returns 0.
struct Dialog {
  bool save = false;
  bool keep_existing = false;  // Save Card As: an existing file is never offered for replacing
  const char* title = "";
  const PlatformFileFilter* filters = nullptr;
  int filter_count = 0;
  const char* default_extension = "";
  std::string folder;  // the initial folder; empty for none
  std::string file;    // the proposed file name (a whole path), then the answer
};

// The record of a request's kind and start path.
Dialog dialog_for(const Request& request);
// A save kind's answer without an extension gets the kind's default one.
std::filesystem::path with_default_extension(const std::filesystem::path& chosen, Kind kind);
// "The file dialog failed (code N). No card was changed."
std::string failure_text(int32_t code);

using Callback = std::function<void(const std::filesystem::path&)>;

// Starts the request's desktop dialog and returns at once, or opens the
// built-in browser when no dialog program is installed. poll() (once a
// frame) calls the callback with the chosen path once the dialog ended;
// a cancelled one changes nothing, a failed one sets the manager's notice.
// A dialog still open is ended first without its callback.
void start(LauncherModel* model, const Request& request, Callback callback);
void poll();
bool running();
// Ends an open dialog or card browser without its callback.
void cancel();

}  // namespace cardpicker
