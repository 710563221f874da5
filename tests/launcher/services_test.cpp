// The launcher's small services: launch switches and the skip rule, the game
// version text, the mod text path registry and storing a text value through
// the provider, mod visibility over a recording provider, the text lookup,
// and boot timing in child processes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/launcher_services.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_mod_provider.h"

namespace {

// ---- Launch options ---------------------------------------------------------

TEST(LaunchOptions, SwitchesAreReadAndRemoved) {
  // A result of 0 means no switch was read, 1 that the last one read was --launcher, and 2 that it
  // was --no-launcher or --skip-launcher. kept is the vector expected afterwards: recognised
  // switches are gone, while argument zero and everything from a bare -- onwards stay.
  struct Case {
    std::vector<const char*> args;
    int result;
    std::vector<const char*> kept;
  };
  // The first row gives 1 because reading stops at --, so the --no-launcher behind it neither
  // counts nor disappears. In the second row the later --launcher overrides --no-launcher, and
  // argc falls from 4 to 2. Near misses such as --launcher=1 or --Launcher are ordinary arguments,
  // since a switch has to match exactly.
  const Case cases[] = {
      {{"prog", "--launcher", "rom.bin", "--", "--no-launcher"}, 1, {"prog", "rom.bin", "--", "--no-launcher"}},
      {{"prog", "--no-launcher", "rom.bin", "--launcher"}, 1, {"prog", "rom.bin"}},
      {{"prog", "--launcher", "--skip-launcher"}, 2, {"prog"}},
      {{"prog", "--launcher", "--no-launcher", "a", "b"}, 2, {"prog", "a", "b"}},
      {{"prog", "rom.bin"}, 0, {"prog", "rom.bin"}},
      {{"prog"}, 0, {"prog"}},
      {{"prog", "--", "--launcher"}, 0, {"prog", "--", "--launcher"}},
      {{"prog", "--launcher=1", "-launcher", "--Launcher"}, 0, {"prog", "--launcher=1", "-launcher", "--Launcher"}},
      {{"--launcher", "x"}, 0, {"--launcher", "x"}},  // the program name is never read
  };
  // This pointer takes the slot at argv[argc], where a real argument vector has its null. A parser
  // that writes there without having removed anything is caught by the last check.
  static char marker[] = "past the end";
  for (const Case& c : cases) {
    // The parser takes writable char pointers, so the literals are copied into strings first. The
    // store is complete before the pointers are taken, because growing it afterwards could move
    // the characters.
    std::vector<std::string> store(c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& s : store) argv.push_back(s.data());
    argv.push_back(marker);
    int argc = int(c.args.size());
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    EXPECT_EQ(ferrox_launcher_parse_cli_args(&argc, argv.data()), c.result);
    // This one stops the test on failure, because the loop below uses argc to index kept and a
    // count that is too large would read past its end.
    ASSERT_EQ(argc, int(c.kept.size()));
    for (int i = 0; i < argc; ++i) EXPECT_STREQ(argv[size_t(i)], c.kept[size_t(i)]) << i;
    // In the third row argc drops from 3 to 1, so argv[1] must now be null. With nothing removed,
    // the slot must still hold the marker.
    if (c.kept.size() < c.args.size())
      EXPECT_EQ(argv[size_t(argc)], nullptr) << "a null entry ends the kept ones";
    else
      EXPECT_EQ(argv[size_t(argc)], marker) << "a vector with nothing removed is not written past its end";
  }
}

// The parser works on the whole vector or not at all: a null entry inside the count, a null
// argument or a count below one gives 0 and changes nothing.
TEST(LaunchOptions, NothingChangesWithoutAWholeVector) {
  char a0[] = "prog", a1[] = "--launcher", a3[] = "rom.bin";
  // With argc at 4 the null at index 2 lies inside the vector. The switch at index 1 therefore
  // stays, although it comes before the hole.
  char* argv[] = {a0, a1, nullptr, a3, nullptr};
  int argc = 4;
  EXPECT_EQ(ferrox_launcher_parse_cli_args(&argc, argv), 0);
  EXPECT_EQ(argc, 4);
  EXPECT_EQ(argv[1], a1);
  EXPECT_EQ(argv[3], a3);
  EXPECT_EQ(ferrox_launcher_parse_cli_args(nullptr, argv), 0);
  argc = 2;
  EXPECT_EQ(ferrox_launcher_parse_cli_args(&argc, nullptr), 0);
  // The vector still begins with a program name and a switch, so a parser that ignored the count
  // would be noticed here.
  for (int count : {0, -1}) {
    argc = count;
    EXPECT_EQ(ferrox_launcher_parse_cli_args(&argc, argv), 0);
    EXPECT_EQ(argc, count);
  }
  // Checked last, so it also covers the calls with a zero and a negative count.
  EXPECT_EQ(argv[1], a1);
}

TEST(LaunchOptions, SkipDecision) {
  struct Case {
    int result, setting;
    bool skip;
  };
  // The setting decides only when the command line said nothing. Result 1 shows the launcher even
  // with the setting at 1, and result 2 skips it even with the setting at 0.
  const Case cases[] = {{0, 0, false}, {0, 1, true}, {1, 0, false}, {1, 1, false}, {2, 0, true}, {2, 1, true}};
  for (const Case& c : cases)
    EXPECT_EQ(ferrox_launcher_cli_should_skip(c.result, c.setting), c.skip) << c.result << "," << c.setting;
}

// The version text is state of the whole process. The first check needs it unset, and the closing
// null puts it back to empty, so the test can be repeated in one process.
TEST(LaunchOptions, GameVersionKeeps127Characters) {
  EXPECT_STREQ(ferrox_launcher_get_game_version(), "");
  ferrox_launcher_set_game_version("1.2.0");
  EXPECT_STREQ(ferrox_launcher_get_game_version(), "1.2.0");
  // Of the 200 characters the first 127 are kept; a text that is too long is cut, not refused.
  const std::string long_text(200, 'v');
  ferrox_launcher_set_game_version(long_text.c_str());
  EXPECT_EQ(std::string(ferrox_launcher_get_game_version()), long_text.substr(0, 127));
  ferrox_launcher_set_game_version(nullptr);
  EXPECT_STREQ(ferrox_launcher_get_game_version(), "");
}

// ---- Mod text paths ---------------------------------------------------------

FerroxLauncherCModTextPath path_value(const char* text, std::vector<const char*> patterns) {
  // Starting from a zeroed record leaves the unused patterns empty, so tests can damage one field
  // and know that the others are in order.
  FerroxLauncherCModTextPath v{};
  std::snprintf(v.text, sizeof v.text, "%s", text);
  // The count is the full size of the list even above eight, while the loop below fills at most
  // eight slots. Each copy is bounded by its field and ends in a null.
  v.pattern_count = int32_t(patterns.size());
  for (size_t i = 0; i < patterns.size() && i < 8; ++i)
    std::snprintf(v.patterns[i], sizeof v.patterns[i], "%s", patterns[i]);
  return v;
}

// The two provider tables are both zero-filled, so only their addresses tell them apart. That is
// enough for the registry, which keeps their entries separate.
class ModTextPaths : public ::testing::Test {
 protected:
  // The registry outlives a single test and its 128 places are shared by all providers. Entries
  // left behind would use up places that the capacity test counts on.
  void TearDown() override {
    ferrox_launcher_unregister_mod_text_paths(&a_);
    ferrox_launcher_unregister_mod_text_paths(&b_);
  }
  FerroxLauncherCModProvider a_{}, b_{};
};

TEST_F(ModTextPaths, KeysAndValuesAreChecked) {
  const FerroxLauncherCModTextPath ok = path_value("Pick a file", {"*.png", "*.bmp"});
  // These sit on both sides of the length limit: 95 characters are accepted and 96 refused, for
  // package, feature and key alike.
  const std::string id95(95, 'i'), id96(96, 'i');
  struct Keys {
    const FerroxLauncherCModProvider* provider;
    const char* package;
    const char* feature;
    const char* key;
    int result;
  };
  // Package and key must be present and not empty, while the feature may be null. Each refused row
  // has one thing wrong with it, so a failure points to a single rule.
  const Keys keys[] = {
      {&a_, "pkg", "feat", "key", 1},
      {&a_, "pkg", nullptr, "key2", 1},
      {&a_, id95.c_str(), id95.c_str(), id95.c_str(), 1},
      {nullptr, "pkg", "feat", "key", 0},
      {&a_, nullptr, "feat", "key", 0},
      {&a_, "", "feat", "key", 0},
      {&a_, id96.c_str(), "feat", "key", 0},
      {&a_, "pkg", id96.c_str(), "key", 0},
      {&a_, "pkg", "feat", nullptr, 0},
      {&a_, "pkg", "feat", "", 0},
      {&a_, "pkg", "feat", id96.c_str(), 0},
  };
  for (const Keys& k : keys) {
    // The package is cut to eight characters to keep the long ids out of the trace. The null
    // checks are needed because a std::string must not be built from a null pointer.
    SCOPED_TRACE(std::string(k.package ? k.package : "(null)").substr(0, 8) + "/" + (k.key ? k.key : "(null)"));
    EXPECT_EQ(ferrox_launcher_register_mod_text_path_v1(k.provider, k.package, k.feature, k.key, &ok), k.result);
    FerroxLauncherCModTextPath out{};
    // The lookup is expected to agree with the registration, so a refused key must not be found
    // afterwards either.
    EXPECT_EQ(ferrox_launcher_get_mod_text_path_v1(k.provider, k.package, k.feature, k.key, &out), k.result);
  }

  // All eight slots are filled with valid patterns before the count is raised, which leaves the
  // count as the only fault.
  FerroxLauncherCModTextPath nine = path_value("t", {"a", "b", "c", "d", "e", "f", "g", "h"});
  nine.pattern_count = 9;
  FerroxLauncherCModTextPath negative = ok;
  negative.pattern_count = -1;
  // An empty pattern inside the count makes the whole value invalid; it is not skipped.
  FerroxLauncherCModTextPath empty_second = path_value("t", {"*.png", ""});
  FerroxLauncherCModTextPath open_text = ok;
  // Filling the whole array leaves no terminating null, so the registry has to notice the end of
  // the field by its size and refuse the text.
  std::memset(open_text.text, 'x', sizeof open_text.text);
  FerroxLauncherCModTextPath open_pattern = path_value("t", {"*.png"});
  std::memset(open_pattern.patterns[0], 'x', sizeof open_pattern.patterns[0]);
  FerroxLauncherCModTextPath past_count = path_value("t", {"*.png"});  // garbage after the count is never read
  std::memset(past_count.patterns[1], 'x', sizeof past_count.patterns[1]);
  // what also serves as the key of the entry. Each value so gets a place of its own, and the
  // accepted one can be looked up by its description below.
  struct Value {
    const char* what;
    const FerroxLauncherCModTextPath* value;
    int result;
  };
  const Value values[] = {
      {"nine patterns", &nine, 0},
      {"count -1", &negative, 0},
      {"empty second", &empty_second, 0},
      {"unterminated text", &open_text, 0},
      {"unterminated pattern", &open_pattern, 0},
      {"garbage past the count", &past_count, 1},
  };
  for (const Value& v : values)
    EXPECT_EQ(ferrox_launcher_register_mod_text_path_v1(&b_, "pkg", "f", v.what, v.value), v.result) << v.what;

  // What is stored: the text, the count and the counted patterns; the rest
  // of the record is cleared.
  FerroxLauncherCModTextPath out;
  // Filling the record with a non-zero byte first shows that the lookup itself cleared it, and
  // that the zeros were not there by chance.
  std::memset(&out, 0xab, sizeof out);
  ASSERT_EQ(ferrox_launcher_get_mod_text_path_v1(&b_, "pkg", "f", "garbage past the count", &out), 1);
  FerroxLauncherCModTextPath want{};
  std::strcpy(want.text, "t");
  want.pattern_count = 1;
  std::strcpy(want.patterns[0], "*.png");
  // Comparing the whole record also covers the second pattern, which was full of x when registered
  // and must come back as zeros.
  EXPECT_EQ(std::memcmp(&out, &want, sizeof out), 0);
}

// The counts here need an empty registry at the start, which the fixture's cleanup after each test
// provides.
TEST_F(ModTextPaths, RegistryHolds128EntriesAndReplacesInPlace) {
  const FerroxLauncherCModTextPath v = path_value("first", {"*.bin"});
  // Keys k0 to k126 fill 127 places. A failure stops the test, since the checks at the limit mean
  // nothing with fewer entries.
  for (int i = 0; i < 127; ++i)
    ASSERT_EQ(ferrox_launcher_register_mod_text_path_v1(&a_, "pkg", "f", ("k" + std::to_string(i)).c_str(), &v), 1)
        << i;
  ASSERT_EQ(ferrox_launcher_register_mod_text_path_v1(&b_, "pkg", "f", "k0", &v), 1) << "the 128th";
  EXPECT_EQ(ferrox_launcher_register_mod_text_path_v1(&a_, "pkg", "f", "k127", &v), 0) << "the 129th is refused";
  EXPECT_EQ(ferrox_launcher_register_mod_text_path_v1(&b_, "pkg", "f", "k1", &v), 0) << "by any provider";

  // The registry is full at this point, so the replacement has to reuse the place of k5. The new
  // value has three patterns where the old one had one.
  const FerroxLauncherCModTextPath w = path_value("second", {"*.iso", "*.cue", "*.chd"});
  EXPECT_EQ(ferrox_launcher_register_mod_text_path_v1(&a_, "pkg", "f", "k5", &w), 1) << "an existing one is replaced";
  FerroxLauncherCModTextPath out{};
  ASSERT_EQ(ferrox_launcher_get_mod_text_path_v1(&a_, "pkg", "f", "k5", &out), 1);
  EXPECT_STREQ(out.text, "second");
  EXPECT_EQ(out.pattern_count, 3);
  EXPECT_STREQ(out.patterns[2], "*.chd");

  // The provider is part of the key; removing one entry frees its place.
  ASSERT_EQ(ferrox_launcher_get_mod_text_path_v1(&b_, "pkg", "f", "k0", &out), 1);
  EXPECT_STREQ(out.text, "first");
  EXPECT_EQ(ferrox_launcher_get_mod_text_path_v1(&b_, "pkg", "f", "k5", &out), 0);
  // Registering a null value removes the entry. That leaves 127 entries, and k127, refused
  // earlier, then takes the free place.
  EXPECT_EQ(ferrox_launcher_register_mod_text_path_v1(&a_, "pkg", "f", "k5", nullptr), 1);
  EXPECT_EQ(ferrox_launcher_get_mod_text_path_v1(&a_, "pkg", "f", "k5", &out), 0);
  EXPECT_EQ(ferrox_launcher_register_mod_text_path_v1(&a_, "pkg", "f", "k5", nullptr), 1) << "missing: still 1";
  EXPECT_EQ(ferrox_launcher_register_mod_text_path_v1(&a_, "pkg", "f", "k127", &v), 1);

  // Unregistering a provider removes its entries only.
  ferrox_launcher_unregister_mod_text_paths(&a_);
  EXPECT_EQ(ferrox_launcher_get_mod_text_path_v1(&a_, "pkg", "f", "k0", &out), 0);
  EXPECT_EQ(ferrox_launcher_get_mod_text_path_v1(&b_, "pkg", "f", "k0", &out), 1);
  // With one entry left under the second provider, 127 more bring the total to 128 again. This
  // succeeds only if each place of the first provider was given back.
  for (int i = 0; i < 127; ++i)
    ASSERT_EQ(ferrox_launcher_register_mod_text_path_v1(&b_, "q", "", ("k" + std::to_string(i)).c_str(), &v), 1) << i;
}

TEST_F(ModTextPaths, LookupClearsItsRecordAndNullFeatureIsEmpty) {
  // An empty pattern list is valid and is stored with a count of 0.
  const FerroxLauncherCModTextPath v = path_value("folder", {});
  ASSERT_EQ(ferrox_launcher_register_mod_text_path_v1(&a_, "pkg", nullptr, "dir", &v), 1);
  FerroxLauncherCModTextPath out;
  std::memset(&out, 0xab, sizeof out);
  // The entry was registered with a null feature and is found with an empty one, because both
  // spell the same key.
  ASSERT_EQ(ferrox_launcher_get_mod_text_path_v1(&a_, "pkg", "", "dir", &out), 1);
  EXPECT_STREQ(out.text, "folder");
  EXPECT_EQ(out.pattern_count, 0);
  // The output record is optional, so a caller can ask just whether an entry exists.
  EXPECT_EQ(ferrox_launcher_get_mod_text_path_v1(&a_, "pkg", nullptr, "dir", nullptr), 1);
  std::memset(&out, 0xab, sizeof out);
  EXPECT_EQ(ferrox_launcher_get_mod_text_path_v1(&a_, "pkg", "feat", "dir", &out), 0);
  const FerroxLauncherCModTextPath zero{};
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0) << "a missing entry leaves the record cleared";
  std::memset(&out, 0xab, sizeof out);
  // The empty package makes the key invalid, and the record must be cleared before that refusal
  // returns.
  EXPECT_EQ(ferrox_launcher_get_mod_text_path_v1(&a_, "", "feat", "dir", &out), 0);
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0) << "refused keys too";
}

