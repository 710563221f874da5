// The launcher's dialogs in the tests' launcher host under the test display,
// at 1100 x 620: the room's questions come one at a time and each is drawn
// and answered by mouse, keys and pad; Escape and the pad's B close every
// dialog as its cancel does; a dialog opens in one place every time; the
// disabled PLAY gives its reason to the mouse. Places are those the
// dialogs' sizes give at that window size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/launcher/fake_cards.h"
#include "tests/launcher/host_window_support.h"
#include "tests/support/x_window.h"

namespace {

class DialogsWindow : public HostWindowTest {
 protected:
  DialogsWindow() : HostWindowTest(std::string()) {}
  void SetUp() override {
    HostWindowTest::SetUp();
    if (IsSkipped()) return;
    shots_ = work_;  // the shots go with the work folder
    cards_ = work_ + "/cards";
    ASSERT_EQ(mkdir(cards_.c_str(), 0755), 0);
    FakeCards::Card card;
    FakeCards::Save save;
    save.file = "BASCUS-00001GAME";
    save.title = "First game";
    card.saves = {save};
    ASSERT_TRUE(FakeCards::write_card(cards_ + "/card1.txt", card));
    ASSERT_TRUE(FakeCards::write_card(cards_ + "/card2.txt", card));
    // The window opens at the size the places below are for (a dialog that
    // shows at the first frame is placed before any resize).
    FILE* size = std::fopen((work_ + "/launcher-window.ini").c_str(), "wb");
    ASSERT_NE(size, nullptr);
    std::fputs("logical_width=1100\nlogical_height=620\n", size);
    ASSERT_EQ(std::fclose(size), 0);
  }
  // Each run starts without the ROM an earlier run left remembered.
  HostEnd run(const std::vector<std::string>& args, const std::string& script) const {
    std::remove((work_ + "/rom.cfg").c_str());
    HostEnd end;
    end.child = run_child(host_, args,
                          {{"REZ_SCRIPT", "size:1100x620;wait:5;" + script + ";wait:3;quit"},
                           {"LIBGL_ALWAYS_SOFTWARE", "1"},
                           {"GENESIS_USER_DIR", work_}});
    return end;
  }
  std::string cards_;
};

int luminance(const Picture& p, int x, int y) {
  const uint8_t* px = p.at(x, y);
  return px[0] + px[1] + px[2];
}

// Pixels of the box (x0, y0)-(x1, y1) whose colours differ by more than 60.
int differing(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t *p = a.at(x, y), *q = b.at(x, y);
      n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60 ? 1 : 0;
    }
  return n;
}

// Pixels of the focus colour in the five rows above and below the control
// (x0, y0)-(x1, y1), out of the pixels looked at.
double ring_share(const Picture& p, const LauncherThemeColor& focus, int x0, int y0, int x1, int y1) {
  int ring = 0, samples = 0;
  for (int dy = 1; dy <= 5; ++dy)
    for (int x = x0 + 12; x < x1 - 12; ++x) {
      ring += near(p.at(x, y0 - dy), focus, 40) ? 1 : 0;
      ring += near(p.at(x, y1 + dy), focus, 40) ? 1 : 0;
      samples += 2;
    }
  return samples ? double(ring) / samples : 0.0;
}

// The stops of --nav-log's output that the frame showed with the ring meant
// to show but without it, for a message; empty when every one had it.
std::string unringed_shown(const std::string& output, const LauncherThemeColor& focus) {
  std::vector<Stop> shown;
  for (const Stop& s : stops_of(output))
    if (s.shown == 1) shown.push_back(s);
  return unringed(shown, focus);
}

size_t count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

const std::string kCart = VASK_CART_IMAGE;
constexpr const char* kLeaveLobby = "click:98,558";
constexpr const char* kRoomInfo = "click:248,558;wait:5";
constexpr const char* kSwapButton = "click:471,353";
constexpr const char* kKeepSeat = "click:617,353";
constexpr const char* kEscape = "key:Escape;wait:5";
constexpr const char* kPadB = "padbutton:1;wait:5";

