// The launcher by keys alone and by pad alone: from a view's first frame a
// sequence of arrow keys (or d-pad presses of the scripted pad) reaches a
// named control across the view's panels, Enter (or A) presses it, and the
// press shows in what the host prints at its end. Escape goes one step
// back and leaves a control focused; over a running game it resumes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/host_window_support.h"

namespace {

class NavigationWindow : public HostWindowTest {
 protected:
  NavigationWindow() : HostWindowTest(VASK_NAVIGATION_SHOT_DIR) {}
  void SetUp() override {
    HostWindowTest::SetUp();
    if (IsSkipped()) return;
    rom_ = play_rom();
    ASSERT_FALSE(rom_.empty());
  }
  std::vector<std::string> args(std::vector<std::string> more) const {
    std::vector<std::string> a = {"--rom", rom_};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // run_host with the host's settings file in the work folder.
  HostEnd run_in_work(const std::vector<std::string>& options, const std::string& script) const {
    HostEnd end;
    end.child = run_child(host_, options,
                          {{"REZ_SCRIPT", script}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"GENESIS_USER_DIR", work_}});
    return end;
  }
  std::string ini() const {
    std::ifstream in(work_ + "/fui_host.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string rom_;
};

// n presses of a key, each given two frames.
std::string keys(const char* name, int n = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string("key:") + name + ";wait:2;";
  return s;
}

// n presses of a game-controller button of the scripted pad.
std::string pad(int button, int n = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "padbutton:" + std::to_string(button) + ";wait:3;";
  return s;
}

enum { kA = 0, kB = 1, kUp = 11, kDown = 12, kLeft = 13, kRight = 14 };

// The stops after the last one in the header (above the body).
std::vector<Stop> after_header(const std::vector<Stop>& stops) {
  size_t from = stops.size();
  for (size_t i = 0; i < stops.size(); ++i)
    if (!stops[i].in_body && stops[i].y < 100.0f) from = i + 1;
  return from >= stops.size() ? std::vector<Stop>{} : std::vector<Stop>(stops.begin() + long(from), stops.end());
}

// Whether the focus ring shows around the control at s: the focus colour in
// the five rows above and below it.
bool ringed(const Picture& p, const Stop& s, const LauncherThemeColor& focus) {
  int ring = 0, samples = 0;
  for (int dy = 1; dy <= 5; ++dy)
    for (int x = int(s.x) + 12; x < int(s.x + s.w) - 12; ++x) {
      if (int(s.y) - dy < 0 || int(s.y + s.h) + dy >= p.h || x < 0 || x >= p.w) continue;
      ring += near(p.at(x, int(s.y) - dy), focus, 40) ? 1 : 0;
      ring += near(p.at(x, int(s.y + s.h) + dy), focus, 40) ? 1 : 0;
      samples += 2;
    }
  return samples > 0 && ring > samples / 8;
}

// The output before the line a "shot:" of name printed.
std::string before_shot(const std::string& output, const std::string& name) {
  const size_t at = output.find("/" + name + ".png");
  return at == std::string::npos ? output : output.substr(0, at);
}

// The stop whose control holds the point (x, y).
const Stop* holding(const std::vector<Stop>& stops, float x, float y) {
  for (const Stop& s : stops)
    if (x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h) return &s;
  return nullptr;
}

struct Row {
  const char* name;
  std::vector<std::string> options;
  std::string script;  // after the view's first frame
  const char* printed; // what the press leaves in the host's output
};

const char* const kGenesis2[] = {"--players", "2", "--pad-modes"};

TEST_F(NavigationWindow, KeysReachAndPressAControlOfEveryView) {
  const std::vector<std::string> players(std::begin(kGenesis2), std::end(kGenesis2));
  const std::vector<Row> rows = {
      // With a ROM that is not there (PLAY disabled) the first setting has the
      // focus: Enter opens the window scale's list at once (its ring is read
      // below). First, before a row has the launcher remember a ROM. Its
      // size is set: a window manager may give the first window another.
      {"settings without a ROM", {"--rom", work_ + "/missing.bin"},
       "size:1100x620;wait:5;view:settings;wait:3;" + shot("no_rom_settings") + ";" + keys("Return") + keys("Down") + keys("Return"),
       "scale=3"},
      // Dashboard: up from PLAY past "Skip launcher on boot" into the
      // controller card, left to "3-Button", right to "6-Button".
      {"dashboard 6-Button", players, keys("Up", 5) + keys("Right") + keys("Return"), "pad_modes=1,0"},
      {"dashboard Configure", players, keys("Up", 2) + keys("Return"), "view=2 player=0"},
      // Settings: Down from "< Back" reaches the first setting (DISPLAY's),
      // then its rows, then AUDIO's, "Volume +" last.
      {"settings Window scale", {}, "view:settings;wait:3;" + keys("Up", 10) + keys("Down") + keys("Return") +
                                         keys("Down") + keys("Return"),
       "scale=3"},
      {"settings by Tab", {}, "view:settings;wait:3;" + keys("Up", 10) + keys("Tab") + keys("Return") +
                                   keys("Down") + keys("Return"),
       "scale=3"},
      {"settings Volume +", {}, "view:settings;wait:3;" + keys("Up", 10) + keys("Down", 6) + keys("Return"),
       "volume=5"},
      // Controller view: "Input source" is the first control below "< Back".
      {"controller Input source", players, "view:controller;wait:3;" + keys("Up", 16) + keys("Down") +
                                               keys("Return") + keys("Down", 2) + keys("Return"),
       "sources=1,0"},
      // Mods: up from PLAY into the feature list, left onto a feature's switch.
      {"mods feature switch", {"--provider", "features"}, "size:1100x700;wait:5;view:mods;wait:3;" + keys("Up", 2) + keys("Left") +
                                                              keys("Return"),
       "[fake-mods] feature_enable pack/"},
      // Hardware: Up from PLAY enters the scrolled settings page at its end
      // (the hotkeys' last row) and walks up the hotkeys to the solar
      // sensor's "Fixed".
      {"hardware solar Fixed", {"--system", "GAME BOY ADVANCE", "--solar"},
       "size:1240x790;wait:5;view:settings;wait:3;" + keys("Up", 15) + keys("Return"), "solar=1"},
      // In-game dashboard: "Return to Title" two left of RESUME, then its
      // modal's "Confirm" right of the focused "Cancel".
      {"in-game Return to Title", {"--in-game", "--return-to-title"},
       keys("Left", 2) + keys("Return") + keys("Right") + keys("Return"), "result=5"},
      // The netplay mode page has no PLAY: it opens on its first card.
      {"netplay mode LAN", {"--netplay", "lan"}, "view:netplay_mode;wait:3;" + keys("Return"), "view=3"},
  };
  for (const Row& row : rows) {
    const HostEnd end = run_host(args(row.options), "wait:3;" + row.script + "wait:5;quit");
    EXPECT_NE(end.child.output.find(row.printed), std::string::npos) << row.name << "\n" << end.child.output;
  }
  // The ring of the focus stands around the window scale's box (368..518 x
  // 163..197) before any key: the lines just above and below it.
  const Picture p = read("no_rom_settings");
  ASSERT_EQ(p.w, 1100);
  ASSERT_GE(p.h, 220);
  int ring = 0;
  for (int y : {158, 159, 160, 161, 162, 198, 199, 200, 201, 202})
    for (int x = 380; x < 506; ++x) ring += near(p.at(x, y), theme_.focus, 40) ? 1 : 0;
  EXPECT_GT(ring, 200) << "no focus ring around the first setting";
}
TEST_F(NavigationWindow, PadReachesAndPressesAControlOfEveryView) {
  const std::vector<std::string> players(std::begin(kGenesis2), std::end(kGenesis2));
  const std::vector<Row> rows = {
      {"dashboard 6-Button", players, pad(kUp, 5) + pad(kRight) + pad(kA), "pad_modes=1,0"},
      {"settings Window scale", {}, "view:settings;wait:3;" + pad(kUp, 10) + pad(kDown) + pad(kA) + pad(kDown) +
                                         pad(kA),
       "scale=3"},
      {"controller Input source", players, "view:controller;wait:3;" + pad(kUp, 16) + pad(kDown) + pad(kA) +
                                               pad(kDown, 2) + pad(kA),
       "sources=1,0"},
      {"mods feature switch", {"--provider", "features"}, "size:1100x700;wait:5;view:mods;wait:3;" + pad(kUp, 2) + pad(kLeft) + pad(kA),
       "[fake-mods] feature_enable pack/"},
      {"hardware solar Fixed", {"--system", "GAME BOY ADVANCE", "--solar"},
       "size:1240x790;wait:5;view:settings;wait:3;" + pad(kUp, 15) + pad(kA), "solar=1"},
      {"in-game Return to Title", {"--in-game", "--return-to-title"},
       pad(kLeft, 2) + pad(kA) + pad(kRight) + pad(kA), "result=5"},
      {"netplay mode LAN", {"--netplay", "lan"}, "view:netplay_mode;wait:3;" + pad(kA), "view=3"},
  };
  for (const Row& row : rows) {
    const HostEnd end = run_host(args(row.options), "wait:3;" + row.script + "wait:5;quit");
    EXPECT_NE(end.child.output.find(row.printed), std::string::npos) << row.name << "\n" << end.child.output;
  }
}

// Up from PLAY to the header, then Down to the footer, at 700 x 420 where
// the view scrolls: Down stops on the body's controls top to bottom (a
// row's one by one), each scrolled into view, and leaves the body only at
// its end, for the footer's controls, each showing its ring. They are the
// controls the same walk finds in a window tall enough that nothing
// scrolls. By keys and by the pad's d-pad.
TEST_F(NavigationWindow, DownWalksEveryControlOfAScrolledView) {
  const std::vector<std::string> players(std::begin(kGenesis2), std::end(kGenesis2));
  std::vector<std::string> in_game = {"--in-game", "--return-to-title"};
  in_game.insert(in_game.end(), players.begin(), players.end());
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* view;
    int presses;  // of Up, then of Down: more than the window has controls
  } rows[] = {
      {"dashboard", players, "", 20},
      {"controller", players, "view:controller;wait:3;", 24},
      {"settings", {}, "view:settings;wait:3;", 14},
      {"in-game dashboard", in_game, "", 20},
      {"PlayStation controller", {"--system", "PLAYSTATION"}, "view:controller;wait:3;", 80},
  };
  for (const auto& row : rows) {
    for (bool by_pad : {false, true}) {
      const std::string n = std::to_string(row.presses);
      const std::string walk = by_pad ? "padbutton:11*" + n + ";padbutton:12*" + n + ";"
                                      : "key:Up*" + n + ";key:Down*" + n + ";";
      std::vector<std::string> options = args(row.options);
      options.push_back("--nav-log");
      const std::string what = std::string(row.name) + (by_pad ? " by pad" : " by keys");
      std::vector<Stop> walks[2];
      for (int tall = 0; tall < 2; ++tall) {
        const std::string size = tall ? "size:700x1400;wait:5;" : "size:700x420;wait:5;";
        const HostEnd end = run_host(options, size + row.view + walk + "wait:3;quit");
        walks[tall] = after_header(stops_of(end.child.output));
        EXPECT_EQ(unringed(walks[tall], theme_.focus), "") << what << " at " << size << ": stops without a ring";
      }
      const std::vector<Stop>& down = walks[0];
      size_t body = 0;
      while (body < down.size() && down[body].in_body) ++body;
      ASSERT_GE(body, 2u) << what << ": " << ids(down);
      ASSERT_LT(body, down.size()) << what << ": the walk ends in the footer: " << ids(down);
      for (size_t i = 0; i < body; ++i) {
        const Stop& s = down[i];
        EXPECT_GE(s.y, s.top - 0.5f) << what << ": stop " << i << " not scrolled into view";
        EXPECT_LE(s.y + s.h, s.bottom + 0.5f) << what << ": stop " << i << " not scrolled into view";
        if (i > 0) {
          EXPECT_GE(s.at, down[i - 1].at) << what << ": stop " << i << " is above the one before";
        }
      }
      for (size_t i = body; i < down.size(); ++i) {
        EXPECT_FALSE(down[i].in_body) << what << ": stop " << i << " back in the body: " << ids(down);
        EXPECT_GT(down[i].y, 300.0f) << what << ": stop " << i << " is not in the footer";
      }
      EXPECT_EQ(ids(down), ids(walks[1])) << what << ": the walk in a window where nothing scrolls";
    }
  }
}

// From the first focus Up to the top of the window, Down to its end and Up
// again to its top, at the default size (two columns) and at 700 x 420 (one,
// scrolled): Down and Up each walk every control of the view in reading
// order, a panel's rows top to bottom and a row's controls left to right,
// then the next panel's, each control scrolled into view and showing its
// ring; Up stops where Down did, in the opposite order. By keys and by the
// pad's d-pad.
TEST_F(NavigationWindow, UpAndDownWalkEveryControlInReadingOrder) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* view;
    size_t controls;  // in the view's body
    bool own_scroll;  // a panel scrolls by itself at 700 x 420: the walk is the first size's
  } views[] = {
      // Window scale, Fullscreen, Linear filtering; Sample rate, Volume -, Volume +.
      {"settings", {}, "view:settings;wait:3;", 6, false},
      // A game program's page: Rewind after Linear filtering (its buffer and
      // interval are off while it is).
      {"settings with rewind", {"--offer", "rewind"}, "view:settings;wait:3;", 7, false},
      // The player cards; the controller card: two tabs, two pad modes, its
      // source and Configure.
      {"dashboard", {"--players", "2", "--pad-modes"}, "", 8, false},
      // Input source, Deadzone, eight bindings, Auto Map All, Reset to Defaults.
      {"controller", {}, "view:controller;wait:3;", 12, false},
      // Each seat's row (not its drag handle, a mouse's grip) and, on the
      // others' rows, Kick; the chat's message and Send. At 700 x 420 the
      // seats scroll in a region of their own.
      {"netplay room", {"--netplay", "room-host"}, "", 11, true},
  };
  const char* const sizes[] = {"size:1280x781;wait:5;", "size:700x420;wait:5;"};
  for (const auto& view : views) {
    for (bool by_pad : {false, true}) {
      const std::string up = by_pad ? "padbutton:11*24;" : "key:Up*24;";
      const std::string down = by_pad ? "padbutton:12*24;" : "key:Down*24;";
      std::vector<std::string> options = args(view.options);
      options.push_back("--nav-log");
      std::string first;  // the walk at the first size
      for (const char* size : sizes) {
        const std::string what = std::string(view.name) + " at " + size + (by_pad ? " by pad" : " by keys");
        const std::vector<Stop> stops = stops_of(
            run_host(options, std::string(size) + view.view + up + down + up + "wait:3;quit").child.output);
        ASSERT_GE(stops.size(), 3u) << what << ": " << ids(stops);
        // Every stop after the first focus was reached by a move.
        EXPECT_EQ(unringed(stops, theme_.focus, 1), "") << what << ": stops without a ring";
        // The top: where the first Up ended and the last one ends.
        size_t top = 0;
        while (stops[top].id != stops.back().id) ++top;
        ASSERT_EQ((stops.size() - 1 - top) % 2, 0u) << what << ": Down and Up stop apart: " << ids(stops);
        const size_t end = (stops.size() - 1 + top) / 2;
        const std::vector<Stop> walk(stops.begin() + long(top), stops.begin() + long(end) + 1);
        size_t in_body = 0;
        for (size_t i = 0; i < walk.size(); ++i) {
          const Stop& s = walk[i];
          EXPECT_EQ(stops[end + i].id, walk[walk.size() - 1 - i].id)
              << what << ": Up stop " << i << " is not Down's: " << ids(stops);
          for (size_t j = 0; j < i; ++j) EXPECT_NE(s.id, walk[j].id) << what << ": stop " << i << " again";
          if (!s.in_body) continue;
          ++in_body;
          EXPECT_GE(s.y, s.top - 0.5f) << what << ": stop " << i << " not scrolled into view";
          EXPECT_LE(s.y + s.h, s.bottom + 0.5f) << what << ": stop " << i << " not scrolled into view";
          // Whole inside its own region too (a table's rows scroll in theirs).
          EXPECT_TRUE(s.y >= s.seen_top - 0.5f && s.y + s.h <= s.seen_bottom + 0.5f)
              << what << ": stop " << i << " " << s.y << "+" << s.h << " hidden in its region " << s.seen_top << ".."
              << s.seen_bottom;
          // Lower in its column, right of the one before in its row, or at
          // the top of a column to the right.
          if (i > 0 && walk[i - 1].in_body && !view.own_scroll) {
            const Stop& before = walk[i - 1];
            EXPECT_TRUE(s.at > before.at || (s.at == before.at && s.x > before.x) || s.x >= before.x + before.w)
                << what << ": stop " << i << " is not after the one before in reading order: " << ids(walk);
          }
        }
        EXPECT_EQ(in_body, view.controls) << what << ": " << ids(walk);
        EXPECT_FALSE(walk.back().in_body) << what << ": the walk ends in the footer";
        if (first.empty()) {
          first = ids(walk);
        } else if (view.own_scroll) {
          EXPECT_EQ(ids(walk), first) << what << ": not the walk of the first size";
        }
      }
    }
  }
}

