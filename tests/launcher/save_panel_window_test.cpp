// The save panel in the tests' launcher host under the test display, at the
// places the dashboard's sizes give in a 1100 x 800 window: the PlayStation
// dashboard's two card cells and the manager opened from its button; the
// Genesis game panel's save row clearing the battery save and storing an
// edited password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/launcher/fake_cards.h"
#include "tests/launcher/host_window_support.h"

namespace {

const std::string kShots = VASK_SAVE_PANEL_WINDOW_SHOT_DIR;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int luma(const uint8_t* p) { return int(p[0]) + p[1] + p[2]; }

class SavePanelWindow : public HostWindowTest {
 protected:
  SavePanelWindow() : HostWindowTest(kShots) {}
};

TEST_F(SavePanelWindow, CardCellsAndTheManagerButton) {
  const std::string cards = work_ + "/cards";
  std::filesystem::create_directory(cards);
  FakeCards::Card card;
  ASSERT_TRUE(FakeCards::write_card(cards + "/card1.txt", card));
  ASSERT_TRUE(FakeCards::write_card(cards + "/card2.txt", card));
  // "Open Memory Card Manager" sits below the player card in the right column.
  const ChildResult r =
      run_script({"--system", "PLAYSTATION", "--players", "1", "--cards", cards},
                 "size:1100x800;wait:5;" + shot("psx_dashboard") + ";click:552,422;wait:5;" + shot("psx_manager") +
                     ";quit");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const Picture before = read("psx_dashboard"), after = read("psx_manager");
  ASSERT_EQ(before.w, 1100) << r.output;
  ASSERT_EQ(after.h, 800);

  // Both cells: four bordered edges cross the line between the card
  // pictures and the block map in the right column.
  int edges = 0;
  bool inside = false;
  for (int x = 430; x < 1056; ++x) {
    const bool border = near(before.at(x, 592), theme_.border, 30);
    if (border && !inside) ++edges;
    inside = border;
  }
  EXPECT_EQ(edges, 4);

  // The press opened both card files in the manager, drawn as a modal over
  // a dimmed launcher.
  EXPECT_NE(r.output.find("[fake-cards] execute op=0 slot=0 target=0 entry=0 rev=0 path=" + cards + "/card1.txt"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("op=0 slot=1 target=0 entry=0 rev=0 path=" + cards + "/card2.txt"), std::string::npos);
  EXPECT_GT(std::abs(luma(after.at(4, 790)) - luma(before.at(4, 790))), 15) << "a dimmed backdrop";
}

TEST_F(SavePanelWindow, GenesisGamePanelClearsTheSaveAndStoresThePassword) {
  const std::string save = work_ + "/game.srm";
  const std::string password = work_ + "/password.txt";
  std::ofstream(save) << "SRAMDATA";
  std::ofstream(password) << "CODE\n";
  // The rows at the bottom of the game panel: Password with Edit, then Save
  // with Import and Clear; editing puts Save and Cancel where Import and
  // Clear are.
  const ChildResult r = run_script(
      {"--saves", save, "--password", password},
      "size:1100x800;wait:5;" + shot("genesis_rows") +
          ";click:357,456;wait:3;click:357,402;wait:3;click:200,402;wait:3;text:NEW;wait:3;click:266,402;wait:3;" +
          shot("genesis_after") + ";quit");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(std::filesystem::exists(save)) << "cleared";
  EXPECT_EQ(slurp(save + ".bak"), "SRAMDATA");
  EXPECT_EQ(slurp(password), "CODENEW\n");
  const Picture rows = read("genesis_rows");
  ASSERT_EQ(rows.w, 1100) << r.output;
  // "Clear" is a control-coloured button at the panel's right edge.
  EXPECT_TRUE(near(rows.at(330, 448), theme_.control, 12));
}

}  // namespace