// A feature that is not empty sends the value to option_set; an empty or null one sends it to
// package_option_set. When the provider is asked, its answer becomes the result.
TEST(ModTextPathSet, StoresThroughTheMatchingCallback) {
  FakeMods fake;
  fake.packages = {{"pkg", 1}};
  fake.features = {{"feat", "pkg", 1}};
  const FerroxLauncherCModProvider* p = fake.build();
  // 127 characters is the longest value accepted. One of 128 is refused, not cut, unlike the game
  // version text.
  const std::string v127(127, 'p'), v128(128, 'p');
  EXPECT_TRUE(launcher_mod_text_path_set(p, "pkg", "feat", "path", v127.c_str()));
  EXPECT_TRUE(launcher_mod_text_path_set(p, "pkg", "", "path", "a.png"));
  EXPECT_TRUE(launcher_mod_text_path_set(p, "pkg", nullptr, "path", ""));
  EXPECT_FALSE(launcher_mod_text_path_set(p, "other", "feat", "path", "x")) << "the provider refuses";
  // The call for the unknown package is recorded too, which shows that the provider turned it down
  // and not a check made beforehand.
  EXPECT_EQ(fake.seen(), (std::vector<std::string>{"option_set pkg/feat/path=" + v127,
                                                   "package_option_set pkg/path=a.png", "package_option_set pkg/path=",
                                                   "option_set other/feat/path=x"}));
  EXPECT_TRUE(fake.users_ok());

  // Clearing the record makes the final check cover just the calls from here on.
  fake.calls.clear();
  EXPECT_FALSE(launcher_mod_text_path_set(p, "pkg", "feat", "path", v128.c_str()));
  EXPECT_FALSE(launcher_mod_text_path_set(p, "pkg", "", "path", v128.c_str()));
  EXPECT_FALSE(launcher_mod_text_path_set(nullptr, "pkg", "feat", "path", "x"));
  EXPECT_FALSE(launcher_mod_text_path_set(p, nullptr, "feat", "path", "x"));
  EXPECT_FALSE(launcher_mod_text_path_set(p, "pkg", "feat", nullptr, "x"));
  EXPECT_FALSE(launcher_mod_text_path_set(p, "pkg", "feat", "path", nullptr));
  // The callbacks are removed from a copy, so the table of the fake stays whole. A missing
  // callback must give false and not be called.
  FerroxLauncherCModProvider bare = *p;
  bare.option_set = nullptr;
  bare.package_option_set = nullptr;
  EXPECT_FALSE(launcher_mod_text_path_set(&bare, "pkg", "feat", "path", "x"));
  EXPECT_FALSE(launcher_mod_text_path_set(&bare, "pkg", "", "path", "x"));
  EXPECT_TRUE(fake.calls.empty()) << "refused before the provider is asked";
}