// In the netplay room the focus stands on a control from the first frame
// on, and so it does after the first Down: a seat's row or a button, never
// a cell of a seat table's header row (a line of text high), which names a
// column and does nothing, and its ring shows there.
TEST_F(NavigationWindow, TheRoomsFirstDownRingsAControl) {
  const HostEnd end =
      run_host(args({"--netplay", "room-host", "--nav-log"}), "size:1280x781;wait:8;key:Down;wait:3;quit");
  const std::vector<Stop> stops = stops_of(end.child.output);
  ASSERT_EQ(stops.size(), 2u) << ids(stops);
  for (const Stop& s : stops) {
    EXPECT_TRUE(s.in_body) << s.id;
    EXPECT_GE(s.h, 34.0f) << s.id << " at " << s.x << "," << s.y << " is " << s.w << " x " << s.h;
  }
  EXPECT_TRUE(ring_shown(stops.back(), theme_.focus)) << "no ring after the first Down: " << unringed(stops, theme_.focus);
}

// Controls the launcher draws itself over an invisible button show a ring
// (the netplay mode page's cards their own outline), and a picture that
// only shows is no stop: the controller view's gyro meter, between Input
// source and the bindings. By keys and by pad.
TEST_F(NavigationWindow, ControlsDrawnByTheLauncherShowTheirRing) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string view;
    const char* walk;  // by keys; the pad's walk presses the same d-pad buttons
    size_t stops;      // at least, the first focus included
  } rows[] = {
      {"netplay mode cards", {"--netplay", "lan"}, "view:netplay_mode;wait:3;", "Right*2,Left*2", 3},
      {"controller with the gyro", {"--motion"}, "view:controller;wait:3;", "Up*16,Down*6", 8},
  };
  for (const auto& row : rows)
    for (bool by_pad : {false, true}) {
      std::string walk;
      std::stringstream moves(row.walk);
      for (std::string move; std::getline(moves, move, ',');) {
        const std::string dir = move.substr(0, move.find('*')), times = move.substr(move.find('*'));
        const int button = dir == "Up" ? kUp : dir == "Down" ? kDown : dir == "Left" ? kLeft : kRight;
        walk += by_pad ? "padbutton:" + std::to_string(button) + times + ";" : "key:" + move + ";";
      }
      const std::string what = std::string(row.name) + (by_pad ? " by pad" : " by keys");
      std::vector<std::string> options = args(row.options);
      options.push_back("--nav-log");
      const HostEnd end = run_host(options, "size:1100x620;wait:5;" + row.view + walk + "wait:3;quit");
      const std::vector<Stop> stops = stops_of(end.child.output);
      ASSERT_GE(stops.size(), row.stops) << what << ": " << ids(stops);
      EXPECT_EQ(unringed(stops, theme_.focus, 1), "") << what << ": stops without a ring";
    }
}

