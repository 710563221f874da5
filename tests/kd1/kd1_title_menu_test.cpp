// Game 1's host title-menu item and level navigation on their own: the two
// records driven by PC and input tables the way the retire hook and the pad
// filter drive them, and the item's art over synthetic title VDP states
// through the real renderer (PNGs of each case under title_menu/).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "games/kd1/kd1_password_nav.h"
#include "games/kd1/kd1_title_menu.h"
#include "runtime/machine/color_lut.h"
#include "tests/machine/render_fixture.h"

namespace {

// ---- Level navigation ----------------------------------------------------------

constexpr uint32_t CURSOR_PC = 0x01CB46, WAY_PC = 0x01CBC4, PASSWORD_PC = 0x01D7B6;

// A title menu of its own: a cursor the synthesised Up and Down move (Up
// wraps 0 to 3), seen through the cursor PC after every frame, and the A
// button as the confirm that leads to the password screen.
struct FakeTitle {
  // The record under test. Every call goes through it, so a case can read its state, hold and mode
  // straight after a frame.
  PasswordNav nav{};
  uint32_t cursor = 0;
  // The bit of the button this title takes as its confirm. It is passed to the navigation with
  // every PC visit, which is how the navigation learns what to press.
  uint32_t mode = 1;
  uint32_t prev = 0;
  int frames = 0;
  std::vector<uint32_t> presses;  // out of every frame

