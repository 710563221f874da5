// Language option store in temporary folders: the reader over a table of
// file texts, path limits, saving and its failures, writers killed at
// random, the two virtual packages over a recording provider, and the
// controller layouts on an SDL virtual controller with a feedback replay
// playing or not.
#include "games/features/language_options.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "games/features/language_options_internal.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/host/game_spec.h"
#include "runtime/state/diagnostic_replay.h"
#include "tests/support/killed_writers.h"
#include "tests/support/fake_mod_provider.h"
#include "tests/host/host_test_files.h"
#include "tests/host/virtual_pad.h"

// The controllers run without game hooks.
const GameSpec g_game_spec = {};

// The feedback replay, playing or not as a case sets it.
int g_replay_playing = 0;
// The answer comes straight from the flag, so a case turns the replay on with one assignment. The
// fixture's SetUp sets it back to 0, so a case that leaves it at 1 doesn't affect the next one.
int genesis_replay_playing(void) { return g_replay_playing; }

namespace {

// The leading byte 1 keeps this apart from the file texts in the table. The empty text is a case
// of its own: a file that exists with nothing in it. The escape ends before the m, which is no hex
// digit.
const char kMissing[] = "\x01missing";  // a case without a file

// The option store is reached through free functions, so its state belongs to the process and not
// to the fixture. Each test therefore loads it anew from a folder of its own. The fixture only
// uses settings.ini as a path to find the folder and never creates it.
class Language : public ::testing::Test {
 protected:
  void SetUp() override {
    g_replay_playing = 0;
    settings_ = dir_.file("settings.ini");
    file_ = dir_.file("vaskorin-language.ini");
    // No language file exists yet at this point, so each test starts from the default, English on.
    vask_language_settings_load(settings_.c_str());
  }
  // Replaces the file only; the store keeps its old choice until the caller loads again. The old
  // file is removed first, so that kMissing really leaves none.
  void put(const std::string& text) {
    std::remove(file_.c_str());
    if (text != kMissing) write_file(file_, text);
  }

