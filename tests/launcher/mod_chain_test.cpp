// Three mod sources chained by the chaining rule (the recording fake of
// tests/support): counts, indexes and ids split between the sources, the
// bottom's user data all the way down, missing functions answering 0, and
// the launch-preparation answers the screens act on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fake_mod_provider.h"

namespace {

// Each fake holds its own packages and features, and the fixture wraps them bottom first, so a
// call on top_p_ meets the top, then the middle, then the bottom. The fakes record the calls that
// reach them, which lets a test tell who answered from who merely passed a call on.
class ModChain : public ::testing::Test {
 protected:
  void SetUp() override {
    bottom_.packages = {{"b0", 1}, {"b1", 0}, {"b2", 0}};
    bottom_.features = {{"bf", "b0", 1}};
    middle_.packages = {{"m0", 0}, {"m1", 2}};
    middle_.features = {{"mf", "m0", 2}};
    top_.features = {{"tf", "m1", 1}};
    bottom_.build();
    // Cleared before the wrapping, so the middle is already handed a table without this function.
    bottom_.table.diagnostic_count = nullptr;  // a function the bottom does not offer
    top_p_ = top_.wrap(middle_.wrap(&bottom_.table));
    // Recording starts here: calls made while the chain is put together do not count in the tests.
    for (FakeMods* f : {&bottom_, &middle_, &top_}) f->calls.clear();
  }
  // Keeps the records that contain "_get " with the trailing space, which leaves out counts but
  // would match the reads of packages, features and options alike.
  std::vector<std::string> gets(const FakeMods& f) const {
    std::vector<std::string> v;
    for (const std::string& c : f.seen())
      if (c.find("_get ") != std::string::npos) v.push_back(c);
    return v;
  }

