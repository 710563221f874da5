// The in-game settings menu's model: sections collected from the catalogue's
// section paths, pages with folder rows, the input rules, value changes
// through the host's callbacks, the message slot with its press-again
// confirmation, and the toast.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/ferrox_runtime_ui_internal.h"

// Settings are worked out from a flat item list: the visible rows are recomputed from the items'
// section paths on each query, so no page tree is stored. Input ends in adjust_item, which reads
// the value through the host, computes the next one, writes it back and then saves and reports.
// Navigation state is current_section, in_section, folder, depth and row, and these must agree
// before rows are computed. One message slot serves statuses and confirmation prompts, so writing
// a status also clears the pending confirmation. Both allocation hooks can be replaced: the first
// must return zeroed memory, the second must accept null.
void* (*ferrox_runtime_ui_calloc)(size_t count, size_t size) = calloc;
void (*ferrox_runtime_ui_free)(void* block) = free;

// Cuts text to size - 1 bytes and terminates it, so a 48-byte buffer keeps 47 characters. Null
// text gives an empty string; a null or zero-sized buffer is left alone.
void ferrox_runtime_ui_copy_text(char* out, size_t size, const char* text) {
  if (!out || !size) return;
  size_t n = text ? strlen(text) : 0;
  if (n > size - 1) n = size - 1;
  if (n) memcpy(out, text, n);
  out[n] = 0;
}

// The caller must make sure item->choices is set, as value_text does, because it is indexed here
// without a check.
const char* ferrox_runtime_ui_choice_caption(const FerroxRuntimeUiItem* item, int32_t v, const char* fallback) {
  // Widened to 64 bits first, since max - min + 1 can overflow int32_t when the limits lie far
  // apart.
  const int64_t n = item->choice_count ? int64_t(item->choice_count) : int64_t(item->max) - item->min + 1;
  int64_t index = -1;
  if (item->choice_values) {
    for (int64_t i = 0; i < n; ++i)
      if (item->choice_values[i] == v) {
        index = i;
        break;
      }
  } else {
    // Without a value list the captions count up from min: with min 1 and max 3, value 2 is
    // caption 1, while value 7 gives index 6, which is past the 3 captions and yields the
    // fallback.
    index = int64_t(v) - item->min;
  }
  return index >= 0 && index < n ? item->choices[index] : fallback;
}

