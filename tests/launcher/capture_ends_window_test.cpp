// The press that ends a binding capture, in the tests' launcher host under
// the test display (skipped without one): whatever ends it (a key, a pad
// button, the stick, a mouse button, Escape, Backspace, the last entry of
// an automatic mapping, the pad pulled out), the capture takes it and
// nothing else does: the focus and its ring stay on the control that
// started the capture, and the next press (Return or the pad's A) acts on
// that control once. Keys go down and up in different frames, as a
// player's do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/host_window_support.h"

namespace {

// One place the focus stood, as fui_host --nav-log prints it.
struct Stop {
  std::string id;
  int x = 0, y = 0, w = 0, h = 0;
};

std::vector<Stop> stops_of(const std::string& output) {
  static const std::regex line("nav=([0-9A-F]+) x=(-?[0-9]+) y=(-?[0-9]+) w=([0-9]+) h=([0-9]+)");
  std::vector<Stop> stops;
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
    stops.push_back({(*it)[1], std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[5])});
  return stops;
}

std::string ids(const std::vector<Stop>& stops) {
  std::string s;
  for (const Stop& stop : stops) s += stop.id + " ";
  return s;
}

// The output before the line the "shot:" of name printed.
std::string before_shot(const std::string& output, const std::string& name) {
  const size_t at = output.find("/" + name + ".png");
  return at == std::string::npos ? output : output.substr(0, at);
}

// The focus colour in the five rows above and below the control.
bool ringed(const Picture& p, const Stop& s, const LauncherThemeColor& focus) {
  int ring = 0, samples = 0;
  for (int dy = 1; dy <= 5; ++dy)
    for (int x = s.x + 12; x < s.x + s.w - 12; ++x) {
      if (s.y - dy < 0 || s.y + s.h + dy >= p.h || x < 0 || x >= p.w) continue;
      ring += near(p.at(x, s.y - dy), focus, 40) ? 1 : 0;
      ring += near(p.at(x, s.y + s.h + dy), focus, 40) ? 1 : 0;
      samples += 2;
    }
  return samples > 0 && ring > samples / 8;
}

// The accent face of a binding that listens, on the row 5 below its top.
bool listening(const Picture& p, const Stop& s, const LauncherThemeColor& accent) {
  int face = 0, samples = 0;
  for (int x = s.x + 8; x < s.x + s.w - 8; ++x, ++samples) face += near(p.at(x, s.y + 5), accent, 12) ? 1 : 0;
  return samples > 0 && face > samples / 2;
}

// Pixels of the colour in the rows y0..y1.
int pixels_of(const Picture& p, const LauncherThemeColor& c, int y0, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(p.h, y1); ++y)
    for (int x = 0; x < p.w; ++x) n += near(p.at(x, y), c, 24) ? 1 : 0;
  return n;
}

class CaptureEndsWindow : public HostWindowTest {
 protected:
  CaptureEndsWindow() : HostWindowTest(VASK_CAPTURE_ENDS_SHOT_DIR) {}
  void SetUp() override {
    HostWindowTest::SetUp();
    if (IsSkipped()) return;
    rom_ = play_rom();
    ASSERT_FALSE(rom_.empty());
  }
  // The host with a fresh settings file: the player's bindings are the defaults.
  ChildResult run(std::vector<std::string> options, const std::string& script) const {
    std::filesystem::remove(work_ + "/fui_host.ini");
    options.insert(options.begin(), {"--rom", rom_, "--nav-log"});
    return run_child(host_, options,
                     {{"REZ_SCRIPT", script}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"GENESIS_USER_DIR", work_}});
  }
  std::string ini() const {
    std::ifstream in(work_ + "/fui_host.ini");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string rom_;
};

// A Return held for three frames.
const std::string kReturn = "keydown:Return;wait:3;keyup:Return;wait:5;";
// The keyboard table, focus on Start's binding (up from PLAY: Reset to
// Defaults, Auto Map All, the last binding).
const std::string kStartKey = "size:1100x620;wait:5;view:controller;wait:5;key:Up*3;wait:3;";
// Automatic source with the scripted pad plugged in (the pad table), focus
// on Up's binding: "Input source", its first entry, then Down past Deadzone.
const std::string kUpPad = "size:1100x620;wait:5;view:controller;wait:5;key:Up*16;key:Down;" + kReturn +
                           "key:Up*3;" + kReturn + "padaxis:0,0;wait:10;key:Down*2;wait:3;";