  FakeMods bottom_, middle_, top_;
  const FerroxLauncherCModProvider* top_p_ = nullptr;
};

TEST_F(ModChain, IndexesGoToTheSourceThatOwnsThem) {
  const FerroxLauncherCModProvider* p = top_p_;
  ASSERT_EQ(p->user, &bottom_) << "the user data stays the bottom's";
  ASSERT_EQ(p->package_count(p->user), 5);
  const char* ids[] = {"b0", "b1", "b2", "m0", "m1"};
  // The bottom's three packages come first, so index 3 is the middle's first one. The top has none
  // of its own and hands all five indexes down.
  for (int32_t i = 0; i < 5; ++i) {
    FerroxLauncherCModPackage pkg{};
    ASSERT_EQ(p->package_get(p->user, i, &pkg), 1) << i;
    EXPECT_STREQ(pkg.id, ids[i]);
  }
  FerroxLauncherCModPackage pkg{};
  EXPECT_EQ(p->package_get(p->user, 5, &pkg), 0);
  EXPECT_EQ(p->package_get(p->user, -1, &pkg), 0);

  // Taken before the feature reads below, whose records could pass the same filter.
  const std::vector<std::string> bottom_gets = gets(bottom_);
  EXPECT_EQ(bottom_gets, (std::vector<std::string>{"package_get 0", "package_get 1", "package_get 2"}))
      << "only the bottom's own indexes reach it";
  const std::vector<std::string> middle_gets = gets(middle_);
  EXPECT_EQ(middle_gets, (std::vector<std::string>{"package_get 0", "package_get 1", "package_get 2",
                                                   "package_get 3", "package_get 4"}))
      << "5 and -1 are past or before every count: the top refuses them";

  ASSERT_EQ(p->feature_count(p->user), 3);
  const char* features[] = {"bf", "mf", "tf"};
  for (int32_t i = 0; i < 3; ++i) {
    FerroxLauncherCModFeature f{};
    ASSERT_EQ(p->feature_get(p->user, i, &f), 1) << i;
    EXPECT_STREQ(f.id, features[i]);
  }
  FerroxLauncherCModFeature f{};
  EXPECT_EQ(p->feature_get(p->user, 3, &f), 0);
  for (const FakeMods* s : {&bottom_, &middle_, &top_}) EXPECT_TRUE(s->users_ok());
}

TEST_F(ModChain, IdsTheUpperSourcesDoNotOwnReachTheBottom) {
  const FerroxLauncherCModProvider* p = top_p_;
  FerroxLauncherCModOption o{};
  // The pair b0/bf belongs to the bottom, so both upper sources pass the read on and the middle
  // records it too.
  EXPECT_EQ(p->option_get(p->user, "b0", "bf", 0, &o), 1);
  EXPECT_STREQ(o.key, "opt0");
  EXPECT_EQ(p->option_set(p->user, "m0", "mf", "opt1", "c1"), 1);
  // Package m1 is the middle's but feature tf is the top's. The top answers, and the middle's list
  // below has no trace of the call: options follow the owner of the feature, not of the package.
  EXPECT_EQ(p->option_set(p->user, "m1", "tf", "opt0", "c0"), 1);
  EXPECT_EQ(p->feature_enable(p->user, "nobody", "none", 1), 0) << "an id no source owns";
  EXPECT_EQ(p->package_option_set(p->user, "b1", "k", "v"), 1);
  EXPECT_EQ(bottom_.seen(), (std::vector<std::string>{"option_get b0/bf 0", "feature_enable nobody/none 1",
                                                      "package_option_set b1/k=v"}));
  EXPECT_EQ(middle_.seen(),
            (std::vector<std::string>{"option_get b0/bf 0", "option_set m0/mf/opt1=c1", "feature_enable nobody/none 1",
                                      "package_option_set b1/k=v"}));
  for (const FakeMods* s : {&bottom_, &middle_, &top_}) EXPECT_TRUE(s->users_ok()) << "the bottom's user data";

  // The bottom offers no diagnostic_count: what falls through to it is 0.
  EXPECT_EQ(p->diagnostic_count(p->user, "b0", "bf"), 0);
  // The middle answers for its own feature, so the function missing below it does not matter here.
  EXPECT_EQ(p->diagnostic_count(p->user, "m0", "mf"), 2);
  EXPECT_EQ(p->package_choice_get, nullptr) << "never offered by any source";
}

TEST_F(ModChain, CommitRunsEverySourceAndSharedEntriesStayTheBottoms) {
  const FerroxLauncherCModProvider* p = top_p_;
  EXPECT_EQ(p->commit(p->user, "game.bin"), 1);
  for (const FakeMods* s : {&bottom_, &middle_, &top_})
    EXPECT_EQ(s->seen(), std::vector<std::string>{"commit game.bin"});
  // Only the middle refuses now, so its 0 has to survive being combined with the other sources'
  // answers.
  middle_.commit_result = 0;
  EXPECT_EQ(p->commit(p->user, "game.bin"), 0) << "one refusal fails the commit";
  // Set on the bottom alone and read through the top.
  bottom_.error = "bottom says no";
  EXPECT_STREQ(p->last_error(p->user), "bottom says no");
  EXPECT_STREQ(p->package_extension, ".genmod");
  EXPECT_EQ(p->revision(p->user), 77u);
}

// The answers the launch preparation acts on: 1 launch, 0 commit first, any
// other a failure, or an exception out of the provider.
TEST_F(ModChain, PrepareLaunchAnswersEveryWay) {
  const FerroxLauncherCModProvider* p = top_p_;
  ASSERT_NE(p->prepare_offered, 0);
  ASSERT_NE(p->prepare_launch, nullptr);
  // 2 and -1 show that the answer comes up through both wrappers unchanged and is not reduced to 0
  // or 1.
  for (int32_t answer : {1, 0, 2, -1}) {
    bottom_.prepare_result = answer;
    EXPECT_EQ(p->prepare_launch(p->user, "rom.bin"), answer);
  }
  bottom_.prepare_throws = true;
  EXPECT_THROW(p->prepare_launch(p->user, "rom.bin"), std::runtime_error);
  // The call is recorded although it threw, so the exception came from the bottom itself and not
  // from a wrapper.
  EXPECT_EQ(bottom_.seen().back(), "prepare_launch rom.bin");
}

}  // namespace
