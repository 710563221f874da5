// The memory-card manager in the tests' launcher host under the test
// display: `fui_host --system PLAYSTATION --cards DIR --open-cards` shows the
// manager's modal over the launcher with both card panes, and an export
// answered by a stand-in zenity reaches the card service as op 5.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/launcher/fake_cards.h"
#include "tests/launcher/png_read.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

bool have_display() {
  const char* d = std::getenv("DISPLAY");
  return d && d[0];
}

// A fresh folder in the test's user folder with an empty "bin" and two cards
// that hold one save each.
fs::path card_folder(const char* name) {
  const char* user = std::getenv("GENESIS_USER_DIR");
  const fs::path dir = fs::path(user && user[0] ? user : fs::temp_directory_path().c_str()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "bin");
  FakeCards::Card card;
  FakeCards::Save save;
  save.file = "BASCUS-00001GAME";
  save.title = "First game";
  card.saves = {save};
  if (!FakeCards::write_card((dir / "card1.txt").string(), card) ||
      !FakeCards::write_card((dir / "card2.txt").string(), card))
    return fs::path();
  return dir;
}

TEST(CardsWindowHost, ManagerOverTheLauncherAndAnExportThroughTheDesktopDialog) {
  if (!have_display()) GTEST_SKIP() << "no display";
  const fs::path dir = card_folder("cards-window-host");
  ASSERT_FALSE(dir.empty());
  const std::string zenity = (dir / "bin" / "zenity").string();
  std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "args").string() << "'\n"
                        << "echo '" << (dir / "exported").string() << "'\n";
  chmod(zenity.c_str(), 0755);
  const std::string shot = (dir / "manager.png").string();
  const ChildResult r =
      run_child(VASK_FUI_HOST, {"--system", "PLAYSTATION", "--cards", dir.string(), "--open-cards", "--card-export"},
                {{"PATH", (dir / "bin").string()},
                 {"REZ_SCRIPT", "size:1100x700;wait:3;shot:" + shot + ";wait:20;quit"},
                 {"LIBGL_ALWAYS_SOFTWARE", "1"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The answer got the default extension; the kept revision went with it.
  const std::string exported = "[fake-cards] execute op=5 slot=0 target=0 entry=0 rev=1 path=" +
                               (dir / "exported.mcs").string() + "\n";
  EXPECT_NE(r.output.find(exported), std::string::npos) << r.output;
  std::ifstream in(dir / "args");
  const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(args.find("--title=Export PS1 save\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--filename=" + (dir / "BASCUS-00001GAME.mcs").string() + "\n"), std::string::npos) << args;

  int w = 0, h = 0;
  const std::vector<uint8_t> rgba = read_png_rgba(shot, &w, &h);
  ASSERT_EQ(w, 1100);
  ASSERT_EQ(h, 700);
  auto px = [&](int x, int y) { return &rgba[size_t(y * w + x) * 4]; };
  auto luma = [&](int x, int y) { return int(px(x, y)[0]) + px(x, y)[1] + px(x, y)[2]; };
  // Both panes: their borders cross the middle row in each half, and the
  // backdrop at the very edge differs from the window's own background.
  int edges_left = 0, edges_right = 0;
  for (int x = 30; x < w - 30; ++x) {
    const int d = std::abs(luma(x, h / 2) - luma(x - 1, h / 2));
    if (d > 60) (x < w / 2 ? edges_left : edges_right)++;
  }
  EXPECT_GE(edges_left, 2);
  EXPECT_GE(edges_right, 2);
  EXPECT_NE(luma(2, h / 2), luma(40, h - 40)) << "no backdrop at the edge";
  if (!HasFailure()) fs::remove_all(dir);
}

// Without a dialog program: Card 1's save copied to Card 2, the window
// closed, "Save As and Continue" pressed in the question: the browser shows
// alone; a SIGTERM then puts the launcher-close question in its place (the
// draft is never dropped unasked), whose "Discard Changes" ends the program.
// The places are those of the manager in a 1100 x 700 window.
TEST(CardsWindowHost, SaveAsAndContinueThenSigtermEndsInTheQuestion) {
  if (!have_display()) GTEST_SKIP() << "no display";
  const fs::path dir = card_folder("cards-window-sigterm");
  ASSERT_FALSE(dir.empty());
  const std::string browser = (dir / "browser.png").string(), question = (dir / "question.png").string();
  const std::string script = "size:1100x700;wait:5;click:300,400;wait:3;click:310,499;wait:3;click:1062,29;wait:5;"
                             "click:337,427;wait:10;shot:" + browser + ";wait:600;shot:" + question +
                             ";wait:5;click:453,385;wait:600";
  bool signalled = false;
  const ChildResult r = run_child(
      VASK_FUI_HOST, {"--system", "PLAYSTATION", "--cards", dir.string(), "--open-cards"},
      {{"PATH", (dir / "bin").string()}, {"REZ_SCRIPT", script}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
      [&](pid_t pid) {
        for (int i = 0; i < 1200 && !fs::exists(browser); ++i) usleep(50000);
        usleep(300000);  // the picture written whole
        signalled = fs::exists(browser) && kill(pid, SIGTERM) == 0;
      });
  ASSERT_TRUE(signalled) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("[fake-cards] execute op=2 slot=0 target=1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[fake-cards] execute op=1 slot=1"), std::string::npos) << "discarded by the answer";
  EXPECT_EQ(r.output.find("op=7"), std::string::npos) << "nothing saved unasked";
  // The program ended by the answer, long before the script's last wait.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.output, m, std::regex("presents=([0-9]+)"))) << r.output;
  EXPECT_LT(std::stoi(m[1]), 1000);

  // The browser's picture: its list region; the question's: its title bar
  // in the middle, where the browser had its list.
  int w = 0, h = 0;
  const std::vector<uint8_t> b = read_png_rgba(browser, &w, &h);
  ASSERT_EQ(w, 1100);
  const std::vector<uint8_t> q = read_png_rgba(question, &w, &h);
  ASSERT_EQ(w, 1100);
  auto px = [&](const std::vector<uint8_t>& rgba, int x, int y) { return &rgba[size_t(y * w + x) * 4]; };
  const uint8_t* title = px(q, 550, 249);
  EXPECT_GT(int(title[2]), int(title[1]) + 30) << "the question's title bar";
  const uint8_t* list = px(b, 550, 249);
  EXPECT_LE(int(list[2]), int(list[1]) + 10) << "the browser's list, not a question";
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