// The guest without a ROM: the swap question is drawn first (as it is
// for a guest with a ROM), "Game ROM needed" follows once it is answered,
// and after "Later" the room takes clicks again.
TEST_F(DialogsWindow, TheRoomAsksOneQuestionAtATime) {
  HostEnd with_rom = run({"--netplay", "room-guest", "--nickname", "Bob", "--rom", kCart},
                         "wait:5;" + shot("swap_with_rom"));
  ASSERT_EQ(count(with_rom.child.output, "result=1"), 1u) << with_rom.child.output;
  const HostEnd end = run({"--netplay", "room-guest", "--nickname", "Bob"},
                          "wait:5;" + shot("swap_no_rom") + ";" + kKeepSeat + ";wait:5;" + shot("rom_after_swap") +
                              ";" + kEscape + ";" + kLeaveLobby + ";wait:5");
  EXPECT_EQ(count(end.child.output, "[fake-net] answer_swap 0\n"), 1u) << end.child.output;
  EXPECT_EQ(count(end.child.output, "[fake-net] answer_swap"), 1u);
  EXPECT_EQ(count(end.child.output, "[fake-net] leave_lobby\n"), 1u) << "the room took no click after the questions";
  const Picture rom = read("swap_with_rom"), none = read("swap_no_rom"), next = read("rom_after_swap");
  ASSERT_EQ(none.w, 1100);
  ASSERT_EQ(rom.w, 1100);
  ASSERT_EQ(next.w, 1100);
  // It opens with the ring on "Keep my seat" (548..688 x 336..370).
  EXPECT_GT(ring_share(none, theme_.focus, 548, 336, 688, 370), 0.125) << "no ring on Keep my seat";
  // The question's box (title, both lines, both buttons) as with a ROM.
  EXPECT_LT(differing(rom, none, 392, 230, 708, 388), 40) << "the swap question is not drawn";
  EXPECT_GT(differing(none, next, 392, 230, 708, 388), 500) << "nothing took the swap question's place";
  // "Game ROM needed" is wider than the swap question: its body reaches x 300.
  EXPECT_GT(std::abs(luminance(next, 300, 300) - luminance(none, 300, 300)), 30) << "no ROM question";
}

// Every hand answers the swap question of a guest without a ROM. It opens
// with "Keep my seat" focused, as Escape and B answer; wherever keys or the
// pad put the focus, its ring shows.
TEST_F(DialogsWindow, TheSwapQuestionIsAnsweredByMouseKeysAndPad) {
  const struct {
    const char* how;
    std::string script;
    int answer;
  } rows[] = {
      {"click Swap", kSwapButton, 1},
      {"click Keep my seat", kKeepSeat, 0},
      {"Enter", "key:Return;wait:3", 0},
      {"Left, Enter", "key:Left;wait:3;key:Return;wait:3", 1},
      {"pad A", "padbutton:0;wait:5", 0},
      {"pad left, A", "padbutton:13;wait:5;padbutton:0;wait:5", 1},
      // A click on the question's text hides the ring: the first press only
      // shows it again, so the next move and press reach "Swap".
      {"a click, Enter, Left, Enter", "click:550,300;wait:5;key:Return;wait:3;key:Left;wait:3;key:Return;wait:3", 1},
      {"a click, pad A, left, A", "click:550,300;wait:5;padbutton:0;wait:5;padbutton:13;wait:5;padbutton:0;wait:5", 1},
  };
  for (const auto& row : rows) {
    const HostEnd end = run({"--netplay", "room-guest", "--nickname", "Bob", "--nav-log"},
                            "wait:5;" + row.script + ";wait:5;" + kEscape + ";" + kLeaveLobby + ";wait:5");
    EXPECT_EQ(unringed_shown(end.child.output, theme_.focus), "") << row.how << ": stops without a ring";
    const std::string answer = "[fake-net] answer_swap " + std::to_string(row.answer) + "\n";
    EXPECT_EQ(count(end.child.output, answer), 1u) << row.how << "\n" << end.child.output;
    EXPECT_EQ(count(end.child.output, "[fake-net] answer_swap"), 1u) << row.how;
    EXPECT_EQ(count(end.child.output, "[fake-net] leave_lobby\n"), 1u) << row.how;
  }
}

