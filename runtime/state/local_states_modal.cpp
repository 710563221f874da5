// local_states: the modal's mode and close, the slot menu's save, and the
// 640 x 448 pictures of the slot menu and the rewind view, drawn with the
// overlay kit.
//
// Sections: mode, close and save; the two pictures; the picture.
#include <cstdio>

#include "runtime/host/overlay_draw.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/state/local_states.h"
#include "runtime/state/local_states_internal.h"

// ---- Mode, close and save --------------------------------------------------------------

int genesis_local_states_is_open(void) { return g_local_states.mode; }

// Only the mode and the selection change: the history, the slots and the status text stay as they
// are. With the mode closed, genesis_local_states_note_frame stops returning early, so the live
// thumbnail and the captures resume.
void genesis_local_states_cancel(void) {
  g_local_states.mode = LOCAL_STATES_CLOSED;
  g_local_states.selected = 0;
}

int genesis_local_states_save(void) {
  LocalStates& m = g_local_states;
  if (m.mode != LOCAL_STATES_MENU) return 0;
  const int slot = m.selected + 1;
  // The live picture dates from before the menu opened, since no frame is noted while a modal is
  // open, so the thumbnail shows the game and not the menu. On failure the menu stays open with
  // the message.
  if (!local_states_save_slot(slot, m.live)) {
    snprintf(m.status, sizeof m.status, "SAVE FAILED");
    return 0;
  }
  // A deferred save writes its thumbnail when it completes.
  if (m.pending_slot) {
    // A pending slot stays set until genesis_local_states_save_finished is called for its path, so
    // the menu closes here without claiming that the slot is saved.
    genesis_local_states_cancel();
    return 1;
  }
  // The slots were already rescanned inside local_states_save_slot, so the next redraw shows the
  // new thumbnail beside this message.
  snprintf(m.status, sizeof m.status, "SLOT %d SAVED", slot);
  return 1;
}

// ---- The two pictures -------------------------------------------------------------------

namespace {

constexpr uint32_t kInk = 0xFFF2F1EAu;
constexpr uint32_t kGold = 0xFFF6C66Bu;

void text(int x, int y, const char* s, uint32_t colour, int scale) {
  gen_ovl_draw_text(g_local_states.picture, LOCAL_STATES_PICTURE_W, LOCAL_STATES_PICTURE_H, x, y, s, colour, scale);
}
void fill(int x, int y, int w, int h, uint32_t colour) {
  gen_ovl_fill_rect(g_local_states.picture, LOCAL_STATES_PICTURE_W, LOCAL_STATES_PICTURE_H, x, y, w, h, colour);
}
void stroke(int x, int y, int w, int h, uint32_t colour) {
  gen_ovl_stroke_rect(g_local_states.picture, LOCAL_STATES_PICTURE_W, LOCAL_STATES_PICTURE_H, x, y, w, h, colour);
}

// A 128 x 90 thumbnail scaled by nearest neighbour into w x h at (x, y).
void thumbnail(const uint32_t* thumb, int x, int y, int w, int h) {
  for (int r = 0; r < h; ++r) {
    const int py = y + r;
    // Clipped per row here and per pixel below, so a thumbnail partly outside the picture never
    // writes beyond its array.
    if (py < 0 || py >= LOCAL_STATES_PICTURE_H) continue;
    // As r stays below h, the source row stays below 90: with h = 99 the last row, 98, reads row
    // 98 * 90 / 99 = 89. Columns scale the same way.
    const uint32_t* src = thumb + (r * SLOT_THUMB_H / h) * SLOT_THUMB_W;
    uint32_t* dst = g_local_states.picture + py * LOCAL_STATES_PICTURE_W;
    for (int c = 0; c < w; ++c) {
      const int px = x + c;
      if (px >= 0 && px < LOCAL_STATES_PICTURE_W) dst[px] = src[c * SLOT_THUMB_W / w];
    }
  }
}

}  // namespace