namespace {

// At 60 frames per second a status such as "Saved" stays for 1.5 seconds and a confirmation prompt
// for 3.
enum : uint32_t {
  SAVED_FRAMES = 90,
  CONFIRM_FRAMES = 180,
  PAGE_PATH_SIZE = 256,
};

const char kDefaultSection[] = "Settings";

// ---- Section paths -------------------------------------------------------------------

// The item's section path: "Settings" for null or empty, null when hidden
// ("/x", "a//b", "a/").
const char* item_path(const FerroxRuntimeUiItem& item) {
  const char* p = item.section;
  if (!p || !p[0]) return kDefaultSection;
  const size_t n = strlen(p);
  // The empty path has already returned, so n - 1 is a valid index. Hiding these shapes means that
  // later code never meets a folder name of length 0.
  if (p[0] == '/' || p[n - 1] == '/' || strstr(p, "//")) return nullptr;
  return p;
}

// A null key compares as an empty one. Comparing keys rather than pointers lets a host confirm
// with a different record of the same setting.
int keys_equal(const FerroxRuntimeUiItem* a, const FerroxRuntimeUiItem* b) {
  return strcmp(a->key ? a->key : "", b->key ? b->key : "") == 0;
}

// Also false when there are no sections at all, as current_section is then 0 and so is the count.
int section_valid(const FerroxRuntimeUi* ui) { return ui->current_section < ui->section_count; }

// The current page's path (section, then '/' and the folder path), cut to
// 255 characters; 0 without a current section.
int page_path(const FerroxRuntimeUi* ui, char out[PAGE_PATH_SIZE]) {
  // Emptied before the check so that the caller holds a terminated string even when 0 is returned.
  out[0] = 0;
  if (!section_valid(ui)) return 0;
  if (ui->folder[0])
    snprintf(out, PAGE_PATH_SIZE, "%s/%s", ui->sections[ui->current_section], ui->folder);
  else
    snprintf(out, PAGE_PATH_SIZE, "%s", ui->sections[ui->current_section]);
  return 1;
}

// One row of a page: an item, or a folder named by name[0..length).
struct PageRow {
  const FerroxRuntimeUiItem* item;
  const char* name;
  size_t length;
};

// The folder level below page that path lies in (its name and length), or 0.
int folder_under(const char* path, const char* page, size_t page_len, const char** name, size_t* length) {
  // The '/' test keeps a page from matching a longer name: page "Video" takes "Video/Filters" but
  // not "Videos/Filters". A path shorter than the page already fails strncmp, so path[page_len] is
  // not read past its end.
  if (strncmp(path, page, page_len) != 0 || path[page_len] != '/') return 0;
  *name = path + page_len + 1;
  const char* end = strchr(*name, '/');
  *length = end ? size_t(end - *name) : strlen(*name);
  return 1;
}

// Walks the current page's rows: the count, and row want in *out when it
// exists (want SIZE_MAX only counts).
size_t page_rows(const FerroxRuntimeUi* ui, size_t want, PageRow* out) {
  char page[PAGE_PATH_SIZE];
  if (!page_path(ui, page)) return 0;
  const size_t page_len = strlen(page);
  const FerroxRuntimeUiItem* items = ui->desc.items;
  size_t rows = 0;
  for (size_t i = 0; i < ui->desc.item_count; ++i) {
    const char* path = item_path(items[i]);
    if (!path) continue;
    PageRow row = {nullptr, nullptr, 0};
    if (strcmp(path, page) == 0) {
      row.item = &items[i];
    } else if (folder_under(path, page, page_len, &row.name, &row.length)) {
      int seen = 0;  // an earlier item already made this folder's row
      // Looks back over the earlier items instead of keeping a set, so no memory is needed. The
      // cost grows with the square of the item count, which suits short catalogues.
      for (size_t j = 0; j < i && !seen; ++j) {
        const char* earlier = item_path(items[j]);
        const char* name;
        size_t length;
        // Lengths are compared first because the names are not terminated; "Adv" and "Advanced"
        // therefore stay separate folders.
        seen = earlier && folder_under(earlier, page, page_len, &name, &length) && length == row.length &&
               memcmp(name, row.name, length) == 0;
      }
      if (seen) continue;
    } else {
      continue;
    }
    // The walk goes on after the wanted row is found, since the return value has to be the full
    // count.
    if (rows == want && out) *out = row;
    ++rows;
  }
  return rows;
}

size_t page_count(const FerroxRuntimeUi* ui) { return page_rows(ui, SIZE_MAX, nullptr); }

// Returns 1 and fills out when the row exists. For an index past the end out is not written, so
// callers must test the result before reading it.
int page_row(const FerroxRuntimeUi* ui, size_t index, PageRow* out) {
  return index < page_rows(ui, index, out);
}

int item_enabled(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item) {
  return !ui->desc.is_enabled || ui->desc.is_enabled(ui->desc.user, item) != 0;
}

// A row the selection may rest on under flag bit 0.
int row_selectable(const FerroxRuntimeUi* ui, const PageRow& row) {
  return !row.item || item_enabled(ui, row.item);
}

// Row 0, or with flag bit 0 the first folder row or enabled item (row 0 when
// there is none).
void choose_first_row(FerroxRuntimeUi* ui) {
  ui->row = 0;
  if (!(ui->desc.flags & FERROX_UI_FLAG_SKIP_DISABLED)) return;
  const size_t n = page_count(ui);
  for (size_t r = 0; r < n; ++r) {
    PageRow row;
    if (page_row(ui, r, &row) && row_selectable(ui, row)) {
      ui->row = r;
      return;
    }
  }
}

// ---- Messages ----------------------------------------------------------------------------

void show_message(FerroxRuntimeUi* ui, const char* text, uint32_t frames) {
  ferrox_runtime_ui_copy_text(ui->message, sizeof ui->message, text);
  ui->message_frames = ui->message[0] ? frames : 0;
  ui->message_fraction = 0.0f;
}

// Without a pending confirmation the slot holds an ordinary status, which is left to run out by
// itself.
void drop_pending_with_message(FerroxRuntimeUi* ui) {
  if (!ui->pending_confirm) return;
  ui->pending_confirm = nullptr;
  ui->message[0] = 0;
  ui->message_frames = 0;
  ui->message_fraction = 0.0f;
}

// The press-again rule: 1 when item is the pending one and its message still
// shows (the pending state is dropped); else text shows and item waits.
int confirm_step(FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, const char* text) {
  // An expired prompt no longer counts: a second press after the countdown has reached 0 shows the
  // text again instead of confirming. Pressing a different item also starts over, with that item
  // as the pending one.
  if (ui->pending_confirm && ui->message_frames > 0 && keys_equal(ui->pending_confirm, item)) {
    ui->pending_confirm = nullptr;
    return 1;
  }
  show_message(ui, text, CONFIRM_FRAMES);
  // Only the pointer is kept, so the item must stay alive until the confirmation is settled.
  ui->pending_confirm = item;
  return 0;
}

// A change the host took: written first, so that "Saved" follows only a
// write that worked; a failed one says "Not saved: <reason>" in the same slot
// for as long as a status (the host keeps the value and writes it again).
void applied(FerroxRuntimeUi* ui) {
  ui->pending_confirm = nullptr;
  char reason[FERROX_UI_MESSAGE_SIZE] = "";
  if (!ui->desc.save || ui->desc.save(ui->desc.user, reason, sizeof reason)) {
    show_message(ui, "Saved", SAVED_FRAMES);
    return;
  }
  // Terminates the reason whatever the callback wrote into the buffer.
  reason[sizeof reason - 1] = 0;
  char text[FERROX_UI_MESSAGE_SIZE + 16];
  // "Not saved: " takes 11 characters, so the 47 that the message slot can hold leave 36 for the
  // reason; show_message cuts the rest.
  snprintf(text, sizeof text, "Not saved%s%s", reason[0] ? ": " : "", reason);
  show_message(ui, text, CONFIRM_FRAMES);
}

// ---- Showing and hiding -------------------------------------------------------------------

void to_section_list(FerroxRuntimeUi* ui) {
  ui->in_section = 0;
  ui->row = 0;
  ui->folder[0] = 0;
  ui->depth = 0;
}

// Text entry and a pending prompt are dropped even when the menu is already closed, but the
// capture callback runs only on a real change from open to closed. It comes last, so the host sees
// a menu that is already reset.
void close_menu(FerroxRuntimeUi* ui) {
  ui->text_entry = 0;
  drop_pending_with_message(ui);
  if (!ui->open) return;
  ui->open = 0;
  to_section_list(ui);
  memset(ui->folder_rows, 0, sizeof ui->folder_rows);
  if (ui->desc.capture_changed) ui->desc.capture_changed(ui->desc.user, 0);
}

// The section and the empty folder must be in place before choose_first_row, which computes the
// new page from them. Old folder_rows entries may remain, as depth 0 puts them out of use.
void enter_section(FerroxRuntimeUi* ui, size_t index) {
  ui->current_section = index;
  ui->in_section = 1;
  ui->folder[0] = 0;
  ui->depth = 0;
  choose_first_row(ui);
}

// Enters the folder of row; 0 when too deep or the path would be too long.
int enter_folder(FerroxRuntimeUi* ui, size_t index, const PageRow& row) {
  if (ui->depth >= FERROX_UI_FOLDER_DEPTH_MAX) return 0;
  const size_t have = strlen(ui->folder);
  // Counts a separator only when a folder is already open: "Audio" inside "Advanced" needs 8 + 1 +
  // 5 = 14 characters. Both limits are tested before anything is written, so a refusal leaves the
  // menu as it was.
  const size_t longer = have + (have ? 1 : 0) + row.length;
  if (longer > FERROX_UI_FOLDER_SIZE - 1) return 0;
  // Remembers the row of the folder being entered, so that leaving it puts the selection back
  // there.
  ui->folder_rows[ui->depth++] = index;
  if (have) ui->folder[have] = '/';
  memcpy(ui->folder + have + (have ? 1 : 0), row.name, row.length);
  ui->folder[longer] = 0;
  choose_first_row(ui);
  return 1;
}

// ---- Value changes ------------------------------------------------------------------------

int64_t positive_mod(int64_t x, int64_t n) {
  const int64_t r = x % n;
  return r < 0 ? r + n : r;
}

// The value a left/right (direction < 0 or > 0) or accept makes of cur.
int changed_value(const FerroxRuntimeUiItem& item, int32_t cur, int32_t direction, int32_t accept, int32_t* out) {
  const int forward = accept || direction >= 0;
  if (item.kind == FERROX_RUNTIME_UI_TOGGLE) {
    *out = cur == 0 ? 1 : 0;
    return 1;
  }
  if (item.kind == FERROX_RUNTIME_UI_RANGE) {
    const int64_t step = item.step < 1 ? 1 : item.step;
    // Computed in 64 bits so that a large step cannot overflow before the limits apply. With max
    // 100, step 30 and current value 90, the sum 120 becomes 100.
    int64_t v = int64_t(cur) + (forward ? step : -step);
    if (v > item.max) v = item.max;
    if (v < item.min) v = item.min;
    *out = int32_t(v);
    return 1;
  }
  const int64_t n = item.choice_count ? int64_t(item.choice_count) : int64_t(item.max) - item.min + 1;
  if (n < 1) return 0;
  if (item.choice_values) {
    // A current value missing from the list counts as index 0. With the values 10, 20, 30 and
    // current 99, forward gives 20 and back gives 30.
    int64_t index = 0;
    for (int64_t i = 0; i < n; ++i)
      if (item.choice_values[i] == cur) {
        index = i;
        break;
      }
    *out = item.choice_values[(index + n + (forward ? 1 : -1)) % n];
    return 1;
  }
  *out = int32_t(item.min + positive_mod(n + int64_t(cur) - item.min + (forward ? 1 : -1), n));
  return 1;
}

// The item's press-again text from the standard catalogue, or null.
const char* confirm_text_of(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item) {
  if (!ui->confirm_texts || !ui->owned_items || item < ui->owned_items ||
      item >= ui->owned_items + ui->desc.item_count)
    return nullptr;
  return ui->confirm_texts[item - ui->owned_items];
}

void adjust_item(FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, int32_t direction, int32_t accept,
                 int32_t repeat) {
  const FerroxRuntimeUiDesc& d = ui->desc;
  if (!item_enabled(ui, item)) return;
  if (item->kind == FERROX_RUNTIME_UI_ACTION) {
    // Left and right do not run an action, and neither does a held accept key; otherwise holding
    // it would answer its own confirmation prompt.
    if (!accept || repeat || !d.action) return;
    const char* text = confirm_text_of(ui, item);
    // The first press shows the prompt and returns here; a second press while it still shows goes
    // on to the action.
    if (text && !confirm_step(ui, item, text)) return;
    if (d.action(d.user, item)) {
      show_message(ui, "Done", SAVED_FRAMES);
      ui->pending_confirm = nullptr;
    }
    return;
  }
  if (item->kind == FERROX_RUNTIME_UI_TEXT) {
    if (!accept || repeat) return;
    ui->edit_text[0] = 0;
    // A failed read may have left part of a text behind, so the editor starts empty in that case.
    if (d.get_text && !d.get_text(d.user, item, ui->edit_text, sizeof ui->edit_text)) ui->edit_text[0] = 0;
    ui->edit_text[sizeof ui->edit_text - 1] = 0;
    ui->text_entry = 1;
    return;
  }
  // Actions and texts have returned above, so this turns away unknown kind numbers and hosts that
  // cannot both read and write values.
  if (item->kind > FERROX_RUNTIME_UI_CHOICE || !d.set_value || !d.get_value) return;
  // A held key would flip a toggle back and forth; ranges and choices do accept repeats.
  if (item->kind == FERROX_RUNTIME_UI_TOGGLE && repeat) return;
  int32_t cur = 0, next = 0;
  if (!d.get_value(d.user, item, &cur)) return;
  // At the end of a range the clamped value equals the current one, so nothing is written or saved
  // and no "Saved" appears.
  if (!changed_value(*item, cur, direction, accept, &next) || next == cur) return;
  if (d.set_value(d.user, item, next)) applied(ui);
}

// Moves the page selection by step (+1 or -1) with wrap; under flag bit 0
// disabled items are passed over, and a lap of them keeps the selection.
void move_row(FerroxRuntimeUi* ui, int step) {
  const size_t n = page_count(ui);
  if (!n) return;
  const int skip = (ui->desc.flags & FERROX_UI_FLAG_SKIP_DISABLED) != 0;
  // A remembered row past the end of the page counts as row 0 before the step is taken.
  size_t r = ui->row < n ? ui->row : 0;
  // The n-th step lands on the starting row again, so a page whose only selectable row is the
  // current one keeps it.
  for (size_t k = 0; k < n; ++k) {
    r = step > 0 ? (r + 1) % n : (r + n - 1) % n;
    PageRow row;
    if (!skip || (page_row(ui, r, &row) && row_selectable(ui, row))) {
      ui->row = r;
      return;
    }
  }
}

// Algorithm 8: an item's value as the menu shows it.
void value_text(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, char* out, size_t size) {
  if (item->kind == FERROX_RUNTIME_UI_ACTION) {
    ferrox_runtime_ui_copy_text(out, size, ">");
    return;
  }
  int32_t v = 0;
  if (!ui->desc.get_value || !ui->desc.get_value(ui->desc.user, item, &v)) {
    ferrox_runtime_ui_copy_text(out, size, "?");
    return;
  }
  if (item->kind == FERROX_RUNTIME_UI_TOGGLE) {
    ferrox_runtime_ui_copy_text(out, size, v ? "On" : "Off");
    return;
  }
  // A choice without captions falls through to the plain number below.
  if (item->kind == FERROX_RUNTIME_UI_CHOICE && item->choices) {
    ferrox_runtime_ui_copy_text(out, size, ferrox_runtime_ui_choice_caption(item, v, "?"));
    return;
  }
  snprintf(out, size, "%d", int(v));
}

}  // namespace