// Open a dialog, press Escape (then, in a second run, the pad's B): the
// dialog closes as its cancel does. probe is a place the dialog's backdrop
// tints (lighter); printed and absent are what the cancel leaves in the
// output.
TEST_F(DialogsWindow, EscapeAndBCloseEachDialogAsItsCancelDoes) {
  const std::vector<std::string> psx_cards = {"--system", "PLAYSTATION", "--cards", cards_, "--open-cards"};
  // A draft of Memory Card 2 with unsaved changes: the first save copied over.
  const std::string dirty = "click:140,387;wait:3;click:311,419;wait:5;";
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string open;
    int probe_x, probe_y;
    const char* printed;
    const char* absent;
  } rows[] = {
      {"Skip the launcher on boot?", {"--rom", kCart}, "click:40,558;wait:5", 4, 616, nullptr, nullptr},
      {"Host Lobby", {"--netplay", "lan", "--nickname", "Ann"},
       "view:netplay_mode;wait:3;click:233,258;wait:5;click:118,558;wait:5", 4, 616, nullptr, "create_lobby"},
      {"Swap seats?", {"--netplay", "room-guest", "--nickname", "Bob", "--rom", kCart}, "wait:5", 4, 616,
       "[fake-net] answer_swap 0\n", "answer_swap 1"},
      {"Game ROM needed", {"--netplay", "room-guest", "--nickname", "Bob"}, std::string(kKeepSeat) + ";wait:5", 4,
       616, nullptr, nullptr},
      {"Lobby Settings", {"--netplay", "room-guest", "--nickname", "Bob", "--rom", kCart},
       std::string(kKeepSeat) + ";wait:5;" + kRoomInfo, 4, 616, nullptr, nullptr},
      {"Quit Game?", {"--in-game", "--return-to-title", "--rom", kCart}, "key:Left;wait:3;key:Return;wait:5", 4, 616,
       nullptr, nullptr},
      {"built-in file browser", {"--pick", "open"}, "wait:5", 4, 616, "picked=(none)", nullptr},
      {"Memory Card Manager", psx_cards, "wait:5", 4, 616, nullptr, nullptr},
      {"card manager's browser", psx_cards, "click:112,231;wait:5", 20, 590, nullptr, nullptr},
      {"Save Card confirmation", psx_cards, dirty + "click:862,231;wait:5", 20, 590, nullptr, nullptr},
      {"Unsaved card changes", psx_cards, dirty + kEscape, 20, 590, nullptr, nullptr},
  };
  const struct {
    const char* name;
    const char* press;
  } keys[] = {{"Escape", kEscape}, {"B", kPadB}};
  int shots = 0;
  for (const auto& row : rows)
    for (const auto& key : keys) {
      const std::string open = "open" + std::to_string(shots), closed = "closed" + std::to_string(shots);
      ++shots;
      // The backdrop has faded in fully after 20 frames.
      const HostEnd end =
          run(row.options, row.open + ";wait:20;" + shot(open) + ";" + key.press + ";" + shot(closed));
      const std::string what = std::string(row.name) + " by " + key.name;
      const Picture a = read(open), b = read(closed);
      ASSERT_EQ(a.w, 1100) << what << "\n" << end.child.output;
      ASSERT_EQ(b.w, 1100) << what;
      EXPECT_GT(luminance(a, row.probe_x, row.probe_y) - luminance(b, row.probe_x, row.probe_y), 30)
          << what << ": still open";
      if (row.printed) {
        EXPECT_NE(end.child.output.find(row.printed), std::string::npos) << what << end.child.output;
      }
      if (row.absent) {
        EXPECT_EQ(end.child.output.find(row.absent), std::string::npos) << what << end.child.output;
      }
    }
}

// A dialog opens in one place every time: opened again and again (by a
// click on its opener, then by Enter on it, or by clicks) and closed by
// Escape (or by Enter on its focused "Cancel"), the control it focuses
// stands where it stood the first time. The opener is the control under
// the point (x, y).
TEST_F(DialogsWindow, EachDialogOpensInOnePlace) {
  const std::vector<std::string> psx_cards = {"--system", "PLAYSTATION", "--cards", cards_, "--open-cards"};
  std::string browser;  // the card manager's browser, six times
  for (int i = 0; i < 6; ++i) browser += "click:112,231;wait:8;key:Escape;wait:8;";
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string script;
    float x, y;
    size_t openings;
  } rows[] = {
      // "Extra Sprites" selected, its "Remove" clicked, then Enter alternately
      // on "Remove" and on the question's "Cancel".
      {"Remove mod package?", {"--provider", "packages"},
       "view:mods;wait:5;click:180,343;wait:5;click:513,282;wait:8;key:Escape;wait:8;key:Return*34;wait:5", 513, 282,
       18},
      {"card manager's browser", psx_cards, browser, 112, 231, 6},
  };
  for (const auto& row : rows) {
    std::vector<std::string> options = row.options;
    options.push_back("--nav-log");
    const HostEnd end = run(options, row.script);
    const std::vector<Stop> stops = stops_of(end.child.output);
    size_t from = 0;
    while (from < stops.size() && !(row.x >= stops[from].x && row.x < stops[from].x + stops[from].w &&
                                    row.y >= stops[from].y && row.y < stops[from].y + stops[from].h))
      ++from;
    ASSERT_LT(from, stops.size()) << row.name << ": the focus never stood on the opener: " << ids(stops);
    std::vector<Stop> inside;
    for (size_t i = from + 1; i < stops.size(); ++i)
      if (stops[i].id != stops[from].id) inside.push_back(stops[i]);
    ASSERT_EQ(inside.size(), row.openings) << row.name << ": " << ids(stops);
    for (size_t i = 1; i < inside.size(); ++i) {
      EXPECT_EQ(inside[i].id, inside[0].id) << row.name << ": opening " << i + 1 << " focuses another control";
      EXPECT_EQ(inside[i].x, inside[0].x) << row.name << ": opening " << i + 1 << " stands elsewhere";
      EXPECT_EQ(inside[i].y, inside[0].y) << row.name << ": opening " << i + 1 << " stands elsewhere";
    }
    EXPECT_EQ(end.child.output.find("[fake-packages] remove"), std::string::npos) << row.name << ": a Cancel removed";
  }
}

