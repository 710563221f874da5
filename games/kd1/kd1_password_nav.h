// Game 1's level navigation: the game has no level select, so a level picked
// in Extras is reached by driving the game's own title menu to its fourth
// item (cursor 3) and on to the password screen with synthesised pad presses;
// saved progress then types the stage password. The record watches the game
// through guest PCs (the retire hook) and owns the pad while it runs (the
// input filter). Any unexpected move of the game cancels; a run past 300
// frames times out. Game fiber and frame loop only, which never overlap.
#pragma once

#include <cstdint>

// States of PasswordNav.state.
constexpr uint32_t KD1_NAV_NONE = 0;
constexpr uint32_t KD1_NAV_REQUESTED = 1;
constexpr uint32_t KD1_NAV_MOVING = 2;      // moving the cursor towards item 3
constexpr uint32_t KD1_NAV_CONFIRMING = 3;  // pressing the confirm button on item 3
constexpr uint32_t KD1_NAV_WAITING = 4;     // waiting for the password screen
constexpr uint32_t KD1_NAV_REACHED = 5;
constexpr uint32_t KD1_NAV_CANCELLED = 6;
constexpr uint32_t KD1_NAV_TIMED_OUT = 7;
constexpr uint32_t KD1_NAV_REFUSED = 8;  // the title menu was not settled

// Navigation buttons, in and out: A, B, C, Up, Down; bit 5 any other button.
constexpr uint32_t KD1_NAV_A = 0x01;
constexpr uint32_t KD1_NAV_B = 0x02;
constexpr uint32_t KD1_NAV_C = 0x04;
constexpr uint32_t KD1_NAV_UP = 0x08;
constexpr uint32_t KD1_NAV_DOWN = 0x10;
constexpr uint32_t KD1_NAV_OTHER = 0x20;

struct PasswordNav {
  uint32_t state;
  uint32_t native;    // the game's title cursor as last seen (0..3)
  uint32_t target;    // the cursor at the start of the current move
  uint32_t expected;  // the cursor expected after the current press
  uint32_t press;     // navigation bits being pressed
  uint32_t mode;      // the confirm button the game accepts: 1 A, 2 B, 4 C, 0 unknown
  uint32_t count;     // frames of the current press phase
  uint32_t reached;   // the expected cursor was seen
  uint32_t frames;    // frames since the request
  uint32_t hold;      // after a cancel or time-out: no input until all are released
};
static_assert(sizeof(PasswordNav) == 40, "ten 32-bit fields");

// All fields 0.
void kd1_password_nav_reset(PasswordNav* nav);
// Clears the record and starts a run from `cursor`: 1. Refused (state 8, 0)
// when the title menu is not settled (native_mature 0) or cursor > 3.
int kd1_password_nav_request(PasswordNav* nav, uint32_t native_mature, uint32_t cursor);
// 1 while hold is set or the run is in states 1..4.
int kd1_password_nav_owns(const PasswordNav* nav);
// The game is about to run `pc` with the title cursor word and the confirm
// mode it accepts (1, 2 or 4; anything else is stored as 0).
void kd1_password_nav_before(PasswordNav* nav, uint32_t pc, uint32_t cursor, uint32_t mode);
// One input frame with the player's navigation buttons: *override 1 while
// owning, the game then sees only *out.
void kd1_password_nav_frame(PasswordNav* nav, uint32_t buttons, int* override_input, uint32_t* out);
uint32_t kd1_password_nav_status(const PasswordNav* nav);
// The notice text of the record's state (Extras shows it).
const char* kd1_password_nav_status_text(const PasswordNav* nav);
// While owning: state 6 with hold.
void kd1_password_nav_cancel(PasswordNav* nav);
