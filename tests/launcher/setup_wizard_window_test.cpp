// The setup wizard and the progress modal in the tests' launcher host under
// the test display: "First-run setup" over the dimmed dashboard and its
// "Quit", and "Setup progress" while the fake provider imports a resource.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/launcher/host_window_support.h"

namespace {

class SetupWindow : public HostWindowTest {
 protected:
  SetupWindow() : HostWindowTest(VASK_SETUP_WINDOW_SHOT_DIR) {}
  std::string file(const std::string& name, size_t size, uint8_t fill) const {
    const std::string path = work_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::vector<uint8_t> bytes(size, fill);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
};

bool same(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// In 1100 x 620 the 640-wide wizard is centred: "Quit" (100 x 34) follows
// the 220-wide finish button at its content's left.
constexpr int kQuitX = 540, kQuitY = 429;

TEST_F(SetupWindow, SetupOpensOverTheDimmedDashboardAndQuitEnds) {
  const HostEnd plain = run_host({}, "size:1100x620;wait:5;" + shot("plain") + ";quit");
  ASSERT_EQ(plain.result, 1) << plain.child.output;
  const HostEnd run = run_host({"--setup"}, "size:1100x620;wait:12;" + shot("setup") + ";click:" +
                                                std::to_string(kQuitX) + "," + std::to_string(kQuitY) +
                                                ";wait:300;quit");
  EXPECT_EQ(run.result, 1) << run.child.output;  // closed or quit
  EXPECT_LT(run.presents, 200) << "Quit ended the run, not the script";
  const Picture before = read("plain"), setup = read("setup");
  ASSERT_EQ(setup.w, 1100) << run.child.output;
  ASSERT_EQ(before.w, 1100);
  // The dashboard's corners show through, dimmed; the wizard covers the centre.
  for (const auto& p : {std::pair<int, int>{5, 5}, {1094, 614}, {60, 560}})
    EXPECT_FALSE(same(setup.at(p.first, p.second), before.at(p.first, p.second))) << p.first << "," << p.second;
  EXPECT_FALSE(same(setup.at(550, 300), before.at(550, 300)));
  // The Quit button's face where the click went (left of its label).
  EXPECT_TRUE(near(setup.at(kQuitX - 40, kQuitY), theme_.control, 8));
}

TEST_F(SetupWindow, ResourceImportShowsProgressThenTheDashboard) {
  const std::string rom = file("cart.bin", 64 * 1024, 0x4E);
  const std::string pack = file("pack.zip", 1024, 0x50);
  const HostEnd run = run_host({"--provider", "features", "--rom", rom},
                               "size:1100x620;wait:5;" + shot("before") + ";mod-select:0;resource-import:import-pack:" +
                                   pack + ";wait:4;" + shot("during") + ";wait-ready;wait:5;" + shot("after") +
                                   ";quit");
  ASSERT_EQ(run.result, 1) << run.child.output;
  EXPECT_NE(run.child.output.find("[fake-mods] import pack/wide/import-pack=" + pack), std::string::npos)
      << run.child.output;
  const Picture before = read("before"), during = read("during"), after = read("after");
  ASSERT_EQ(during.w, 1100) << run.child.output;
  ASSERT_EQ(after.w, 1100) << run.child.output;
  // The modal alone over the centre while the import runs, then the
  // dashboard as it was.
  EXPECT_FALSE(same(during.at(550, 310), before.at(550, 310)));
  EXPECT_FALSE(same(during.at(60, 560), before.at(60, 560)));
  EXPECT_TRUE(after.rgba == before.rgba);
}

}  // namespace