void local_states_draw_menu(void) {
  const LocalStates& m = g_local_states;
  fill(0, 0, LOCAL_STATES_PICTURE_W, LOCAL_STATES_PICTURE_H, 0xFF101A31u);
  fill(0, 0, LOCAL_STATES_PICTURE_W, 9, 0xFFB66937u);
  text(22, 20, "SAVE STATES", kGold, 2);
  text(23, 44, "SELECT A SLOT  |  ENTER LOADS  |  S SAVES  |  ESC BACK", kInk, 1);
  for (int i = 0; i < LOCAL_STATES_SLOTS; ++i) {
    const LocalStateSlot& s = m.slots[i];
    // Three cells to a row: i = 5 is column 2, row 1, so x = 20 + 414 = 434 and y = 68 + 116 =
    // 184. The last row ends at 300 + 107 = 407, above the status line at 421.
    const int x = 20 + (i % 3) * 207, y = 68 + (i / 3) * 116;
    const int selected = i == m.selected;
    fill(x, y, 194, 107, 0xFF23324Cu);
    stroke(x, y, 194, 107, selected ? kGold : 0xFF556481u);
    // A thumbnail that fails its check leaves the slot's earlier pixels in place, so they may be
    // drawn only when thumb_valid is set. A state without a valid one reads SAVED instead.
    if (s.exists && s.thumb_valid) {
      thumbnail(s.thumb, x + 6, y + 5, 120, 84);
    } else {
      fill(x + 6, y + 5, 120, 84, 0xFF17243Cu);
      text(x + 43, y + 44, s.exists ? "SAVED" : "EMPTY", kInk, 1);
    }
    char label[16];
    snprintf(label, sizeof label, "SLOT %d", i + 1);
    text(x + 132, y + 12, label, kGold, 1);
    text(x + 132, y + 33, s.exists ? "LOAD" : "NEW", kInk, 1);
    if (selected) text(x + 8, y + 94, "SELECTED", kGold, 1);
  }
  if (m.status[0]) text(22, 421, m.status, kGold, 1);
}

void local_states_draw_rewind(void) {
  const LocalStates& m = g_local_states;
  for (uint32_t& p : g_local_states.picture) p = 0;  // the paused game shows above the panel
  fill(0, 276, LOCAL_STATES_PICTURE_W, 172, 0xEC101A31u);
  fill(0, 276, LOCAL_STATES_PICTURE_W, 3, kGold);
  text(20, 288, "REWIND", kGold, 2);
  char line[80];
  // The age counts captures, each interval frames apart, at 60 frames a second: age 10 at interval
  // 30 gives 300 / 60 = 5.0 seconds.
  snprintf(line, sizeof line, "%.1F SECONDS BACK  |  LEFT OLDER  RIGHT NEWER",
           double(m.selected) * double(m.interval) / 60.0);
  text(20, 313, line, kInk, 1);
  // The selected snapshot stands rightmost, older ones to its left.
  const int n = m.count < 4 ? m.count : 4;
  for (int k = 0; k < n; ++k) {
    const int x = 20 + 153 * k, y = 334;
    int age = m.selected + n - 1 - k;
    // Near the end of the history the leftmost frames repeat the oldest snapshot: with 6 kept and
    // age 4 selected, ages 7, 6, 5, 4 become 5, 5, 5, 4.
    if (age > m.count - 1) age = m.count - 1;
    const RewindEntry* e = local_states_rewind_entry(age);
    if (e) thumbnail(e->thumb, x, y, 141, 99);
    stroke(x, y, 141, 99, age == m.selected ? kGold : 0xFF7483A0u);
  }
  text(20, 436, "ENTER RESTORE  |  ESC CANCEL", kInk, 1);
}

// ---- The picture ----------------------------------------------------------------------------

int genesis_local_states_overlay(const uint32_t** pixels, int* width, int* height) {
  const int mode = g_local_states.mode;
  if (mode == LOCAL_STATES_MENU)
    local_states_draw_menu();
  else if (mode == LOCAL_STATES_REWIND)
    local_states_draw_rewind();
  else
    return 0;
  // The caller gets the module's own buffer, not a copy: the next call redraws it in place. Any of
  // the three outputs may be null.
  if (pixels) *pixels = g_local_states.picture;
  if (width) *width = LOCAL_STATES_PICTURE_W;
  if (height) *height = LOCAL_STATES_PICTURE_H;
  return 1;
}