  // One frame with the player's buttons; true while navigation owns input.
  bool frame(uint32_t buttons = 0) {
    // The order inside a frame matters: the navigation chooses its output first, the fake game
    // then acts on it, and the resulting cursor is reported last. The navigation therefore learns
    // the effect of a press no earlier than its next frame.
    int override_input = 0;
    uint32_t out = 0;
    kd1_password_nav_frame(&nav, buttons, &override_input, &out);
    ++frames;
    presses.push_back(out);
    // The game acts on the frame a button goes down, so a Down held for three frames moves the
    // cursor once. Without the mask against the previous frame it would move three items.
    const uint32_t pressed = out & ~prev;
    prev = out;
    // Adding 3 and masking steps back by one and wraps: from 0 it gives 3, from 2 it gives 5 & 3 =
    // 1.
    if (pressed & KD1_NAV_UP) cursor = (cursor + 3) & 3;
    if (pressed & KD1_NAV_DOWN) cursor = (cursor + 1) & 3;
    if ((pressed & mode) && cursor == 3) {
      // The way PC has to come before the password PC, as in a real confirm. Either of them
      // reported before the run has pressed its confirm cancels it, as UnexpectedGameMovesCancel
      // checks.
      kd1_password_nav_before(&nav, WAY_PC, cursor, mode);
      kd1_password_nav_before(&nav, PASSWORD_PC, cursor, mode);
    } else {
      // Reported in every frame that does not confirm, moved or not. These visits give the
      // navigation both the current cursor and the confirm mode.
      kd1_password_nav_before(&nav, CURSOR_PC, cursor, mode);
    }
    return override_input != 0;
  }
  // Stops as soon as the navigation gives the input back, so presses ends with the run itself; n
  // only caps a run that never finishes.
  void run(int n) {
    for (int i = 0; i < n && kd1_password_nav_owns(&nav); ++i) frame();
  }
};

TEST(Kd1PasswordNav, ReachesThePasswordScreenFromEveryItem) {
  struct Case {
    // The starting item, then the presses expected for the shortest way to item 3. Item 0 goes up
    // once through the wrap, item 1 goes down twice, item 2 down once, and item 3 needs no move at
    // all.
    uint32_t from;
    uint32_t ups, downs;
  } cases[] = {{0, 1, 0}, {1, 0, 2}, {2, 0, 1}, {3, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    FakeTitle t;
    t.cursor = c.from;
    // The cursor given here must match the fake title's own. A later cursor visit showing another
    // item would count as a move nobody asked for and cancel the run.
    ASSERT_EQ(kd1_password_nav_request(&t.nav, 1, c.from), 1);
    EXPECT_EQ(kd1_password_nav_status(&t.nav), KD1_NAV_REQUESTED);
    t.run(100);
    EXPECT_EQ(kd1_password_nav_status(&t.nav), KD1_NAV_REACHED);
    EXPECT_EQ(kd1_password_nav_owns(&t.nav), 0);
    EXPECT_STREQ(kd1_password_nav_status_text(&t.nav), "Loading selected level");
    // Counts the frames where a bit appears that the frame before lacked, so a press held for
    // several frames is one press. Item 1 must give two separate Downs, which needs a release
    // between them.
    uint32_t ups = 0, downs = 0, confirms = 0, prev = 0;
    for (uint32_t p : t.presses) {
      ups += (p & ~prev & KD1_NAV_UP) != 0;
      downs += (p & ~prev & KD1_NAV_DOWN) != 0;
      confirms += (p & ~prev & KD1_NAV_A) != 0;
      prev = p;
    }
    EXPECT_EQ(ups, c.ups);
    EXPECT_EQ(downs, c.downs);
    EXPECT_EQ(confirms, 1u);
  }
}

// Three frames pressed, three released, one to see the move through.
TEST(Kd1PasswordNav, EachPressIsHeldThreeFramesAndReleasedThree) {
  FakeTitle t;
  t.cursor = 2;
  ASSERT_EQ(kd1_password_nav_request(&t.nav, 1, 2), 1);
  t.frame();  // requested: starts the move
  // With the request frame this makes eight outputs: one idle, three Down, three released, one
  // more idle. The cursor already reaches 3 on the first Down frame, yet the press and release
  // still run to their end before the state turns to confirming.
  for (int i = 0; i < 7; ++i) t.frame();
  const std::vector<uint32_t> want = {0, KD1_NAV_DOWN, KD1_NAV_DOWN, KD1_NAV_DOWN, 0, 0, 0, 0};
  EXPECT_EQ(t.presses, want);
  EXPECT_EQ(kd1_password_nav_status(&t.nav), KD1_NAV_CONFIRMING);
}

TEST(Kd1PasswordNav, TimesOutAfter300Frames) {
  // Both sides of the limit: after 300 frames the run is still confirming, and the 301st ends it.
  // Starting at item 3 leaves no moves to make, so waiting for the mode is all that happens.
  for (uint32_t frames : {300u, 301u}) {
    SCOPED_TRACE(frames);
    PasswordNav nav{};
    ASSERT_EQ(kd1_password_nav_request(&nav, 1, 3), 1);
    int override_input = 0;
    uint32_t out = 0;
    for (uint32_t i = 0; i < frames; ++i) kd1_password_nav_frame(&nav, 0, &override_input, &out);  // mode never known
    const uint32_t want = frames > 300 ? KD1_NAV_TIMED_OUT : KD1_NAV_CONFIRMING;
    EXPECT_EQ(kd1_password_nav_status(&nav), want);
    if (want == KD1_NAV_TIMED_OUT) {
      // The hold is set although no button was down, so a timed-out run keeps the input until a
      // frame sees everything released.
      EXPECT_EQ(nav.hold, 1u);
      EXPECT_STREQ(kd1_password_nav_status_text(&nav), "Level loading timed out; return to the title menu");
    }
  }
}

TEST(Kd1PasswordNav, AButtonCancelsAndHoldsUntilReleased) {
  FakeTitle t;
  t.cursor = 1;
  ASSERT_EQ(kd1_password_nav_request(&t.nav, 1, 1), 1);
  // The first frame starts the move and the second puts Down on the pad, so the player's button
  // arrives in the middle of a synthesised press.
  t.frame();
  t.frame();
  // The cancelling frame is still overridden: the button that stops the run must not reach the
  // game as well.
  EXPECT_TRUE(t.frame(KD1_NAV_OTHER));
  EXPECT_EQ(kd1_password_nav_status(&t.nav), KD1_NAV_CANCELLED);
  EXPECT_STREQ(kd1_password_nav_status_text(&t.nav), "Level loading canceled");
  // Cursor PCs are ignored while holding, whatever the cursor.
  kd1_password_nav_before(&t.nav, CURSOR_PC, 9, 1);
  EXPECT_EQ(kd1_password_nav_status(&t.nav), KD1_NAV_CANCELLED);
  int override_input = 0;
  // A value other than zero, so that the check below proves the call writes the output and does
  // not merely leave it alone.
  uint32_t out = 7;
  kd1_password_nav_frame(&t.nav, KD1_NAV_A, &override_input, &out);
  EXPECT_EQ(override_input, 1);
  EXPECT_EQ(out, 0u);
  EXPECT_TRUE(kd1_password_nav_owns(&t.nav));
  // A frame with nothing pressed ends the hold. The same A that was swallowed above then passes in
  // the next frame, as the missing override shows.
  kd1_password_nav_frame(&t.nav, 0, &override_input, &out);
  EXPECT_FALSE(kd1_password_nav_owns(&t.nav));
  kd1_password_nav_frame(&t.nav, KD1_NAV_A, &override_input, &out);
  EXPECT_EQ(override_input, 0);
}

TEST(Kd1PasswordNav, RequestsAreRefusedUnsettledOrAboveItem3) {
  struct Case {
    // Each row is the settled flag, the cursor and the expected answer. Cursor 3 is the last one
    // accepted and 4 the first refused; 0xFFFF stands for a word far out of range.
    uint32_t mature, cursor;
    int ok;
  } cases[] = {{0, 1, 0}, {1, 4, 0}, {1, 0xFFFF, 0}, {1, 3, 1}, {1, 0, 1}};
  for (const Case& c : cases) {
    PasswordNav nav{};
    // Set beforehand as if an earlier run had left its hold behind. A refused request must still
    // end with the input not owned, or the player would be locked out by a run that never started.
    nav.hold = 1;
    EXPECT_EQ(kd1_password_nav_request(&nav, c.mature, c.cursor), c.ok) << c.cursor;
    EXPECT_EQ(kd1_password_nav_status(&nav), c.ok ? KD1_NAV_REQUESTED : KD1_NAV_REFUSED);
    EXPECT_EQ(kd1_password_nav_owns(&nav), c.ok);
    if (!c.ok) {
      EXPECT_STREQ(kd1_password_nav_status_text(&nav), "Return to the title menu to load this level");
    }
  }
  // A zeroed record has a text of its own, and a state value outside the known ones falls back to
  // the loading text, so the function returns a string for both.
  PasswordNav none{};
  EXPECT_STREQ(kd1_password_nav_status_text(&none), "No Password navigation requested");
  none.state = 9;
  EXPECT_STREQ(kd1_password_nav_status_text(&none), "Loading selected level");
}

// What the game does that the run did not ask for cancels it.
TEST(Kd1PasswordNav, UnexpectedGameMovesCancel) {
  struct Case {
    // Every row starts from a fresh request made at item 1 with no frame run yet, so nothing has
    // been pressed. Cursor 2 at the cursor PC is then a move the run did not make.
    const char* what;
    uint32_t pc, cursor;
  } cases[] = {
      {"cursor moved by itself", CURSOR_PC, 2},
      {"cursor out of range", 0x01CB30, 4},
      {"way to the password screen before confirming", WAY_PC, 3},
      {"password screen before confirming", PASSWORD_PC, 3},
      {"title scene again", 0x01C9CE, 1},
      {"other item taken", 0x01CC80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PasswordNav nav{};
    ASSERT_EQ(kd1_password_nav_request(&nav, 1, 1), 1);
    kd1_password_nav_before(&nav, c.pc, c.cursor, 1);
    EXPECT_EQ(kd1_password_nav_status(&nav), KD1_NAV_CANCELLED);
    EXPECT_EQ(nav.hold, 1u);
  }
  // The counterpart: cursor 2 would cancel at the cursor PC, but at an address that is not watched
  // it changes nothing. The state must still be requested before the explicit cancel is tried.
  PasswordNav nav{};
  ASSERT_EQ(kd1_password_nav_request(&nav, 1, 1), 1);
  kd1_password_nav_before(&nav, 0x012345, 2, 1);  // not a watched PC
  EXPECT_EQ(kd1_password_nav_status(&nav), KD1_NAV_REQUESTED);
  kd1_password_nav_cancel(&nav);
  EXPECT_EQ(kd1_password_nav_status(&nav), KD1_NAV_CANCELLED);
}

// A confirm mode that changes while pressing cancels; an unknown one waits.
TEST(Kd1PasswordNav, ConfirmFollowsTheGamesButton) {
  // The fake title confirms on the bit equal to its mode, so the run can reach the password screen
  // only by pressing the button the game reported. The record keeps that mode afterwards.
  for (uint32_t mode : {1u, 2u, 4u}) {
    FakeTitle t;
    t.cursor = 3;
    t.mode = mode;
    ASSERT_EQ(kd1_password_nav_request(&t.nav, 1, 3), 1);
    t.run(40);
    EXPECT_EQ(kd1_password_nav_status(&t.nav), KD1_NAV_REACHED) << mode;
    EXPECT_EQ(t.nav.mode, mode);
  }
  PasswordNav nav{};
  ASSERT_EQ(kd1_password_nav_request(&nav, 1, 3), 1);
  int o = 0;
  uint32_t out = 0;
  kd1_password_nav_frame(&nav, 0, &o, &out);  // to confirming
  // Mode 2 arrives after the state is already confirming, so the next frame presses B. Changing to
  // 4 while B is down must end the run instead of switching buttons halfway.
  kd1_password_nav_before(&nav, CURSOR_PC, 3, 2);
  kd1_password_nav_frame(&nav, 0, &o, &out);
  EXPECT_EQ(out, KD1_NAV_B);
  kd1_password_nav_before(&nav, CURSOR_PC, 3, 4);
  kd1_password_nav_frame(&nav, 0, &o, &out);
  EXPECT_EQ(kd1_password_nav_status(&nav), KD1_NAV_CANCELLED);
}

// ---- Host title-menu item --------------------------------------------------------

constexpr uint32_t MENU_ENTRY = 0x01CB30, MENU_CURSOR = 0x01CB46, MENU_EXIT = 0x01C9CE;
constexpr uint32_t UP = KD1_MENU_UP, DOWN = KD1_MENU_DOWN;

// The game's menu again, moved by what the item lets through.
struct FakeMenu {
  TitleMenu menu{};
  uint32_t cursor = 0;
  uint32_t prev = 0;
  int confirmed = 0;

  FakeMenu(uint32_t start) : cursor(start) {
    // The record becomes active in this order: enabled, then the menu's entry, then a cursor
    // visit. Leaving out the entry would keep every later cursor visit without effect, as
    // SelectionValuesAndTheirLifetime shows.
    kd1_title_menu_enable(&menu, 1);
    kd1_title_menu_before(&menu, MENU_ENTRY, cursor);
    kd1_title_menu_before(&menu, MENU_CURSOR, cursor);
  }
  // One frame; the game's cursor moves on the press it is given.
  uint32_t frame(uint32_t buttons) {
    // Returns what the game is given, which is the player's buttons unless the item overrides
    // them. A return of 0 for a pressed button therefore means the press was swallowed.
    int override_input = 0;
    uint32_t out = 0;
    confirmed += kd1_title_menu_frame(&menu, buttons, &override_input, &out);
    // An override reaches the game as its two low bits alone, so within this fake an overridden
    // frame can move the cursor but not confirm.
    const uint32_t game = override_input ? out & 3 : buttons;
    // Compared with what the game saw last, not with what the player held. A press the item
    // swallowed is thus no earlier press to the game, and a synthesised one after it still counts
    // as new.
    const uint32_t pressed = game & ~prev;
    prev = game;
    if (pressed & UP) cursor = (cursor + 3) & 3;
    if (pressed & DOWN) cursor = (cursor + 1) & 3;
    // Comes after the move, so the item sees the new cursor before its next frame. A pending move
    // depends on this visit to learn that its target was reached.
    kd1_title_menu_before(&menu, MENU_CURSOR, cursor);
    return game;
  }
  // A press and its release.
  void tap(uint32_t buttons) {
    frame(buttons);
    frame(0);
  }
  int32_t selection() const {
    // Stays -1 when the menu gives no selection, a value apart from the native items 0 to 3, the
    // host item and the moving values.
    int32_t v = -1;
    return kd1_title_menu_selection(&menu, &v) ? v : -1;
  }
};

TEST(Kd1TitleMenu, DownFromItem3SelectsTheHostItemWithTheGameCursorUnmoved) {
  // At item 3 an unfiltered Down would wrap the game to 0. The zero returned by the frame and the
  // cursor still at 3 show together that the press went to the host item alone.
  FakeMenu m(3);
  m.frame(0);  // armed
  EXPECT_EQ(m.selection(), 3);
  EXPECT_EQ(m.frame(DOWN), 0u);
  EXPECT_EQ(m.cursor, 3u);
  EXPECT_EQ(m.selection(), KD1_MENU_HOST_ITEM);
  m.frame(0);
  // Up from the host item: the game cursor is already at item 3.
  m.tap(UP);
  EXPECT_EQ(m.cursor, 3u);
  EXPECT_EQ(m.selection(), 3);
}

TEST(Kd1TitleMenu, LeavingTheHostItemPutsTheGameCursorWhereThePlayerExpects) {
  struct Case {
    // The game's cursor stays on the start item while the host item is selected, and that decides
    // the presses. Entering with Down from 3 and leaving with Down wants item 0, one real step
    // from 3; entering with Up from 0 and leaving with Down wants 0, where the cursor already is.
    const char* what;
    uint32_t start, enter, leave, want;
    int synthesised;  // presses the game got from the item
  } cases[] = {
      {"Down, Down from item 3: item 0, one press", 3, DOWN, DOWN, 0, 1},
      {"Up, Down from item 0: cursor already there", 0, UP, DOWN, 0, 0},
      {"Up, Up from item 0: item 3, one press", 0, UP, UP, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMenu m(c.start);
    m.frame(0);
    m.tap(c.enter);
    ASSERT_EQ(m.selection(), KD1_MENU_HOST_ITEM);
    int presses = 0;
    uint32_t prev = 0;
    std::vector<int32_t> selections;
    // The leaving button is down for the first frame only. The other eleven leave time for the
    // synthesised press, its release and the return to the armed state checked below.
    for (int i = 0; i < 12; ++i) {
      const uint32_t game = m.frame(i == 0 ? c.leave : 0);
      presses += (game & ~prev) != 0;
      prev = game;
      selections.push_back(m.selection());
    }
    EXPECT_EQ(m.cursor, c.want);
    EXPECT_EQ(presses, c.synthesised);
    EXPECT_EQ(m.selection(), (int32_t)c.want);
    if (c.synthesised) {
      // While the game's cursor is on its way the selection carries the target, so callers can
      // tell a pending move from an item really selected.
      EXPECT_EQ(selections[0], KD1_MENU_MOVING + (int32_t)c.want);
    }
    EXPECT_EQ(m.menu.armed, 1u);
  }
}

TEST(Kd1TitleMenu, ConfirmOpensAndOtherButtonsAreSwallowed) {
  struct Case {
    // All three buttons are withheld from the game while the host item is selected; the first two
    // also raise the modal flag and are counted once as confirmed.
    uint32_t button;
    int opens;
  } cases[] = {{KD1_MENU_CONFIRM, 1}, {KD1_MENU_START, 1}, {KD1_MENU_OTHER, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    FakeMenu m(3);
    m.frame(0);
    m.tap(DOWN);
    EXPECT_EQ(m.frame(c.button), 0u) << "the game sees nothing";
    EXPECT_EQ(m.confirmed, c.opens);
    EXPECT_EQ(m.menu.modal, (uint32_t)c.opens);
  }
}

TEST(Kd1TitleMenu, NoInputUnderTheModalNorAfterClosingUntilRelease) {
  FakeMenu m(3);
  m.frame(0);
  m.tap(DOWN);
  m.frame(KD1_MENU_CONFIRM);
  ASSERT_EQ(m.menu.modal, 1u);
  EXPECT_EQ(m.frame(UP), 0u);
  // Closing does not give the pad back at once. Up has been held since the modal was open, so it
  // is swallowed until a frame with no buttons; otherwise the selection would jump as the page
  // closes.
  kd1_title_menu_host_closed(&m.menu);
  EXPECT_EQ(m.frame(UP), 0u) << "held through the close";
  EXPECT_EQ(m.frame(UP), 0u);
  m.frame(0);
  EXPECT_EQ(m.selection(), KD1_MENU_HOST_ITEM);
  m.frame(UP);  // now acted upon
  EXPECT_EQ(m.selection(), 3);
}

TEST(Kd1TitleMenu, AMoveThatNeverArrivesClearsAfter120Frames) {
  FakeMenu m(3);
  m.frame(0);
  m.tap(DOWN);
  int override_input = 0;
  uint32_t out = 0;
  // Calls the item directly and not through FakeMenu::frame, so the fake cursor never receives the
  // synthesised press and the move cannot complete.
  kd1_title_menu_frame(&m.menu, DOWN, &override_input, &out);  // the game ignores it
  ASSERT_EQ(m.menu.moving, 1u);
  int frames = 1;
  while (m.menu.moving && frames < 200) {
    kd1_title_menu_frame(&m.menu, 0, &override_input, &out);
    // Keeps reporting item 3 while the target is item 0, so that no visit ends the move early.
    kd1_title_menu_before(&m.menu, MENU_CURSOR, 3);
    ++frames;
  }
  // The call before the loop is counted as the first frame, so the loop runs 126 times before the
  // move is dropped. The bound of 200 keeps a move that never clears from hanging the test.
  EXPECT_EQ(frames, 1 + 5 + 121);
  EXPECT_EQ(m.menu.active, 0u);
  EXPECT_EQ(m.selection(), -1);
}

TEST(Kd1TitleMenu, SelectionValuesAndTheirLifetime) {
  TitleMenu menu{};
  int32_t v = 99;
  EXPECT_EQ(kd1_title_menu_selection(&menu, &v), 0);
  kd1_title_menu_enable(&menu, 1);
  // A cursor visit alone does not activate the menu: the entry has to come first, and after it a
  // visit to the cursor PC itself.
  kd1_title_menu_before(&menu, MENU_CURSOR, 2);
  EXPECT_EQ(kd1_title_menu_active(&menu), 0) << "not entered";
  kd1_title_menu_before(&menu, MENU_ENTRY, 2);
  kd1_title_menu_before(&menu, 0x01CB34, 2);
  EXPECT_EQ(kd1_title_menu_active(&menu), 0) << "the routine's start is no cursor visit";
  kd1_title_menu_before(&menu, MENU_CURSOR, 2);
  ASSERT_EQ(kd1_title_menu_selection(&menu, &v), 1);
  EXPECT_EQ(v, 2);
  // Leaving the menu ends the selection but not the enabling, so entering the menu again needs no
  // new call to enable it.
  kd1_title_menu_before(&menu, MENU_EXIT, 2);
  EXPECT_EQ(kd1_title_menu_selection(&menu, &v), 0);
  EXPECT_EQ(menu.enabled, 1u);
  // Settled already: switched on, it works at once; switched off, it clears.
  kd1_title_menu_reset(&menu);
  // The shortcut for a title already on screen, where the entry PC has passed and will not be
  // seen: the cursor given becomes the selection at once.
  kd1_title_menu_enable_mature(&menu, 1, 1, 1);
  ASSERT_EQ(kd1_title_menu_selection(&menu, &v), 1);
  EXPECT_EQ(v, 1);
  kd1_title_menu_enable_mature(&menu, 0, 1, 1);
  EXPECT_EQ(kd1_title_menu_selection(&menu, &v), 0);
  // Resuming differs in the argument before the cursor: with 1 the menu is armed at item 3
  // straight away, with 0 it stays inactive.
  kd1_title_menu_resume_mature(&menu, 1, 1, 1, 3);
  EXPECT_EQ(menu.armed, 1u);
  ASSERT_EQ(kd1_title_menu_selection(&menu, &v), 1);
  EXPECT_EQ(v, 3);
  kd1_title_menu_resume_mature(&menu, 1, 1, 0, 3);
  EXPECT_EQ(kd1_title_menu_active(&menu), 0) << "a button held";
}

// ---- Art --------------------------------------------------------------------------

constexpr int32_t W = 320, H = 224;
// A fixed colour that marks each pixel where the art put the background over something it hides.
constexpr uint32_t BACKGROUND = 0xFF102030u;
constexpr int LABEL_COLOUR = 7, CURSOR_TOP = 5, CURSOR_LOW = 6, ITEM_COLOUR = 3;
constexpr int ITEM_TILE = 803;  // the font's last tile the recogniser takes

uint32_t test_background(const GenesisVdp*, int32_t, int32_t) { return BACKGROUND; }

uint32_t argb(const GenesisVdp* vdp, int index) {
  // Goes through the same colour table for the expected values and for the rendered rows, so the
  // comparisons do not depend on how a CRAM word maps to ARGB.
  return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(vdp->cram[index & 0x3F])];
}

// The game's title menu with its cursor at `item`: the four cursor sprites,
// the item's text (one palette-1 sprite on the cursor's lower line) last.
struct MenuArt {
  RenderFixture f;
  int32_t g;
  explicit MenuArt(int item) : g(279 + 12 * item) {
    // The mask keeps the three bits per component that a CRAM colour has. Entry 1, for example, is
    // 0x1A6 + 0x222 = 0x3C8, stored as 0x2C8.
    for (int i = 0; i < 64; ++i) f.cram(i, (uint16_t)((i * 0x1A6 + 0x222) & 0xEEE));
    f.pattern_solid(0x32C, CURSOR_TOP);
    f.pattern_solid(0x32D, CURSOR_LOW);
    f.pattern_solid(ITEM_TILE, ITEM_COLOUR);
    for (int t : {0x30E, 0x321, 0x31D, 0x31B, 0x30A, 0x31C}) f.pattern_solid(t, LABEL_COLOUR);
    // The links run 0, 1, 2, 3, 4 and back to 0, which ends the list. The right halves use the
    // left halves' tiles mirrored, and the recogniser checks tile, palette, size, position and
    // link, so a change here can make the art vanish.
    f.sprite(0, 244 - 128, g - 128, 1, 1, 1, tile(0x32C, 1));
    f.sprite(1, 323 - 128, g - 128, 1, 1, 2, tile(0x32C, 1, false, true));
    f.sprite(2, 243 - 128, g + 1 - 128, 1, 1, 3, tile(0x32D, 0));
    f.sprite(3, 322 - 128, g + 1 - 128, 1, 1, 4, tile(0x32D, 0, false, true));
    f.sprite(4, 256 - 128, g + 1 - 128, 1, 1, 0, tile(ITEM_TILE, 1));
  }
  // The renderer's row as ARGB, then the item's art over it.
  std::vector<uint32_t> row(int line, int32_t selection, int modal = 0) {
    // The art is drawn in place over finished pixels while also reading the VDP state. The row
    // must therefore be rendered from that same state first.
    const std::vector<uint8_t> native = f.render(line);
    std::vector<uint32_t> out(W);
    for (int x = 0; x < W; ++x) out[x] = argb(f.vdp, native[x]);
    kd1_title_menu_art_row(f.vdp, line, out.data(), W, 0, selection, modal, test_background);
    return out;
  }
  // The baseline without the art. Tests compare against it to show that a row, or one pixel of it,
  // was left as the game drew it.
  std::vector<uint32_t> plain(int line) {
    const std::vector<uint8_t> native = f.render(line);
    std::vector<uint32_t> out(W);
    for (int x = 0; x < W; ++x) out[x] = argb(f.vdp, native[x]);
    return out;
  }
  void save(const char* name, int32_t selection, int modal = 0) {
    std::vector<uint32_t> frame;
    for (int y = 0; y < H; ++y) {
      const std::vector<uint32_t> r = row(y, selection, modal);
      frame.insert(frame.end(), r.begin(), r.end());
    }
    std::vector<uint8_t> rgb;
    // Drops the alpha byte, as the PNG is written with three channels and a stride of W * 3.
    for (uint32_t p : frame) rgb.insert(rgb.end(), {(uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p});
    const std::filesystem::path dir = std::filesystem::path(VASK_KD1_TEST_DIR) / "title_menu";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(stbi_write_png((dir / name).c_str(), W, H, 3, rgb.data(), W * 3));
  }
};

TEST(Kd1TitleMenuArt, LabelAndCursorAroundTheHostItem) {
  MenuArt a(1);
  const int cursor_line = a.g - 128, item_line = a.g + 1 - 128;
  a.save("native-item-1.png", 1);
  a.save("host-item.png", KD1_MENU_HOST_ITEM);
  a.save("host-item-modal.png", KD1_MENU_HOST_ITEM, 1);

  // A native item selected: the label in its own palette line on 200..207 only.
  const std::vector<uint32_t> label = a.row(200, 1);
  // Six letters of 8 pixels from column 136 end at 183, so 184 is the first column that must stay
  // as it was.
  EXPECT_EQ(label[136], argb(a.f.vdp, LABEL_COLOUR));
  EXPECT_EQ(label[183], argb(a.f.vdp, LABEL_COLOUR));
  EXPECT_EQ(label[184], a.plain(200)[184]);
  EXPECT_EQ(a.row(199, 1), a.plain(199));
  EXPECT_EQ(a.row(cursor_line, 1), a.plain(cursor_line));

  // The host item: the label in palette line 1, the cursor's halves at 199 and 200.
  const std::vector<uint32_t> top = a.row(199, KD1_MENU_HOST_ITEM), low = a.row(200, KD1_MENU_HOST_ITEM);
  // Selecting the host item lights the label by palette alone: the same colour 7, now read from
  // entry 16 + 7 = 23.
  EXPECT_EQ(low[136], argb(a.f.vdp, 16 + LABEL_COLOUR));
  EXPECT_EQ(top[244 - 128], argb(a.f.vdp, 16 + CURSOR_TOP));
  EXPECT_EQ(top[323 - 128 + 7], argb(a.f.vdp, 16 + CURSOR_TOP));
  EXPECT_EQ(low[243 - 128], argb(a.f.vdp, CURSOR_LOW));
  EXPECT_EQ(low[322 - 128], argb(a.f.vdp, CURSOR_LOW));  // the upper half covers the rest
  // The game's own cursor hidden, its item's text shown as palette line 0.
  const std::vector<uint32_t> hidden = a.row(cursor_line, KD1_MENU_HOST_ITEM);
  // These two columns held the game's upper cursor halves. They must become background and not
  // black or a neighbouring colour, or a hole would show where the cursor was.
  EXPECT_EQ(hidden[244 - 128], BACKGROUND);
  EXPECT_EQ(hidden[323 - 128], BACKGROUND);
  const std::vector<uint32_t> item = a.row(item_line, KD1_MENU_HOST_ITEM);
  EXPECT_EQ(a.plain(item_line)[256 - 128], argb(a.f.vdp, 16 + ITEM_COLOUR));
  EXPECT_EQ(item[256 - 128], argb(a.f.vdp, ITEM_COLOUR));

  // Modal open: the label unlit, the cursor left alone.
  EXPECT_EQ(a.row(200, KD1_MENU_HOST_ITEM, 1)[136], argb(a.f.vdp, LABEL_COLOUR));
  EXPECT_EQ(a.row(cursor_line, KD1_MENU_HOST_ITEM, 1), a.plain(cursor_line));

  // A pending move draws as the host item until the cursor shows its target.
  EXPECT_EQ(a.row(200, KD1_MENU_MOVING + 0)[136], argb(a.f.vdp, 16 + LABEL_COLOUR));
  EXPECT_EQ(a.row(200, KD1_MENU_MOVING + 1)[136], argb(a.f.vdp, LABEL_COLOUR));
}

TEST(Kd1TitleMenuArt, AnyMismatchDrawsNothing) {
  struct Case {
    const char* what;
    void (*spoil)(RenderFixture& f);
    int32_t selection;
  } cases[] = {
      {"display off", [](RenderFixture& f) { f.reg(1, 0x04); }, 4},
      {"H32", [](RenderFixture& f) { f.reg(12, 0x00); }, 4},
      {"shadow/highlight", [](RenderFixture& f) { f.reg(12, 0x89); }, 4},
      {"interlace", [](RenderFixture& f) { f.reg(12, 0x83); }, 4},
      {"invalid plane size", [](RenderFixture& f) { f.reg(16, 0x02); }, 4},
      {"invalid scroll mode 1", [](RenderFixture& f) { f.reg(11, 0x01); }, 4},
      {"cursor tile", [](RenderFixture& f) { f.sprite(0, 116, 163, 1, 1, 1, tile(0x32B, 1)); }, 4},
      {"cursor palette", [](RenderFixture& f) { f.sprite(0, 116, 163, 1, 1, 1, tile(0x32C, 2)); }, 4},
      {"cursor mirrored", [](RenderFixture& f) { f.sprite(0, 116, 163, 1, 1, 1, tile(0x32C, 1, false, true)); }, 4},
      {"cursor size", [](RenderFixture& f) { f.sprite(0, 116, 163, 2, 1, 1, tile(0x32C, 1)); }, 4},
      {"cursor x", [](RenderFixture& f) { f.sprite(1, 196, 163, 1, 1, 2, tile(0x32C, 1, false, true)); }, 4},
      {"right half y", [](RenderFixture& f) { f.sprite(1, 195, 164, 1, 1, 2, tile(0x32C, 1, false, true)); }, 4},
      {"link", [](RenderFixture& f) { f.sprite(2, 115, 164, 1, 1, 5, tile(0x32D, 0)); }, 4},
      {"lower half one line lower", [](RenderFixture& f) { f.sprite(3, 194, 163, 1, 1, 4, tile(0x32D, 0, false, true)); }, 4},
      {"cursor between items", [](RenderFixture& f) {
         f.sprite(0, 116, 169, 1, 1, 1, tile(0x32C, 1));
         f.sprite(1, 195, 169, 1, 1, 2, tile(0x32C, 1, false, true));
         f.sprite(2, 115, 170, 1, 1, 3, tile(0x32D, 0));
         f.sprite(3, 194, 170, 1, 1, 4, tile(0x32D, 0, false, true));
       }, 4},
      {"selection 5", [](RenderFixture&) {}, 5},
      {"selection 20", [](RenderFixture&) {}, 20},
      {"selection -1", [](RenderFixture&) {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuArt a(1);
    c.spoil(a.f);
    // These four lines are where the label, the host cursor and the hidden native cursor would
    // change pixels, so a partly drawn item is caught too.
    for (int line : {199, 200, a.g - 128, a.g + 1 - 128}) EXPECT_EQ(a.row(line, c.selection), a.plain(line)) << line;
  }
  MenuArt a(1);
  std::vector<uint32_t> out = a.plain(200), before = out;
  // The first line below the picture and the one above it: with a valid menu and the host item
  // selected, the row must still come back untouched.
  kd1_title_menu_art_row(a.f.vdp, 224, out.data(), W, 0, 4, 0, test_background);
  kd1_title_menu_art_row(a.f.vdp, -1, out.data(), W, 0, 4, 0, test_background);
  EXPECT_EQ(out, before);
}

// Other sprites keep their columns: nothing is drawn or hidden under them.
TEST(Kd1TitleMenuArt, OtherSpritesMaskTheArt) {
  MenuArt a(0);
  a.f.sprite(4, 136, 200, 1, 1, 5, tile(778, 2));  // over the label's first letter
  // The item's text moves to sprite 5 because sprite 4 now covers the label; the new sprite links
  // to 5, so the text remains the last in the list.
  a.f.sprite(5, 256 - 128, a.g + 1 - 128, 1, 1, 0, tile(ITEM_TILE, 1));
  const std::vector<uint32_t> low = a.row(200, KD1_MENU_HOST_ITEM);
  // The first letter's column stays as rendered while the next letter, 8 columns on, is drawn. The
  // mask works by column and does not drop the whole label.
  EXPECT_EQ(low[136], a.plain(200)[136]);
  EXPECT_EQ(low[144], argb(a.f.vdp, 16 + LABEL_COLOUR));
}

// A seeded fuzz of sprite tables and registers: no read or write outside its
// buffers (the sanitizer build checks), the row only ever as wide as asked.
TEST(Kd1TitleMenuArt, FuzzedSpriteTables) {
  // The fixed seed makes a failing iteration come up again in the next run.
  std::mt19937 rng(0x7E57u);
  MenuArt a(2);
  // Sixteen entries more than the widest row asked for, so even at width 768 there is a tail that
  // shows a write past the end.
  std::vector<uint32_t> row(768 + 16);
  for (int iter = 0; iter < 3000; ++iter) {
    const uint32_t base = RenderFixture::kSprites;
    // Covers 80 sprites of 8 bytes and replaces about a quarter of the bytes. The fixture is kept
    // between iterations, so the table drifts step by step from a valid menu to noise and passes
    // through nearly valid states.
    for (int b = 0; b < 80 * 8; ++b)
      if (rng() % 4 == 0) a.f.vdp->vram[base + b] = (uint8_t)rng();
    // Register 5 holds the sprite table's address, so this makes the art read its sprites from
    // other places in VRAM as well.
    if (iter % 7 == 0) a.f.reg(5, (uint8_t)rng());
    const int32_t width = 1 + (int32_t)(rng() % 768);
    std::fill(row.begin(), row.end(), 0xABCDEF01u);
    kd1_title_menu_art_row(a.f.vdp, (int32_t)(rng() % 230), row.data(), width, (int32_t)(rng() % 900) - 300,
                           (int32_t)(rng() % 24) - 2, (int)(rng() & 1), iter % 5 ? test_background : nullptr);
    for (size_t i = (size_t)width; i < row.size(); ++i) ASSERT_EQ(row[i], 0xABCDEF01u);
  }
}

}  // namespace