// In the PlayStation key table at 700 x 420, too wide for the view, Right
// crosses a row cell by cell, the table scrolling sideways to each.
TEST_F(NavigationWindow, RightCrossesAPlayStationBindingRow) {
  for (bool by_pad : {false, true}) {
    const std::string walk = by_pad ? "padbutton:11*90;padbutton:12*3;padbutton:14*5;"
                                    : "key:Up*90;key:Down*3;key:Right*5;";
    std::vector<std::string> options = args({"--system", "PLAYSTATION", "--nav-log"});
    const HostEnd end =
        run_host(options, "size:700x420;wait:5;view:controller;wait:3;" + walk + "wait:3;quit");
    const std::vector<Stop> stops = after_header(stops_of(end.child.output));
    ASSERT_EQ(stops.size(), 8u) << (by_pad ? "pad: " : "keys: ") << ids(stops);
    EXPECT_EQ(unringed(stops, theme_.focus), "") << (by_pad ? "pad" : "keys") << ": cells without a ring";
    for (size_t i = 2; i < stops.size(); ++i) {
      const Stop& s = stops[i];
      EXPECT_TRUE(s.in_body) << i;
      EXPECT_NEAR(s.y, stops[2].y, 0.5f) << "cell " << i - 2 << " is on the first row";
      EXPECT_GE(s.x, 24.0f) << "cell " << i - 2 << " scrolled into view";
      EXPECT_LE(s.x + s.w, 676.0f) << "cell " << i - 2 << " scrolled into view";
    }
  }
}

