// Game-1 achievements on the real machine: the synthetic game-1 program plays
// the battles a poked work-RAM word chooses, through the adapter's retire
// hook (its page filter, A2 from the registers) and the session; each battle
// reports its ids in the detector's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/features/achievement_session.h"
#include "games/features/achievements.h"
#include "games/kd1/kd1_internal.h"
#include "tests/cart/e2e_cart.h"
#include "tests/host/host_test_files.h"
#include "tests/support/image_file.h"

namespace {

enum : uint32_t { SCENARIO = 0xFF0018 };

std::vector<uint32_t> unlocks(void) {
  std::vector<uint32_t> ids;
  AchievementUnlock u;
  while (vask_achievements_pop_unlock(&u)) ids.push_back(u.id);
  return ids;
}

TEST(Kd1Achievements, BattlesReportTheirIdsInOrder) {
  TempDir dir;
  vask_achievement_session_init(dir.file("settings.ini").c_str(), 0);
  const std::vector<uint8_t> image = read_image_file(VASK_KD1_SYNTH_IMAGE);
  ASSERT_EQ(image.size(), kd1::ROM_SIZE);
  ASSERT_EQ(e2e_start_image(image.data(), image.size()), 1);
  for (int n = 0; n < 5; ++n) e2e_run_frame(0);
  ASSERT_EQ(unlocks(), std::vector<uint32_t>{});

  const struct Case {
    uint16_t scenario;
    const char* what;
    std::vector<uint32_t> ids;
  } cases[] = {
      {1, "Hard stage 1: 100 single kills, 100 Rains, a King Tyranno",
       {205017, 193202, 193201, 183311, 183313}},
      {2, "Back stage 1: the time-out, the three commands, the surf", {193205, 205018, 193203, 183283}},
      {1, "the same battle again: nothing new", {}},
  };
  for (const Case& c : cases) {
    e2e_poke16(SCENARIO, c.scenario);
    for (int n = 0; n < 2; ++n) e2e_run_frame(0);
    EXPECT_EQ(e2e_peek16(SCENARIO), 0) << c.what;
    EXPECT_EQ(unlocks(), c.ids) << c.what;
  }
}

}  // namespace
