// The memory-card manager: two card drafts held by the host's card service
// (card_service.h), the manager's copy of them, one request per user action,
// the unsaved-changes guard, the save and delete prompts and the pending file
// dialog. Everything runs on the launcher's UI thread.
//
// The run loop, once per frame: hold_launcher_close() when a close request
// arrives, draw(), then after presenting a pending `picker` request through
// cardpicker::choose, then a launcher close when `exit_ready` is set; and
// shutdown() when the run ends.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/screens/card_service.h"

namespace cardview {

// The manager's copy of one save.
struct Save {
  std::string file;
  std::string title;
  std::string region;
  std::string game_id;
  std::string raw_title;
  uint64_t size = 0;
  uint32_t blocks = 0;
  std::vector<std::array<uint32_t, 256>> icon;  // 0..3 frames of 16 x 16 pixels
};

// The card part of a slot.
struct Card {
  std::vector<Save> saves;            // in the service's order
  std::vector<std::string> messages;  // the view's remark when it has one
  std::array<bool, 15> used{};        // data blocks 1..15
  int32_t free_blocks = 0;
  bool valid = false;
  bool structure_ok = false;
};

// The manager's copy of one slot.
struct View {
  std::filesystem::path path;  // the card image file
  bool read_only = false;      // not writable
  Card card;
  std::string unavailable;     // why the slot cannot be shown; empty when it can
  int32_t selected = -1;       // index into card.saves, -1 none
  uint64_t revision = 0;
  bool loaded = false;
  bool dirty = false;
  bool writable = false;
};

// A save being copied; also the drag payload.
struct Drag {
  int32_t slot = 0;       // source slot
  uint64_t index = 0;     // save index in the source slot
  uint64_t revision = 0;  // source revision when the copy started
};

// The path's text in UTF-8; throws the file-system library's error for a
// path that is not valid UTF-8.
std::string utf8_bytes(const std::filesystem::path& path);

}  // namespace cardview

namespace cardpicker {

// The four file dialogs; any other value behaves like kOpenCard.
using Kind = int32_t;
enum : Kind { kOpenCard = 0, kSaveCardAs = 1, kExportSave = 2, kImportSave = 3 };

struct Request {
  Kind kind = kOpenCard;
  std::filesystem::path path;  // start path
};

// The chosen path (empty when cancelled or failed) and the failure's text.
struct Result {
  std::filesystem::path path;
  std::string error;
};

// A replacement for the system dialog (receives the filled dialog record) and
// the source of the dialog's extended error code.
using DialogFunction = int32_t (*)(void* record);
using ErrorFunction = uint32_t (*)();

// Shows the dialog of the request's kind between two frames.
Result choose(const Request& request, DialogFunction dialog = nullptr, ErrorFunction error = nullptr);

}  // namespace cardpicker