// After a key capture the binding just set keeps the focus and shows its
// ring (Enter on a binding, then Q): its label changes twice, its id stays.
TEST_F(NavigationWindow, AKeyCaptureLeavesTheRingOnTheBinding) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string walk;   // to the binding
    const char* bound;  // the settings file's line, when it is checked
  } rows[] = {
      {"Genesis A", {}, "view:controller;wait:3;key:Up*6;", "key.A = 20\n"},
      {"PlayStation Up", {"--system", "PLAYSTATION"},
       "size:700x420;wait:5;view:controller;wait:3;key:Up*90;key:Down*3;", nullptr},
  };
  for (const auto& row : rows) {
    std::vector<std::string> options = args(row.options);
    options.push_back("--nav-log");
    const std::string name = std::string("capture_") + (row.options.empty() ? "genesis" : "psx");
    const HostEnd end = run_in_work(options, "wait:3;" + row.walk + "wait:3;key:Return;wait:3;key:q;wait:5;" +
                                                 shot(name) + ";quit");
    const std::vector<Stop> stops = stops_of(end.child.output);
    ASSERT_FALSE(stops.empty()) << row.name;
    const Stop& at = stops.back();
    ASSERT_TRUE(at.in_body) << row.name << ": " << ids(stops);
    const Picture p = read(name);
    ASSERT_GT(p.w, int(at.x + at.w)) << row.name << "\n" << end.child.output;
    EXPECT_TRUE(ringed(p, at, theme_.focus)) << row.name << ": no ring around the binding just set";
    if (row.bound) {
      EXPECT_NE(ini().find(row.bound), std::string::npos) << row.name << ": Q not bound\n" << ini();
    }
  }
}

