// The blob under a descriptor without game-section entries but with a video
// table: the game section stays empty and only an empty one loads, and the
// table's state_restored entry hears of every load that succeeded and of no
// other. The machine is idle (no frame run).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/machine.h"
#include "tests/state/rb_test_util.h"
#include "tests/support/test_game.h"

namespace {

int s_restored;
void state_restored(void) { ++s_restored; }

GameVideo make_video(void) {
  GameVideo v = {};
  v.state_restored = state_restored;
  return v;
}
const GameVideo kVideo = make_video();

void entry(void) {}

GameSpec make_spec(void) {
  GameSpec s = test_game_spec("RbBlank", entry);
  s.video = &kVideo;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = test_game_layout();

namespace {

TEST(RbBlank, GameSectionEmptyWithoutTheDescriptorEntries) {
  machine_init();
  ASSERT_EQ(glue_init(nullptr, 0), 1);
  const std::vector<uint8_t> blob = rb_test_save();
  ASSERT_FALSE(blob.empty());
  EXPECT_TRUE(rb_test_section(blob, RB_SEC_GAME).empty());
  const RbDigest digest = rb_test_digest();

  ASSERT_EQ(genesis_rb_load(blob.data(), blob.size()), 1) << "an empty game section is skipped";
  EXPECT_EQ(s_restored, 1);

  const std::vector<uint8_t> four = rb_test_with_section(blob, RB_SEC_GAME, {0, 0, 0, 0});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(genesis_rb_load(four.data(), four.size()), 0);
  EXPECT_EQ(genesis_rb_load(blob.data(), blob.size() - 1), 0);
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("[rb_state] load: section game rejected (4 bytes)\n"), std::string::npos) << out;
  EXPECT_EQ(s_restored, 1) << "no notice for a refused load";
  EXPECT_TRUE(rb_test_same(rb_test_digest(), digest));
  glue_shutdown();
}

}  // namespace
