// The hold record on a fake clock, and the 240 x 40 panel's bar and colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/host/load_hold.h"

namespace {

// One frame of the loop: the clock, whether the button is still held (no
// Shift for a keyboard hold) and focused; a request begins a hold first.
struct Frame {
  // Passed to both begin and update, so a hold requested in this frame starts with 0 ms elapsed.
  // Frames need not run forward: one case steps from 500 back to 400.
  uint64_t now;
  int held = 1;
  int focused = 1;
  int begin_source = 0;  // 0: no request this frame
  // Read only when begin_source is set; rows that leave it out and run to 1,500 ms therefore
  // expect slot 3 as the load result.
  int begin_slot = 3;
};

struct Case {
  const char* what;
  std::vector<Frame> frames;
  std::vector<int32_t> loads;  // update's result per frame
  int32_t source_after;        // the hold's source after the last frame
};

TEST(LoadHold, UpdateOnAFakeClock) {
  // Values left out of a frame take the defaults above, so {2400} is a held, focused frame without
  // a request.
  const Case cases[] = {
      {"let go at 1,499 ms", {{1000, 1, 1, 2}, {2400}, {2499, 0}}, {0, 0, 0}, LOAD_HOLD_NONE},
      {"held to 1,500 ms loads once, never again while held",
       {{1000, 1, 1, 2}, {2499}, {2500}, {2600}, {9000}, {9010, 0}},
       {0, 0, 3, 0, 0, 0},
       LOAD_HOLD_NONE},
      {"Shift during a keyboard hold cancels at the next frame", {{0, 1, 1, 2}, {800, 0}, {1600}}, {0, 0, 0},
       LOAD_HOLD_NONE},
      {"a second request does not restart the timer",
       {{0, 1, 1, 1, 4}, {1000, 1, 1, 1, 5}, {1500}},
       {0, 0, 4},
       LOAD_HOLD_CONTROLLER},
      {"focus lost cancels", {{0, 1, 1, 2}, {700, 1, 0}, {1500}}, {0, 0, 0}, LOAD_HOLD_NONE},
      {"a clock before the start cancels", {{500, 1, 1, 2}, {400}}, {0, 0}, LOAD_HOLD_NONE},
      {"slot 0 is ignored", {{0, 1, 1, 2, 0}, {1500}}, {0, 0}, LOAD_HOLD_NONE},
      {"slot 10 is ignored", {{0, 1, 1, 2, 10}, {1500}}, {0, 0}, LOAD_HOLD_NONE},
      {"source 3 is ignored", {{0, 1, 1, 3}, {1500}}, {0, 0}, LOAD_HOLD_NONE},
      {"slot 9 from a controller", {{0, 1, 1, 1, 9}, {1500}}, {0, 9}, LOAD_HOLD_CONTROLLER},
  };
  for (const Case& c : cases) {
    GenesisLoadHold hold = {};
    std::vector<int32_t> loads;
    for (const Frame& f : c.frames) {
      // The request goes in before the update of the same frame. With a start at 1000, the update
      // at 2499 sees 1,499 ms and returns 0; the one at 2500 sees 1,500 ms and returns the slot.
      if (f.begin_source) genesis_load_hold_begin(&hold, f.begin_source, f.begin_slot, f.now);
      loads.push_back(genesis_load_hold_update(&hold, f.now, f.held, f.focused));
    }
    EXPECT_EQ(loads, c.loads) << c.what;
    EXPECT_EQ(hold.source, c.source_after) << c.what;
    // Covers rejected requests as well as ended holds. The case let go at 9010 had already loaded,
    // so there the release must clear fired too.
    if (hold.source == LOAD_HOLD_NONE) {
      EXPECT_EQ(hold.start_ms, 0u) << c.what << ": an idle hold is all zero";
      EXPECT_EQ(hold.slot, 0) << c.what;
      EXPECT_EQ(hold.fired, 0) << c.what;
    }
  }
}

TEST(LoadHold, ElapsedAndVisible) {
  GenesisLoadHold hold = {};
  EXPECT_EQ(genesis_load_hold_elapsed(&hold, 100), 0u);
  EXPECT_EQ(genesis_load_hold_visible(&hold), 0);
  genesis_load_hold_begin(&hold, LOAD_HOLD_KEYBOARD, 1, 1000);
  // A plain unsigned 999 - 1000 would wrap to a huge value and come out as the 1,500 cap. Asking
  // for the time leaves the hold running, whereas update cancels on such a clock.
  EXPECT_EQ(genesis_load_hold_elapsed(&hold, 999), 0u) << "before the start";
  EXPECT_EQ(genesis_load_hold_elapsed(&hold, 1750), 750u);
  EXPECT_EQ(genesis_load_hold_elapsed(&hold, 5000), 1500u) << "capped";
  EXPECT_EQ(genesis_load_hold_visible(&hold), 1);
  // The 1 expected here is the slot number, not a success flag.
  EXPECT_EQ(genesis_load_hold_update(&hold, 2500, 1, 1), 1);
  EXPECT_EQ(genesis_load_hold_visible(&hold), 0) << "fired: hidden, still active";
  EXPECT_EQ(hold.source, LOAD_HOLD_KEYBOARD);
  genesis_load_hold_cancel(&hold);
  EXPECT_EQ(hold.source, LOAD_HOLD_NONE);
}

// ---- The panel ------------------------------------------------------------------

constexpr uint32_t kFill = 0xEC101A31u, kEdge = 0xFFF6C66Bu, kText = 0xFFF2F1EAu, kBarBack = 0xFF23324Cu,
                   kBar = 0xFFF6C66Bu;

struct Panel {
  // The starting value matches none of the panel's colours and is not 0, so a pixel that draw
  // leaves untouched shows up in the comparisons.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(LOAD_HOLD_PANEL_W * LOAD_HOLD_PANEL_H, 0x12345678u);
  uint32_t at(int x, int y) const { return pixels[size_t(y) * LOAD_HOLD_PANEL_W + size_t(x)]; }
  // Bar pixels in the bar's top row.
  int bar() const {
    // Looks only at the bar's 216 columns, x = 12 to 227: kEdge has the same value as kBar, so a
    // count over the whole row would include the outline.
    int n = 0;
    for (int x = 12; x < 12 + 216; ++x) n += at(x, 24) == kBar;
    return n;
  }
};

TEST(LoadHold, PanelBarAndColours) {
  struct Case {
    uint64_t held_ms;
    // held_ms * 216 / 1500, rounded down and capped at 216: 1 ms gives 0.14, so 0; 1,499 ms gives
    // 215.86, so 215.
    int bar;
  } cases[] = {{0, 0}, {1, 0}, {750, 108}, {1499, 215}, {1500, 216}, {4000, 216}};
  for (const Case& c : cases) {
    GenesisLoadHold hold = {};
    genesis_load_hold_begin(&hold, LOAD_HOLD_KEYBOARD, 2, 10000);
    Panel p;
    genesis_load_hold_draw(&hold, 10000 + c.held_ms, p.pixels.data());
    EXPECT_EQ(p.bar(), c.bar) << c.held_ms << " ms";
    for (int y = 24; y < 30; ++y) {
      EXPECT_EQ(p.at(12, y), c.bar ? kBar : kBarBack) << c.held_ms << " ms, row " << y;
      // x = 227 is the bar's last column (12 + 215), filled only at the full 216.
      EXPECT_EQ(p.at(227, y), c.bar == 216 ? kBar : kBarBack) << c.held_ms << " ms, row " << y;
    }
    EXPECT_EQ(p.at(12, 30), kFill) << "below the bar";
    EXPECT_EQ(p.at(11, 24), kFill) << "left of the bar";
  }
  GenesisLoadHold hold = {};
  genesis_load_hold_begin(&hold, LOAD_HOLD_CONTROLLER, 2, 10000);
  Panel p;
  genesis_load_hold_draw(&hold, 10500, p.pixels.data());
  for (const auto& [x, y] : {std::pair{0, 0}, {239, 0}, {0, 39}, {239, 39}, {120, 0}, {0, 20}, {239, 20}, {120, 39}})
    EXPECT_EQ(p.at(x, y), kEdge) << x << "," << y;
  EXPECT_EQ(p.at(1, 1), kFill);
  EXPECT_EQ(p.at(238, 38), kFill);
  // "L" at (12, 8): its stem is column 1 of the glyph.
  EXPECT_EQ(p.at(13, 8), kText);
  EXPECT_EQ(p.at(13, 14), kText);
  EXPECT_EQ(p.at(12, 8), kFill);
  // A fresh panel, because the one above already holds a bar drawn at 500 ms.
  Panel before;
  genesis_load_hold_draw(&hold, 9999, before.pixels.data());
  EXPECT_EQ(before.bar(), 0) << "a clock before the start";
}

TEST(LoadHold, PanelIsTransparentWithoutAVisibleHold) {
  GenesisLoadHold hold = {};
  Panel idle;
  genesis_load_hold_draw(&hold, 500, idle.pixels.data());
  EXPECT_EQ(idle.pixels, std::vector<uint32_t>(LOAD_HOLD_PANEL_W * LOAD_HOLD_PANEL_H, 0u));
  // A start at clock 0 is a valid hold: source, not start_ms, tells a running hold from an idle
  // one.
  genesis_load_hold_begin(&hold, LOAD_HOLD_KEYBOARD, 5, 0);
  ASSERT_EQ(genesis_load_hold_update(&hold, 1500, 1, 1), 5);
  Panel fired;
  genesis_load_hold_draw(&hold, 1600, fired.pixels.data());
  EXPECT_EQ(fired.pixels, idle.pixels);
  genesis_load_hold_draw(&hold, 1600, nullptr);  // no buffer: nothing
}

}  // namespace