namespace card_manager_ui {

// A failed manager operation; what() is the text for the notice.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A revision argument that stands for the slot's current revision.
inline constexpr uint64_t kCurrentRevision = ~uint64_t{0};

using PathCallback = std::function<void(const std::filesystem::path&)>;
using Action = std::function<void()>;

// The action held back by the unsaved-changes question.
enum : int32_t {
  kGuardNone = 0,
  kGuardOpen = 1,           // open another card file into the slot
  kGuardRefresh = 2,        // read the slot's card again
  kGuardCloseManager = 3,
  kGuardCloseLauncher = 4,
};
struct Guard {
  int32_t kind = kGuardNone;
  int32_t slot = 0;
  std::filesystem::path path;  // the card file of kinds 1 and 2
  Action follow_up;            // run after kind 1: a copy waiting for its target card
  bool shown = false;          // the question's modal is open
  std::string failure;         // why the last answer's save failed; shown in the question
};

struct SavePrompt {
  bool open = false;
  bool shown = false;
  int32_t slot = 0;
  uint64_t revision = 0;         // the slot's revision when raised
  std::filesystem::path target;  // empty for Save Card, the chosen file for Save Card As
};

struct DeletePrompt {
  bool open = false;
  bool shown = false;
  int32_t slot = -1;
  uint64_t index = 0;
  uint64_t revision = 0;
  std::string file;
  std::string title;
};

// The pending file dialog: at most one, carried out by the run loop after
// the frame was presented.
struct Picker {
  bool pending = false;
  cardpicker::Request request;
  PathCallback callback;
};

// ---- State (one instance each)
extern void* service;              // null while no service exists
extern const CardServiceApi* api;  // the table service came from
extern std::array<cardview::View, 2> cards;  // Memory Card 1 and 2
extern std::string notice;         // one line under the cards; empty for none
extern Guard guard;
extern SavePrompt save_prompt;
extern DeletePrompt delete_prompt;
extern bool details;               // the save details modal is open ...
extern int32_t details_slot;       // ... for the selected save of this slot
extern bool open;                  // the manager window is shown
extern bool exit_ready;            // a held-back launcher close may go ahead
extern Picker picker;

// ---- Requests. Functions marked "throws" raise Error (or the file-system
// library's error) and leave the notice to their caller; the others turn
// every failure into the notice.

// Sends one request and re-reads both slots. expected_revision
// kCurrentRevision stands for the slot's own. Throws "No card service"
// without a service, or the service's text when it refuses.
void command(FerroxCardOp op, int32_t slot, uint64_t entry, int32_t target, const std::filesystem::path& path,
             bool confirm, uint64_t expected_revision);
// Releases the service and resets every piece of state.
void shutdown();
// Carries out or re-arms the held-back action. Throws when the card of a
// held-back open or refresh cannot be read (the guard is then cleared).
void continue_guard();
// Writes the slot's draft over its own file (empty target) or to a new file.
// True on success, with "Memory Card N saved. Backups verified.".
bool save_now(int32_t slot, const std::filesystem::path& target);
// Copies the dragged save into the target slot's draft.
void copy_entry(const cardview::Drag& drag, int32_t target);
// Copies the slot's selected save to the other slot, asking for the other
// slot's card file first when none is open. Throws when a dialog is pending.
void copy_selected(int32_t slot);
// The callbacks that receive a chosen file: open it into the slot (then run
// follow_up), raise the save prompt for it, import it into the slot (throws).
PathCallback request_open(int32_t slot, Action follow_up);
PathCallback request_save(int32_t slot);
// Save As never replaces a file: the start of its dialog is the first free
// "<card name> (n)<extension>" beside the card (the folder when none is), and
// a chosen file that exists fails with kTargetExists.
std::filesystem::path save_as_proposal(const std::filesystem::path& card);
inline constexpr const char* kTargetExists =
    "That file already exists. Save Card As never replaces a file: choose a new name.";
PathCallback request_import(int32_t slot);
// Records a file dialog for the run loop. Throws "A file selection is
// already pending" while one is.
void pick(cardpicker::Kind kind, const std::filesystem::path& start, PathCallback callback);

// ---- What the save panel, the run loop and the window start

// Opens the manager over the model's card service and card paths: a new
// service, both slots opened (a slot that fails shown as unavailable), the
// window shown. False, with "Cannot create card service" when no service
// could be made.
bool open_manager(const LauncherModel* model);
// A launcher close arrived: when either draft is dirty, holds it back behind
// the unsaved-changes question (the manager opens) and returns true.
bool hold_launcher_close();
// The window's close button: closes at once, or asks about each dirty draft.
void close_window();
// "   Refresh": reads the slot's card again, after the question when dirty.
void refresh(int32_t slot);
// "Save Card" raises the save prompt; its Save button checks the revision
// and writes.
void raise_save_prompt(int32_t slot);
void confirm_save();
// "Delete" raises the delete prompt for the slot's selected save; its Delete
// button checks the revision and deletes from the draft.
void raise_delete_prompt(int32_t slot);
void confirm_delete();
// The unsaved-changes question's answers.
void keep_editing();
void discard_changes();
void save_and_continue();
void save_as_and_continue();
// The backup folder (0 primary, 1 secondary), UTF-8.
void set_backup_folder(int32_t index, const std::string& folder);

// "Export": asks for the destination of the slot's selected save, proposed
// as "<save file>.mcs" beside the card image, and exports it there.
void request_export(int32_t slot);

// ---- The window (card_manager_window.cpp)

// The icon frame shown at time seconds: two frames turn every 0.32 s, any
// other count every 0.22 s; 0 without frames.
size_t icon_frame(size_t frames, double time);
// The manager's window, drawn every frame after the launcher's own.
void draw(LauncherModel* model);
// One card pane of the given size, and the four modals.
void pane(int32_t slot, float width, float height);
void dialogs();

}  // namespace card_manager_ui