// A tooltip the keyboard focus opens stays clear of the next control: the
// control Down from the focused one (or the one named) looks the same with
// the tooltip up as after a click on an empty spot has closed it.
TEST_F(NavigationWindow, AFocusTooltipLeavesTheNextControlShown) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string walk;   // to the control with the tooltip
    const char* empty;  // a spot where a click meets no control
    std::string next;   // to the control below it, when that is not the next one Down
  } rows[] = {
      {"Sample rate over Volume", {}, "size:700x420;wait:5;view:settings;wait:5;key:Up*3;", "click:350,405;", ""},
      {"dashboard source over Configure", {"--players", "2", "--pad-modes"}, "size:700x420;wait:5;key:Up*3;",
       "click:350,405;", ""},
      {"controller source over Deadzone", {}, "view:controller;wait:3;key:Up*16;key:Down;", "click:600,600;", ""},
      // The PlayStation key table's last row, over the buttons under it
      // (Up from PLAY: Save Profile, Reset to Defaults, Map All Bindings,
      // the last row's last cell).
      {"PlayStation binding over Save Profile", {"--system", "PLAYSTATION"},
       "size:1100x620;wait:5;view:controller;wait:5;key:Up*4;", "click:600,600;",
       "size:1100x620;wait:5;view:controller;wait:5;key:Up;"},
      {"PlayStation binding over Reset to Defaults", {"--system", "PLAYSTATION"},
       "size:1100x620;wait:5;view:controller;wait:5;key:Up*4;key:Left*4;", "click:600,600;",
       "size:1100x620;wait:5;view:controller;wait:5;key:Up*2;"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> options = args(row.options);
    options.push_back("--nav-log");
    // Where the focused and the next control stand.
    const std::vector<Stop> stops = stops_of(run_in_work(options, "wait:3;" + row.walk + "key:Down;wait:3;quit").child.output);
    ASSERT_GE(stops.size(), 2u) << row.name;
    const Stop focused = stops[stops.size() - 2];
    const std::vector<Stop> below =
        row.next.empty() ? stops : stops_of(run_in_work(options, "wait:3;" + row.next + "wait:3;quit").child.output);
    ASSERT_FALSE(below.empty()) << row.name;
    const Stop& next = below.back();
    ASSERT_TRUE(next.in_body) << row.name << ": " << ids(below);
    ASSERT_GT(next.at, focused.at) << row.name << ": " << ids(stops) << "/ " << ids(below);
    run_in_work(options, "wait:3;" + row.walk + "wait:40;" + shot("focus_tip") + ";" + row.empty + "wait:10;" +
                             shot("focus_tip_closed") + ";quit");
    const Picture with = read("focus_tip"), without = read("focus_tip_closed");
    ASSERT_EQ(with.w, without.w) << row.name;
    int changed = 0;
    for (int y = int(next.y) + 4; y < int(next.y + next.h) - 4; ++y)
      for (int x = int(next.x) + 4; x < int(next.x + next.w) - 4; ++x)
        for (int k = 0; k < 3; ++k) changed += std::abs(int(with.at(x, y)[k]) - int(without.at(x, y)[k])) > 24;
    EXPECT_EQ(changed, 0) << row.name << ": the tooltip covers the next control";
  }
}