// ---- Life and visibility ------------------------------------------------------------------

FerroxRuntimeUi* ferrox_runtime_ui_create(const FerroxRuntimeUiDesc* desc) {
  if (!desc || !desc->items || !desc->item_count) return nullptr;
  FerroxRuntimeUi* ui = static_cast<FerroxRuntimeUi*>(ferrox_runtime_ui_calloc(1, sizeof(FerroxRuntimeUi)));
  if (!ui) return nullptr;
  // Copies the descriptor's fields but not what they point to: the item array and its strings must
  // outlive the menu.
  ui->desc = *desc;
  ui->backdrop_dim = 150.0f / 255.0f;
  ui->panel_opacity = 1.0f;
  // One slot per item is enough, because an item adds at most one section.
  ui->sections = static_cast<char**>(ferrox_runtime_ui_calloc(desc->item_count, sizeof(char*)));
  if (!ui->sections) {
    ferrox_runtime_ui_free(ui);
    return nullptr;
  }
  for (size_t i = 0; i < desc->item_count; ++i) {
    const char* path = item_path(desc->items[i]);
    if (!path) continue;
    const char* slash = strchr(path, '/');
    // Only the part before the first '/' names the section, so "Video/Advanced" and "Video" both
    // belong to "Video".
    const size_t n = slash ? size_t(slash - path) : strlen(path);
    int known = 0;
    for (size_t s = 0; s < ui->section_count && !known; ++s)
      known = strlen(ui->sections[s]) == n && memcmp(ui->sections[s], path, n) == 0;
    if (known) continue;
    // The extra zeroed byte terminates the name, which memcpy alone would not do.
    char* name = static_cast<char*>(ferrox_runtime_ui_calloc(n + 1, 1));
    if (!name) continue;  // left out
    memcpy(name, path, n);
    ui->sections[ui->section_count++] = name;
  }
  return ui;
}