const std::string kPsxR3Alternate = "size:1100x620;wait:5;view:controller;wait:5;key:Up*4;wait:3;";

TEST_F(CaptureEndsWindow, TheEndingPressActsOnlyOnTheCapture) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string reach;  // focus on the control that starts the capture
    std::string start;
    std::string end;    // ends the capture
    const char* bound;  // a line of the settings file after the end, when checked
    std::string next;   // presses the control again, and what that capture takes
    const char* again;  // a line of the settings file after next
  } rows[] = {
      {"key", {}, kStartKey, kReturn, "key:q;wait:5;", "key.Start = 20\n", kReturn + "key:w;wait:5;",
       "key.Start = 26\n"},
      {"Escape", {}, kStartKey, kReturn, "key:escape;wait:5;", nullptr, kReturn + "key:w;wait:5;",
       "key.Start = 26\n"},
      {"Backspace", {}, kStartKey, kReturn, "key:BackSpace;wait:5;", "key.Start = 0\n", kReturn + "key:w;wait:5;",
       "key.Start = 26\n"},
      // Up to "Auto Map All"; its eighth key ends it.
      {"automatic mapping's last entry", {}, "size:1100x620;wait:5;view:controller;wait:5;key:Up*2;wait:3;", kReturn,
       "key:a*8;wait:5;", "key.Start = 4\n", kReturn + "key:w;wait:5;key:escape;wait:5;", "key.Up = 26\n"},
      // The PlayStation key table: up from PLAY, Save Profile, Reset to
      // Defaults, Map All Bindings, then R3's alternate, which takes a mouse
      // button as well as a key.
      {"mouse button", {"--system", "PLAYSTATION"}, kPsxR3Alternate, kReturn, "click:560,600;wait:5;",
       "r3        = Y, Mouse1\n", kReturn + "key:w;wait:5;", "r3        = Y, W\n"},
      {"map-all's last entry", {"--system", "PLAYSTATION"},
       "size:1100x620;wait:5;view:controller;wait:5;key:Up*3;wait:3;", kReturn, "key:a*24;wait:5;",
       "r3        = A\n", kReturn + "key:w;wait:5;key:escape;wait:5;", "up        = W\n"},
      {"pad button A", {}, kUpPad, "padbutton:0;wait:5;", "padbutton:0;wait:5;", "pad.Up = button:0\n",
       "padbutton:0;wait:5;padbutton:3;wait:5;", "pad.Up = button:3\n"},
      {"pad button B", {}, kUpPad, "padbutton:0;wait:5;", "padbutton:1;wait:5;", "pad.Up = button:1\n",
       "padbutton:0;wait:5;padbutton:3;wait:5;", "pad.Up = button:3\n"},
      {"pad button X", {}, kUpPad, "padbutton:0;wait:5;", "padbutton:2;wait:5;", "pad.Up = button:2\n",
       "padbutton:0;wait:5;padbutton:3;wait:5;", "pad.Up = button:3\n"},
      {"stick", {}, kUpPad, "padbutton:0;wait:5;", "padaxis:1,-30000;wait:4;padaxis:1,0;wait:5;",
       "pad.Up = axis:1:-\n", "padbutton:0;wait:5;padbutton:3;wait:5;", "pad.Up = button:3\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string script = "wait:3;" + row.reach + shot("reached") + ";" + row.start + row.end + shot("ended") +
                               ";" + row.next + shot("again") + ";quit";
    const ChildResult r = run(row.options, script);
    const std::vector<Stop> reached = stops_of(before_shot(r.output, "reached"));
    const std::vector<Stop> ended = stops_of(before_shot(r.output, "ended"));
    const std::vector<Stop> all = stops_of(r.output);
    ASSERT_FALSE(reached.empty()) << r.output;
    const Stop& control = reached.back();
    EXPECT_EQ(ended.back().id, control.id) << "the focus left the control: " << ids(ended);
    EXPECT_EQ(all.back().id, control.id) << "the focus left the control: " << ids(all);
    const Picture shown = read("ended");
    ASSERT_GT(shown.w, control.x + control.w);
    EXPECT_TRUE(ringed(shown, control, theme_.focus)) << "no ring on the control after the capture";
    EXPECT_FALSE(listening(shown, control, theme_.accent)) << "the ending press started another capture";
    EXPECT_TRUE(ringed(read("again"), control, theme_.focus)) << "no ring after the next press";
    EXPECT_FALSE(listening(read("again"), control, theme_.accent)) << "a capture still runs after the next press";
    EXPECT_NE(ini().find(row.again), std::string::npos) << "the next press did not act\n" << ini();
    if (row.bound) {
      run(row.options, "wait:3;" + row.reach + row.start + row.end + "quit");
      EXPECT_NE(ini().find(row.bound), std::string::npos) << "the capture did not bind\n" << ini();
    }
  }
}

