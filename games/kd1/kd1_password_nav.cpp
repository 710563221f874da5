// Game 1's level navigation through the password screen: the PC observer and
// the input frame of PasswordNav.
//
// Sections: PCs; record; observer; input frame.
#include "games/kd1/kd1_password_nav.h"

#include <cstring>

namespace {

// ---- PCs ----------------------------------------------------------------------

enum : uint32_t {
  TARGET_ITEM = 3,  // the title menu's password item
  MAX_FRAMES = 300,
  PRESS_FRAMES = 3,  // held for three frames, then released for three
  PHASE_FRAMES = 6,
  PASSWORD_SCREEN = 0x01D7B6,
};

constexpr uint32_t kCursorPcs[] = {0x01CB30, 0x01CB34, 0x01CB46, 0x01CB4A, 0x01CB4E, 0x01CB54};
// The way from the confirmed item to the password screen.
constexpr uint32_t kWayPcs[] = {0x01CBC4, 0x01CC92, 0x01CC96};
// Anywhere else the game can go from its title menu.
constexpr uint32_t kCancelPcs[] = {0x001950, 0x001A14, 0x01C5A4, 0x01C9CE, 0x01CAF6, 0x01CB0C,
                                   0x01CBEA, 0x01CC16, 0x01CC5C, 0x01CC7C, 0x01CC80, 0x01E024};

// N is deduced from the table passed in, so a PC can be added to a table without changing a count.
template <size_t N>
bool listed(const uint32_t (&pcs)[N], uint32_t pc) {
  for (uint32_t p : pcs)
    if (p == pc) return true;
  return false;
}

// Relies on the values 1 to 4 being contiguous and holding exactly the live states; a new state
// must keep that range intact.
bool running(const PasswordNav* nav) { return nav->state >= KD1_NAV_REQUESTED && nav->state <= KD1_NAV_WAITING; }

void cancel(PasswordNav* nav) {
  nav->state = KD1_NAV_CANCELLED;
  nav->hold = 1;
}

// The next move from the cursor last seen: Up wraps item 0 to item 3.
void start_move(PasswordNav* nav) {
  // Zeroing count also stops the observer from accepting progress until a press has gone out. From
  // cursor 1 the moves are Down to 2, then Down to 3; from 0 a single Up reaches 3.
  nav->count = 0;
  nav->reached = 0;
  nav->target = nav->native;
  if (nav->native == TARGET_ITEM) {
    nav->state = KD1_NAV_CONFIRMING;
    // Press 0 means that no confirm button is chosen yet; the input frame takes it from mode.
    nav->press = 0;
    return;
  }
  nav->state = KD1_NAV_MOVING;
  nav->press = nav->native == 0 ? KD1_NAV_UP : KD1_NAV_DOWN;
  nav->expected = nav->native == 0 ? TARGET_ITEM : nav->native + 1;
}

}  // namespace

// ---- Record -------------------------------------------------------------------

void kd1_password_nav_reset(PasswordNav* nav) { std::memset(nav, 0, sizeof *nav); }

int kd1_password_nav_request(PasswordNav* nav, uint32_t native_mature, uint32_t cursor) {
  kd1_password_nav_reset(nav);
  if (!native_mature || cursor > TARGET_ITEM) {
    // hold stays 0 here, so a refused request leaves the pad with the player.
    nav->state = KD1_NAV_REFUSED;
    return 0;
  }
  nav->native = nav->target = cursor;
  nav->state = KD1_NAV_REQUESTED;
  return 1;
}

int kd1_password_nav_owns(const PasswordNav* nav) { return nav->hold || running(nav) ? 1 : 0; }

uint32_t kd1_password_nav_status(const PasswordNav* nav) { return nav->state; }

const char* kd1_password_nav_status_text(const PasswordNav* nav) {
  switch (nav->state) {
    case KD1_NAV_NONE: return "No Password navigation requested";
    case KD1_NAV_CANCELLED: return "Level loading canceled";
    case KD1_NAV_TIMED_OUT: return "Level loading timed out; return to the title menu";
    case KD1_NAV_REFUSED: return "Return to the title menu to load this level";
    default: return "Loading selected level";
  }
}