void ferrox_runtime_ui_destroy(FerroxRuntimeUi* ui) {
  if (!ui) return;
  // The host gets its input back before the menu's memory goes away.
  if (ui->open && ui->desc.capture_changed) ui->desc.capture_changed(ui->desc.user, 0);
  for (size_t s = 0; s < ui->section_count; ++s) ferrox_runtime_ui_free(ui->sections[s]);
  ferrox_runtime_ui_free(ui->sections);
  ferrox_runtime_ui_free(ui->owned_items);
  ferrox_runtime_ui_free(ui->owned_view_labels);
  ferrox_runtime_ui_free(ui->owned_view_values);
  ferrox_runtime_ui_free(ui->confirm_texts);
  ferrox_runtime_ui_free(ui);
}

int ferrox_runtime_ui_is_open(const FerroxRuntimeUi* ui) { return ui && ui->open ? 1 : 0; }

void ferrox_runtime_ui_open(FerroxRuntimeUi* ui) {
  if (!ui) return;
  // Also runs on a menu that is already open, taking it back to the section list without a second
  // capture report.
  to_section_list(ui);
  if (ui->open) return;
  ui->open = 1;
  if (ui->desc.capture_changed) ui->desc.capture_changed(ui->desc.user, 1);
}

void ferrox_runtime_ui_close(FerroxRuntimeUi* ui) {
  if (ui) close_menu(ui);
}