// ---- Mod visibility ---------------------------------------------------------

class ModVisibility : public ::testing::Test {
 protected:
  void SetUp() override {
    // p-empty deliberately has no features, and p-mixed has one locked and one free feature. These
    // are the cases where a rule about all features of a package could go wrong.
    fake_.packages = {{"p-open"}, {"p-locked"}, {"p-mixed"}, {"p-empty"}};
    //                 id          package     options enabled locked
    fake_.features = {{"plain", "p-open", 0, 0, 0},
                      {"lock-on", "p-locked", 0, 1, 1},
                      {"lock-off", "p-locked", 0, 0, 1},
                      {"mix-lock", "p-mixed", 0, 1, 1},
                      {"mix-free", "p-mixed", 0, 1, 0}};
    p_ = fake_.build();
  }
  // Walks the features in the provider's order, as a caller would, and returns the ids that are
  // listed. On the way it checks that a feature is concealed exactly when it is locked and a match
  // is running.
  std::vector<std::string> listed() {
    std::vector<std::string> v;
    for (int32_t i = 0; i < p_->feature_count(p_->user); ++i) {
      FerroxLauncherCModFeature f{};
      p_->feature_get(p_->user, i, &f);
      if (launcher_mod_feature_listed(p_, &f)) v.push_back(f.id);
      EXPECT_EQ(launcher_mod_feature_concealed(p_, &f), f.netplay_locked && fake_.table.in_match) << f.id;
    }
    return v;
  }
  FakeMods fake_;
  const FerroxLauncherCModProvider* p_ = nullptr;
};

