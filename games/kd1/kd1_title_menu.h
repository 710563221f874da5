// Game 1's host title-menu item: in the enhanced view the game's four-item
// title menu gains a fifth, host-owned item "EXTRAS" below the last one,
// reached with Up from the first item or Down from the last; confirming it
// opens Extras while the game stays frozen under it. The record follows the
// game's own cursor through guest PCs (the retire hook), filters the pad bits
// the game gets (the input filter) and, when the player leaves the host item,
// synthesises the Up or Down press that puts the game's cursor where the
// player expects it. The producer draws the item and hides the game's cursor
// while the host item is selected.
//
// Functions, by file:
//   kd1_title_menu.cpp        the record (game fiber and frame loop)
//   kd1_title_menu_art.cpp    kd1_title_menu_art_row (the producer)
//   kd1_title_menu_smoke.cpp  the self-test (frame loop)
#pragma once

#include <cstdint>

struct GenesisVdp;

// Menu buttons, as the input filter builds them.
constexpr uint32_t KD1_MENU_UP = 0x01;
constexpr uint32_t KD1_MENU_DOWN = 0x02;
constexpr uint32_t KD1_MENU_CONFIRM = 0x04;  // any of A, B, C
constexpr uint32_t KD1_MENU_START = 0x08;
constexpr uint32_t KD1_MENU_OTHER = 0x10;

// Selection values: the native item 0..3, the host item, 16 + n while a
// synthesised move to native item n runs.
constexpr int32_t KD1_MENU_HOST_ITEM = 4;
constexpr int32_t KD1_MENU_MOVING = 16;

struct TitleMenu {
  uint32_t enabled;       // the item exists (enhanced view on)
  uint32_t entered;       // the game's title menu was entered
  uint32_t active;        // the menu runs its cursor routine
  uint32_t cursor;        // the game's own cursor, 0..3
  uint32_t on_host;       // the host item is selected
  uint32_t prior_cursor;  // the game's cursor when the host item was entered or a move began
  uint32_t armed;         // input was released; new presses count
  uint32_t prev_input;    // the previous frame's menu buttons
  uint32_t modal;         // Extras, opened from the host item, is open
  uint32_t moving;        // a synthesised cursor move runs
  uint32_t target;        // the game cursor the move must reach
  uint32_t press;         // the menu bits being pressed (Up or Down)
  uint32_t press_frames;  // frames of the move so far
  uint32_t reached;       // the game's cursor reached the target
  uint32_t wait_frames;   // frames spent waiting for the target
};
static_assert(sizeof(TitleMenu) == 60, "fifteen 32-bit fields");

// --- kd1_title_menu.cpp ---

// All fields 0.
void kd1_title_menu_reset(TitleMenu* menu);
// When `enabled` changes to (on != 0): set it and clear everything else.
void kd1_title_menu_enable(TitleMenu* menu, int on);
// As enable; when switched on now while the game's menu is settled and
// cursor <= 3, the item works at once (entered, active, cursor).
void kd1_title_menu_enable_mature(TitleMenu* menu, int on, uint32_t native_mature, uint32_t cursor);
// Level navigation gave the input back: clear, enabled := on; when on,
// settled, no button held and cursor <= 3, armed, entered and active.
void kd1_title_menu_resume_mature(TitleMenu* menu, int on, uint32_t native_mature, int no_input, uint32_t cursor);
// The game is about to run `pc` with the cursor word.
void kd1_title_menu_before(TitleMenu* menu, uint32_t pc, uint32_t cursor);
// One input frame of menu buttons: 1 when the host item was confirmed. With
// *override_input 1 the game sees *out instead of its buttons.
int kd1_title_menu_frame(TitleMenu* menu, uint32_t buttons, int* override_input, uint32_t* out);
// 1 with the selection value when enabled and active, else 0.
int kd1_title_menu_selection(const TitleMenu* menu, int32_t* value);
// Extras closed: the menu waits for all buttons to be released.
void kd1_title_menu_host_closed(TitleMenu* menu);
// 1 when enabled and active.
int kd1_title_menu_active(const TitleMenu* menu);

// --- kd1_title_menu_art.cpp ---

// The title background at (x from native column 0, native line y), as ARGB.
typedef uint32_t (*Kd1TitleBackgroundFn)(const GenesisVdp* vdp, int32_t x, int32_t y);
// Draws the host item, and while it is highlighted hides the game's cursor
// and redraws it around the item, in one canvas row of `width` (native
// column 0 at `left`), on the game's own title menu only. Never writes the
// VDP.
void kd1_title_menu_art_row(const GenesisVdp* vdp, int32_t line, uint32_t* out, int32_t width, int32_t left,
                            int32_t selection, int modal, Kd1TitleBackgroundFn background_pixel);

// --- kd1_title_menu_smoke.cpp ---
// On when VASK_KD1_TITLE_UI_TEST names a BMP capture path; every failure
// prints "[title-ui-test] FAIL ..." and aborts.

// Reads the switches (the game's entry).
void kd1_title_menu_smoke_init(void);
// The host item opened Extras.
void kd1_title_menu_smoke_opened(void);
// One input frame (prints the closing PASS once the modal closed).
void kd1_title_menu_smoke_frame(void);
// One presented frame (pitch in bytes): the purity check and the key events.
void kd1_title_menu_smoke_render(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);