// B on an open list closes the list only: the focus stays on the combo, so
// the next A opens it again (instead of pressing PLAY, result 0).
TEST_F(NavigationWindow, PadBackOnAnOpenListOnlyClosesIt) {
  // At the launcher's first size: an earlier case may have left a smaller one.
  const HostEnd end = run_host(args({"--players", "2", "--pad-modes"}),
                               "size:1100x620;wait:5;view:controller;wait:3;" + pad(kUp, 16) + pad(kDown) + pad(kA) +
                                   pad(kB) + "wait:5;" + pad(kA) + pad(kDown, 2) + pad(kA) + "wait:5;quit");
  EXPECT_NE(end.child.output.find("sources=1,0"), std::string::npos) << end.child.output;
  EXPECT_EQ(end.result, 1) << end.child.output;
}

// Escape on a view with "< Back" lands on the dashboard with PLAY focused
// (the next Enter plays); over a running game Escape resumes, from the
// dashboard at once and from FULL SETTINGS after one step back.
TEST_F(NavigationWindow, EscapeGoesOneStepBack) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string script;
  } rows[] = {
      {"settings", {}, "view:settings;wait:3;" + keys("Escape") + keys("Return")},
      {"controller", {}, "view:controller;wait:3;" + keys("Escape") + keys("Return")},
      {"mods", {"--provider", "features"}, "view:mods;wait:3;" + keys("Escape") + keys("Return")},
      {"assist tools", {"--assist", "2"}, "view:assist_tools;wait:3;" + keys("Escape") + keys("Return")},
      {"controller after a move", {}, "view:controller;wait:3;" + keys("Up", 3) + keys("Escape") + keys("Return")},
      {"in-game dashboard", {"--in-game"}, keys("Escape")},
      {"in-game over the host's renderer", {"--in-game", "--attach"}, keys("Escape")},
      {"in-game settings", {"--in-game", "--return-to-title"}, "view:settings;wait:3;" + keys("Escape", 2)},
  };
  for (const auto& row : rows) {
    const HostEnd end = run_host(args(row.options), "wait:3;" + row.script + "wait:300;quit");
    EXPECT_EQ(end.result, 0) << row.name << "\n" << end.child.output;  // play, or resume
    EXPECT_NE(end.child.output.find("rom=" + rom_), std::string::npos) << row.name << "\n" << end.child.output;
    EXPECT_LT(end.presents, 200) << row.name << ": the run waited for the script";
  }
}