int ferrox_runtime_ui_handle_input(FerroxRuntimeUi* ui, int32_t action, int32_t pressed, int32_t repeat) {
  if (!ui) return 0;
  if (!ui->open) {
    if (action != FERROX_UI_TOGGLE_MENU || !pressed || repeat) return 0;
    ferrox_runtime_ui_open(ui);
    return 1;
  }
  // While the menu is open, releases and unknown action numbers are swallowed too, so they do not
  // reach the game.
  if (!pressed || action < FERROX_UI_TOGGLE_MENU || action > FERROX_UI_ACCEPT) return 1;
  switch (action) {
    case FERROX_UI_TOGGLE_MENU:
      // Key repeat is ignored here, or holding the key that opened the menu would close it again
      // at once.
      if (!repeat) close_menu(ui);
      break;
    case FERROX_UI_BACK:
      // Holding Back leaves one level only, instead of running through the folders and closing the
      // menu.
      if (repeat) break;
      if (!ui->in_section) {
        close_menu(ui);
      } else if (ui->folder[0]) {
        ferrox_runtime_ui_leave_folder(ui);
      } else {
        ui->in_section = 0;
        ui->row = 0;
        ui->depth = 0;
      }
      break;
    case FERROX_UI_UP:
    case FERROX_UI_DOWN: {
      const int step = action == FERROX_UI_DOWN ? 1 : -1;
      if (ui->in_section) {
        move_row(ui, step);
      } else if (ui->section_count) {
        const size_t n = ui->section_count;
        const size_t s = ui->current_section < n ? ui->current_section : 0;
        // Adds n before subtracting so that the unsigned index does not go below 0: with 3
        // sections, up from 0 gives (0 + 3 - 1) % 3 = 2.
        ui->current_section = step > 0 ? (s + 1) % n : (s + n - 1) % n;
      }
      break;
    }
    case FERROX_UI_LEFT:
    case FERROX_UI_RIGHT:
      if (ui->in_section) ferrox_runtime_ui_adjust_current(ui, action == FERROX_UI_LEFT ? -1 : 1, 0, repeat);
      break;
    case FERROX_UI_ACCEPT:
      if (ui->in_section)
        ferrox_runtime_ui_adjust_current(ui, 1, 1, repeat);
      else if (!repeat && section_valid(ui))
        enter_section(ui, ui->current_section);
      break;
  }
  return 1;
}