// Outside a match lock-off alone is dropped, being locked and disabled, which leaves four of five.
// plain stays although it is disabled, because being disabled hides nothing without the lock.
TEST_F(ModVisibility, LockedFeaturesOutsideAndDuringAMatch) {
  EXPECT_EQ(listed(), (std::vector<std::string>{"plain", "lock-on", "mix-lock", "mix-free"}))
      << "outside a match a locked feature is listed only while enabled";
  EXPECT_EQ(launcher_mod_listed_feature_count(p_), 4);
  for (const char* id : {"p-open", "p-locked", "p-mixed", "p-empty", "unknown"})
    EXPECT_TRUE(launcher_mod_package_listed(p_, id)) << id;

  // With a match running the three locked features go, enabled or not, and two remain.
  fake_.table.in_match = 1;
  EXPECT_EQ(listed(), (std::vector<std::string>{"plain", "mix-free"})) << "during a match never";
  EXPECT_EQ(launcher_mod_listed_feature_count(p_), 2);
  EXPECT_FALSE(launcher_mod_package_listed(p_, "p-locked")) << "every feature locked";
  // p-mixed stays because of mix-free. A package without features and an unknown id stay as well:
  // hiding a package takes at least one feature and a lock on each one it has.
  for (const char* id : {"p-open", "p-mixed", "p-empty", "unknown"})
    EXPECT_TRUE(launcher_mod_package_listed(p_, id)) << id;
  EXPECT_TRUE(fake_.users_ok());
}