// Kept open by their own rules: the card manager after "Keep Editing" (the
// draft stays unsaved), and the browser whose filter list Escape closes
// first.
TEST_F(DialogsWindow, EscapeClosesOnlyTheInnermostStep) {
  const std::vector<std::string> psx_cards = {"--system", "PLAYSTATION", "--cards", cards_, "--open-cards"};
  // The filter list, then the browser, then the manager.
  const HostEnd end = run(psx_cards, "wait:5;click:112,231;wait:20;" + shot("browser") + ";click:540,76;wait:5;" +
                                         shot("filter_list") + ";" + kEscape + ";" + shot("list_closed") + ";" +
                                         kEscape + ";" + shot("browser_closed") + ";" + kEscape + ";" +
                                         shot("manager_closed"));
  const Picture browser = read("browser"), list = read("filter_list"), list_closed = read("list_closed"),
                browser_closed = read("browser_closed"), manager_closed = read("manager_closed");
  ASSERT_EQ(browser.w, 1100) << end.child.output;
  // The list drops below its combo over the folder row.
  EXPECT_GT(differing(browser, list, 214, 100, 790, 190), 200) << "the filter list did not open";
  // The browser's entries and buttons as before the list (its File field
  // may have lost the focus).
  EXPECT_LT(differing(browser, list_closed, 214, 196, 872, 494) + differing(browser, list_closed, 214, 560, 520, 592),
            100)
      << "Escape closed more than the list";
  EXPECT_GT(luminance(browser, 20, 590) - luminance(browser_closed, 20, 590), 30) << "the browser stayed open";
  EXPECT_GT(luminance(browser_closed, 4, 616) - luminance(manager_closed, 4, 616), 30) << "the manager stayed open";
}

// The dimmed PLAY gives its first reason to the mouse. The pointer is moved
// by XTEST (xdotool) over the focused window, as a remote desktop moves it:
// away first, and onto PLAY once that capture is written; the tooltip's
// pixels show against it.
TEST_F(DialogsWindow, TheDisabledPlaySaysWhyOnHover) {
  const std::string refused = work_ + "/empty.bin";
  FILE* f = std::fopen(refused.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fclose(f), 0);
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string view;
  } rows[] = {
      {"dashboard without a ROM", {"--rom", work_ + "/missing.bin"}, ""},
      {"settings with a refused ROM", {"--rom", refused}, "view:settings;wait:5;"},
  };
  int shots = 0;
  for (const auto& row : rows) {
    const std::string away = "away" + std::to_string(shots), over = "over" + std::to_string(shots);
    ++shots;
    const std::string away_file = work_ + "/" + away + ".png";
    std::remove((work_ + "/rom.cfg").c_str());
    const auto pointer = [&](pid_t pid) {
      const std::string id = find_x_window({"--pid", std::to_string(pid)}, 100, [] {
        usleep(100 * 1000);
        return true;
      });
      if (id.empty()) return;
      xdotool({"windowfocus", "--sync", id});
      xdotool({"mousemove", "--window", id, "500", "300"});
      for (int i = 0; i < 200 && access(away_file.c_str(), F_OK) != 0; ++i) usleep(50 * 1000);
      xdotool({"mousemove", "--window", id, "960", "550"});
      usleep(100 * 1000);
      xdotool({"mousemove", "--window", id, "975", "560"});
    };
    const ChildResult r = run_child(host_, row.options,
                                    {{"REZ_SCRIPT", "wait:5;" + row.view + "wait:60;" + shot(away) + ";wait:240;" +
                                                        shot(over) + ";quit"},
                                     {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                     {"GENESIS_USER_DIR", work_}},
                                    pointer);
    const Picture a = read(away), b = read(over);
    ASSERT_EQ(a.w, 1100) << row.name << "\n" << r.output;
    ASSERT_EQ(b.w, 1100) << row.name;
    // The tooltip stands above PLAY (866..1076 x 536..582), kept inside the window.
    EXPECT_GT(differing(a, b, 760, 380, 1100, 534), 300) << row.name << ": no tooltip";
  }
}

}  // namespace
