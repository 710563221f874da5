// Game 2's mod chain as its adapter builds it: the display options over the
// language packages over a provider shaped like the runner's built-in video
// table (widescreen, playtest diagnostics, audio), and the runtime keys
// split between the two stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/features/display_options.h"
#include "games/features/language_options.h"
#include "tests/support/fake_mod_provider.h"
#include "tests/host/host_test_files.h"

namespace {

TEST(OptionChain, GameTwoListsTheRunnersPackagesThenItsOwn) {
  TempDir dir;
  const std::string settings = dir.file("settings.ini");
  FakeMods runner;
  runner.packages = {{"custom-widescreen", 1}, {"playtest-diagnostics", 0}, {"audio-output", 0}};
  runner.features = {
      {"widescreen", "custom-widescreen", 1}, {"replay", "playtest-diagnostics", 0}, {"unfiltered", "audio-output", 0}};
  vask_language_settings_load(settings.c_str());
  vask_visor_settings_load(settings.c_str(), 2);
  const FerroxLauncherCModProvider* top = vask_visor_mods(vask_language_mods(runner.build()));
  ASSERT_NE(top, nullptr);

  std::vector<std::string> packages;
  for (int32_t i = 0; i < top->package_count(top->user); ++i) {
    FerroxLauncherCModPackage p{};
    ASSERT_EQ(top->package_get(top->user, i, &p), 1);
    packages.push_back(p.id + std::string(":") + std::to_string(p.option_count));
  }
  EXPECT_EQ(packages, (std::vector<std::string>{"custom-widescreen:3", "playtest-diagnostics:0", "audio-output:0",
                                                "vask-language:0", "vask-controls:0"}));
  std::vector<std::string> features;
  for (int32_t i = 0; i < top->feature_count(top->user); ++i) {
    FerroxLauncherCModFeature f{};
    ASSERT_EQ(top->feature_get(top->user, i, &f), 1);
    features.push_back(f.id + std::string(":") + std::to_string(f.option_count));
  }
  EXPECT_EQ(features, (std::vector<std::string>{"widescreen:3", "replay:0", "unfiltered:0", "english:0", "player-1:1",
                                                "player-2:1"}));

  // The visor through the top table; the language through the commit,
  // after the runner's own.
  EXPECT_EQ(top->option_set(top->user, "custom-widescreen", "widescreen", "visor_offset_tiles", "-2"), 1);
  EXPECT_EQ(read_file(dir.file("vaskorin-display.ini")), "kd2.visor_offset_tiles=-2\n");
  EXPECT_EQ(top->feature_enable(top->user, "vask-language", "english", 0), 1);
  runner.calls.clear();
  EXPECT_EQ(top->commit(top->user, "game.bin"), 1);
  EXPECT_EQ(runner.seen(), std::vector<std::string>{"commit game.bin"});
  EXPECT_EQ(read_file(dir.file("vaskorin-language.ini")), "english=0\n");
  EXPECT_EQ(top->prepare_launch, nullptr);
  EXPECT_TRUE(runner.users_ok()) << "every call down the chain carries the runner's user data";

  // The runtime keys: each store answers its own.
  int32_t v = -1;
  EXPECT_EQ(vask_visor_runtime_get("vask.english", &v), 0);
  EXPECT_EQ(vask_language_runtime_get("kd2.free_hud", &v), 0);
  EXPECT_EQ(vask_language_runtime_set("vask.english", 1), 1);
  EXPECT_EQ(read_file(dir.file("vaskorin-language.ini")), "english=1\n");
  EXPECT_EQ(vask_visor_runtime_set("kd2.free_hud", 0), 1);
  EXPECT_EQ(read_file(dir.file("vaskorin-display.ini")), "kd2.visor_offset_tiles=-2\nkd2.free_hud=0\n");
}

}  // namespace