  TempDir dir_;
  std::string settings_;
  std::string file_;
};

// ---- Reading ----------------------------------------------------------------

TEST_F(Language, ReaderTable) {
  // "english=0" is 9 characters, so with these 141 spaces the line has 150. In the case with 99
  // leading x's, substr(99) leaves 42 spaces: 99 + 9 + 42 is 150 again. There the setting starts
  // at character 100 and must not be taken for a new line.
  const std::string pad(141, ' ');
  const struct Case {
    std::string text;
    int english;
  } cases[] = {
      {kMissing, 1},
      {"", 1},
      {"english=0\n", 0},
      {"english=0", 0},
      {"english = 0\nenglish=1\n", 1},
      {"  english\t=\t0  \n", 0},
      {"english=0\r\n", 0},
      {"english=2\n", 1},
      {"english=0\nenglish=2\n", 0},
      {"english=-1\n", 1},
      {"english=99999999999999999999\n", 1},
      {"english=\n", 1},
      {"English=0\n", 1},
      {"englishx=0\n", 1},
      {"english:0\n", 1},
      {"; english=0\n", 1},
      {"english=0 and the rest\n", 0},
      {"# choice\n\nenglish=0\nnoise\n", 0},
      {"english=0" + pad + "\n", 0},                                    // 150 characters: its start is read
      {std::string(99, 'x') + "english=0" + pad.substr(99) + "\n", 1},  // the rest is not a line
      {std::string(150, 'x') + "\nenglish=0\n", 0},                     // the next line is
  };
  // Only the values 0 and 1 count, and the last valid line wins: "english = 0" and then
  // "english=1" gives 1, while 0 followed by a refused 2 stays 0. Anything unreadable leaves the
  // default 1, including a number too large for an int. Each load starts from that default, or a 0
  // from one case would show in the next.
  for (const Case& c : cases) {
    put(c.text);
    vask_language_settings_load(settings_.c_str());
    EXPECT_EQ(vask_language_english(), c.english) << '"' << c.text << '"';
  }
}

// The store takes the folder part of the settings path and puts its own file name after it. These
// cases fix what counts as a folder, what a null path does and where the length limit lies.
TEST_F(Language, PathRules) {
  // Without a separator there is no folder part, so the bare name is left.
  vask_language_settings_load("settings.ini");
  EXPECT_STREQ(vask_language::path(), "vaskorin-language.ini");
  // A backslash ends the folder part too, on every platform the test runs on.
  vask_language_settings_load("C:\\games\\settings.ini");
  EXPECT_STREQ(vask_language::path(), "C:\\games\\vaskorin-language.ini");
  // A null path leaves the store without a file. That is no error by itself; only the too-long
  // path below sets a text on loading.
  vask_language_settings_load(nullptr);
  EXPECT_STREQ(vask_language::path(), "");
  EXPECT_STREQ(vask_language::error(), "");

  // 1,002 bytes of folder and 21 of name fill the 1,024 bytes with the terminator.
  const std::string folder(1001, 'd');
  vask_language_settings_load((folder + "/settings.ini").c_str());
  EXPECT_EQ(strlen(vask_language::path()), 1023u);
  EXPECT_STREQ(vask_language::error(), "");
  // One more byte of folder makes 1,024 bytes before the terminator, which no longer fits. The
  // path is then emptied, not cut short, so nothing can be written to a wrong name.
  vask_language_settings_load((folder + "d/settings.ini").c_str());
  EXPECT_STREQ(vask_language::path(), "");
  EXPECT_STREQ(vask_language::error(), "Language settings path is too long");
  EXPECT_EQ(vask_language_english(), 1);
  // With no path a set cannot be saved, so it is refused and the choice stays 1. The error text
  // changes from the load's reason to the set's.
  EXPECT_EQ(vask_language_runtime_set("vask.english", 0), 0);
  EXPECT_EQ(vask_language_english(), 1);
  EXPECT_STREQ(vask_language::error(), "Language settings path is unavailable");
}

// ---- Saving -----------------------------------------------------------------

TEST_F(Language, RuntimeSetSavesAtOnce) {
  // Starts at -1, which is no valid choice, so the 1 read below must have been written by the
  // call.
  int32_t v = -1;
  ASSERT_EQ(vask_language_runtime_get("vask.english", &v), 1);
  EXPECT_EQ(v, 1);
  // The runtime road writes the file within the call. The launcher's road, in LanguageMods below,
  // waits for a commit.
  ASSERT_EQ(vask_language_runtime_set("vask.english", 0), 1);
  EXPECT_EQ(read_file(file_), "english=0\n");
  ASSERT_EQ(vask_language_runtime_get("vask.english", &v), 1);
  EXPECT_EQ(v, 0);
  // Values other than 0 and 1 are refused and not clamped: after 2 and -1 the choice is still the
  // 0 set before.
  EXPECT_EQ(vask_language_runtime_set("vask.english", 2), 0);
  EXPECT_EQ(vask_language_runtime_set("vask.english", -1), 0);
  EXPECT_EQ(vask_language_english(), 0);
  ASSERT_EQ(vask_language_runtime_set("vask.english", 1), 1);
  EXPECT_EQ(read_file(file_), "english=1\n");
  // The language file is the only entry left after two saves, so no temporary stays behind.
  EXPECT_EQ(list_folder(dir_.path()), std::set<std::string>{"vaskorin-language.ini"});
  EXPECT_EQ(vask_language_runtime_get(nullptr, &v), 0);
  EXPECT_EQ(vask_language_runtime_get("vask.english", nullptr), 0);
  EXPECT_EQ(vask_language_runtime_set(nullptr, 0), 0);
}

TEST_F(Language, AFailedSaveRestoresTheChoice) {
  // The folder "gone" is never made. The path itself is valid, so the load accepts it and only the
  // write fails. The new choice must then be taken back, or the running choice and the file would
  // differ.
  vask_language_settings_load(dir_.file("gone/settings.ini").c_str());
  EXPECT_EQ(vask_language_runtime_set("vask.english", 0), 0);
  EXPECT_EQ(vask_language_english(), 1);
  EXPECT_STREQ(vask_language::error(), "Unable to save language settings");
  // The save doesn't make the missing folder either.
  EXPECT_TRUE(list_folder(dir_.path()).empty());
}

// Children choose 0 and 1 by turns and are killed at random moments: the
// file is always one whole line.
TEST_F(Language, KilledWritersLeaveOneWholeLine) {
  // Puts a whole file in place first, so the check has something to read even when a child is
  // killed before its first save ends.
  ASSERT_EQ(vask_language_runtime_set("vask.english", 1), 1);
  kill_writers_at_random(
      25, 3000,
      [] {
        // The loop has no end of its own; the kill is what stops the child.
        for (;;) {
          vask_language_runtime_set("vask.english", 0);
          vask_language_runtime_set("vask.english", 1);
        }
      },
      [&](int round, int) {
        // Either line is right, since the kill can land before or after a replacement. An empty,
        // cut or mixed text would mean the file was changed in place.
        const std::string text = read_file(file_);
        EXPECT_TRUE(text == "english=0\n" || text == "english=1\n") << "round " << round << ": \"" << text << '"';
      });
}

// ---- The virtual packages ---------------------------------------------------

class LanguageMods : public Language {
 protected:
  // The base holds three packages and two features, so the added ones begin at package index 3 and
  // feature index 2. The tests below use these numbers directly: package 3 is the language and 4
  // the controls, feature 2 is English, and 3 and 4 are the two players. Adding an entry to the
  // fake moves them all.
  void SetUp() override {
    Language::SetUp();
    fake_.packages = {{"pkg-a", 0}, {"pkg-b", 1}, {"pkg-c", 0}};
    fake_.features = {{"fa", "pkg-b", 1}, {"fb", "pkg-c", 0}};
    p_ = vask_language_mods(fake_.build());
  }
  // Asks whatever table p_ points to at the time, so it also serves the tests that wrap another
  // base. A failed get is reported with its index, but the test goes on with a zeroed feature.
  FerroxLauncherCModFeature feature(int32_t index) {
    FerroxLauncherCModFeature f{};
    EXPECT_EQ(p_->feature_get(p_->user, index, &f), 1) << index;
    return f;
  }
  FakeMods fake_;
  const FerroxLauncherCModProvider* p_ = nullptr;
};

TEST_F(LanguageMods, PackagesAndFeaturesFollowTheBaseOnes) {
  ASSERT_NE(p_, &fake_.table);
  // The wrapper carries the base's user pointer as its own. Callers pass p_->user to every entry,
  // and the base gets the pointer it expects.
  EXPECT_EQ(p_->user, &fake_);
  EXPECT_EQ(p_->package_count(p_->user), 5);
  EXPECT_EQ(p_->feature_count(p_->user), 5);
  const char* packages[] = {"pkg-a", "pkg-b", "pkg-c", "vask-language", "vask-controls"};
  // Indexes 0 to 2 go down to the base unchanged; 3 and 4 are answered by the wrapper.
  for (int32_t i = 0; i < 5; ++i) {
    FerroxLauncherCModPackage pkg{};
    ASSERT_EQ(p_->package_get(p_->user, i, &pkg), 1) << i;
    EXPECT_STREQ(pkg.id, packages[i]);
  }
  FerroxLauncherCModPackage pkg{};
  // The first index past the end, a negative index and a null output are each refused with 0.
  EXPECT_EQ(p_->package_get(p_->user, 5, &pkg), 0);
  EXPECT_EQ(p_->package_get(p_->user, -1, &pkg), 0);
  EXPECT_EQ(p_->package_get(p_->user, 3, nullptr), 0);
  const char* features[] = {"fa", "fb", "english", "player-1", "player-2"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_STREQ(feature(i).id, features[i]);
  FerroxLauncherCModFeature f{};
  EXPECT_EQ(p_->feature_get(p_->user, 5, &f), 0);
  std::vector<std::string> gets;
  // Keeps only the get calls from the log. Had an own index, 5 or -1 been passed down, it would
  // show here as an extra entry.
  for (const std::string& call : fake_.seen())
    if (call.find("_get ") != std::string::npos) gets.push_back(call);
  EXPECT_EQ(gets, (std::vector<std::string>{"package_get 0", "package_get 1", "package_get 2", "feature_get 0",
                                            "feature_get 1"}))
      << "only the base's own indexes reach it";
  EXPECT_TRUE(fake_.users_ok()) << "every base call gets the base's user data";

  // Launch preparation off; entries not replaced stay the base's.
  EXPECT_EQ(p_->prepare_offered, 0);
  EXPECT_EQ(p_->prepare_launch, nullptr);
  EXPECT_EQ(p_->revision, fake_.table.revision);
  EXPECT_STREQ(p_->package_extension, ".genmod");
  EXPECT_EQ(vask_language_mods(nullptr), nullptr);
  EXPECT_EQ(vask_language_mods(p_), p_) << "its own table is not wrapped again";
  EXPECT_EQ(p_->package_count(p_->user), 5);
}

TEST_F(LanguageMods, TheTextsOfBothPackagesAndTheirFeatures) {
  FerroxLauncherCModPackage pkg{};
  ASSERT_EQ(p_->package_get(p_->user, 3, &pkg), 1);
  EXPECT_STREQ(pkg.version, "Development");
  EXPECT_STREQ(pkg.name, "English translation");
  EXPECT_STREQ(pkg.authors, "Vaskorin translation contributors");
  EXPECT_STREQ(pkg.description,
               "Partial English translation. The Japanese original remains available. Changes apply when starting "
               "a new session.");
  EXPECT_EQ(pkg.enabled, 1);
  // Cleared between the two reads, so a field the second get left unset can't pass with the first
  // one's text.
  pkg = {};
  ASSERT_EQ(p_->package_get(p_->user, 4, &pkg), 1);
  EXPECT_STREQ(pkg.version, "0.1.1");
  EXPECT_STREQ(pkg.name, "Controller layouts");
  EXPECT_STREQ(pkg.authors, "Vaskorin port contributors");
  EXPECT_STREQ(pkg.description, "Automatic M30 layouts and per-device overrides for SDL2, XInput and DirectInput.");
  EXPECT_EQ(pkg.enabled, 1);

  const FerroxLauncherCModFeature english = feature(2);
  EXPECT_STREQ(english.package_id, "vask-language");
  EXPECT_STREQ(english.version, "Development");
  EXPECT_STREQ(english.package_name, "Game language");
  EXPECT_STREQ(english.label, "English translation");
  EXPECT_STREQ(english.authors, "Vaskorin translation contributors");
  EXPECT_STREQ(english.category, "Language");
  EXPECT_STREQ(english.description,
               "Partial translation, enabled by default. Disable for Japanese. Applies at the next game start; "
               "restart the application after an in-game change.");
  EXPECT_EQ(english.enabled, 1);
  EXPECT_EQ(english.option_count, 0);

  // Player numbers start at 0 here but at 1 in the labels: player 0 is feature 3, "Player 1
  // controller".
  for (int player = 0; player < 2; ++player) {
    const FerroxLauncherCModFeature f = feature(3 + player);
    EXPECT_STREQ(f.package_id, "vask-controls");
    EXPECT_STREQ(f.version, "0.1.1");
    EXPECT_STREQ(f.package_name, "Controller layouts");
    EXPECT_STREQ(f.label, player == 0 ? "Player 1 controller" : "Player 2 controller");
    EXPECT_STREQ(f.authors, "Vaskorin port contributors");
    EXPECT_STREQ(f.category, "Controls");
    EXPECT_STREQ(f.description,
                 "Connect a controller to change its layout. Auto detects known M30 IDs. Choose a preset when a "
                 "receiver exposes shared IDs; Custom keeps your SDL bindings. Use Custom for manual rebinding.");
    // This fixture attaches no controller, so both players show the status for an empty slot.
    EXPECT_STREQ(f.status, "No controller connected");
    EXPECT_EQ(f.enabled, 1) << "Automatic";
    EXPECT_EQ(f.option_count, 1);
  }
}

TEST_F(LanguageMods, TheLayoutOptionAndItsChoices) {
  FerroxLauncherCModOption o{};
  // Each player's feature has exactly one option, so index 1 below is already past the end, and a
  // third player doesn't exist.
  ASSERT_EQ(p_->option_get(p_->user, "vask-controls", "player-2", 0, &o), 1);
  EXPECT_STREQ(o.key, "layout");
  EXPECT_STREQ(o.label, "Layout");
  EXPECT_STREQ(o.description, "Saved for this connected device. Six-button Genesis protocol is the default.");
  EXPECT_STREQ(o.value, "0");
  EXPECT_STREQ(o.default_value, "0");
  EXPECT_EQ(o.type, FERROX_MOD_OPTION_CHOICE);
  EXPECT_EQ(o.choice_count, 5);
  EXPECT_EQ(p_->option_get(p_->user, "vask-controls", "player-1", 1, &o), 0);
  EXPECT_EQ(p_->option_get(p_->user, "vask-controls", "player-3", 0, &o), 0);
  // Cleared so that the key read next must come from the base and not from the layout option
  // above.
  o = {};
  EXPECT_EQ(p_->option_get(p_->user, "pkg-b", "fa", 0, &o), 1);
  EXPECT_STREQ(o.key, "opt0") << "the base's";

  const char* labels[] = {"Automatic", "Custom SDL bindings", "M30 Bluetooth / DirectInput", "M30 Mini 2.4GHz receiver",
                          "M30 XInput"};
  // A choice's value is its own index written as a digit, so the order of the labels is part of
  // the stored format. Setting "3" means "M30 Mini 2.4GHz receiver"; moving a label would change
  // what saved layouts mean.
  for (int32_t i = 0; i < 5; ++i) {
    FerroxLauncherCModChoice c{};
    ASSERT_EQ(p_->choice_get(p_->user, "vask-controls", "player-1", "layout", i, &c), 1);
    EXPECT_EQ(c.value, std::to_string(i));
    EXPECT_STREQ(c.label, labels[i]);
  }
  FerroxLauncherCModChoice c{};
  EXPECT_EQ(p_->choice_get(p_->user, "vask-controls", "player-1", "layout", 5, &c), 0);
  EXPECT_EQ(p_->choice_get(p_->user, "vask-controls", "player-1", "layout", -1, &c), 0);
  // Empties the log, so the comparison below holds just this one call.
  fake_.calls.clear();
  EXPECT_EQ(p_->choice_get(p_->user, "pkg-b", "fa", "opt0", 1, &c), 1);
  EXPECT_EQ(fake_.seen(), std::vector<std::string>{"choice_get pkg-b/fa/opt0 1"});

  // Values other than one digit 0..4 are refused (without a controller "3" cannot be stored either).
  for (const char* value : {"5", "12", "", "-1", "3 ", "a"})
    EXPECT_EQ(p_->option_set(p_->user, "vask-controls", "player-1", "layout", value), 0) << value;
  EXPECT_EQ(p_->option_set(p_->user, "vask-controls", "player-1", "layout", nullptr), 0);
  // The same "3" is a valid layout, but there is no device to store it for.
  EXPECT_EQ(p_->option_set(p_->user, "vask-controls", "player-1", "layout", "3"), 0);
  // With a replay playing, a valid layout is answered with 1 even without a controller. The value
  // is still checked first: "12" is refused as before.
  g_replay_playing = 1;
  EXPECT_EQ(p_->option_set(p_->user, "vask-controls", "player-1", "layout", "3"), 1) << "accepted, not applied";
  EXPECT_EQ(p_->option_set(p_->user, "vask-controls", "player-1", "layout", "12"), 0);
}

TEST_F(LanguageMods, DiagnosticsAndCallsForOthersReachTheBase) {
  // The added packages have no diagnostics, and the wrapper answers 0 for them itself.
  EXPECT_EQ(p_->diagnostic_count(p_->user, "vask-language", "english"), 0);
  EXPECT_EQ(p_->diagnostic_count(p_->user, "vask-controls", "player-2"), 0);
  // The log starts empty here, so the list below proves that the four calls arrive once each, in
  // order and with unchanged arguments.
  fake_.calls.clear();
  EXPECT_EQ(p_->diagnostic_count(p_->user, "pkg-b", "fa"), 2);
  EXPECT_EQ(p_->feature_enable(p_->user, "pkg-b", "fa", 0), 1);
  EXPECT_EQ(p_->option_set(p_->user, "pkg-b", "fa", "opt0", "c1"), 1);
  EXPECT_EQ(p_->package_enable(p_->user, "pkg-a", 1), 1);
  EXPECT_EQ(fake_.seen(), (std::vector<std::string>{"diagnostic_count pkg-b/fa", "feature_enable pkg-b/fa 0",
                                                    "option_set pkg-b/fa/opt0=c1", "package_enable pkg-a 1"}));
  EXPECT_TRUE(fake_.users_ok());

  // A base without feature_get answers 0 for its own indexes; ours follow.
  fake_.table.feature_get = nullptr;
  // Wraps the table again after the change. The base still counts two features, so English stays
  // at index 2 although indexes 0 and 1 can't be read.
  p_ = vask_language_mods(&fake_.table);
  FerroxLauncherCModFeature f{};
  EXPECT_EQ(p_->feature_get(p_->user, 0, &f), 0);
  EXPECT_STREQ(feature(2).id, "english");
  // A table of nothing: only ours.
  FerroxLauncherCModProvider bare{};
  // Without count entries the base counts as empty, so the added entries start at 0: two packages,
  // three features, and English is feature 0. Calls for other packages answer 0, and last_error
  // falls back to the general text.
  p_ = vask_language_mods(&bare);
  EXPECT_EQ(p_->package_count(p_->user), 2);
  EXPECT_EQ(p_->feature_count(p_->user), 3);
  EXPECT_STREQ(feature(0).id, "english");
  EXPECT_EQ(p_->option_get(p_->user, "pkg-b", "fa", 0, nullptr), 0);
  EXPECT_EQ(p_->diagnostic_count(p_->user, "pkg-b", "fa"), 0);
  EXPECT_STREQ(p_->last_error(p_->user), "Unable to save settings");
}

TEST_F(LanguageMods, EnablingWaitsForTheCommit) {
  // Through the launcher's table a switch changes only the choice in memory. Feature and package
  // show the new state at once, while the file waits for commit().
  EXPECT_EQ(p_->feature_enable(p_->user, "vask-language", "english", 0), 1);
  EXPECT_EQ(vask_language_english(), 0);
  EXPECT_FALSE(file_exists(file_)) << "nothing on disk before the commit";
  EXPECT_EQ(feature(2).enabled, 0);
  FerroxLauncherCModPackage pkg{};
  ASSERT_EQ(p_->package_get(p_->user, 3, &pkg), 1);
  EXPECT_EQ(pkg.enabled, 0);

  // A failing base commit is the answer; nothing is written.
  fake_.commit_result = 0;
  fake_.error = "base says no";
  fake_.calls.clear();
  // The base commits first, and the language file is written only if that worked. A refused commit
  // therefore leaves the two in step, with neither saved.
  EXPECT_EQ(p_->commit(p_->user, "rom.bin"), 0);
  EXPECT_EQ(fake_.seen(), std::vector<std::string>{"commit rom.bin"});
  EXPECT_FALSE(file_exists(file_));
  EXPECT_STREQ(p_->last_error(p_->user), "base says no");
  // With no text from the base, the wrapper gives its general one, so the launcher has something
  // to show.
  fake_.error = nullptr;
  EXPECT_STREQ(p_->last_error(p_->user), "Unable to save settings");

  fake_.commit_result = 1;
  EXPECT_EQ(p_->commit(p_->user, "rom.bin"), 1);
  EXPECT_EQ(read_file(file_), "english=0\n");

  // The package switch and the feature switch set the same choice. The file keeps the 0 of the
  // last commit until the next one.
  EXPECT_EQ(p_->package_enable(p_->user, "vask-language", 1), 1);
  EXPECT_EQ(vask_language_english(), 1);
  EXPECT_EQ(read_file(file_), "english=0\n");

  // The commit's own save failing: its text wins over the base's.
  fake_.error = "base text";
  // Loading from a missing folder gives the store a path it can't write to. The base's commit
  // still succeeds, so the failure below comes from the language save alone.
  vask_language_settings_load(dir_.file("gone/settings.ini").c_str());
  EXPECT_EQ(p_->commit(p_->user, "rom.bin"), 0);
  EXPECT_STREQ(p_->last_error(p_->user), "Unable to save language settings");
}

TEST_F(LanguageMods, RestartRequiredOnceStartedWithAnotherChoice) {
  // Records the choice the game was started with, and returns it. The status compares this record
  // with the present choice: started with 1 and now 0 asks for a restart.
  vask_language_started();  // with English
  EXPECT_STREQ(feature(2).status, "English (partial)");
  ASSERT_EQ(vask_language_runtime_set("vask.english", 0), 1);
  EXPECT_STREQ(feature(2).status, "Restart required");
  EXPECT_EQ(read_file(file_), "english=0\n");
  // Starting again with 0 brings the two into step, and the status names the language instead.
  EXPECT_EQ(vask_language_started(), 0);
  EXPECT_STREQ(feature(2).status, "Japanese original");
  EXPECT_EQ(p_->feature_enable(p_->user, "vask-language", "english", 1), 1);
  EXPECT_STREQ(feature(2).status, "Restart required");
  vask_language_started();
}

// Without a span table the image's language is the only one: it is the
// choice over the file's, every road to the other is refused, nothing is
// saved over the stored choice, and the launcher says English is
// unavailable. An English image keeps English.
TEST_F(LanguageMods, UntranslatedImageKeepsItsOwnLanguage) {
  // The file says English while the image is Japanese. Were the stored choice overwritten on any
  // of the roads below, the last read of the file would show 0.
  put("english=1\n");
  vask_language_settings_load(settings_.c_str());
  ASSERT_EQ(vask_language_english(), 1);
  // The argument is the image's own language, 0 for Japanese. It must follow the load, since a
  // load clears the mark.
  vask_language_untranslated(0);
  int32_t v = -1;
  EXPECT_EQ(vask_language_english(), 0);
  ASSERT_EQ(vask_language_runtime_get("vask.english", &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(vask_language_runtime_set("vask.english", 1), 0);
  // Asking for the language the image already has succeeds, but doesn't save: the file still says
  // 1 at the end.
  EXPECT_EQ(vask_language_runtime_set("vask.english", 0), 1);
  const char no_english[] =
      "English translation: this build does not include the English patch data, so the game runs in its image's "
      "own language.";
  // The launcher's two switches refuse as well, and each leaves a reason in last_error instead of
  // the general save text.
  EXPECT_EQ(p_->feature_enable(p_->user, "vask-language", "english", 1), 0);
  EXPECT_STREQ(p_->last_error(p_->user), no_english);
  EXPECT_EQ(p_->package_enable(p_->user, "vask-language", 1), 0);
  EXPECT_STREQ(p_->last_error(p_->user), no_english);
  EXPECT_EQ(vask_language_english(), 0);
  const FerroxLauncherCModFeature f = feature(2);
  EXPECT_STREQ(f.status, "English unavailable");
  const char* why =
      "Unavailable: this build does not include the English patch data, so the game runs in its image's own "
      "language.";
  EXPECT_STREQ(f.description, why);
  EXPECT_EQ(f.enabled, 0);
  FerroxLauncherCModPackage package = {};
  // The language package is the second to last: with three base packages, 5 - 2 is index 3.
  ASSERT_EQ(p_->package_get(p_->user, p_->package_count(p_->user) - 2, &package), 1);
  EXPECT_STREQ(package.id, "vask-language");
  EXPECT_STREQ(package.description, why);
  EXPECT_EQ(package.enabled, 0);
  EXPECT_EQ(vask_language_started(), 0);
  EXPECT_STREQ(feature(2).status, "English unavailable") << "no restart asked for";
  fake_.commit_result = 1;
  EXPECT_EQ(p_->commit(p_->user, "rom.bin"), 1);
  EXPECT_EQ(read_file(file_), "english=1\n") << "the stored choice stays for a build with a translation";

  // The load reads the stored 1 again and drops the Japanese mark. With an English image the
  // refusal runs the other way, so a set to 0 fails.
  vask_language_settings_load(settings_.c_str());
  vask_language_untranslated(1);
  EXPECT_EQ(vask_language_started(), 1);
  EXPECT_STREQ(feature(2).status, "English (partial)");
  EXPECT_EQ(vask_language_runtime_set("vask.english", 0), 0);

  vask_language_settings_load(settings_.c_str());
  EXPECT_EQ(vask_language_runtime_set("vask.english", 0), 1) << "a new load forgets it";
}

// ---- Controller layouts on a virtual controller -----------------------------

class LanguageControls : public LanguageMods {
 protected:
  // The order matters. A real joystick could take player 1's place, so its presence is checked
  // before the virtual pad is attached. The base SetUp must run before the controller load,
  // because it sets settings_, whose folder receives the controllers file.
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    LanguageMods::SetUp();
    VirtualPadSpec spec;
    spec.name = "Layout Pad";
    pad_ = attach_pad(spec);
    ASSERT_GE(pad_, 0);
    ASSERT_EQ(vask_controllers_load(settings_.c_str()), 1);
  }
  // Goes back in reverse order: the pad is detached while SDL is still running, the layouts are
  // loaded from a null path, and SDL shuts down last. GoogleTest runs this after a skipped or
  // failed SetUp too, when pad_ can still be -1.
  void TearDown() override {
    detach_pad(pad_);
    vask_controllers_load(nullptr);
    SDL_Quit();
  }
  // Layouts run from 0 to 4, so -1 can stand for a refused key without being mistaken for one.
  static int32_t profile(const char* key) {
    int32_t v = -1;
    return vask_language_runtime_get(key, &v) ? v : -1;
  }
  SDL_JoystickID pad_ = -1;
};

TEST_F(LanguageControls, LayoutsReachTheControllerProfiles) {
  // The only pad belongs to player 1, feature 3. Player 2, feature 4, stays empty and shows the
  // refusals.
  EXPECT_STREQ(feature(3).status, "Layout Pad");
  EXPECT_STREQ(feature(4).status, "No controller connected");
  ASSERT_EQ(vask_language_runtime_set("controls.p1_profile", 3), 1);
  EXPECT_EQ(profile("controls.p1_profile"), 3);
  // Only the end of the line is checked, the value 3; the key before it is left open.
  EXPECT_EQ(read_file(dir_.file("vaskorin-controllers.ini")).find("=3\n") != std::string::npos, true);
  EXPECT_EQ(vask_language_runtime_set("controls.p2_profile", 3), 0) << "no second controller";
  EXPECT_EQ(vask_language_runtime_set("controls.p1_profile", 5), 0);
  EXPECT_EQ(profile("controls.p3_profile"), -1);

  FerroxLauncherCModOption o{};
  ASSERT_EQ(p_->option_get(p_->user, "vask-controls", "player-1", 0, &o), 1);
  EXPECT_STREQ(o.value, "3");
  // The launcher's option and the runtime key share one value, and a layout needs no commit: the 4
  // can be read back right away.
  EXPECT_EQ(p_->option_set(p_->user, "vask-controls", "player-1", "layout", "4"), 1);
  EXPECT_EQ(profile("controls.p1_profile"), 4);
  // The switch is a short way to two of the layouts: off stores 1, on stores 0. It doesn't
  // remember the earlier layout, so 4 becomes 1 and then 0, not 4 again.
  EXPECT_EQ(p_->feature_enable(p_->user, "vask-controls", "player-1", 0), 1);
  EXPECT_EQ(profile("controls.p1_profile"), 1) << "off: Custom SDL bindings";
  EXPECT_EQ(feature(3).enabled, 0);
  EXPECT_EQ(p_->feature_enable(p_->user, "vask-controls", "player-1", 1), 1);
  EXPECT_EQ(profile("controls.p1_profile"), 0) << "on: Automatic";
  EXPECT_EQ(feature(3).enabled, 1);

  // During a replay: accepted, nothing changes.
  const std::string before = read_file(dir_.file("vaskorin-controllers.ini"));
  g_replay_playing = 1;
  // The answer 1 doesn't mean that the layout was stored. Both the value in use and the file's
  // bytes must stay as they were before the replay.
  EXPECT_EQ(p_->option_set(p_->user, "vask-controls", "player-1", "layout", "2"), 1);
  EXPECT_EQ(p_->feature_enable(p_->user, "vask-controls", "player-1", 0), 1);
  EXPECT_EQ(profile("controls.p1_profile"), 0);
  EXPECT_EQ(read_file(dir_.file("vaskorin-controllers.ini")), before);
}

// A refused layout says why: a player without a controller is told to
// connect one, a write that fails stays a failed save, and the reason does
// not outlive the call it answered.
TEST_F(LanguageControls, RefusalsSayWhy) {
  const char no_pad[] = "Player 2 controller: connect a controller to change its layout.";
  EXPECT_EQ(p_->feature_enable(p_->user, "vask-controls", "player-2", 0), 0);
  EXPECT_STREQ(p_->last_error(p_->user), no_pad);
  // The base refuses this one and has no text of its own. Reading the general text here proves
  // that the controller reason from the call before was cleared.
  EXPECT_EQ(p_->feature_enable(p_->user, "pkg-b", "none", 0), 0);
  EXPECT_STREQ(p_->last_error(p_->user), "Unable to save settings") << "the base's refusal";
  EXPECT_EQ(p_->option_set(p_->user, "vask-controls", "player-2", "layout", "2"), 0);
  EXPECT_STREQ(p_->last_error(p_->user), no_pad);

  // The preferences file's name taken by a folder: player 1's write fails.
  const std::string file = dir_.file("vaskorin-controllers.ini");
  std::remove(file.c_str());
  // A folder under the file's name makes the write fail while player 1 does have a controller. The
  // reason must then be the save and not the missing device, and the layout stays 0.
  ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
  EXPECT_EQ(p_->feature_enable(p_->user, "vask-controls", "player-1", 0), 0);
  EXPECT_STREQ(p_->last_error(p_->user), "Unable to save settings");
  EXPECT_EQ(profile("controls.p1_profile"), 0);
  rmdir(file.c_str());
}

}  // namespace