// ---- Navigation -------------------------------------------------------------------------------

void ferrox_runtime_ui_enter_section(FerroxRuntimeUi* ui, size_t index) {
  if (ui && index < ui->section_count) enter_section(ui, index);
}

int ferrox_runtime_ui_open_section(FerroxRuntimeUi* ui, const char* name) {
  if (!ui || !name) return 0;
  for (size_t s = 0; s < ui->section_count; ++s) {
    if (strcmp(ui->sections[s], name) != 0) continue;
    ferrox_runtime_ui_open(ui);
    // Comes after opening, because ferrox_runtime_ui_open resets to the section list and would
    // undo the entry.
    enter_section(ui, s);
    return 1;
  }
  return 0;
}

void ferrox_runtime_ui_leave_section(FerroxRuntimeUi* ui) {
  if (ui) to_section_list(ui);
}

int ferrox_runtime_ui_enter_folder(FerroxRuntimeUi* ui, size_t index) {
  if (!ui) return 0;
  PageRow row;
  if (!page_row(ui, index, &row) || row.item) return 0;
  return enter_folder(ui, index, row);
}

int ferrox_runtime_ui_leave_folder(FerroxRuntimeUi* ui) {
  if (!ui || !ui->folder[0]) return 0;
  // Cuts the last level off: "Advanced/Audio" becomes "Advanced", and a single level becomes the
  // section's top page.
  char* last = strrchr(ui->folder, '/');
  if (last)
    *last = 0;
  else
    ui->folder[0] = 0;
  if (ui->depth) {
    ui->row = ui->folder_rows[--ui->depth];
  } else {
    ui->row = 0;
  }
  return 1;
}

