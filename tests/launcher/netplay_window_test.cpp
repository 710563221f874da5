// The netplay pages in the tests' launcher host under the test display, over
// the fake client's scenarios: scripted clicks at the places the pages'
// sizes give in a 1100 x 620 window, the client's calls read from the host's
// output and shots read back by pixel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "launcher/core/launcher_theme.h"
#include "tests/launcher/png_read.h"
#include "tests/launcher/host_window_support.h"
#include "tests/support/child_process.h"

namespace {

const std::string kShots = VASK_NETPLAY_WINDOW_SHOT_DIR;

struct HostRun {
  ChildResult child;
  int result = -1;
  size_t count(const std::string& line) const {
    size_t n = 0;
    for (size_t at = child.output.find(line); at != std::string::npos; at = child.output.find(line, at + 1)) ++n;
    return n;
  }
};

class NetplayWindow : public HostWindowTest {
 protected:
  NetplayWindow() : HostWindowTest(kShots) {}
  HostRun run(const std::vector<std::string>& args, const std::string& script) const {
    HostRun r;
    r.child = run_child(host_, args,
                        {{"REZ_SCRIPT", "size:1100x620;wait:3;" + script + ";quit"},
                         {"LIBGL_ALWAYS_SOFTWARE", "1"},
                         {"GENESIS_USER_DIR", work_}});
    std::smatch m;
    if (std::regex_search(r.child.output, m, std::regex("result=(-?[0-9]+)"))) r.result = std::stoi(m[1]);
    return r;
  }
  std::vector<uint8_t> read(const std::string& name, int* w, int* h) const {
    const Picture p = HostWindowTest::read(name);
    *w = p.w;
    *h = p.h;
    return p.rgba;
  }
};

// The header's name button: 170 x 34, 176 left of "< Back" at the right edge.
constexpr const char* kNameButton = "click:875,47";
constexpr const char* kLanCard = "click:233,258";
constexpr const char* kFirstJoin = "click:1035,180";
constexpr const char* kHostLobby = "click:118,558";
constexpr const char* kPlay = "click:971,558";

int luminance(const std::vector<uint8_t>& rgba, int w, int x, int y) {
  const uint8_t* p = rgba.data() + (size_t(y) * w + x) * 4;
  return p[0] + p[1] + p[2];
}

TEST_F(NetplayWindow, TheNameButtonOpensPlayerNameOverADimmedBackdrop) {
  const HostRun r = run({"--netplay", "lan", "--nickname", "Ann"},
                        "view:netplay_mode;wait:3;" + shot("np_mode") + ";" + kNameButton + ";wait:3;" + shot("np_name"));
  ASSERT_EQ(r.result, 1) << r.child.output;
  int w = 0, h = 0, w2 = 0, h2 = 0;
  const std::vector<uint8_t> before = read("np_mode", &w, &h), after = read("np_name", &w2, &h2);
  ASSERT_EQ(w, 1100) << r.child.output;
  ASSERT_EQ(w2, 1100);
  // A corner far from the dialog takes the modal backdrop's tint.
  EXPECT_GT(std::abs(luminance(after, w, 10, 600) - luminance(before, w, 10, 600)), 30);
}

TEST_F(NetplayWindow, TheLanCardListsLanLobbiesAndJoinsTheFirst) {
  const HostRun r = run({"--netplay", "lan", "--nickname", "Ann"},
                        std::string("view:netplay_mode;wait:3;") + kLanCard + ";wait:5;" + shot("np_lan_list") + ";" +
                            kFirstJoin + ";wait:3");
  ASSERT_EQ(r.result, 1) << r.child.output;
  EXPECT_GT(r.count("[fake-net] set_browse_mode 1\n"), 0u) << r.child.output;
  EXPECT_GT(r.count("[fake-net] refresh_lobbies\n"), 0u);
  EXPECT_TRUE(std::regex_search(r.child.output, std::regex(R"(\[fake-net\] join_lobby lan:127\.0\.0\.1:7777  0\.0\.0\.0:[0-9]+\n)")))
      << r.child.output;
  // The list as drawn: the column header's band over the body, then the
  // three lobbies of the fake table, each row with its name's light text and
  // a Join button at the right edge, and no fourth row below them.
  int w = 0, h = 0;
  const std::vector<uint8_t> list = read("np_lan_list", &w, &h);
  ASSERT_EQ(w, 1100) << r.child.output;
  ASSERT_EQ(h, 620);
  const auto rgb = [&](int x, int y) {
    const uint8_t* p = list.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  const auto ink = [&](int y) {  // light text pixels in the lobby column of the row around y
    int n = 0;
    for (int yy = y - 9; yy < y + 11; ++yy)
      for (int x = 24; x < 260; ++x) n += luminance(list, w, x, yy) > 500;
    return n;
  };
  EXPECT_NE(rgb(400, 151), rgb(400, 300)) << "the header band";
  for (int y : {179, 211, 243}) {
    EXPECT_GT(ink(y), 50) << "the lobby's name in the row at " << y;
    EXPECT_NE(rgb(1020, y + 1), rgb(980, y + 1)) << "the Join button of the row at " << y;
  }
  EXPECT_EQ(ink(275), 0) << "no fourth row";
  EXPECT_EQ(rgb(1020, 276), rgb(980, 276));
}

TEST_F(NetplayWindow, HostLobbyOpensItsDialog) {
  const HostRun r = run({"--netplay", "lan", "--nickname", "Ann"},
                        std::string("view:netplay_mode;wait:3;") + kLanCard + ";wait:5;" + shot("np_host_before") + ";" +
                            kHostLobby + ";wait:3;" + shot("np_host_dialog"));
  ASSERT_EQ(r.result, 1) << r.child.output;
  int w = 0, h = 0;
  const std::vector<uint8_t> before = read("np_host_before", &w, &h), after = read("np_host_dialog", &w, &h);
  ASSERT_EQ(w, 1100);
  EXPECT_GT(std::abs(luminance(after, w, 10, 300) - luminance(before, w, 10, 300)), 30);
}

TEST_F(NetplayWindow, TheRoomShowsItselfAndItsPlayStartsTheMatch) {
  HostRun r = run({"--netplay", "room-host", "--nickname", "Ann"}, "wait:5;" + shot("np_room"));
  ASSERT_EQ(r.result, 1) << r.child.output;
  EXPECT_GT(r.count("[fake-net] get_member 0\n"), 0u) << r.child.output;
  EXPECT_GT(r.count("[fake-net] set_local_ready "), 0u);

  r = run({"--netplay", "room-ready", "--nickname", "Ann", "--rom", VASK_CART_IMAGE},
          std::string("wait:5;") + kPlay + ";wait:300");
  EXPECT_EQ(r.result, 0) << r.child.output;  // play
  EXPECT_EQ(r.count("[fake-net] set_input_delay 7\n"), 1u) << r.child.output;
  EXPECT_EQ(r.count("[fake-net] set_prediction 11\n"), 1u);
  EXPECT_EQ(r.count("[fake-net] start_match\n"), 1u);
  EXPECT_EQ(r.count("[fake-net] after_settle\n"), 1u);
}

// The room's boot takes its press from the row under it: the host kicks
// Bob (P2). (The drag of a row's handle is driven in netplay_room_test: the
// scripted clicks press and release within one frame.)
TEST_F(NetplayWindow, TheHostKicksAPlayerWithTheBoot) {
  const HostRun r = run({"--netplay", "room-host", "--nickname", "Ann", "--rom", VASK_CART_IMAGE},
                        "wait:5;" + shot("np_room_kick") + ";click:622,244;wait:3");
  ASSERT_EQ(r.result, 1) << r.child.output;
  EXPECT_EQ(r.count("[fake-net] kick_member 1\n"), 1u) << r.child.output;
  EXPECT_EQ(r.count("[fake-net] kick_member"), 1u);
  // The boots: full colour on the guests' rows, dimmed on the host's own row
  // and the open slot (the colour glyph keeps only the text colour's alpha).
  int w = 0, h = 0;
  const std::vector<uint8_t> rgba = read("np_room_kick", &w, &h);
  ASSERT_EQ(w, 1100);
  auto colour = [&](int cx, int cy) {
    int most = 0;
    for (int y = cy - 10; y <= cy + 10; ++y)
      for (int x = cx - 10; x <= cx + 10; ++x) {
        const uint8_t* p = rgba.data() + (size_t(y) * w + x) * 4;
        most = std::max(most, int(std::max({p[0], p[1], p[2]})) - int(std::min({p[0], p[1], p[2]})));
      }
    return most;
  };
  const int live = colour(622, 244);  // Bob
  EXPECT_GT(live, 120);
  EXPECT_LT(colour(622, 198) * 2, live) << "the host's own row";
  EXPECT_LT(colour(622, 336) * 2, live) << "the open slot";
}

}  // namespace