// Escape cancels a capture, a second Escape goes back to the dashboard,
// where the ring is on Configure, the controller view's opener: one Return
// opens the view again (the Return that started the capture no longer
// stays held for Dear ImGui).
TEST_F(CaptureEndsWindow, EscapeCancelsThenReturnOnConfigureActsAtOnce) {
  // From PLAY up: "Skip launcher on boot", then Configure on Player 1's card.
  const ChildResult r = run({}, "wait:3;size:1100x620;wait:5;key:Up*2;wait:3;" + shot("configure") + ";" + kReturn +
                                    "key:Up*3;wait:3;" + kReturn + "key:escape;wait:5;key:escape;wait:5;" +
                                    shot("back") + ";" + kReturn + "quit");
  const std::vector<Stop> opener = stops_of(before_shot(r.output, "configure"));
  const std::vector<Stop> back = stops_of(before_shot(r.output, "back"));
  ASSERT_FALSE(opener.empty()) << r.output;
  const Stop& configure = opener.back();
  EXPECT_EQ(back.back().id, configure.id) << "the ring did not go back to Configure: " << ids(back);
  EXPECT_TRUE(ringed(read("back"), configure, theme_.focus)) << "no ring on Configure";
  EXPECT_NE(r.output.find("view=2 "), std::string::npos) << "one Return on Configure did not open the view\n"
                                                         << r.output;
}

// The pad pulled out during a pad capture: the capture ends and a line in
// the warning colour says why (not "Listening...", which the capture showed
// there: another count of warning pixels), the focus stays on the binding
// with its ring, and keys work again: the keyboard table is shown and
// Return on the binding starts a key capture that takes W.
TEST_F(CaptureEndsWindow, APadPulledOutEndsItsCaptureAndSaysSo) {
  const ChildResult r = run({}, "wait:3;" + kUpPad + shot("reached") + ";padbutton:0;wait:5;" + shot("listening") +
                                    ";padunplug;wait:8;" + shot("unplugged") + ";" + kReturn + "key:w;wait:5;" +
                                    shot("keys_again") + ";quit");
  const std::vector<Stop> reached = stops_of(before_shot(r.output, "reached"));
  const std::vector<Stop> unplugged = stops_of(before_shot(r.output, "unplugged"));
  ASSERT_FALSE(reached.empty()) << r.output;
  const Stop& binding = reached.back();
  EXPECT_EQ(unplugged.back().id, binding.id) << ids(unplugged);
  const Picture before = read("listening"), after = read("unplugged");
  ASSERT_GT(after.w, binding.x + binding.w);
  EXPECT_TRUE(listening(before, binding, theme_.accent)) << "the pad capture did not start";
  EXPECT_TRUE(ringed(after, binding, theme_.focus)) << "no ring on the binding";
  // The hint's row: under the table's two rows, beside "Auto Map All".
  const int hint_top = binding.y + 80, hint_bottom = binding.y + 120;
  const int hint = pixels_of(before, theme_.warn, hint_top, hint_bottom);
  const int note = pixels_of(after, theme_.warn, hint_top, hint_bottom);
  EXPECT_GT(hint, 100) << "no \"Listening...\" during the capture";
  EXPECT_GT(note, 100) << "nothing says the capture ended";
  int changed = 0;
  for (int y = hint_top; y < hint_bottom; ++y)
    for (int x = 0; x < after.w; ++x)
      for (int k = 0; k < 3; ++k) changed += std::abs(int(before.at(x, y)[k]) - int(after.at(x, y)[k])) > 48;
  EXPECT_GT(changed, 100) << "still \"Listening...\"";
  EXPECT_NE(ini().find("key.Up = 26\n"), std::string::npos) << "keys do not work again\n" << ini();
  EXPECT_TRUE(ringed(read("keys_again"), binding, theme_.focus)) << "no ring on the binding";
}

}  // namespace