size_t ferrox_runtime_ui_page_entry_count(const FerroxRuntimeUi* ui) { return ui ? page_count(ui) : 0; }

const FerroxRuntimeUiItem* ferrox_runtime_ui_page_entry(const FerroxRuntimeUi* ui, size_t index, char* name,
                                                         size_t size) {
  if (name && size) name[0] = 0;
  PageRow row;
  if (!ui || !page_row(ui, index, &row)) return nullptr;
  if (row.item) return row.item;
  if (name && size) {
    const size_t n = row.length < size - 1 ? row.length : size - 1;
    memcpy(name, row.name, n);
    name[n] = 0;
  }
  return nullptr;
}

void ferrox_runtime_ui_page_title(const FerroxRuntimeUi* ui, char* out, size_t size) {
  if (!out || !size) return;
  out[0] = 0;
  char page[PAGE_PATH_SIZE];
  if (!ui || !page_path(ui, page) || size <= 4) return;
  size_t at = 0;
  // Goes on while at least 5 bytes are left, enough for " > " and the terminator, so a separator
  // is not cut in half. With size 10, "Video/Audio" ends as "Video > ".
  for (const char* p = page; *p && size - at > 4; ++p) {
    if (*p == '/') {
      memcpy(out + at, " > ", 3);
      at += 3;
    } else {
      out[at++] = *p;
    }
  }
  out[at] = 0;
}

size_t ferrox_runtime_ui_section_item_count(const FerroxRuntimeUi* ui, size_t section) {
  if (!ui || section >= ui->section_count) return 0;
  size_t n = 0;
  for (size_t i = 0; i < ui->desc.item_count; ++i) {
    const char* path = ui->desc.items[i].section;
    n += path && strcmp(path, ui->sections[section]) == 0;
  }
  return n;
}

const FerroxRuntimeUiItem* ferrox_runtime_ui_section_item(const FerroxRuntimeUi* ui, size_t section, size_t n) {
  if (!ui || section >= ui->section_count) return nullptr;
  for (size_t i = 0; i < ui->desc.item_count; ++i) {
    const char* path = ui->desc.items[i].section;
    // n drops only on a matching item, because && tests the path first; the item that meets n at 0
    // is the one returned.
    if (path && strcmp(path, ui->sections[section]) == 0 && n-- == 0) return &ui->desc.items[i];
  }
  return nullptr;
}

size_t ferrox_runtime_ui_view_row_count(const FerroxRuntimeUi* ui) {
  if (!ui) return 0;
  return ui->in_section ? page_count(ui) : ui->section_count;
}

size_t ferrox_runtime_ui_view_selected_row(const FerroxRuntimeUi* ui) {
  if (!ui) return 0;
  return ui->in_section ? ui->row : ui->current_section;
}

int ferrox_runtime_ui_view_row(const FerroxRuntimeUi* ui, size_t index, FerroxRuntimeUiRow* out) {
  if (!ui || !out) return 0;
  PageRow row = {nullptr, nullptr, 0};
  // A row out of range returns before out is cleared, so the caller's record keeps its old
  // contents.
  if (ui->in_section ? !page_row(ui, index, &row) : index >= ui->section_count) return 0;
  memset(out, 0, sizeof *out);
  // Section and folder rows stay enabled with a null item and an empty value; only item rows ask
  // the host.
  out->enabled = 1;
  if (!ui->in_section) {
    ferrox_runtime_ui_copy_text(out->label, sizeof out->label, ui->sections[index]);
    return 1;
  }
  if (!row.item) {
    const size_t n = row.length < sizeof out->label - 1 ? row.length : sizeof out->label - 1;
    memcpy(out->label, row.name, n);
    out->label[n] = 0;
    return 1;
  }
  out->item = row.item;
  ferrox_runtime_ui_copy_text(out->label, sizeof out->label, row.item->label);
  out->enabled = item_enabled(ui, row.item);
  if (row.item->kind == FERROX_RUNTIME_UI_TEXT)
    ferrox_runtime_ui_current_text(ui, row.item, out->value, sizeof out->value);
  else
    value_text(ui, row.item, out->value, sizeof out->value);
  return 1;
}