// A view or a dialog that closes gives the focus back to the control that
// opened it, with its ring, in view: the opener is where the focus stood
// before the press (or, for a click, the control under it), and it is where
// the focus stands at the end, ringed, inside the body's visible rows.
TEST_F(NavigationWindow, ClosingAViewOrADialogRingsItsOpener) {
  const std::vector<std::string> players(std::begin(kGenesis2), std::end(kGenesis2));
  const std::vector<std::string> packages = {"--provider", "packages"};
  const std::string extra_sprites = "view:mods;wait:5;click:180,343;wait:5;";
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string reach;   // to the opener
    std::string press;   // opens the view or dialog
    float x, y;          // the click of press, when it is one
    std::string inside;  // in the view or dialog
    std::string back;    // closes it
  } rows[] = {
      // Up from PLAY: "Skip launcher on boot", then Configure; in the
      // controller view: Reset to Defaults, Auto Map All, the last binding.
      {"Configure at 700 x 420", players, "size:700x420;wait:5;key:Up*2;", "key:Return;", -1, -1, "", "key:Escape;"},
      {"Configure, a capture", players, "size:1100x620;wait:5;key:Up*2;", "key:Return;", -1, -1,
       "wait:3;key:Up*3;wait:3;key:Return;wait:3;key:q;wait:5;", "key:Escape;"},
      {"Configure and < Back by mouse", players, "size:1100x620;wait:5;", "click:609,437;", 609, 437, "",
       "click:1021,47;"},
      {"Remove, Escape", packages, "size:1100x620;wait:5;" + extra_sprites, "click:513,282;", 513, 282, "",
       "key:Escape;"},
      {"Remove, pad B", packages, "size:1100x620;wait:5;" + extra_sprites, "click:513,282;", 513, 282, "",
       "padbutton:1;"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> options = args(row.options);
    options.push_back("--nav-log");
    const HostEnd end = run_in_work(options, "wait:3;" + row.reach + "wait:3;" + shot("opener") + ";" + row.press +
                                                 "wait:8;" + row.inside + shot("opened") + ";" + row.back +
                                                 "wait:8;" + shot("closed") + ";quit");
    const std::string& out = end.child.output;
    const std::vector<Stop> before = stops_of(before_shot(out, "opener"));
    const std::vector<Stop> pressed = stops_of(before_shot(out, "opened"), row.x < 0);
    const std::vector<Stop> all = stops_of(out);
    ASSERT_FALSE(all.empty()) << row.name << "\n" << out;
    const Stop* opener = row.x >= 0 ? holding(pressed, row.x, row.y) : before.empty() ? nullptr : &before.back();
    ASSERT_NE(opener, nullptr) << row.name << ": " << ids(pressed);
    ASSERT_FALSE(pressed.empty());
    EXPECT_NE(pressed.back().id, opener->id) << row.name << ": the press opened nothing: " << ids(pressed);
    const Stop& at = all.back();
    EXPECT_EQ(at.id, opener->id) << row.name << ": " << ids(all);
    if (!at.in_body) {
      ADD_FAILURE() << row.name << ": the focus is not in the body";
      continue;
    }
    EXPECT_GE(at.y, at.top - 0.5f) << row.name << ": the opener is not in view";
    EXPECT_LE(at.y + at.h, at.bottom + 0.5f) << row.name << ": the opener is not in view";
    const Picture p = read("closed");
    ASSERT_GT(p.w, 0) << row.name;
    EXPECT_TRUE(ringed(p, at, theme_.focus)) << row.name << ": no ring around the opener";
  }
}