void kd1_password_nav_cancel(PasswordNav* nav) {
  // A timed-out run that still holds counts as owning, so its state becomes cancelled.
  if (kd1_password_nav_owns(nav)) cancel(nav);
}

// ---- Observer -----------------------------------------------------------------

void kd1_password_nav_before(PasswordNav* nav, uint32_t pc, uint32_t cursor, uint32_t mode) {
  if (nav->hold || !running(nav)) return;
  nav->mode = mode == 1 || mode == 2 || mode == 4 ? mode : 0;
  // A count above 0 shows that at least one confirm frame has been sent; reaching the password
  // screen before that cancels.
  const bool confirming = (nav->state == KD1_NAV_CONFIRMING || nav->state == KD1_NAV_WAITING) && nav->count > 0;
  if (listed(kCursorPcs, pc)) {
    if (cursor > TARGET_ITEM) {
      cancel(nav);
    } else if (nav->state == KD1_NAV_MOVING) {
      // Before the press takes effect the cursor may still read target. Once expected has been
      // seen, any other value cancels, even a return to target.
      if (cursor == nav->expected && nav->count > 0) {
        nav->reached = 1;
        nav->native = cursor;
      } else if (nav->reached || cursor != nav->target) {
        cancel(nav);
      } else {
        nav->native = cursor;
      }
    } else if (cursor != nav->native) {
      cancel(nav);
    }
  } else if (listed(kWayPcs, pc)) {
    if (!confirming || cursor != TARGET_ITEM) cancel(nav);
  } else if (pc == PASSWORD_SCREEN) {
    if (confirming)
      nav->state = KD1_NAV_REACHED;
    else
      cancel(nav);
  } else if (listed(kCancelPcs, pc)) {
    cancel(nav);
  }
}

// ---- Input frame --------------------------------------------------------------

void kd1_password_nav_frame(PasswordNav* nav, uint32_t buttons, int* override_input, uint32_t* out) {
  *override_input = 0;
  *out = 0;
  if (!nav->hold && !running(nav)) return;
  *override_input = 1;
  if (nav->hold) {
    // The frame that sees the release still gives the game no input; the player's buttons pass
    // from the next one.
    if (buttons == 0) nav->hold = 0;
    return;
  }
  // Frames spent waiting for the player's release count too; the 301st counted frame times out.
  if (++nav->frames > MAX_FRAMES) {
    nav->state = KD1_NAV_TIMED_OUT;
    nav->hold = 1;
    return;
  }
  if (nav->state == KD1_NAV_REQUESTED) {
    // Waits for release, since a button held from the request would otherwise cancel the run
    // below.
    if (buttons == 0) start_move(nav);
    return;
  }
  if (buttons != 0) {
    cancel(nav);
    return;
  }
  switch (nav->state) {
    case KD1_NAV_MOVING:
      // Counts 0 to 2 press and 3 to 5 release. At 6 the next move starts if the cursor arrived,
      // otherwise the run idles here until it does or times out.
      if (nav->count < PRESS_FRAMES) *out = nav->press;
      if (nav->count < PHASE_FRAMES)
        ++nav->count;
      else if (nav->reached)
        start_move(nav);
      break;
    case KD1_NAV_CONFIRMING:
      if (nav->press == 0) {
        // count stays 0 while no confirm button is known.
        if (nav->mode == 0) break;
        nav->press = nav->mode;
      }
      // The chosen button must stay the accepted one; a change of mode, even to 0, cancels.
      if (nav->press != nav->mode) {
        cancel(nav);
        break;
      }
      if (nav->count < PRESS_FRAMES) *out = nav->press;
      if (++nav->count >= PHASE_FRAMES) nav->state = KD1_NAV_WAITING;
      break;
    default:  // waiting: the observer moves the run on
      break;
  }
}
