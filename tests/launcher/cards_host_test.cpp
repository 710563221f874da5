// The memory-card manager opened in the tests' launcher host under the test
// display: `fui_host --cards DIR --open-cards` opens both card files of DIR
// through the fake service at the first frame; without --open-cards the
// service is never asked.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/launcher/fake_cards.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

// An unset and an empty DISPLAY both count as no display. A set one must still let SDL start its
// video part, since the name alone proves nothing; SDL is then shut down again, because this
// process only probes.
bool have_display() {
  const char* d = std::getenv("DISPLAY");
  if (!d || !d[0]) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_Quit();
  return true;
}

TEST(CardsHost, OpenCardsSendsOpZeroForBothSlotsAtTheOpening) {
  if (!have_display()) GTEST_SKIP() << "no display";
  const char* user = std::getenv("GENESIS_USER_DIR");
  // An empty GENESIS_USER_DIR is treated like an unset one, so the folder never becomes a bare
  // relative "cards-host".
  const fs::path dir = fs::path(user && user[0] ? user : fs::temp_directory_path().c_str()) / "cards-host";
  fs::create_directories(dir);
  FakeCards::Card card;
  FakeCards::Save save;
  save.file = "SAVE";
  card.saves = {save};
  ASSERT_TRUE(FakeCards::write_card((dir / "card1.txt").string(), card));
  ASSERT_TRUE(FakeCards::write_card((dir / "card2.txt").string(), card));
  const std::vector<std::pair<std::string, std::string>> env = {
      {"REZ_SMOKE_FRAMES", "3"}, {"REZ_SCRIPT", ""}, {"LIBGL_ALWAYS_SOFTWARE", "1"}};
  // The trailing newline is part of the match, so a longer path that merely begins like this one
  // does not pass.
  const std::string line0 = "[fake-cards] execute op=0 slot=0 target=0 entry=0 rev=0 path=" +
                            (dir / "card1.txt").string() + "\n";
  const std::string line1 = "[fake-cards] execute op=0 slot=1 target=0 entry=0 rev=0 path=" +
                            (dir / "card2.txt").string() + "\n";

  const ChildResult opened = run_child(VASK_FUI_HOST, {"--cards", dir.string(), "--open-cards"}, env);
  EXPECT_EQ(opened.exit_code, 0) << opened.output;
  EXPECT_NE(opened.output.find("result=1"), std::string::npos) << opened.output;
  // npos is the largest size_t, so a missing second line would still satisfy the order check
  // below; that is why each position is tested for npos first.
  const size_t at0 = opened.output.find(line0), at1 = opened.output.find(line1);
  EXPECT_NE(at0, std::string::npos) << opened.output;
  EXPECT_NE(at1, std::string::npos) << opened.output;
  EXPECT_LT(at0, at1);
  // Counting the bare prefix catches requests of any other form, which the two exact lines above
  // would let through.
  size_t requests = 0;
  for (size_t at = opened.output.find("[fake-cards]"); at != std::string::npos;
       at = opened.output.find("[fake-cards]", at + 1))
    ++requests;
  EXPECT_EQ(requests, 2u) << opened.output;

  // The same folder and environment without the flag, so a request here could not be blamed on
  // anything else.
  const ChildResult closed = run_child(VASK_FUI_HOST, {"--cards", dir.string()}, env);
  EXPECT_EQ(closed.exit_code, 0) << closed.output;
  EXPECT_EQ(closed.output.find("[fake-cards]"), std::string::npos) << closed.output;
  fs::remove_all(dir);
}

}  // namespace