// Enter, Space and the pad's A never act on a control whose ring is hidden:
// after a dialog opened and closed by mouse the focus is back on its opener
// with no ring, and the first press only shows the ring there; the second
// opens the dialog again.
TEST_F(NavigationWindow, APressWhereNoRingShowsOnlyShowsIt) {
  const std::string removal = "size:1100x620;wait:5;view:mods;wait:5;click:180,343;wait:5;click:513,282;wait:8;"
                              "click:449,340;wait:8;";
  for (const char* press : {"key:Return;", "key:space;", "padbutton:0;"}) {
    std::vector<std::string> options = args({"--provider", "packages", "--nav-log"});
    const HostEnd end = run_in_work(options, "wait:3;" + removal + shot("hidden") + ";" + press + "wait:8;" +
                                                 shot("shown") + ";" + press + "wait:8;quit");
    const std::string& out = end.child.output;
    const std::vector<Stop> hidden = stops_of(before_shot(out, "hidden"));
    const std::vector<Stop> shown = stops_of(before_shot(out, "shown"));
    const std::vector<Stop> all = stops_of(out);
    ASSERT_FALSE(hidden.empty()) << press << "\n" << out;
    const Stop& remove = hidden.back();
    ASSERT_NE(holding({remove}, 513, 282), nullptr) << press << ": the focus is not back on Remove: " << ids(hidden);
    EXPECT_FALSE(ringed(read("hidden"), remove, theme_.focus)) << press << ": a ring after the mouse closed it";
    EXPECT_EQ(shown.back().id, remove.id) << press << ": the first press acted: " << ids(shown);
    EXPECT_TRUE(ringed(read("shown"), remove, theme_.focus)) << press << ": the first press showed no ring";
    EXPECT_NE(all.back().id, remove.id) << press << ": the second press did not open the question";
  }
}

// Escape during Auto Map All stops it: the button captured before stays
// bound, the keys after it bind nothing.
TEST_F(NavigationWindow, EscapeStopsAutoMap) {
  // "Auto Map All" below the first column of bindings.
  const HostEnd end = run_in_work(args({}), "view:controller;wait:3;" + keys("Up", 3) + keys("Down", 2) + keys("Left") +
                                             keys("Return") + "wait:3;" + keys("a") +
                                             "wait:3;" + keys("Escape") + "wait:3;" + keys("b") + keys("c") +
                                             "wait:3;" + shot("automap_stopped") + ";quit");
  const std::string ini = this->ini();
  EXPECT_NE(ini.find("key.Up = 4\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("key.Down = 81\n"), std::string::npos) << "not captured after Escape\n" << ini;
  EXPECT_EQ(ini.find(" = 5\n"), std::string::npos) << "B bound nothing\n" << ini;
  EXPECT_NE(end.child.output.find("view=2"), std::string::npos) << end.child.output;
}

}  // namespace