TEST_F(ModVisibility, MissingProviderRecordOrCallbacks) {
  FerroxLauncherCModFeature locked_on{}, locked_off{};
  locked_on.netplay_locked = locked_off.netplay_locked = 1;
  locked_on.enabled = 1;
  // Without a provider no match can be running, so the rule for outside a match applies: the
  // enabled record is listed and the disabled one is not.
  EXPECT_TRUE(launcher_mod_feature_listed(nullptr, &locked_on));
  EXPECT_FALSE(launcher_mod_feature_listed(nullptr, &locked_off));
  EXPECT_FALSE(launcher_mod_feature_concealed(nullptr, &locked_on));
  EXPECT_FALSE(launcher_mod_feature_listed(p_, nullptr));
  EXPECT_FALSE(launcher_mod_feature_concealed(p_, nullptr));
  EXPECT_EQ(launcher_mod_listed_feature_count(nullptr), 0);
  EXPECT_TRUE(launcher_mod_package_listed(nullptr, "p-locked"));

  // Set before the tables are copied, so the copies are in a match as well. With all callbacks
  // p-locked would be hidden; without one of them its features cannot be read and it stays listed.
  fake_.table.in_match = 1;
  FerroxLauncherCModProvider no_get = fake_.table;
  no_get.feature_get = nullptr;
  EXPECT_EQ(launcher_mod_listed_feature_count(&no_get), 0);
  EXPECT_TRUE(launcher_mod_package_listed(&no_get, "p-locked"));
  FerroxLauncherCModProvider no_count = fake_.table;
  no_count.feature_count = nullptr;
  EXPECT_EQ(launcher_mod_listed_feature_count(&no_count), 0);
  EXPECT_TRUE(launcher_mod_package_listed(&no_count, "p-locked"));
}

