// The system's dialogs: open-file, save-file, folder and warning boxes. On
// this platform they are zenity's, else kdialog's, started directly with an
// argument vector (never through a shell: titles and patterns may come from
// a mod). Each dialog can be polled, so that a screen goes on drawing while
// it is open, or waited for.
#pragma once

#include <cstddef>

struct PlatformFileFilter {
  const char* name;      // "Genesis/Mega Drive ROM"
  const char* patterns;  // "*.bin;*.md" ("*.*" for every file)
};

enum PlatformDialogKind { PLATFORM_DIALOG_OPEN, PLATFORM_DIALOG_SAVE, PLATFORM_DIALOG_FOLDER, PLATFORM_DIALOG_WARNING };

enum PlatformDialogStatus {
  PLATFORM_DIALOG_RUNNING = 0,
  PLATFORM_DIALOG_CHOSEN = 1,
  PLATFORM_DIALOG_CANCELLED = 2,
  PLATFORM_DIALOG_FAILED = 3,
};

struct PlatformDialogRequest {
  PlatformDialogKind kind = PLATFORM_DIALOG_OPEN;
  const char* title = nullptr;
  const char* text = nullptr;          // warning: the message
  const char* start_folder = nullptr;  // folder: where the browser starts
  const char* start_file = nullptr;    // open and save: the proposed file (its folder when it ends in "/")
  const PlatformFileFilter* filters = nullptr;
  int filter_count = 0;
  bool keep_existing = false;  // save: an existing file is not offered for replacing (zenity)
};

// One open dialog. Zero-initialised means none.
struct PlatformDialog {
  int pid = 0;
  int fd = -1;
  size_t length = 0;
  char answer[512] = {};  // the chosen path, cut to 511 bytes
  int exit_status = -1;   // the program's exit status once it ended normally, else -1
};

// 1 when zenity or kdialog is on PATH.
int platform_dialog_available();

// Starts the dialog (zenity, else kdialog). 0 when neither program runs.
int platform_dialog_start(PlatformDialog* dialog, const PlatformDialogRequest& request);

// Running while it is open; then chosen (answer holds the path), cancelled
// (the program ended with status 1) or failed. A finished dialog is reaped.
PlatformDialogStatus platform_dialog_poll(PlatformDialog* dialog);

// Ends an open dialog's program and reaps it.
void platform_dialog_cancel(PlatformDialog* dialog);

// Starts and waits. Chosen: the path in out (cut to cap - 1 characters).
// Without a dialog program: failed. A stop request (platform/process.h)
// ends the dialog: cancelled. Dialogs still open when the program exits
// are ended with it.
PlatformDialogStatus platform_dialog_run(const PlatformDialogRequest& request, char* out, size_t cap);

// Asks for an existing file. 1 with its path in out (at most cap - 1
// characters); 0 when cancelled, when no dialog program runs or when the
// answer does not name a readable file.
int platform_open_file_dialog(const char* title, const PlatformFileFilter* filters, int filter_count, char* out,
                              size_t cap);
