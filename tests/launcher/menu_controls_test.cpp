// The menu controls, one time-stepped table: calls every 16 ms with the
// buttons held over spans of time, and the actions and blocking they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/menu_controls.h"

namespace {

// Simulates a player at the menu by feeding vask_menu_controls_tick a scripted button timeline and
// collecting the actions it returns with their times. run() also plays the host's part: it flips
// the open flag on a toggle and hands it back at the next tick. Each table row is compared with
// its full list of reports, so an extra action fails as surely as a missing one. The blocking
// answer is checked after the last tick.
constexpr uint32_t kBack = VASK_MENU_BACK, kStart = VASK_MENU_START, kA = VASK_MENU_A, kB = VASK_MENU_B,
                   kUp = VASK_MENU_UP, kDown = VASK_MENU_DOWN, kLeft = VASK_MENU_LEFT;

// Buttons held and the menu's state from a time on.
struct Span {
  // Spans must be listed in rising order, because the last one already started wins.
  uint64_t from_ms;
  uint32_t buttons;
  // 0 or 1 is forced again at every tick of the span, overriding any toggle.
  int open;
};

struct Report {
  uint64_t ms;
  int32_t action;
  bool operator==(const Report& o) const { return ms == o.ms && action == o.action; }
};

// Lets a failed comparison print readable entries, such as an action and its time joined by @.
std::ostream& operator<<(std::ostream& os, const Report& r) { return os << r.action << "@" << r.ms; }

// Runs calls every 16 ms from 0 to end_ms; the menu opens and closes with
// the toggles reported unless a span says otherwise (open -1: follow).
std::vector<Report> run(const std::vector<Span>& spans, uint64_t end_ms, int* blocks_at_end = nullptr,
                        int start_open = 0) {
  VaskMenuControls state = {};
  std::vector<Report> out;
  int open = start_open;
  int blocks = 0;
  for (uint64_t t = 0; t <= end_ms; t += 16) {
    const Span* span = nullptr;
    for (const Span& s : spans)
      if (s.from_ms <= t) span = &s;
    // Before the first span nothing is held.
    const uint32_t buttons = span ? span->buttons : 0;
    if (span && span->open >= 0) open = span->open;
    const int32_t a = vask_menu_controls_tick(&state, buttons, open, t);
    if (a >= 0) out.push_back({t, a});
    // Flipped after the tick and before the blocking query, so the query sees the new state.
    if (a == FERROX_UI_TOGGLE_MENU) open = !open;
    blocks = vask_menu_controls_blocks(&state, open);
  }
  if (blocks_at_end) *blocks_at_end = blocks;
  return out;
}

TEST(MenuControls, TimeSteppedCases) {
  constexpr int32_t T = FERROX_UI_TOGGLE_MENU, B = FERROX_UI_BACK, U = FERROX_UI_UP, D = FERROX_UI_DOWN,
                    L = FERROX_UI_LEFT, A = FERROX_UI_ACCEPT;
  const struct {
    const char* name;
    std::vector<Span> spans;
    uint64_t end_ms;
    int start_open;
    // Times fall on the 16 ms grid. A repeat due at 300 comes at 304, the first tick not before
    // it, and the next at 384. After the change to up at 160, it is due at 460 and comes at 464.
    std::vector<Report> want;
    // 1 while the menu is open, and also after it closes until the held button is released.
    int blocks_at_end;
  } cases[] = {
      {"the chord toggles once and holding it gives nothing more", {{0, kBack | kStart, -1}}, 1000, 0, {{0, T}}, 1},
      {"a chord let go of halfway gives nothing until both are up",
       {{0, kBack | kStart, -1}, {96, kBack, -1}, {192, kBack | kStart, -1}, {288, 0, -1}, {384, kBack | kStart, -1},
        {480, 0, -1}},
       600, 0, {{0, T}, {384, T}}, 0},
      {"the chord closes an open menu too", {{0, kBack | kStart, -1}, {96, 0, -1}}, 200, 1, {{0, T}}, 0},
      {"Start alone while open is an accept", {{0, kStart, 1}, {96, 0, 1}}, 200, 1, {{0, A}}, 1},
      {"B is back once per press", {{0, kB, 1}, {96, 0, 1}, {192, kB, 1}}, 300, 1, {{0, B}, {192, B}}, 1},
      {"closed: nothing but the chord", {{0, kA, 0}, {96, kDown, 0}, {192, kB, 0}}, 300, 0, {}, 0},
      {"down held repeats after 300 ms, then every 80",
       {{0, kDown, 1}},
       1000,
       1,
       {{0, D}, {304, D}, {384, D}, {464, D}, {544, D}, {624, D}, {704, D}, {784, D}, {864, D}, {944, D}},
       1},
      {"down then up reports up at once and restarts the delay",
       {{0, kDown, 1}, {160, kUp, 1}},
       500,
       1,
       {{0, D}, {160, U}, {464, U}},
       1},
      {"A held, then down: one accept and nothing more", {{0, kA, 1}, {96, kA | kDown, 1}}, 800, 1, {{0, A}}, 1},
      {"up and down with left read as left", {{0, kUp | kDown | kLeft, 1}}, 100, 1, {{0, L}}, 1},
      {"up and down alone read as nothing", {{0, kUp | kDown, 1}}, 400, 1, {}, 1},
      {"the menu closed with A held blocks until A is up", {{0, kA, 1}, {96, kA, 0}}, 400, 1, {{0, A}}, 1},
      {"... and lets go when it is", {{0, kA, 1}, {96, kA, 0}, {200, 0, 0}}, 400, 1, {{0, A}}, 0},
      {"opened by the chord, the held chord acts on nothing",
       {{0, kBack | kStart, -1}, {96, kBack | kStart | kDown, -1}},
       800, 0, {{0, T}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither valid answer, so a result that was not written cannot match.
    int blocks = -1;
    EXPECT_EQ(run(c.spans, c.end_ms, &blocks, c.start_open), c.want);
    EXPECT_EQ(blocks, c.blocks_at_end);
  }
}

// Without a state no action is reported, even for the chord, and blocking simply follows the open
// flag.
TEST(MenuControls, NullState) {
  EXPECT_EQ(vask_menu_controls_tick(nullptr, kBack | kStart, 0, 0), -1);
  EXPECT_EQ(vask_menu_controls_blocks(nullptr, 1), 1);
  EXPECT_EQ(vask_menu_controls_blocks(nullptr, 0), 0);
}

}  // namespace