// ---- Text lookup ------------------------------------------------------------

TEST(I18n, EnglishTextsPassThrough) {
  EXPECT_STREQ(launcher_i18n_language(), "en");
  const char* text = "Press PLAY";
  // The pointers are compared, not the characters: an English text comes back as the same string
  // and not as a copy.
  EXPECT_EQ(launcher_i18n_text(text), text);
  // A null text becomes an empty string, so the result can be passed on without a check.
  EXPECT_STREQ(launcher_i18n_text(nullptr), "");
}

// ---- Boot timing ------------------------------------------------------------

// Runs in a child: the first mark, 10 ms, then an empty, a null and a last
// mark.
TEST(BootTimingChild, DISABLED_Marks) {
  // The variable is set by boot_lines below. Without it, a run that includes disabled tests skips
  // this one and prints no timing lines.
  if (!std::getenv("VASK_BOOT_TIMING_CHILD")) GTEST_SKIP() << "run by BootTiming";
  launcher_boot_timing_mark("first");
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Neither an empty nor a null label is dropped; each still prints a line, with ? as its name.
  launcher_boot_timing_mark("");
  launcher_boot_timing_mark(nullptr);
  launcher_boot_timing_mark("last");
}

std::vector<std::string> boot_lines(const std::string& psx, const std::string& rez) {
  // Starts this same test program again through /proc/self/exe, limited to the child test. Each
  // pair of values gets a fresh process because the switch is read from the environment once.
  const ChildResult r = run_child("/proc/self/exe",
                                  {"--gtest_also_run_disabled_tests", "--gtest_filter=BootTimingChild.DISABLED_Marks"},
                                  {{"VASK_BOOT_TIMING_CHILD", "1"}, {"PSX_LAUNCHER_BOOT_TIMING", psx},
                                   {"REZ_BOOT_TIMING", rez}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<std::string> lines;
  size_t at = 0;
  // Splits the output into lines and keeps those that begin with the timing tag, which drops the
  // test framework's own output. A last line without a newline ends at the end of the text.
  while (at < r.output.size()) {
    size_t end = r.output.find('\n', at);
    if (end == std::string::npos) end = r.output.size();
    const std::string line = r.output.substr(at, end - at);
    if (line.rfind("[boot-timing]", 0) == 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

TEST(BootTiming, SwitchedByTheEnvironmentOnce) {
  struct Case {
    const char* psx;
    const char* rez;
    bool on;
  };
  // A PSX value that is not empty decides alone; otherwise the REZ value does. The deciding text
  // switches timing on unless it is empty or begins with 0, so 01 is off, 0 with 1 is off, and yes
  // with 0 is on.
  const Case cases[] = {
      {"", "", false},   {"", "0", false}, {"", "01", false}, {"", "1", true},
      {"0", "1", false}, {"yes", "0", true}, {"", "x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("PSX=") + c.psx + " REZ=" + c.rez);
    const std::vector<std::string> lines = boot_lines(c.psx, c.rez);
    if (!c.on) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 4u);
    // The first mark is the zero point, so its line is known to the last character and also fixes
    // the layout.
    EXPECT_EQ(lines[0], "[boot-timing] +    0.0 ms  total     0.0 ms  first");
    const char* marks[] = {"first", "?", "?", "last"};
    double total = 0;
    for (size_t i = 0; i < 4; ++i) {
      double since = -1, sum = -1;
      char mark[32] = {};
      // The width of 31 leaves room for the terminating null in mark. All three fields must be
      // read, or the figures below would be the starting values.
      ASSERT_EQ(std::sscanf(lines[i].c_str(), "[boot-timing] +%lf ms  total %lf ms  %31s", &since, &sum, mark), 3)
          << lines[i];
      EXPECT_STREQ(mark, marks[i]);
      total += since;
      // The figures are printed to a tenth of a millisecond, so each can be off by 0.05. The
      // allowance grows with the steps added up: 0.15 on the second line and 0.35 on the fourth.
      EXPECT_NEAR(sum, total, 0.1 * double(i) + 0.05) << "the total is the sum of the steps: " << lines[i];
      if (i == 1) {
        // The bounds check the unit as well: 10 ms printed in seconds would fall below 9.9, and in
        // microseconds it would reach 10000. The wide upper bound also leaves room for a slow
        // machine.
        EXPECT_GE(since, 9.9) << "milliseconds after a 10 ms sleep";
        EXPECT_LT(since, 10000.0);
      }
    }
  }
}

}  // namespace
