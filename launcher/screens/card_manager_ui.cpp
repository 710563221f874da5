// The memory-card manager's state and commands.
//
// Sections: state; reading a slot's view; requests; the held-back action;
// prompts and the question's answers; opening and shutdown. The window is in
// card_manager_window.cpp, the dialogs in cardpicker.cpp.

#include "launcher/screens/card_manager_ui.h"

#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "launcher/screens/cardpicker.h"
#include "platform/files.h"

namespace cardview {

// Walks the path one encoded character at a time, throws filesystem_error at the first malformed
// one, and returns the bytes unchanged. The bytes E2 82 AC give more = 2 and code 0x20AC, which is
// at least 0x800, so i moves on by 3.
std::string utf8_bytes(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t more = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
      code = c & 0x07;
    } else {
      more = 4;  // never valid: fails below
    }
    // Besides refusing bad lead bytes, this keeps more within the four entries of kLeast, which
    // the range check below reads only while ok holds.
    bool ok = more <= 3;
    for (size_t k = 1; ok && k <= more; ++k) {
      // A character cut short by the end of the string fails here instead of reading past it.
      if (i + k >= bytes.size()) {
        ok = false;
        break;
      }
      const unsigned char n = static_cast<unsigned char>(bytes[i + k]);
      if ((n & 0xC0) != 0x80) ok = false;
      code = (code << 6) | (n & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 is refused here: it decodes to 0 with more = 1, and two bytes must encode at least
    // 0x80.
    if (ok && (code < kLeast[more] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) ok = false;
    if (!ok)
      throw std::filesystem::filesystem_error("Invalid UTF-8 in path", path,
                                              std::make_error_code(std::errc::illegal_byte_sequence));
    i += more + 1;
  }
  return bytes;
}

}  // namespace cardview

namespace card_manager_ui {

// ---- State

void* service = nullptr;
const CardServiceApi* api = nullptr;
// Local copies of the service's views, indexed by slot and refreshed after each successful
// command. The selected index is kept on this side; the service's view does not supply it.
std::array<cardview::View, 2> cards;
std::string notice;
// The open, refresh or close waiting for an unsaved draft to be dealt with. kGuardNone means
// nothing waits, and the question's answers then do nothing.
Guard guard;
SavePrompt save_prompt;
DeletePrompt delete_prompt;
bool details = false;
int32_t details_slot = 0;
bool open = false;
// Becomes true only when a held launcher close finds both cards without unsaved changes.
bool exit_ready = false;
Picker picker;

namespace {

constexpr size_t kErrorBytes = 1024;
constexpr uint64_t kCardBlocks = 15;
constexpr uint32_t kMaxFrames = 3;
constexpr const char* kInvalidView = "The card service reported an invalid card view.";

// Set when the last request's re-read met a view it could not trust; its
// notice then stands over the request's own success text.
bool s_view_rejected = false;

// The notice of the last save that failed while a backup folder was not
// chosen; it goes once both are chosen.
std::string s_backups_refusal;

// True only when both folders are set; a missing service or a missing backup_folder entry counts
// as not chosen. save_now uses it to tell which failures a later folder choice may withdraw.
bool backups_chosen() {
  if (!service || !api || !api->backup_folder) return false;
  for (int32_t index = 0; index < 2; ++index) {
    const char* folder = api->backup_folder(service, index);
    if (!folder || !*folder) return false;
  }
  return true;
}

bool valid_slot(int32_t slot) { return slot == 0 || slot == 1; }

std::string text_of(const char* text) { return text ? std::string(text) : std::string(); }

// Goes through u8string, here and in path_of, so that text exchanged with the service is UTF-8
// whatever narrow encoding paths use.
std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string bytes = path.u8string();
  return std::string(bytes.begin(), bytes.end());
}

std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::filesystem::path path_of(const char* utf8) { return utf8 ? path_of(std::string(utf8)) : std::filesystem::path(); }

// A view is trusted only within a card's 15 saves and with an array behind
// a non-zero count; the texts and frame counts are checked while copying.
bool view_usable(const CardServiceView& v) {
  if (v.entry_count > kCardBlocks) return false;
  if (v.entry_count > 0 && !v.entries) return false;
  return true;
}

void copy_view(const CardServiceView& v, cardview::View* out) {
  // Needs a view that passed view_usable, since entry_count sizes the reservation and bounds the
  // reads of entries. All texts are copied, so the result holds no pointer into the service's
  // memory.
  out->path = path_of(v.path);
  out->unavailable = text_of(v.unavailable);
  out->loaded = v.loaded != 0;
  out->dirty = v.dirty != 0;
  out->writable = v.writable != 0;
  out->read_only = !out->writable;
  out->revision = v.revision;
  cardview::Card& card = out->card;
  card.valid = v.valid != 0;
  card.structure_ok = v.structure_ok != 0;
  card.free_blocks = v.free_blocks;
  // Bit n stands for block n: a used_blocks of 5 (binary 101) marks blocks 0 and 2.
  for (size_t n = 0; n < card.used.size(); ++n) card.used[n] = ((v.used_blocks >> n) & 1u) != 0;
  card.messages.clear();
  if (v.message && v.message[0]) card.messages.emplace_back(v.message);
  card.saves.clear();
  card.saves.reserve(static_cast<size_t>(v.entry_count));
  for (uint64_t i = 0; i < v.entry_count; ++i) {
    const CardServiceEntry& e = v.entries[i];
    cardview::Save s;
    s.file = text_of(e.file);
    s.title = text_of(e.title);
    s.region = text_of(e.region);
    s.game_id = text_of(e.game_id);
    s.raw_title = text_of(e.raw_title);
    s.size = e.size;
    s.blocks = e.blocks;
    // A larger count is cut to 3 before it bounds the reads of e.icon: 5 frames copy as 3.
    const uint32_t frames = e.frames > kMaxFrames ? kMaxFrames : e.frames;
    s.icon.resize(frames);
    for (uint32_t f = 0; f < frames; ++f) std::memcpy(s.icon[f].data(), e.icon[f], sizeof e.icon[f]);
    card.saves.push_back(std::move(s));
  }
  // The selection is an index, so a shorter list can leave it past the end: 4 selected with 4
  // saves left becomes -1. An index still in range is kept; opening and discarding reset it
  // themselves.
  if (out->selected >= static_cast<int32_t>(card.saves.size())) out->selected = -1;
}

// Re-reads one slot; a null view leaves the copy as it is.
void reread(int32_t slot) {
  if (!api->view) return;
  const CardServiceView* v = api->view(service, slot);
  if (!v) return;
  if (!view_usable(*v)) {
    // The slot keeps its earlier copy, and the flag makes report leave this notice standing
    // although the request itself succeeded.
    s_view_rejected = true;
    notice = kInvalidView;
    return;
  }
  copy_view(*v, &cards[slot]);
}

// The success text of a request, unless its re-read put a warning there.
void report(std::string text) {
  if (!s_view_rejected) notice = std::move(text);
}

std::string saved_text(int32_t slot) {
  char text[64];
  std::snprintf(text, sizeof text, "Memory Card %d saved. Backups verified.", slot + 1);
  return text;
}

// Temporaries of card writes whose program ended (a format killed midway
// leaves "<card>.tmp-<pid>-..." beside the card), removed before a card of
// that folder is opened; a running program's are left alone.
void sweep_card_folder(const std::filesystem::path& card) {
  if (card.empty()) return;
  const std::filesystem::path parent = card.parent_path();
  // A bare file name has no parent, so its folder is the current directory.
  const std::string folder = parent.empty() ? std::string(".") : utf8_of(parent);
  const char* folders[] = {folder.c_str()};
  platform_atomic_sweep_folders(folders, 1, "launcher");
}

}  // namespace

// ---- Requests

void command(FerroxCardOp op, int32_t slot, uint64_t entry, int32_t target, const std::filesystem::path& path,
             bool confirm, uint64_t expected_revision) {
  // Every request to the service's execute goes through here. Failures are thrown as Error, and
  // cards is re-read only after success, so a refused request leaves the local copies as they
  // were.
  if (!service || !api || !api->execute) throw Error("No card service");
  if (!valid_slot(slot)) throw Error("No such memory card slot");
  // Must outlive the execute call, because request.path points into this string.
  const std::string utf8 = utf8_of(path);
  if (op == FERROX_CARD_OPEN) sweep_card_folder(path);
  CardServiceRequest request{};
  request.op = op;
  request.slot = slot;
  request.target = target;
  request.confirm = confirm ? 1u : 0u;
  request.entry = entry;
  // An explicit revision ties the request to the state the caller saw when it took an index or
  // raised a prompt; kCurrentRevision takes the one from the last re-read.
  request.expected_revision = expected_revision == kCurrentRevision ? cards[slot].revision : expected_revision;
  request.path = utf8.c_str();
  char error[kErrorBytes] = {};
  if (!api->execute(service, &request, error, sizeof error)) {
    // Ends the text even if the service filled the whole buffer.
    error[sizeof error - 1] = '\0';
    throw Error(error);
  }
  // Reset before both reads, so the flag covers a rejection in either slot. Both are read
  // whichever was asked for, since a copy involves two.
  s_view_rejected = false;
  reread(0);
  reread(1);
}

// An empty target saves to the card's own file, any other saves under that name. It never lets a
// standard exception out: on false the reason is in notice, from where the question's answers copy
// it into guard.failure.
bool save_now(int32_t slot, const std::filesystem::path& target) {
  try {
    command(target.empty() ? FERROX_CARD_SAVE : FERROX_CARD_SAVE_AS, slot, 0, 0, target, true, kCurrentRevision);
    report(saved_text(slot));
    s_backups_refusal.clear();
    return true;
  } catch (const std::exception& e) {
    notice = e.what();
    // Remembered only while a folder is missing, so that set_backup_folder can later withdraw
    // exactly this text.
    if (!backups_chosen()) s_backups_refusal = notice;
    return false;
  }
}

void copy_entry(const cardview::Drag& drag, int32_t target) {
  try {
    // Sends the revision from when the drag began, not the current one, because the index belongs
    // to that list of saves.
    command(FERROX_CARD_COPY, drag.slot, drag.index, target, {}, false, drag.revision);
    report("Save copied to the other card draft. Use Save Card to write it.");
  } catch (const std::exception& e) {
    notice = e.what();
  }
}

void copy_selected(int32_t slot) {
  if (!valid_slot(slot)) return;
  const cardview::View& source = cards[slot];
  if (source.selected < 0 || source.selected >= static_cast<int32_t>(source.card.saves.size())) return;
  const int32_t target = slot == 0 ? 1 : 0;
  // Index and revision are fixed now, because the copy may run only after the other card has been
  // chosen and opened.
  const cardview::Drag drag{slot, static_cast<uint64_t>(source.selected), source.revision};
  if (cards[target].loaded) {
    copy_entry(drag, target);
    return;
  }
  // With no card in the other slot, the copy becomes the follow-up of opening one: pick stores the
  // callback, request_open's callback fills the guard, and continue_guard runs the copy once the
  // card is open.
  pick(cardpicker::kOpenCard, cards[target].path,
       request_open(target, [drag, target] { copy_entry(drag, target); }));
}

PathCallback request_open(int32_t slot, Action follow_up) {
  return [slot, follow_up = std::move(follow_up)](const std::filesystem::path& file) {
    if (!valid_slot(slot)) return;
    // The open is put in the guard even for a clean card, so both cases take one path: clean
    // continues at once, a dirty draft leaves it waiting for one of the question's answers.
    guard = Guard{kGuardOpen, slot, file, follow_up, false, {}};
    if (!cards[slot].dirty) continue_guard();
  };
}

// Proposes the first free numbered name beside the card, from 2 to 999: "a.mcd" gives "a (2).mcd",
// or "a (3).mcd" if that exists. An empty path comes back empty.
std::filesystem::path save_as_proposal(const std::filesystem::path& card) {
  if (card.empty()) return card;
  const std::filesystem::path folder = card.parent_path();
  const std::string stem = cardview::utf8_bytes(card.stem());
  const std::string extension = cardview::utf8_bytes(card.extension());
  for (int n = 2; n < 1000; ++n) {
    const std::filesystem::path candidate = folder / path_of(stem + " (" + std::to_string(n) + ")" + extension);
    std::error_code ec;
    // A candidate whose existence cannot be determined is skipped like a taken one.
    if (!std::filesystem::exists(candidate, ec) && !ec) return candidate;
  }
  return folder;  // every name taken: the folder, without a proposal
}

void refuse_existing_target(const std::filesystem::path& file) {
  std::error_code ec;
  // A failed check counts as an existing file, so a save goes ahead only when the name is known to
  // be free.
  if (std::filesystem::exists(file, ec) || ec) throw Error(kTargetExists);
}

PathCallback request_save(int32_t slot) {
  return [slot](const std::filesystem::path& file) {
    if (!valid_slot(slot)) return;
    refuse_existing_target(file);
    // Nothing is written yet: the chosen file becomes the prompt's target, and confirm_save does
    // the saving if the revision still matches.
    save_prompt = SavePrompt{true, false, slot, cards[slot].revision, file};
  };
}

PathCallback request_import(int32_t slot) {
  return [slot](const std::filesystem::path& file) {
    // Errors are not caught here; they reach whoever runs the picker's callback.
    command(FERROX_CARD_IMPORT, slot, 0, 0, file, false, kCurrentRevision);
    report("Save imported into the draft. Use Save Card to write changes.");
  };
}

void request_export(int32_t slot) {
  if (!valid_slot(slot)) return;
  const cardview::View v = cards[slot];
  if (v.selected < 0 || v.selected >= static_cast<int32_t>(v.card.saves.size())) return;
  const cardview::Save& save = v.card.saves[static_cast<size_t>(v.selected)];
  const std::filesystem::path proposed = v.path.parent_path() / path_of(save.file + ".mcs");
  // The callback runs after the dialog, when the selection may have moved, so it carries the index
  // and revision by value.
  const uint64_t index = static_cast<uint64_t>(v.selected);
  const uint64_t revision = v.revision;
  try {
    pick(cardpicker::kExportSave, proposed, [slot, index, revision](const std::filesystem::path& file) {
      command(FERROX_CARD_EXPORT, slot, index, 0, file, false, revision);
      report("MCS exported. No card changed and no backup created.");
    });
  } catch (const std::exception& e) {
    notice = e.what();
  }
}

void pick(cardpicker::Kind kind, const std::filesystem::path& start, PathCallback callback) {
  // Refusing here keeps the first request and its callback intact; callers turn the error into a
  // notice or let it pass on.
  if (picker.pending) throw Error("A file selection is already pending");
  picker.request = cardpicker::Request{kind, start};
  picker.callback = std::move(callback);
  picker.pending = true;
}

// ---- The held-back action

void continue_guard() {
  switch (guard.kind) {
    case kGuardCloseManager:
    case kGuardCloseLauncher:
      for (int32_t slot = 0; slot < 2; ++slot)
        if (cards[slot].dirty) {
          // Points the question at the first unsaved card and stops. Each answer calls this
          // function again: with both cards dirty it stops at slot 0, then at slot 1, and closes
          // on the third pass.
          guard.slot = slot;
          return;
        }
      // Read before guard.kind is cleared below, which would lose the difference between the two
      // closes.
      exit_ready = guard.kind == kGuardCloseLauncher;
      open = false;
      details = false;
      guard.kind = kGuardNone;
      return;
    case kGuardOpen:
    case kGuardRefresh: {
      const int32_t slot = guard.slot;
      try {
        command(FERROX_CARD_OPEN, slot, 0, 0, guard.path, false, kCurrentRevision);
      } catch (...) {
        // The held-back action was carried out and failed: nothing is held
        // back any more, so the question must not stay up over a clean card.
        guard = Guard{};
        throw;
      }
      guard.kind = kGuardNone;
      cards[slot].selected = -1;
      // Moved out, with the guard already cleared, so the follow-up runs last and may set a new
      // guard without it being overwritten here.
      Action follow_up = std::move(guard.follow_up);
      guard.follow_up = nullptr;
      if (follow_up) follow_up();
      return;
    }
    default:
      return;
  }
}

bool hold_launcher_close() {
  // False means nothing is unsaved and the launcher may close now; true means the close is held
  // until the question is answered.
  if (!cards[0].dirty && !cards[1].dirty) return false;
  // The question takes the place of any card file choice in progress.
  cardpicker::cancel();
  picker = Picker{};
  guard = Guard{kGuardCloseLauncher, 0, {}, {}, false, {}};
  open = true;
  // Moves guard.slot to the card that is really dirty: with only the second card changed it goes
  // from 0 to 1.
  continue_guard();
  return true;
}

void close_window() {
  guard = Guard{kGuardCloseManager, 0, {}, {}, false, {}};
  // Stays true only if continue_guard finds an unsaved card; otherwise that call clears it at
  // once.
  open = true;
  continue_guard();
}

void refresh(int32_t slot) {
  if (!valid_slot(slot)) return;
  // A refresh is an open of the same path, so it drops the draft; a dirty card therefore waits for
  // the question.
  guard = Guard{kGuardRefresh, slot, cards[slot].path, {}, false, {}};
  if (cards[slot].dirty) return;
  try {
    continue_guard();
  } catch (const std::exception& e) {
    notice = e.what();
  }
}

// ---- Prompts and the question's answers

void raise_save_prompt(int32_t slot) {
  if (!valid_slot(slot)) return;
  // The empty target makes confirm_save write to the card's own file.
  save_prompt = SavePrompt{true, false, slot, cards[slot].revision, {}};
}

void confirm_save() {
  if (!save_prompt.open) return;
  save_prompt.open = false;
  const int32_t slot = save_prompt.slot;
  // The player agreed to the draft as it was when the prompt opened; a changed revision means
  // other content would be written.
  if (!valid_slot(slot) || save_prompt.revision != cards[slot].revision) {
    notice = "Draft changed after confirmation was opened; review and save again.";
    return;
  }
  save_now(slot, save_prompt.target);
}

void raise_delete_prompt(int32_t slot) {
  if (!valid_slot(slot)) return;
  const cardview::View& v = cards[slot];
  if (v.selected < 0 || v.selected >= static_cast<int32_t>(v.card.saves.size())) return;
  const cardview::Save& s = v.card.saves[static_cast<size_t>(v.selected)];
  // Index and revision are taken together, so confirm_delete can refuse when the list has changed
  // and the index might name another save.
  delete_prompt = DeletePrompt{true, false, slot, static_cast<uint64_t>(v.selected), v.revision, s.file, s.title};
}

void confirm_delete() {
  if (!delete_prompt.open) return;
  delete_prompt.open = false;
  try {
    const int32_t slot = delete_prompt.slot;
    if (!valid_slot(slot) || delete_prompt.revision != cards[slot].revision)
      throw Error("Save selection changed; select it again");
    command(FERROX_CARD_DELETE, slot, delete_prompt.index, 0, {}, true, delete_prompt.revision);
    report("Save removed from the draft. Use Save Card to write changes.");
  } catch (const std::exception& e) {
    notice = e.what();
  }
}

void keep_editing() {
  // Drops the held-back action and its follow-up; the drafts stay as they are.
  guard.kind = kGuardNone;
  guard.follow_up = nullptr;
}

void discard_changes() {
  if (guard.kind == kGuardNone) return;
  const int32_t slot = guard.slot;
  try {
    command(FERROX_CARD_DISCARD, slot, 0, 0, {}, true, kCurrentRevision);
    cards[slot].selected = -1;
    // With this draft gone the held-back action goes on, or, for a close, the question moves to
    // the other card if that one is dirty too.
    continue_guard();
  } catch (const std::exception& e) {
    notice = e.what();
  }
}

void save_and_continue() {
  if (guard.kind == kGuardNone) return;
  if (!save_now(guard.slot, {})) {
    guard.failure = notice;  // the question stays and says why
    return;
  }
  try {
    continue_guard();
  } catch (const std::exception& e) {
    notice = e.what();
  }
}

void save_as_and_continue() {
  if (guard.kind == kGuardNone || !valid_slot(guard.slot)) return;
  const int32_t slot = guard.slot;
  // The question closes while the file is chosen, so that only the browser
  // is up; a cancelled choice leaves the player in the manager with the
  // draft kept, a chosen one brings the held-back action back.
  Guard held = std::move(guard);
  held.shown = false;
  guard = Guard{};
  try {
    // The callback holds its own copy of the guard, so the original is still there to be restored
    // below if pick throws.
    pick(cardpicker::kSaveCardAs, save_as_proposal(cards[slot].path), [slot, held](const std::filesystem::path& file) {
      // Restored before any check, so a refused name or failed save brings the question back with
      // its reason.
      guard = held;
      guard.failure.clear();
      try {
        refuse_existing_target(file);
      } catch (const std::exception& e) {
        guard.failure = e.what();
        throw;
      }
      if (!save_now(slot, file)) {
        guard.failure = notice;  // the question stays and says why
        return;
      }
      continue_guard();
    });
  } catch (const std::exception& e) {
    guard = std::move(held);
    notice = e.what();
  }
}

void set_backup_folder(int32_t index, const std::string& folder) {
  try {
    // Slot 0 is passed only because command insists on a valid slot; the operation says which
    // folder is meant.
    command(index == 0 ? FERROX_CARD_BACKUP_PRIMARY : FERROX_CARD_BACKUP_SECONDARY, 0, 0, 0, path_of(folder),
            false, kCurrentRevision);
    if (!s_backups_refusal.empty() && backups_chosen()) {
      // Compared first, so a newer, unrelated notice survives.
      if (notice == s_backups_refusal) notice.clear();
      if (guard.failure == s_backups_refusal) guard.failure.clear();
      s_backups_refusal.clear();
    }
  } catch (const std::exception& e) {
    notice = e.what();
  }
}

// ---- Opening and shutdown

bool open_manager(const LauncherModel* model) {
  notice.clear();
  exit_ready = false;
  details = false;
  // Releases any earlier service before a new one is created, and resets the prompts, the guard
  // and the picker.
  shutdown();
  const CardServiceApi* table = model ? model->card_service : nullptr;
  // Only a version 1 table is used. api is set once create has succeeded, so a failure leaves both
  // pointers null.
  if (table && table->version == 1 && table->create) service = table->create();
  if (!service) {
    notice = "Cannot create card service";
    return false;
  }
  api = table;
  for (int32_t slot = 0; slot < 2; ++slot) {
    const char* stored = model->settings.memcard_path[slot];
    // strnlen stops at the end of the fixed-size setting, so a path that fills it needs no
    // terminator.
    const std::filesystem::path file = path_of(std::string(stored, strnlen(stored, sizeof model->settings.memcard_path[slot])));
    try {
      command(FERROX_CARD_OPEN, slot, 0, 0, file, false, kCurrentRevision);
      cards[slot].selected = -1;
    } catch (const std::exception& e) {
      notice = e.what();
      // A card that fails to open does not stop the other slot or the manager; the slot keeps the
      // configured path and the reason instead.
      if (!cards[slot].loaded) {
        cards[slot].path = file;
        cards[slot].unavailable = e.what();
      }
    }
  }
  open = true;
  return true;
}

void shutdown() {
  // Must come before the pointers are cleared. A repeated call finds service null and only resets
  // the state again.
  if (service && api && api->destroy) api->destroy(service);
  service = nullptr;
  api = nullptr;
  cards = {};
  details = false;
  details_slot = 0;
  open = false;
  notice.clear();
  exit_ready = false;
  picker = Picker{};
  cardpicker::cancel();
  guard = Guard{};
  save_prompt = SavePrompt{};
  delete_prompt = DeletePrompt{};
  s_view_rejected = false;
  s_backups_refusal.clear();
}

}  // namespace card_manager_ui