// ---- Values and text ------------------------------------------------------------------------------

int ferrox_runtime_ui_item_enabled(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item) {
  return ui && item ? item_enabled(ui, item) : 0;
}

int ferrox_runtime_ui_current_value(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, int32_t* out) {
  if (!ui || !item || !out || !ui->desc.get_value) return 0;
  return ui->desc.get_value(ui->desc.user, item, out) ? 1 : 0;
}

void ferrox_runtime_ui_current_text(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, char* buffer,
                                    size_t size) {
  if (!buffer || !size) return;
  buffer[0] = 0;
  if (!ui || !item || !ui->desc.get_text) return;
  // Drops whatever a failing callback may have written, so a failure reads as empty text.
  if (!ui->desc.get_text(ui->desc.user, item, buffer, size)) buffer[0] = 0;
  buffer[size - 1] = 0;
}

// The result says whether the host took the text. A save that fails afterwards still returns 1 and
// is reported in the message slot.
int ferrox_runtime_ui_commit_text(FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, const char* text) {
  if (!ui || !item || !text || !ui->desc.set_text) return 0;
  if (!ui->desc.set_text(ui->desc.user, item, text)) return 0;
  applied(ui);
  return 1;
}

int ferrox_runtime_ui_wants_text_input(const FerroxRuntimeUi* ui) { return ui && ui->open && ui->text_entry ? 1 : 0; }

// ---- Messages, confirmation, look ----------------------------------------------------------------

void ferrox_runtime_ui_set_status(FerroxRuntimeUi* ui, const char* text) {
  if (!ui) return;
  show_message(ui, text, CONFIRM_FRAMES);
  // The new status has replaced the prompt, so the next press must ask again rather than confirm
  // something no longer on screen.
  ui->pending_confirm = nullptr;
}

int ferrox_runtime_ui_confirm(FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, const char* text) {
  if (!ui || !item) return 0;
  return confirm_step(ui, item, text ? text : "Press again to confirm");
}

void ferrox_runtime_ui_set_backdrop(FerroxRuntimeUi* ui, float dim, float opacity) {
  if (!ui) return;
  // Comparisons with NaN are false, so it fails both tests and reaches the last branch.
  const auto clamp = [](float v) { return v > 1.0f ? 1.0f : v >= 0.0f ? v : 0.0f; };  // NaN gives 0
  ui->backdrop_dim = clamp(dim);
  ui->panel_opacity = clamp(opacity);
}

void ferrox_runtime_ui_set_toast(FerroxRuntimeUi* ui, const char* title, const char* body) {
  if (!ui) return;
  ferrox_runtime_ui_copy_text(ui->toast_title, sizeof ui->toast_title, title);
  ferrox_runtime_ui_copy_text(ui->toast_body, sizeof ui->toast_body, body);
}

int ferrox_runtime_ui_toast_visible(const FerroxRuntimeUi* ui) {
  return ui && (ui->toast_title[0] || ui->toast_body[0]) ? 1 : 0;
}

// The row is looked up on the current section's page whether or not in_section is set, which is
// why handle_input tests in_section before calling.
void ferrox_runtime_ui_adjust_current(FerroxRuntimeUi* ui, int32_t direction, int32_t accept, int32_t repeat) {
  if (!ui) return;
  PageRow row;
  if (!page_row(ui, ui->row, &row)) return;
  if (row.item) {
    adjust_item(ui, row.item, direction, accept, repeat);
  } else if (accept && !repeat) {
    enter_folder(ui, ui->row, row);
  }
}
